// The settle wait over the simulated Mac's bar: how long macOS takes to redraw the bar after the divider
// changes, and how a release of the divider ends a wait.
#include <gtest/gtest.h>

#include "menubar/bar_context.h"
#include "runtime/main_loop.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/settle_wait.h"
#include "separator_world.h"

namespace ombrix {
namespace {
namespace separator_settle_test {

using Settling = SettleWait::Settling;
using SettleRequest = SettleWait::Request;

// Hands an already-made reading to SettleWait as a coroutine that it can await.
Task<SettleWait::Refresh> barReading(SettleWait::Refresh refresh) {
    co_return refresh;
}

class SeparatorSettleTest : public testing::SeparatorWorldTest {
protected:
    SeparatorSettleTest() {
        build();
        item_ = installDivider();
        // A release makes the currency check below answer false, which is how a release ends a
        // wait.
        releases_ = mechanism->addReleaseObserver([this](ReleaseReason) { current_ = false; });
    }

    // The bar as the divider re-reads it: the status windows and the frames they give the layout.
    SettleWait::Refresh readBar() const {
        const ScreenGeometry geometry(platform.displays, platform.screens, platform.statusBar);
        const BarContext context = BarContext::current(program->ownStatusItems(), geometry);
        SettleWait::Refresh refresh;
        // The reading pairs every status window with the frames the last read gives the layout
        // over those windows.
        refresh.windows = StatusWindow::all(*platform.windowList);
        refresh.layout = ownRead().refreshingFrames(refresh.windows, context, geometry.displayBounds());
        return refresh;
    }

    Task<Settling> wait(SettleRequest request) {
        // The currency check ignores the generation it is given and answers current_.
        return SettleWait::wait([this] { return barReading(readBar()); },
                                [this](uint64_t) { return current_; }, std::move(request));
    }

    // Makes the divider 10000 points long now, as an expand does.
    Instant expand() {
        // Clearing the title and setting the expanded length together stand for an expand.
        item_->button()->setTitle("");
        item_->setLength(SeparatorBar::kExpandedLength);
        return now();
    }

    // Expands the divider now and waits for it with `request`'s tests and first delay.
    std::optional<Settling> expandAndSettle(SettleRequest request) {
        // The base is the expansion instant; the 1000 ms deadline counts from it, not from the
        // first reading.
        request.base = expand();
        request.expectsExpanded = true;
        // Waits up to 3 s of simulated time, and gives nullopt if the wait has not finished by
        // then.
        auto done = finish(wait(request), seconds(3));
        if (!done) {
            return std::nullopt;
        }
        finishedAt_ = done->second;
        return done->first;
    }

    SettleRequest afterExpanding(Duration firstDelay = seconds(0.1)) {
        SettleRequest request;
        request.firstDelay = firstDelay;
        return request;
    }

    std::shared_ptr<StatusItem> item_;
    Subscription releases_;
    bool current_ = true;
    Instant finishedAt_;
};

TEST_F(SeparatorSettleTest, SettlesAfterTheWindowsStandStillForAWhile) {
    const Instant changedAt = now();
    const auto settling = expandAndSettle(afterExpanding());
    ASSERT_TRUE(settling);
    EXPECT_TRUE(settling->settled);
    // Readings every 20 ms from 100 ms; the windows last changed at the first.
    EXPECT_EQ(settling->milliseconds, 260);
    EXPECT_EQ(finishedAt_, changedAt + milliseconds(260));
    EXPECT_EQ(SeparatorMechanism::settleText(*settling), "260 ms");
    // The final reading shows the expanded width.
    EXPECT_GE(settling->last.layout.separator.width(), 10000);
}

TEST_F(SeparatorSettleTest, TheDividersOwnWaitKeepsItsLastReadingAsTheBar) {
    ASSERT_TRUE(applyNow(hidingAbsentApp()));
    const std::vector<std::string> lines = mechanism->diagnosticLines();
    ASSERT_GE(lines.size(), 3u);
    // The divider and the chevron as the bar shows them now (the apply's read knew the system items too).
    const std::string shown = summary(readBar().layout);
    const size_t items = shown.find(" items on the hidden side");
    ASSERT_NE(items, std::string::npos) << shown;
    EXPECT_EQ(lines[2].substr(0, items + 5), "Bar: " + shown.substr(0, items));
    EXPECT_GE(readBar().layout.separator.width(), 10000);
}

TEST_F(SeparatorSettleTest, WaitsOutTheRedrawOfTheBar) {
    // The windows pass through in-between places until 300 ms after the change, then hold.
    world->setResizeSettleDelay(milliseconds(300));
    const auto settling = expandAndSettle(afterExpanding());
    ASSERT_TRUE(settling);
    EXPECT_TRUE(settling->settled);
    EXPECT_EQ(settling->milliseconds, 460);
}

TEST_F(SeparatorSettleTest, TheQuickTestSettlesOnlyOnAReadingEqualToThePreviousOne) {
    SettleRequest request = afterExpanding();
    int asked = 0;
    request.quickTest = [&](const SeparatorLayout&) {
        ++asked;
        return true;
    };
    const auto settling = expandAndSettle(request);
    ASSERT_TRUE(settling);
    EXPECT_TRUE(settling->settled);
    // The quick test is asked at the 120 ms reading, which equals the one at 100 ms, and that ends
    // the wait after one question.
    EXPECT_EQ(settling->milliseconds, 120);
    EXPECT_EQ(asked, 1);
}

TEST_F(SeparatorSettleTest, AFailingSettleTestWaitsUntilTheDeadline) {
    SettleRequest request = afterExpanding();
    request.settleTest = [](const SeparatorLayout&) { return false; };
    const auto settling = expandAndSettle(request);
    ASSERT_TRUE(settling);
    EXPECT_FALSE(settling->settled);
    // The deadline is reached 1000 ms after the change.
    EXPECT_EQ(settling->milliseconds, 1000);
    EXPECT_EQ(SeparatorMechanism::settleText(*settling), "not after 1000 ms");
}

TEST_F(SeparatorSettleTest, ABarThatKeepsMovingNeverSettles) {
    // The chevron, right of the divider, keeps growing, which shifts the divider's window.
    TimerHandle grow = runtime().mainLoop().scheduleRepeating(
        milliseconds(10), [this] { chevron->setLength(chevron->length() + 1); });
    const auto settling = expandAndSettle(afterExpanding(seconds(0.5)));
    ASSERT_TRUE(settling);
    EXPECT_FALSE(settling->settled);
    EXPECT_EQ(settling->milliseconds, 1000) << "the deadline counts from the change, not the first reading";
}

TEST_F(SeparatorSettleTest, AFirstDelayPastTheDeadlineGivesOneUnsettledReading) {
    // A first delay of 1.2 s is already past the 1 s deadline, so only one reading is taken.
    SettleRequest request = afterExpanding(seconds(1.2));
    int asked = 0;
    request.settleTest = [&](const SeparatorLayout&) {
        ++asked;
        return true;
    };
    const auto settling = expandAndSettle(request);
    ASSERT_TRUE(settling);
    EXPECT_FALSE(settling->settled);
    EXPECT_EQ(settling->milliseconds, 1200);
    EXPECT_EQ(asked, 0) << "a single reading has nothing to compare with";
}

TEST_F(SeparatorSettleTest, AReleaseEndsTheWaitAtItsNextReading) {
    // The divider hides an app, so a release collapses it.
    ASSERT_TRUE(applyNow(hidingAbsentApp()));
    ASSERT_GE(item_->length(), SeparatorBar::kExpandedLength);
    TimerHandle timer =
        runtime().mainLoop().schedule(seconds(0.15), [&] { mechanism->release(ReleaseReason::ttl); });
    const Instant changedAt = now();
    SettleRequest request = afterExpanding();
    request.settleTest = [](const SeparatorLayout&) { return false; };
    const auto settling = expandAndSettle(request);
    ASSERT_TRUE(settling);
    EXPECT_FALSE(settling->settled);
    EXPECT_EQ(finishedAt_, changedAt + milliseconds(160));
    EXPECT_LT(settling->last.layout.separator.width(), 1000) << "the reading shows the collapse";
}

TEST_F(SeparatorSettleTest, ACancelledWaitEndsAsIfReleasedInsteadOfPollingForever) {
    SettleRequest request = afterExpanding();
    request.base = expand();
    request.expectsExpanded = true;
    request.settleTest = [](const SeparatorLayout&) { return false; };
    auto slot = std::make_shared<std::optional<Settling>>();
    TaskHandle handle = spawn(wait(request), [slot](Settling s) { *slot = std::move(s); });
    // The pause after the 120 ms reading is cut at 130 ms.
    advance(seconds(0.13));
    handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(*slot);
    EXPECT_FALSE((*slot)->settled);
    EXPECT_EQ((*slot)->milliseconds, 130) << "one reading when the pause is cut short, then no more";
}

TEST_F(SeparatorSettleTest, ACollapseSettlesOnTheNarrowFrame) {
    expand();
    advance(seconds(1));
    item_->setLength(0);
    // No first delay is set, so the request's default applies.
    SettleRequest request;
    request.base = now();
    request.expectsExpanded = false;
    const auto done = finish(wait(request), seconds(2));
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->first.settled);
    EXPECT_EQ(done->first.milliseconds, 160);
    EXPECT_LT(done->first.last.layout.separator.width(), 1000);
}

TEST(SeparatorSettleTextTest, WritesTheMillisecondsAndWhetherItSettled) {
    // Fields in order: the last reading, whether it settled, and the milliseconds.
    EXPECT_EQ(SeparatorMechanism::settleText(Settling{{}, true, 240}), "240 ms");
    EXPECT_EQ(SeparatorMechanism::settleText(Settling{{}, false, 1003}), "not after 1003 ms");
}

}  // namespace separator_settle_test
}  // namespace
}  // namespace ombrix
