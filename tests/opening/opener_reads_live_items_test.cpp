// The opener's live reads of an item through Accessibility: which child is the item, and the waits for
// its frame to settle in the bar or agree with what the menu bar agent draws.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace opener_reads_live_items_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;
using Ids = std::vector<std::optional<std::string>>;

using testing::kApp;

// Without a system item's identifier, either a missing or an empty child identifier counts as
// none, and only a lone such child matches. Two children sharing the identifier match nothing. An
// app item takes the first child with its identifier, and selfChildren marks every child with it,
// here indices 0 and 2. An app item whose identifier no child has falls back to its index when in
// range, yet marks no child as self. An index of 3 among three children, or -1, matches nothing.
TEST(ItemMatchingTest, PicksTheChildThatIsTheItem) {
    struct Case {
        const char* name;
        Ids identifiers;
        std::optional<std::string> axIdentifier;
        int64_t index;
        bool isSystem;
        std::optional<size_t> match;
        std::vector<bool> self;
    };
    const Case cases[] = {
        {"system item, two children carry its identifier",
         {"x", "x"},
         "x",
         0,
         true,
         std::nullopt,
         {false, false}},
        {"system item, one child carries it", {"y", "x"}, "x", 0, true, 1, {false, true}},
        {"system item without one: the only child without",
         {"a", std::nullopt},
         std::nullopt,
         0,
         true,
         1,
         {false, true}},
        {"system item without one: an empty one counts as none", {"a", ""}, "", 0, true, 1, {false, true}},
        {"system item without one, two children without",
         {std::nullopt, ""},
         std::nullopt,
         1,
         true,
         std::nullopt,
         {false, false}},
        {"app item, first child with its identifier", {"b", "c", "b"}, "b", 2, false, 0, {true, false, true}},
        {"app item, identifier no child has: its index", {"c", "d"}, "b", 1, false, 1, {false, false}},
        {"app item, identifier no child has, index out of range",
         {"c", "d"},
         "b",
         2,
         false,
         std::nullopt,
         {false, false}},
        {"app item without identifier: its index",
         {"c", "d", "e"},
         std::nullopt,
         1,
         false,
         1,
         {false, true, false}},
        {"app item without identifier, index 3 of three",
         {"c", "d", "e"},
         std::nullopt,
         3,
         false,
         std::nullopt,
         {false, false, false}},
        {"app item, negative index", {"c"}, std::nullopt, -1, false, std::nullopt, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are static and take the same four inputs, so each row checks the single match and
        // the self marks together.
        EXPECT_EQ(OpenerReads::matchingChild(c.identifiers, c.axIdentifier, c.index, c.isSystem), c.match);
        EXPECT_EQ(OpenerReads::selfChildren(c.identifiers, c.axIdentifier, c.index, c.isSystem), c.self);
    }
}

class LiveItemTest : public testing::ItemOpenerTest {
protected:
    // The app always gets the pid kApp. Version 26 is used unless a test passes another major.
    void makeApp(AppBuilder app, int major = 26) { make(WorldBuilder().version(major).app(app.pid(kApp))); }
};

TEST_F(LiveItemTest, ReadsTheItemsElementActionsAndFrame) {
    makeApp(AppBuilder("com.example.a", "A")
                .item(ItemBuilder().identifier("one"))
                .item(ItemBuilder().identifier("two").actions({"AXPress", "AXShowMenu"})));
    // Item index 1 is read with its owner's bundle ID. The live item reports the element's index,
    // its actions in builder order and the frame the world reports.
    const std::optional<OpenerReads::LiveItem> live =
        await(reads()->liveItem(item(kApp, 1, "com.example.a")));
    ASSERT_TRUE(live);
    EXPECT_EQ(live->index, 1);
    EXPECT_EQ(live->actions, (std::vector<std::string>{"AXPress", "AXShowMenu"}));
    EXPECT_EQ(live->frame, view(kApp, 1)->frame);

    // The other frames are those of every child but the item itself, here only item 0.
    EXPECT_EQ(await(reads()->otherItemFrames(item(kApp, 1, "com.example.a"))),
              std::vector<Rect>{view(kApp, 0)->frame});
}

TEST_F(LiveItemTest, ASystemItemWhoseIdentifierTwoChildrenCarryHasNoLiveItem) {
    makeApp(AppBuilder("com.example.sys", "Sys")
                .item(ItemBuilder().identifier("x"))
                .item(ItemBuilder().identifier("x"))
                .item(ItemBuilder().identifier("y")));
    // Set after the world is built; it marks this owner as a system one for the reads below.
    systemOwners = {"com.example.sys"};
    const MenuBarItem x = item(kApp, 0, "com.example.sys");
    // Two children carry "x", so matchingChild finds none and there is no live item.
    EXPECT_FALSE(await(reads()->liveItem(x)));
    // Neither is known to be the item, so both count as others.
    EXPECT_EQ(await(reads()->otherItemFrames(x)),
              (std::vector<Rect>{view(kApp, 0)->frame, view(kApp, 1)->frame, view(kApp, 2)->frame}));
}

TEST_F(LiveItemTest, AnUnreadableFrameIsAbsentAndSkippedAmongTheOthers) {
    makeApp(AppBuilder("com.example.a", "A").items(2));
    // Item 0's reported frame cannot be read.
    world->setReportedFrameUnreadable(view(kApp, 0)->id, true);
    const std::optional<OpenerReads::LiveItem> live = await(reads()->liveItem(item(kApp, 0)));
    ASSERT_TRUE(live);
    // The live item still exists, with its frame absent rather than the read failing.
    EXPECT_FALSE(live->frame);
    // For item 1 the only other child is item 0, whose unreadable frame is skipped. The list comes
    // back empty.
    EXPECT_TRUE(await(reads()->otherItemFrames(item(kApp, 1))).empty());
}

TEST_F(LiveItemTest, AHungAppCostsTheElementTimeoutPerMessage) {
    makeApp(AppBuilder("com.example.a", "A").items(1).hung());
    const Instant start = now();
    auto running = run(reads()->liveItem(item(kApp, 0)));
    runUntilIdle();
    // The 2 s advance passes the element timeout, so the read ends with no live item instead of
    // staying pending.
    advance(seconds(2));
    ASSERT_TRUE(running.finished());
    EXPECT_FALSE(*running);
    // The app element's extras menu bar is the one message; it times out after 0.5 s.
    EXPECT_EQ(**running.finishedAt - start, milliseconds(500));
}

// One app with one item; driftEveryPoll makes its reported frame move between polls.
class SettledFrameTest : public LiveItemTest {
protected:
    void SetUp() override { makeApp(AppBuilder("com.example.a", "A").items(1)); }
    // Moves the item's reported frame by `step` points across at every poll.
    void driftEveryPoll(double step) {
        drift_ = step;
        // The first step comes at 15 ms, then one every poll. With polls at 0, 30, 60 ms, each
        // step lands midway, so each poll sees exactly one step more than the one before.
        scheduleDrift(milliseconds(15));
    }

private:
    // Each firing adds drift_ to the running offset and schedules the next. The handles are kept
    // in timers_.
    void scheduleDrift(Duration after) {
        timers_.push_back(Runtime::current().mainLoop().schedule(after, [this] {
            offset_ += drift_;
            world->setReportedFrameOffset(view(kApp)->id, Point{offset_, 0});
            scheduleDrift(OpenerReads::kPoll);
        }));
    }
    double drift_ = 0;
    double offset_ = 0;
    std::vector<TimerHandle> timers_;
};

// Two consecutive polls must differ by little enough. A 0.4-point step settles at the poll at 30
// ms. A 0.6-point step never settles, and the wait ends within one poll after its 400 ms limit.
TEST_F(SettledFrameTest, SettlesOnTwoPollsNearlyEqual) {
    struct Case {
        double drift;
        bool settles;
    };
    for (const Case c : {Case{0.4, true}, Case{0.6, false}}) {
        SCOPED_TRACE(c.drift);
        driftEveryPoll(c.drift);
        const Instant start = now();
        auto running = run(reads()->waitForSettledFrame(item(kApp, 0), milliseconds(400)));
        runUntilIdle();
        advance(seconds(1));
        ASSERT_TRUE(running.finished());
        EXPECT_EQ((*running).has_value(), c.settles);
        if (c.settles) {
            EXPECT_EQ(**running.finishedAt - start, milliseconds(30));
            // The result also records whether the item was already in the bar at the first poll.
            EXPECT_TRUE((*running)->inBarAtFirstPoll);
        } else {
            EXPECT_GE(**running.finishedAt - start, milliseconds(400));
            EXPECT_LT(**running.finishedAt - start, milliseconds(430));
        }
    }
}

TEST_F(SettledFrameTest, AFrameBelowTheStripNeverSettles) {
    const SimStatusItemView v = *view(kApp);
    // Its centre 2 pt below the strip.
    world->setReportedFrameOffset(v.id, Point{0, displays().front().bar.maxY() + 2 - v.frame.midY()});
    const Instant start = now();
    auto running = run(reads()->waitForSettledFrame(item(kApp, 0), milliseconds(400)));
    runUntilIdle();
    advance(seconds(1));
    ASSERT_TRUE(running.finished());
    EXPECT_FALSE(*running);
    // The wait still ends within one poll of its 400 ms limit.
    EXPECT_LT(**running.finishedAt - start, milliseconds(430));

    // settledFrames also finds nothing for a frame outside the strip.
    const std::optional<OpenerReads::FoundFrames> found = await(reads()->settledFrames(item(kApp, 0)));
    EXPECT_FALSE(found);
}

TEST_F(SettledFrameTest, ACancelledWaitEndsWithoutAnotherRead) {
    // A one-point step every poll keeps the wait polling until it is cancelled.
    driftEveryPoll(1);
    auto running = run(reads()->waitForSettledFrame(item(kApp, 0), seconds(1)));
    runUntilIdle();
    advance(milliseconds(40));
    // Counts the messages sent up to the cancel; none may follow it.
    const uint64_t reads = messages();
    running.handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(running.finished());
    EXPECT_FALSE(*running);
    EXPECT_EQ(messages(), reads);
}

class AgreeingFrameTest : public LiveItemTest {
protected:
    // This world uses version 27 instead of the default 26.
    void SetUp() override { makeApp(AppBuilder("com.example.a", "A").items(1), 27); }
};

TEST_F(AgreeingFrameTest, NeedsTwoAgreeingPollsInARow) {
    const SimItemID id = view(kApp)->id;
    // Polls at 0, 30, 60 and 90 ms: agreeing, disagreeing, agreeing, agreeing.
    const std::vector<double> offsets = {0, 200, 0, 0};
    std::vector<TimerHandle> timers;
    for (size_t i = 1; i < offsets.size(); ++i) {
        timers.push_back(Runtime::current().mainLoop().schedule(
            OpenerReads::kPoll * static_cast<int>(i) - milliseconds(10), [this, id, x = offsets[i]] {
                world->setReportedFrameOffset(id, Point{x, 0});
            }));
    }
    const Instant start = now();
    auto running = run(reads()->waitForAgreeingFrame(item(kApp, 0)));
    runUntilIdle();
    advance(seconds(1));
    ASSERT_TRUE(running.finished());
    ASSERT_TRUE(*running);
    // `waited` is measured from the call, so it matches the 90 ms that elapsed on the clock.
    EXPECT_EQ((*running)->waited, milliseconds(90));
    EXPECT_EQ(**running.finishedAt - start, milliseconds(90));
    EXPECT_EQ((*running)->frame, view(kApp)->frame);
}

TEST_F(AgreeingFrameTest, GivesUpAfter400ms) {
    // The 200-point shift is set before the wait and never undone, so no poll agrees.
    world->setReportedFrameOffset(view(kApp)->id, Point{200, 0});
    const Instant start = now();
    auto running = run(reads()->waitForAgreeingFrame(item(kApp, 0)));
    runUntilIdle();
    advance(seconds(1));
    ASSERT_TRUE(running.finished());
    EXPECT_FALSE(*running);
    // The wait gives up in the poll that falls at or just past 400 ms, hence the bounds 400 and
    // 430.
    EXPECT_GE(**running.finishedAt - start, milliseconds(400));
    EXPECT_LT(**running.finishedAt - start, milliseconds(430));
}

}  // namespace opener_reads_live_items_test
}  // namespace
}  // namespace ombrix
