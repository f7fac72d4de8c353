/*
 * Tests how a peek brings the hidden notes icon into view: a direct move, made a second time if
 * the first does not land, or else a drag made while the divider is briefly collapsed, and how
 * that drag ends when something interrupts it. Each test builds a peek world, then lets peekNotes
 * run virtual time in 5 ms steps until the peek's outcome arrives. It then checks the outcome, the
 * peek's last log line, the capability's counts and which icons are on screen. Tests of the drag
 * tier call buildForDrag so that no direct move can be made.
 */
#include <gtest/gtest.h>

#include "peek_world.h"
#include "platform/private_window_server.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace peek_tiers_test {

using testing::LogCapture;

class PeekTiersTest : public testing::PeekWorldTest {
protected:
    const std::string notes = std::string(kNotes) + "/idx:0";

    // What a peek produced: an empty outcome when it had not finished within its time, and the
    // last separator log message starting with "peek ", or an empty string when there was none.
    struct Run {
        std::optional<PeekOutcome> outcome;
        std::string line;
    };

    // Peeks at the notes icon; `whenCollapsed` runs once, at the first moment the divider is collapsed.
    Run peekNotes(const std::function<void()>& whenCollapsed = {}, Duration within = seconds(6)) {
        LogCapture log(true);
        // Held in a shared pointer because the completion handler captures it by value, so the
        // storage it writes into lives as long as the spawned task needs it.
        auto result = std::make_shared<std::optional<PeekOutcome>>();
        spawn(mechanism->peekCapability()->peek(notes, target),
              [result](PeekOutcome o) { *result = std::move(o); });
        const Instant end = runtime().clock().now() + within;
        // With no callback, acted starts true and the collapse check never runs; otherwise the
        // callback fires at most once.
        bool acted = !whenCollapsed;
        // Stops as soon as an outcome arrives or the virtual clock passes the end. With the
        // default 6 s in 5 ms steps, that is about 1200 steps at most. Checking after every step
        // means the callback runs on the first tick at which the divider is collapsed.
        while (!result->has_value() && runtime().clock().now() < end) {
            advance(milliseconds(5));
            if (!acted && !mechanism->isExpanded()) {
                acted = true;
                whenCollapsed();
            }
        }
        // The outcome stays empty on timeout; callers assert on it and print the line.
        Run run{*result, {}};
        // A later matching message replaces an earlier one, so only the final "peek " line is
        // kept.
        for (const LogEntry& entry : log.entries("separator")) {
            if (entry.message.starts_with("peek ")) {
                run.line = entry.message;
            }
        }
        return run;
    }

    // The peek takes the brief collapse's way: no direct move without the window owner lookup, and no
    // narrowing on macOS 26.
    void buildForDrag() {
        buildPeekWorld(26);
        world->setPrivateFunctionMissing(PrivateWindowServerFunction::getWindowOwner, true);
    }

    bool notesBesideChevron() {
        const SimStatusItemView shown = icon("notes");
        // One point of slack: notes counts as beside the chevron while its right edge is at most 1
        // past the chevron's left edge. For example, a maxX of 199.5 against a minX of 199 passes.
        return shown.isOnScreen && shown.frame.maxX() <= icon("OmbrixChevron").frame.minX() + 1;
    }
};

TEST_F(PeekTiersTest, ADirectMoveLandsAtTheSecondPollOnEitherVersion) {
    // The same expectations must hold on both macOS 15 and 26; SCOPED_TRACE names the version that
    // failed.
    for (int major : {15, 26}) {
        SCOPED_TRACE(major);
        buildPeekWorld(major);
        const Run run = peekNotes();
        ASSERT_TRUE(run.outcome && run.outcome->isLanded()) << run.line;
        EXPECT_EQ(run.outcome->landing->tier, PeekTier::direct);
        EXPECT_EQ(run.outcome->landing->windowID, icon("notes").windowNumber);
        // A direct move never collapses the divider, so no time with the other icons shown is
        // recorded.
        EXPECT_EQ(run.outcome->landing->othersShownMilliseconds, std::nullopt);
        EXPECT_TRUE(run.line.ends_with("; in place 10 ms after the move")) << run.line;
        EXPECT_EQ(mechanism->peekCapability()->counts().direct, 1);
        EXPECT_TRUE(notesBesideChevron());
        // Any hiding of the pointer during the peek must have been undone.
        EXPECT_EQ(world->cursorHideDepth(), 0);
    }
}

TEST_F(PeekTiersTest, ADirectMoveThatDidNotLandIsMadeOnceMore) {
    buildPeekWorld(15);
    // The first direct move does not land, so the peek waits its 600 ms and then moves the icon
    // again.
    world->setDirectMoveLanding(SimDirectMoveLanding::secondTry);
    const Run run = peekNotes();
    ASSERT_TRUE(run.outcome && run.outcome->isLanded()) << run.line;
    EXPECT_EQ(run.outcome->landing->tier, PeekTier::direct);
    EXPECT_NE(
        run.line.find("; a direct move did not land within 600 ms; in place 10 ms after the move, at the "
                      "second try"),
        std::string::npos)
        << run.line;
}

TEST_F(PeekTiersTest, WithoutADirectMoveTheIconIsDraggedAfterABriefCollapse) {
    struct Case {
        const char* name;
        int major;
        std::optional<double> notchWidth;
        std::function<void(testing::WorldBuilder&)> adjust;
        std::function<void(SimWorld&, SeparatorMechanism&)> setUp;
        std::string firstNote;
    };
    // Each case shuts off the direct tier or narrowing in its own way. firstNote is the log text
    // expected just before the collapse.
    const Case cases[] = {
        {"two direct moves did not land, no narrowing under the notch",
         15,
         185,
         {},
         [](SimWorld& w, SeparatorMechanism&) { w.setDirectMoveLanding(SimDirectMoveLanding::never); },
         "a direct move did not land within 600 ms; a direct move did not land within 600 ms; not narrowing: "
         "the display has a notch"},
        {"narrowing turned off by an apply, on two displays", 15, std::nullopt,
         // A display left of the main one, a little lower: icons just beyond the main display's left
         // edge show on its top. Direct moves are made on one display only.
         [](testing::WorldBuilder& builder) {
             // A second display of the same size, placed fully left of the main one and 20 points
             // lower.
             builder.display(1920, 1080, 2, std::nullopt, Point{-1920, 20});
         },
         [this](SimWorld&, SeparatorMechanism& m) {
             // An apply that also hides the timer narrows the divider, which shows the hidden icons on
             // the other display: narrowing goes off, and the divider hides what it held again.
             HidingTarget more = target;
             more.hiddenBundleIDs.insert(kTimer);
             const std::optional<ApplyOutcome> outcome = applyNow(more, seconds(10));
             ASSERT_TRUE(outcome);
             EXPECT_EQ(outcome->kind, ApplyOutcome::Kind::postponed);
             EXPECT_EQ(m.memory().narrowingOff(), "the narrowed separator showed hidden icons");
             EXPECT_TRUE(m.holds(target));
             advance(seconds(2));
         },
         "no direct move could be made; not narrowing: the narrowed separator showed hidden icons"},
        {"no connection lookup",
         26,
         std::nullopt,
         {},
         [](SimWorld& w, SeparatorMechanism&) {
             w.setPrivateFunctionMissing(PrivateWindowServerFunction::getWindowOwner, true);
         },
         "no direct move: the window server's connection lookup is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the whole world, so nothing carries over from the previous case.
        buildPeekWorld(c.major, c.adjust, c.notchWidth);
        c.setUp(*world, *mechanism);
        const Instant start = runtime().clock().now();
        const Run run = peekNotes();
        ASSERT_TRUE(run.outcome && run.outcome->isLanded()) << run.line;
        const PeekLanding& landing = *run.outcome->landing;
        EXPECT_EQ(landing.tier, PeekTier::collapse);
        EXPECT_EQ(landing.windowID, icon("notes").windowNumber);
        // The others showed from the collapse to the expand: at least the drop's minimum wait.
        ASSERT_TRUE(landing.othersShownMilliseconds);
        EXPECT_GE(*landing.othersShownMilliseconds, 250);
        // The upper bound keeps the collapse brief: under a second with the other icons shown.
        EXPECT_LT(*landing.othersShownMilliseconds, 1000);
        EXPECT_NE(run.line.find(c.firstNote + "; collapsed, the item in view "), std::string::npos)
            << run.line;
        EXPECT_NE(run.line.find("; landed 250 ms after the release; expand settled "), std::string::npos)
            << run.line;
        EXPECT_EQ(mechanism->peekCapability()->counts().collapse, 1);
        EXPECT_EQ(mechanism->peekCapability()->counts().lastOthersShown, landing.othersShownMilliseconds);
        EXPECT_TRUE(mechanism->isExpanded());
        EXPECT_TRUE(notesBesideChevron());
        // Only the peeked icon comes into view; weather stays hidden.
        EXPECT_FALSE(icon("weather").isOnScreen);
        // The whole collapse-and-drag path must finish within 3 s of virtual time.
        EXPECT_LT(landing.at - start, seconds(3));
    }
}

TEST_F(PeekTiersTest, ADropIsTakenInOnlyOnceTheBarHoldsStill) {
    buildForDrag();
    // The drop lands well after the 250 ms seen in the collapse test, so the log reports the
    // longer wait.
    world->setCommandDragLandingDelay(milliseconds(400));
    const Run run = peekNotes();
    ASSERT_TRUE(run.outcome && run.outcome->isLanded()) << run.line;
    // The icon lands 0.4 s after the drag's release (which the peek places 0.04 s before the pointer is
    // back); then the bar must hold still for 0.08 s.
    EXPECT_NE(run.line.find("; landed 480 ms after the release"), std::string::npos) << run.line;
}

TEST_F(PeekTiersTest, EveryEndingAfterAChangeLeavesTheDividerExpandedUnlessAReleaseCameFirst) {
    struct Case {
        const char* name;
        std::function<void(SimWorld&, SeparatorMechanism&)> setUp;
        std::function<void(SimWorld&, SeparatorMechanism&)> whenCollapsed;
        std::string reason;
        bool leftShown;
        bool expanded;
    };
    // The never-taken drop waits 3 s against a 1500 ms limit. Only the release case leaves the
    // divider collapsed.
    const Case cases[] = {
        {"the drop is never taken in",
         [](SimWorld& w, SeparatorMechanism&) { w.setCommandDragLandingDelay(seconds(3)); },
         {},
         "the drop was not taken in within 1500 ms",
         true,
         true},
        {"the person presses the mouse",
         {},
         [](SimWorld& w, SeparatorMechanism&) { w.mouseDown(); },
         "a mouse button is down before the drag",
         false,
         true},
        {"the person holds a modifier",
         {},
         [](SimWorld& w, SeparatorMechanism&) { w.setModifierFlags(ModifierFlag::option); },
         "a modifier key is held before the drag",
         false,
         true},
        {"a release",
         {},
         [](SimWorld&, SeparatorMechanism& m) { m.release(ReleaseReason::ttl); },
         "a release or a newer apply came first",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildForDrag();
        if (c.setUp) {
            c.setUp(*world, *mechanism);
        }
        // A wrapper is built only when the case has a callback, so an empty function leaves
        // peekNotes not acting. The reference capture is sound because peekNotes runs within this
        // iteration.
        std::function<void()> whenCollapsed;
        if (c.whenCollapsed) {
            whenCollapsed = [&] { c.whenCollapsed(*world, *mechanism); };
        }
        const Run run = peekNotes(whenCollapsed);
        ASSERT_TRUE(run.outcome) << run.line;
        // The outcome must equal a refusal with exactly this reason and this flag for whether the
        // item may have been left shown.
        EXPECT_EQ(*run.outcome, PeekOutcome::refused(c.reason, c.leftShown)) << run.line;
        EXPECT_EQ(mechanism->isExpanded(), c.expanded);
        EXPECT_EQ(mechanism->peekCapability()->counts().refused, 1);
        // The log mentions the item possibly being right of the separator exactly when the refusal
        // says it was left shown.
        EXPECT_EQ(run.line.find("the item may be right of the separator") != std::string::npos, c.leftShown);
    }
}

TEST_F(PeekTiersTest, AReleaseDuringTheLandingPollEndsThePeek) {
    buildForDrag();
    world->setCommandDragLandingDelay(milliseconds(100));
    LogCapture log(true);
    auto result = std::make_shared<std::optional<PeekOutcome>>();
    spawn(mechanism->peekCapability()->peek(notes, target),
          [result](PeekOutcome o) { *result = std::move(o); });
    // Until the drop shows, while the divider is still collapsed.
    for (int i = 0; i < 1000 && !(notesBesideChevron() && !mechanism->isExpanded()); ++i) {
        advance(milliseconds(5));
    }
    // The peek must still be pending at that point, so the release lands during its landing poll.
    ASSERT_FALSE(result->has_value());
    mechanism->release(ReleaseReason::ttl);
    // Gives the peek a second of virtual time to notice the release and finish.
    advance(seconds(1));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, PeekOutcome::refused("a release or a newer apply came first", true));
    // After the release the divider stays collapsed rather than expanding again.
    EXPECT_FALSE(mechanism->isExpanded());
    EXPECT_EQ(mechanism->peekCapability()->counts().refused, 1);
}

}  // namespace peek_tiers_test
}  // namespace
}  // namespace ombrix
