// The two reveal strategies on macOS 27: revealing a hidden icon and clicking it once drawn, and
// revealing it for the person's own click under the hint; over a simulated Mac whose restriction service
// really hides the app until a lease allows it.
#include <gtest/gtest.h>

#include "opener_fixture.h"
#include "platform/hid_state.h"

namespace ombrix {
namespace {
namespace item_opener_reveal_click_test {

using testing::HoldsTest;
using RevealClickKind = StrategyResult::Kind;

// Matches both left and right button downs, so a click counts for either action; mouse ups are
// never matched, so one posted click counts once.
bool isMouseDown(const QuartzEvent& event) {
    return event.type == HIDEventType::leftMouseDown || event.type == HIDEventType::rightMouseDown;
}

// Helpers here read the simulated world's Quartz records and the hold's log lines, so each test
// checks what was posted and logged rather than the strategy's inner state.
class RevealClickTest : public HoldsTest {
protected:
    // Clears the Quartz records last, so clicks() and firstClickAt() see only events posted by the
    // strategy run that follows, not any from setting up the hidden item.
    void makeRevealClick() {
        makeHidden();
        preferences->setClicksHiddenIcons(true);
        world->clearQuartzRecords();
    }
    // Both helpers block on the virtual clock until the strategy returns; the attempt goes by
    // reference because the strategies set or clear its placedLease and read its unansweredPress.
    StrategyResult revealThenClick(OpenAttempt& a) { return await(own->revealThenClick().run(a)); }
    StrategyResult revealForClick(OpenAttempt& a) { return await(own->revealForClick().run(a)); }
    // Mouse downs posted at the HID tap.
    int clicks() const {
        int count = 0;
        for (const SimQuartzRecord& record : world->quartzRecords()) {
            // A post with no pid went to the HID tap rather than to one process; only those button
            // downs count as clicks.
            count += record.isPost() && !record.pid && isMouseDown(record.event) ? 1 : 0;
        }
        return count;
    }
    // Uses the same filter as clicks() and returns the time of the earliest match, or nullopt when
    // nothing was clicked.
    std::optional<Instant> firstClickAt() const {
        for (const SimQuartzRecord& record : world->quartzRecords()) {
            if (record.isPost() && !record.pid && isMouseDown(record.event)) {
                return record.at;
            }
        }
        return std::nullopt;
    }
    // Tests clear the log just before the run, so any hold line containing "revealing" means the
    // strategy made a fresh reveal instead of taking over the placed lease.
    bool revealedAgain() const {
        for (const std::string& line : holdLines()) {
            if (line.find("revealing") != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    bool loggedLine(const std::string& wanted) const {
        const Strings lines = holdLines();
        // Whole-line match, so an expected line must agree word for word, numbers included, such
        // as "60000 ms".
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    }
    // Delays the held item's menu after a press, so the press first looks unanswered and the open
    // shows up later.
    void menuOpensAfter(Duration delay) {
        SimMenuBehaviour behaviour;
        behaviour.delay = delay;
        world->setMenuBehaviour(heldItemID(), behaviour);
    }
    // The app's lease, as `pressHidden` would park it after showing the icon alone.
    std::shared_ptr<RevealLease> placedLease() {
        // Reveals only com.example.a for 60 s, the same length RevealsDrawsAndClicksTheIcon
        // expects from a fresh reveal, so a taken-over lease cannot be told apart by its length.
        RevealLease::Reveal reveal;
        reveal.bundleIDs = {"com.example.a"};
        auto made =
            std::make_shared<RevealLease>(controller, std::move(reveal), "com.example.a",
                                          Logger(std::string(kLogSubsystem), "open"), false, seconds(60));
        return made;
    }
};

// The icon draws 200 ms after the reveal; the strategy must report the open as its own, keep a 60
// s lease for the one bundle, note when the icon was drawn and post exactly one click.
TEST_F(RevealClickTest, RevealsDrawsAndClicksTheIcon) {
    makeRevealClick();
    drawsAfter(milliseconds(200));
    OpenAttempt a = attempt();
    const Instant began = now();
    const StrategyResult result = revealThenClick(a);
    ASSERT_EQ(result.kind, RevealClickKind::opened) << result.reason;
    EXPECT_EQ(result.by, OpenStrategy::revealThenClick);
    ASSERT_TRUE(result.lease);
    EXPECT_TRUE(result.lease->isActive());
    EXPECT_EQ(result.lease->expiresAt() - result.lease->started(), seconds(60));
    EXPECT_EQ(result.lease->bundleIDs(), std::set<std::string>{"com.example.a"});
    ASSERT_TRUE(result.lease->drawnAt());
    EXPECT_GT(*result.lease->drawnAt(), began);
    EXPECT_TRUE(loggedLine("open com.example.a: revealing com.example.a for at most 60000 ms"));
    EXPECT_TRUE(drawn());
    EXPECT_EQ(clicks(), 1);
    // Drawn during the wait: it settles 100 ms before the click.
    ASSERT_TRUE(firstClickAt());
    // The icon was drawn while the strategy was waiting, so the click comes at least
    // kSettleAfterDraw after the drawn moment.
    EXPECT_GE(*firstClickAt() - *result.lease->drawnAt(), RevealThenClickStrategy::kSettleAfterDraw);
    EXPECT_EQ(a.placedLease, nullptr);
    // Each test ends the lease it was handed so no reveal stays active once the test is over.
    result.lease->end("test");
}

// A lease parked on the attempt is taken over: no second reveal, and its drawn moment comes from
// the lease if it has one, else from when the pictures first saw the icon.
TEST_F(RevealClickTest, TakesOverAPlacedLeaseWithoutASecondReveal) {
    struct Case {
        const char* name;
        std::optional<Duration> drawnAtAgo;  // the placed lease's own `drawnAt`
        std::optional<Duration> seenAgo;     // when the pictures first saw the icon drawn
        Duration expectedAgo;
    };
    // First case: the lease's own moment, 400 ms ago, wins over the sighting 900 ms ago; second:
    // with no moment on the lease, the sighting 900 ms ago is used.
    const Case cases[] = {
        {"the lease's own moment is kept", milliseconds(400), milliseconds(900), milliseconds(400)},
        {"else the pictures' first sighting", std::nullopt, milliseconds(900), milliseconds(900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRevealClick();
        drawsAfter(milliseconds(100));
        OpenAttempt a = attempt();
        a.placedLease = placedLease();
        // After one second the icon, due 100 ms after the reveal, is surely drawn before the
        // strategy runs.
        advance(seconds(1));
        ASSERT_TRUE(drawn());
        const Instant began = now();
        if (c.drawnAtAgo) {
            a.placedLease->setDrawnAt(began - *c.drawnAtAgo);
        }
        if (c.seenAgo) {
            firstSeen = began - *c.seenAgo;
        }
        // Clears the setup's lines, so revealedAgain() and loggedLine() judge only this run.
        log.clear();
        const StrategyResult result = revealThenClick(a);
        ASSERT_EQ(result.kind, RevealClickKind::opened) << result.reason;
        ASSERT_TRUE(result.lease);
        EXPECT_EQ(a.placedLease, nullptr);
        EXPECT_FALSE(revealedAgain());
        ASSERT_TRUE(result.lease->drawnAt());
        EXPECT_EQ(*result.lease->drawnAt(), began - c.expectedAgo);
        EXPECT_TRUE(loggedLine("open com.example.a: drawn 0 ms after the reveal (it already was)"));
        // Drawn at the first look: clicked without the settle.
        ASSERT_TRUE(firstClickAt());
        EXPECT_LT(*firstClickAt() - began, RevealThenClickStrategy::kSettleAfterDraw);
        result.lease->end("test");
    }
}

// Two ways to end with no click: posting is refused and the strategy skips, or the icon never
// draws and it fails after 1500 ms; only the failure ends the placed lease.
TEST_F(RevealClickTest, EndsWithoutAClick) {
    struct Case {
        const char* name;
        bool mayPost;
        std::optional<Duration> drawsAfter;  // none: never drawn
        RevealClickKind kind;
        std::string reason;
        bool leaseEnded;
    };
    const Case cases[] = {
        {"posting refused", false, milliseconds(100), RevealClickKind::skipped,
         "this process may not post events", false},
        {"never drawn", true, std::nullopt, RevealClickKind::failed, "not drawn within 1500 ms of the reveal",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRevealClick();
        // With posting refused the strategy stops before any reveal or wait, even though the icon
        // would draw 100 ms later.
        world->setPostEventAllowed(c.mayPost);
        drawsAfter(c.drawsAfter);
        OpenAttempt a = attempt();
        std::shared_ptr<RevealLease> placed = placedLease();
        a.placedLease = placed;
        const StrategyResult result = revealThenClick(a);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.lease, nullptr);
        EXPECT_EQ(clicks(), 0);
        EXPECT_EQ(placed->isActive(), !c.leaseEnded);
        // A refusal leaves the placed lease for the strategies that follow.
        EXPECT_EQ(a.placedLease != nullptr, !c.leaseEnded);
        // endReasons() lists why leases ended; only the failed case ends the placed lease, with
        // this reason.
        EXPECT_EQ(endReasons(), c.leaseEnded ? Strings{"reveal then click did not open it"} : Strings{});
        // Ends the placed lease in both cases, since the skipped case leaves it active.
        placed->end("test");
    }
}

// An earlier press that opened nothing in time leaves unansweredPress on the attempt; its menu
// opens at 900 ms, and revealThenClick reports that open as the press's, with no click posted.
TEST_F(RevealClickTest, AnEarlierPressThatOpensMeanwhileIsTheOpen) {
    makeRevealClick();
    drawsAfter(milliseconds(300));
    menuOpensAfter(milliseconds(900));
    OpenAttempt a = attempt();
    std::optional<OpenerReads::LiveItem> live = await(reads()->liveItem(a.item));
    ASSERT_TRUE(live);
    // The menu's 900 ms delay outlasts this press's evidence wait here, so it returns failed and
    // records the unanswered press for the strategy to check.
    const StrategyResult pressed = await(presses()->pressAndAwaitEvidence(
        *live, "AXPress", OpenStrategy::pressHidden, OpenerPresses::kEvidenceWait, nullptr, a));
    ASSERT_EQ(pressed.kind, RevealClickKind::failed);
    ASSERT_TRUE(a.unansweredPress);
    const StrategyResult result = revealThenClick(a);
    ASSERT_EQ(result.kind, RevealClickKind::opened) << result.reason;
    EXPECT_EQ(result.by, OpenStrategy::pressHidden);
    ASSERT_TRUE(result.lease);
    EXPECT_TRUE(result.lease->isActive());
    EXPECT_EQ(clicks(), 0);
    result.lease->end("test");
}

// revealForClick does not click: it reveals everything for 8 s and shows the hint that matches the
// action, then returns awaitingClick.
TEST_F(RevealClickTest, RevealsForThePersonsClickUnderAHint) {
    struct Case {
        const char* name;
        ItemOpener::Action action;
        const char* hint;
    };
    const Case cases[] = {
        {"a left click", ItemOpener::Action::primary, "Click the icon to open it"},
        {"a right click", ItemOpener::Action::secondary, "Right-click the icon to open its menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRevealClick();
        drawsAfter(milliseconds(200));
        OpenAttempt a = attempt(c.action);
        // Asks for every hidden icon to be shown, which the lease reports through
        // showsEverything().
        a.revealsEverything = true;
        const StrategyResult result = revealForClick(a);
        ASSERT_EQ(result.kind, RevealClickKind::awaitingClick) << result.reason;
        ASSERT_TRUE(result.lease);
        EXPECT_TRUE(result.lease->isActive());
        EXPECT_TRUE(result.lease->showsEverything());
        EXPECT_EQ(result.lease->expiresAt() - result.lease->started(), seconds(8));
        // The deadline sits 250 ms before the lease expires; for an 8 s lease started at t, that
        // is t + 7750 ms.
        EXPECT_EQ(result.deadline, result.lease->expiresAt() - milliseconds(250));
        EXPECT_TRUE(result.lease->drawnAt());
        EXPECT_TRUE(loggedLine("open com.example.a: revealing everything for at most 8000 ms"));
        EXPECT_EQ(hint->shown, std::vector<std::string>{c.hint});
        // The hint stays up from now until the deadline, not for the lease's whole life.
        EXPECT_EQ(hint->lastDuration, result.deadline - now());
        // Under the drawn icon, in the screens' bottom-left coordinates.
        ASSERT_TRUE(itemFrame());
        const ScreenGeometry geometry(world->platform().displays, world->platform().screens,
                                      world->platform().statusBar);
        // The expected spot runs the item frame through ScreenGeometry::toAX, built from the
        // world's displays, screens and status bar.
        EXPECT_EQ(hint->lastUnder, geometry.toAX(*itemFrame()));
        EXPECT_EQ(clicks(), 0);
        result.lease->end("test");
    }
}

// Two runs on one fixture: a reveal whose icon never draws fails with no hint, then a reveal that
// finds the earlier press's late open returns it, again with no hint.
TEST_F(RevealClickTest, ARevealForAClickThatDoesNotShowOrFindsALateOpenShowsNoHint) {
    makeRevealClick();
    drawsAfter(std::nullopt);
    OpenAttempt a = attempt();
    StrategyResult result = revealForClick(a);
    EXPECT_EQ(result.kind, RevealClickKind::failed);
    EXPECT_EQ(result.reason, "not drawn within 1500 ms of the reveal");
    // The failed reveal ends its lease with this reason before any hint could show.
    EXPECT_EQ(endReasons(), Strings{"could not reveal it for a click"});
    EXPECT_TRUE(hint->shown.empty());

    // Sets the hidden item up again so the second run starts with cleared records and no lease
    // from the first.
    makeRevealClick();
    drawsAfter(milliseconds(300));
    menuOpensAfter(milliseconds(900));
    a = attempt();
    std::optional<OpenerReads::LiveItem> live = await(reads()->liveItem(a.item));
    ASSERT_TRUE(live);
    ASSERT_EQ(await(presses()->pressAndAwaitEvidence(*live, "AXPress", OpenStrategy::pressHidden,
                                                     OpenerPresses::kEvidenceWait, nullptr, a))
                  .kind,
              RevealClickKind::failed);
    // The press failed first and its menu opens at 900 ms; revealForClick returns that open as the
    // press's, not awaitingClick.
    result = revealForClick(a);
    ASSERT_EQ(result.kind, RevealClickKind::opened) << result.reason;
    EXPECT_EQ(result.by, OpenStrategy::pressHidden);
    EXPECT_TRUE(hint->shown.empty());
    ASSERT_TRUE(result.lease);
    result.lease->end("test");
}

// Below macOS 27 the icon is waited for in the bar, and the hint waits until the divider rests.
class RevealForClickBelow27Test : public testing::HoldsTest {
protected:
    // Holds on major version 26, then reopens the opener with only the hiding controller and
    // preferences, and clears the log so holdLines() starts empty.
    void makeBelow27() {
        makeHolds(26, 1000, seconds(60));
        ItemOpener::RequestServices requests;
        requests.hiding = controller;
        requests.preferences = preferences;
        reopen(std::move(requests));
        log.clear();
    }
};

// An own change just before the call makes the strategy wait until the bar has been quiet for
// kOwnChangeQuiet before returning awaitingClick with its hint.
TEST_F(RevealForClickBelow27Test, ShowsTheHintOnceTheBarIsQuiet) {
    makeBelow27();
    OpenAttempt a;
    a.item = appItem();
    a.label = "com.example.a";
    // Marks an own change at `changed`; the quiet time is measured from it.
    program->ownChange().note();
    const Instant changed = now();
    // Spawned instead of awaited, so the clock can be stepped 1 ms at a time and the elapsed time
    // read when the result arrives.
    auto value = std::make_shared<std::optional<StrategyResult>>();
    handle =
        spawn(own->revealForClick().run(a), [value](StrategyResult result) { *value = std::move(result); });
    runUntilIdle();
    // Caps the wait at 5 s of virtual time, so a strategy that never returns fails the assert
    // below rather than looping.
    while (!value->has_value() && now() - changed < seconds(5)) {
        advance(milliseconds(1));
    }
    ASSERT_TRUE(value->has_value());
    const StrategyResult& result = **value;
    ASSERT_EQ(result.kind, RevealClickKind::awaitingClick) << result.reason;
    EXPECT_GE(now() - changed, OpenerClick::kOwnChangeQuiet);
    EXPECT_EQ(hint->shown, std::vector<std::string>{"Click the icon to open it"});
    EXPECT_EQ(result.deadline, result.lease->expiresAt() - milliseconds(250));
    const Strings lines = holdLines();
    ASSERT_FALSE(lines.empty());
    // The reveal is the first line the hold logs, and it lasts 8000 ms here too.
    EXPECT_EQ(lines.front(), "open com.example.a: revealing everything for at most 8000 ms");
    result.lease->end("test");
}

}  // namespace item_opener_reveal_click_test
}  // namespace
}  // namespace ombrix
