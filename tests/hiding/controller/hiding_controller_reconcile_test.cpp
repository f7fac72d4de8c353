// The reconcile pass and what its outcome does, with a mechanism whose apply and own-icon answer the
// test holds open, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "controller_fixture.h"

namespace ombrix {
namespace {
namespace hiding_controller_reconcile_test {

using Kind = State::Kind;

// One tenth of a second. Finished applies report it as their applied duration, and the quiet-wait
// test expects it as the poll interval while a change is recent.
constexpr Duration kTenth = std::chrono::milliseconds(100);

// ---- The pass

TEST_F(HidingControllerTest, HidesTheRunningHiddenAppsInTheirOwnLetterCaseButNeverExtensions) {
    // One agent has a mixed-case identifier and one bar item. The other two agents live inside its
    // bundle: one under PlugIns with an upper-case APPEX extension, one under XPCServices. These
    // nested bundles are the extension and service that must stay out of any target.
    make({26, 4}, WorldBuilder()
                      .display(1000, 800)
                      .app(AppBuilder("com.Example.Mixed", "Mixed").agent().items(1))
                      .app(AppBuilder("com.example.widget", "Widget")
                               .agent()
                               .path("/Applications/Mixed.app/Contents/PlugIns/Widget.APPEX"))
                      .app(AppBuilder("com.example.service", "Service")
                               .agent()
                               .path("/Applications/Mixed.app/Contents/XPCServices/Service.xpc")));
    // All three are marked hidden in lower case. Only the running app is targeted, and under its
    // own spelling "com.Example.Mixed", not the spelling the preferences used.
    for (const char* id : {"com.example.mixed", "com.example.widget", "com.example.service"}) {
        preferences->setHidden(id, true);
    }
    start();
    ASSERT_EQ(mechanism->targets().size(), 1u);
    EXPECT_EQ(mechanism->targets()[0].hiddenBundleIDs, std::set<std::string>{"com.Example.Mixed"});
    EXPECT_EQ(controller->state().kind, Kind::active);
    EXPECT_EQ(controller->state().hiddenBundleIDs, std::set<std::string>{"com.Example.Mixed"});
    // The applied line carries a measured duration, so only its start and its end are matched. The
    // end names the hidden app and the pass reason "start".
    const Strings all = events();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& line) {
        return line.starts_with("applied") && line.ends_with(" ms, hiding com.Example.Mixed (start)");
    }));
    EXPECT_TRUE(noted("state: active, hiding com.Example.Mixed"));
}

TEST_F(HidingControllerTest, NothingHiddenRunningPausesAndSaysSoOnlyWhenSomethingWasHeld) {
    make();
    // The only hidden identifier belongs to no running app, so the start pass has nothing to hide.
    preferences->setHidden("com.example.absent", true);
    start();
    // The pass pauses with nothingToHide and hands the mechanism no target at all.
    EXPECT_EQ(pausedFor(), PauseReason::nothingToHide());
    EXPECT_TRUE(mechanism->targets().empty());
    // Nothing was engaged at start, so there was nothing to release and the "nothing hidden" line
    // stays out of the log.
    const Strings all = events();
    EXPECT_FALSE(std::any_of(all.begin(), all.end(),
                             [](const std::string& line) { return line.starts_with("nothing hidden"); }));
    // Once the mechanism counts as engaged, the next pass has a hold to release. It logs the line
    // with its own reason, "again", in parentheses.
    mechanism->setEngaged(true);
    controller->requestReconcile("again");
    runUntilIdle();
    EXPECT_TRUE(noted("nothing hidden is running or in the bar (again): releasing"));
}

TEST_F(HidingControllerTest, TheOwnIconWaitEndsWhenTheIconIsDrawnAndTheNextPassApplies) {
    makeHiding();
    // Answers are used one per own-icon check, so the eighth check is the first to see the icon
    // drawn.
    std::vector<OwnIconAnswer> answers(7, OwnIconAnswer::missing());
    answers.push_back(OwnIconAnswer::drawn());
    mechanism->answerOwnIcon(answers);
    const Instant began = now();
    // Called directly with false, so the controller does not start in safe mode (start(true) gives
    // safe mode elsewhere).
    controller->start(false);
    runUntilIdle();
    advance(seconds(2));
    const std::vector<Instant> asked = mechanism->checkedAt();
    ASSERT_GE(asked.size(), 8u);
    // Checks are 100 ms apart, so the eighth comes 7 × 100 = 700 ms after the first.
    EXPECT_EQ(asked[7] - asked[0], std::chrono::milliseconds(700));
    ASSERT_EQ(mechanism->applyTimes().size(), 1u);
    // The apply follows the drawn answer right away. It lands within 800 ms of the start, well
    // before the 1.5 s limit.
    EXPECT_LT(mechanism->applyTimes()[0] - began, std::chrono::milliseconds(800));
    EXPECT_FALSE(noted("our icon was not seen drawn within 1.5 s; hiding without checking that it stays"));
}

TEST_F(HidingControllerTest, AnIconNeverDrawnIsNotedOnceAndHidingGoesAhead) {
    makeHiding();
    // Forty missing answers are more than the wait can ever ask for, so the icon is never seen
    // drawn.
    mechanism->answerOwnIcon(std::vector<OwnIconAnswer>(40, OwnIconAnswer::missing()));
    controller->start(false);
    runUntilIdle();
    advance(seconds(2));
    const std::vector<Instant> asked = mechanism->checkedAt();
    ASSERT_GE(asked.size(), 15u);
    // The last question comes less than 0.1 s before the wait is up.
    EXPECT_EQ(asked[14] - asked[0], std::chrono::milliseconds(1400));
    EXPECT_TRUE(noted("our icon was not seen drawn within 1.5 s; hiding without checking that it stays"));
    EXPECT_EQ(mechanism->targets().size(), 1u);
    // No later pass waits again: the next applies within the turn.
    mechanism->setHeld(std::nullopt);
    controller->requestReconcile("again");
    runUntilIdle();
    EXPECT_EQ(mechanism->targets().size(), 2u);
}

TEST_F(HidingControllerTest, APassPutBackAfterTheOwnIconWaitKeepsItsReasonsFirst) {
    makeHiding();
    // The own-icon check now stays unanswered until the test answers it, which suspends the pass
    // mid-way.
    mechanism->gatesOwnIcon = true;
    controller->start(false);
    runUntilIdle();
    ASSERT_TRUE(mechanism->isOwnIconPending());
    // While the pass waits on the icon, the controller reports applying.
    EXPECT_EQ(controller->state().kind, Kind::applying);
    // Suspended: inputs only queue.
    controller->requestReconcile("meanwhile");
    runUntilIdle();
    // The request made during the wait starts no pass of its own; only the suspended "start" pass
    // has run.
    EXPECT_EQ(passes(), Strings{"start"});
    mechanism->answerPendingOwnIcon(OwnIconAnswer::drawn());
    runUntilIdle();
    // Once the icon is drawn, the pass is put back with its own reason first and the queued one
    // after it. That pass is the only one that applies, so there is one target.
    EXPECT_EQ(passes(), (Strings{"start", "start, meanwhile"}));
    EXPECT_EQ(mechanism->targets().size(), 1u);
}

TEST_F(HidingControllerTest, RequestsDuringTheApplyQueueAndCheckThePauses) {
    makeHiding();
    start();
    // Every apply from here on stays open until finishApply is called.
    mechanism->gatesApply = true;
    controller->requestReconcile("first");
    runUntilIdle();
    ASSERT_TRUE(mechanism->isApplyPending());
    EXPECT_TRUE(controller->isApplying());
    // The fixture's trust flag now reports Accessibility as missing. The pause is checked inside
    // requestReconcile itself, without waiting for the open apply.
    trusted = false;
    controller->requestReconcile("Accessibility revoked");
    EXPECT_EQ(pausedFor(), PauseReason::accessibilityMissing());
    // An applied outcome arriving after the pause does not lift it. The queued pass runs with the
    // revocation as its last reason and stays paused.
    mechanism->finishApply(ApplyOutcome::applied(kTenth));
    runUntilIdle();
    EXPECT_FALSE(controller->isApplying());
    EXPECT_EQ(pausedFor(), PauseReason::accessibilityMissing());
    EXPECT_EQ(passes().back(), "Accessibility revoked");
}

TEST_F(HidingControllerTest, APassInFlightKeepsNoControllerItsOwnerLetGo) {
    struct Case {
        const char* what;
        bool gatesOwnIcon;
    } cases[] = {
        {"during the apply", false},
        {"during the wait for the own icon", true},
    };
    for (const Case& c : cases) {
        makeHiding();
        // Exactly one gate is on per case, so the pass stops either inside the apply or inside the
        // own-icon wait.
        mechanism->gatesApply = !c.gatesOwnIcon;
        mechanism->gatesOwnIcon = c.gatesOwnIcon;
        start();
        controller->requestReconcile("first");
        runUntilIdle();
        ASSERT_TRUE(c.gatesOwnIcon ? mechanism->isOwnIconPending() : mechanism->isApplyPending()) << c.what;
        // The weak pointer shows the suspended pass keeps no strong reference to the controller.
        // Resetting the fixture's pointer must destroy it at once.
        const std::weak_ptr<HidingController> weak = controller;
        controller.reset();
        EXPECT_TRUE(weak.expired()) << c.what;
        // The wait ends after the controller went: the pass finds nothing to go on with.
        if (c.gatesOwnIcon) {
            mechanism->answerPendingOwnIcon(OwnIconAnswer::drawn());
        } else {
            mechanism->finishApply(ApplyOutcome::applied(kTenth));
        }
        runUntilIdle();
        // In the apply case the target reached the mechanism before the controller went, so one
        // target is recorded. The icon-wait case never got as far as the apply, so none is.
        EXPECT_EQ(mechanism->targets().size(), c.gatesOwnIcon ? 0u : 1u) << c.what;
    }
}

TEST_F(HidingControllerTest, AChangeAskedForCountsAsRequestedForFifteenSeconds) {
    struct Case {
        Duration age;
        QuietRule rule;
    };
    // The two ages sit either side of the boundary: 14.9 s still counts as requested, while
    // exactly 15 s is automatic.
    for (const Case& c : {Case{std::chrono::milliseconds(14900), QuietRule::requested},
                          Case{seconds(15), QuietRule::automatic}}) {
        SCOPED_TRACE(toSeconds(c.age));
        makeHiding();
        start();
        mechanism->gatesApply = true;
        // The change is stamped at the current virtual time. The clock then moves by the case's
        // age before the pass is asked for.
        controller->noteUserChange("test");
        advance(c.age);
        controller->requestReconcile("check");
        runUntilIdle();
        ASSERT_TRUE(mechanism->isApplyPending());
        EXPECT_EQ(mechanism->targets().back().quietRule, c.rule);
        // Finishing with unchanged closes the apply so the next request can start a fresh one.
        mechanism->finishApply(ApplyOutcome::unchanged());
        runUntilIdle();
        // The pass that ran with it used the change up: the next is automatic.
        controller->requestReconcile("after");
        runUntilIdle();
        ASSERT_TRUE(mechanism->isApplyPending());
        // The first pass used the change up, so this pass is automatic whatever the age was.
        EXPECT_EQ(mechanism->targets().back().quietRule, QuietRule::automatic);
        mechanism->finishApply(ApplyOutcome::unchanged());
        runUntilIdle();
    }
}

TEST_F(HidingControllerTest, AChangeAskedForDuringTheApplySurvivesItsOutcome) {
    makeHiding();
    start();
    mechanism->gatesApply = true;
    controller->requestReconcile("check");
    runUntilIdle();
    ASSERT_TRUE(mechanism->isApplyPending());
    advance(kTenth);
    // The change is noted 100 ms into the open apply, before its outcome arrives.
    controller->noteUserChange("during");
    const Instant stamped = now();
    mechanism->finishApply(ApplyOutcome::applied(kTenth));
    runUntilIdle();
    // The change still counts as asked for, fifteen seconds from when it was asked.
    advance(stamped + HidingController::kRequestedRecent - std::chrono::milliseconds(1) - now());
    controller->requestReconcile("after");
    runUntilIdle();
    ASSERT_TRUE(mechanism->isApplyPending());
    EXPECT_EQ(mechanism->targets().back().quietRule, QuietRule::requested);
}

TEST_F(HidingControllerTest, ARestrictionReleasedElsewhereIsNotedAndAppliedAgainInTheSamePass) {
    makeHiding();
    start();
    ASSERT_TRUE(controller->heldTarget());
    // The controller still holds its target, but the mechanism no longer counts as engaged. This
    // is how a release from elsewhere looks to the controller.
    mechanism->setEngaged(false);
    // The log is cleared so that noted() and passes() see only the "look" pass.
    log.clear();
    controller->requestReconcile("look");
    runUntilIdle();
    EXPECT_TRUE(noted("our restriction was released elsewhere"));
    EXPECT_EQ(passes(), Strings{"look"});
    // One pass both notices the release and applies again: the start's target plus the new one
    // make two.
    EXPECT_EQ(mechanism->targets().size(), 2u);
    EXPECT_EQ(controller->state().kind, Kind::active);
}

// ---- Pictures before hiding

// Pictures that take half a second; what the controller asked for and how often it ended the wait.
class PicturesDouble final : public PicturesBeforeHiding {
public:
    // It records the owner set it was asked to picture and ignores the second set. It then sleeps
    // 500 ms on the virtual clock. std::exchange clears the hook before calling it, so the hook
    // fires on one capture only.
    Task<void> captureBeforeHiding(std::set<std::string> owners, std::set<std::string>) override {
        pictured.push_back(std::move(owners));
        co_await sleepFor(std::chrono::milliseconds(500));
        if (duringPictures) {
            std::exchange(duringPictures, nullptr)();
        }
        co_return;
    }
    // This counts how often the controller cut the picture wait short.
    void endBeforeHidingWait() override { ++waitsEnded; }

    std::vector<std::set<std::string>> pictured;
    std::function<void()> duringPictures;
    int waitsEnded = 0;
};

class PictureTest : public HidingControllerTest {
public:
    void makeWithPictures() {
        // The double must be in the fixture's slot before make() builds the controller, or the
        // controller never sees it.
        pictures = double_;
        make({26, 4}, WorldBuilder()
                          .display(1000, 800)
                          .app(AppBuilder("com.Example.A", "A").agent().items(1))
                          .app(AppBuilder("com.example.b", "B").agent().items(1)));
        // The preference is in lower case while the running app is "com.Example.A", which
        // exercises matching across letter case.
        preferences->setHidden("com.example.a", true);
    }

    std::shared_ptr<PicturesDouble> double_ = std::make_shared<PicturesDouble>();
    // The reference points into the double. It relies on double_ being declared, and so
    // initialised, before it.
    std::vector<std::set<std::string>>& pictured = double_->pictured;
};

TEST_F(PictureTest, IconsArePicturedOnceBeforeTheyFirstHide) {
    makeWithPictures();
    start();
    advance(seconds(1));
    ASSERT_EQ(controller->state().kind, Kind::active);
    // The first hide pictures the app once, under its running spelling.
    EXPECT_EQ(pictured, std::vector<std::set<std::string>>{{"com.Example.A"}});
    // Applied before, in whatever letter case: not pictured again; only the newly hidden app is.
    preferences->setHidden("com.example.b", true);
    runUntilIdle();
    advance(seconds(1));
    EXPECT_EQ(pictured.back(), std::set<std::string>{"com.example.b"});
    EXPECT_EQ(pictured.size(), 2u);
}

TEST_F(PictureTest, InputsChangedDuringThePicturesPutThePassBackWithItsReasonsFirst) {
    makeWithPictures();
    double_->duringPictures = [this] {
        preferences->setHidden("com.example.b", true);
        // pidOf returns an optional, dereferenced here because the world contains the app. The
        // launch looks like a hidden app appearing during the capture.
        controller->appLaunched(
            RunningApp{*world->pidOf("com.Example.A"), "com.Example.A", "A", std::nullopt, std::nullopt});
    };
    start();
    // Two seconds cover the own-icon wait, the 500 ms captures and the passes put back.
    advance(seconds(2));
    const Strings all = passes();
    ASSERT_GE(all.size(), 3u);
    // The first pass waited for the own icon, the second was put back after the pictures.
    EXPECT_EQ(all[2].substr(0, std::string("start, ").size()), "start, ");
    EXPECT_EQ(controller->state().kind, Kind::active);
    // The app that launched meanwhile is not pictured again.
    for (size_t i = 1; i < pictured.size(); ++i) {
        EXPECT_FALSE(pictured[i].contains("com.Example.A"));
    }
    // Only the pass that finally completed applied, so one target in all.
    EXPECT_EQ(mechanism->targets().size(), 1u);
    // The hidden app's launch cut the wait for the pictures short.
    EXPECT_EQ(double_->waitsEnded, 1);
}

// ---- Outcomes

TEST_F(HidingControllerTest, FailuresRetryAfterOneTwoAndFiveSecondsThenGiveUp) {
    // stillEngaged is what each failed outcome reports about the old hold. keeps says whether,
    // after giving up, the old restriction is expected to stay active instead of pausing.
    struct Case {
        std::string name;
        OSVersion version;
        bool stillEngaged;
        bool hideAnotherApp;  // the new target differs from the one still held
        bool keeps;
    };
    // On 26.4, the old hold is kept only when it is still engaged and the target is unchanged. On
    // 27.2 it is kept even with another app added.
    const std::vector<Case> cases{
        {"nothing held", {26, 4}, false, false, false},
        {"held with the same keys", {26, 4}, true, false, true},
        {"held with other keys", {26, 4}, true, true, false},
        {"27, the new allowlist shows nothing more", {27, 2}, true, true, true},
    };
    const RestrictionError error = RestrictionError::rejected("no");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.version, WorldBuilder()
                            .display(1000, 800)
                            .app(AppBuilder("com.example.a", "A").agent().items(1))
                            .app(AppBuilder("com.example.b", "B").agent().items(1)));
        preferences->setHidden("com.example.a", true);
        start();
        ASSERT_EQ(controller->state().kind, Kind::active);
        // Four failures are scripted: the first attempt and the three retries.
        mechanism->scriptOutcomes(std::vector<ApplyOutcome>(4, ApplyOutcome::failed(error, c.stillEngaged)));
        log.clear();
        if (c.hideAnotherApp) {
            preferences->setHidden("com.example.b", true);
        }
        controller->requestReconcile("go");
        runUntilIdle();
        EXPECT_TRUE(noted("apply failed (" + error.logText() + "), attempt 1; retrying in 1.0 s"));
        // Right after the first failure, the state follows whether the mechanism still holds.
        EXPECT_EQ(controller->state().kind, c.stillEngaged ? Kind::active : Kind::inactive);
        // Retries come 1, 2 and 5 s after each failure, at 1, 3 and 8 s after the first. Stopping
        // 1 ms short and then stepping 1 ms proves each retry lands on the exact instant.
        for (const Duration wait : {seconds(1), seconds(2), seconds(5)}) {
            advance(wait - std::chrono::milliseconds(1));
            const size_t before = mechanism->targets().size();
            advance(std::chrono::milliseconds(1));
            EXPECT_EQ(mechanism->targets().size(), before + 1);
        }
        const std::string text = error.logText();
        const Strings all = events();
        for (const char* retry : {"1; retrying in 1.0 s", "2; retrying in 2.0 s", "3; retrying in 5.0 s"}) {
            EXPECT_TRUE(noted("apply failed (" + text + "), attempt " + retry));
        }
        // Given up: no retry comes any more.
        const size_t applies = mechanism->targets().size();
        // After the fourth failure, thirty further seconds bring no apply.
        advance(seconds(30));
        EXPECT_EQ(mechanism->targets().size(), applies);
        // When the old hold is kept, the controller stays active and records no failure. Otherwise
        // it pauses as failed, and failure() returns the same text the pause carries.
        if (c.keeps) {
            EXPECT_TRUE(
                noted("apply failed 4 times (" + text + "); the previous restriction stays, it hides less"));
            EXPECT_EQ(controller->state().kind, Kind::active);
            EXPECT_FALSE(controller->failure());
        } else {
            EXPECT_TRUE(noted("apply failed 4 times (" + text + "): released everything until you resume"));
            EXPECT_EQ(pausedFor(), PauseReason::failed(restrictionErrorText(error)));
            EXPECT_EQ(controller->failure(), restrictionErrorText(error));
        }
    }
}

TEST_F(HidingControllerTest, AnApplyThatHoldsAfterFailuresCancelsTheRetry) {
    makeHiding();
    // Three timed-out failures: at start, then at +1 s and +3 s. That leaves a retry due 5 s after
    // the third.
    mechanism->scriptOutcomes(
        std::vector<ApplyOutcome>(3, ApplyOutcome::failed(RestrictionError::timedOut(), false)));
    start();
    advance(seconds(1));
    advance(seconds(2));
    const std::string text = RestrictionError::timedOut().logText();
    EXPECT_TRUE(noted("apply failed (" + text + "), attempt 3; retrying in 5.0 s"));
    // This apply is past the scripted outcomes and does not fail, so the controller is active
    // again.
    controller->requestReconcile("now");
    runUntilIdle();
    EXPECT_EQ(controller->state().kind, Kind::active);
    // The retry due 5 s after the third failure never comes, and the next failure counts from one.
    const size_t applies = mechanism->targets().size();
    advance(seconds(6));
    EXPECT_EQ(mechanism->targets().size(), applies);
    // One more failure, with the held target cleared so the next pass applies again.
    mechanism->scriptOutcomes({ApplyOutcome::failed(RestrictionError::timedOut(), true)});
    mechanism->setHeld(std::nullopt);
    controller->requestReconcile("again");
    runUntilIdle();
    const Strings all = events();
    // "Attempt 1" now appears twice in the log, once for the start's failure and once for this
    // one, so the count was reset.
    EXPECT_EQ(std::count(all.begin(), all.end(), "apply failed (" + text + "), attempt 1; retrying in 1.0 s"),
              2);
}

TEST_F(HidingControllerTest, AStopByThePersonRetriesNothing) {
    makeHiding();
    // A stop by the person is the only scripted outcome.
    mechanism->scriptOutcomes({ApplyOutcome::failed(RestrictionError::stoppedByUser(), false)});
    start();
    // Ten seconds would be long enough for the 1, 2 and 5 s retries.
    advance(seconds(10));
    const Strings reasons = passes();
    EXPECT_FALSE(std::any_of(reasons.begin(), reasons.end(), [](const std::string& pass) {
        return pass.find("retry") != std::string::npos;
    }));
    const Strings all = events();
    EXPECT_FALSE(std::any_of(all.begin(), all.end(),
                             [](const std::string& line) { return line.starts_with("apply failed"); }));
}

TEST_F(HidingControllerTest, QuietWaitsAskAgainSoonerWhileTheChangeIsRecent) {
    makeHiding();
    start();
    // A thousand postponements keep every apply postponed for the whole test.
    mechanism->scriptOutcomes(std::vector<ApplyOutcome>(1000, ApplyOutcome::postponed()));
    controller->requestReconcile("go");
    runUntilIdle();
    const Instant waitBegan = mechanism->applyTimes().back();
    // This returns the gap between the first apply at or after `from` and the apply that follows
    // it, or zero when there is none.
    const auto intervalAfter = [&](Instant from) {
        const std::vector<Instant> times = mechanism->applyTimes();
        for (size_t i = 1; i < times.size(); ++i) {
            if (times[i - 1] >= from) {
                return times[i] - times[i - 1];
            }
        }
        return Duration{0};
    };
    // Fourteen seconds span both the fast phase and the slow phase of the wait.
    advance(seconds(14));
    // The wait's first 10 s ask every 0.5 s, later every 2 s.
    EXPECT_EQ(intervalAfter(waitBegan), std::chrono::milliseconds(500));
    EXPECT_EQ(intervalAfter(waitBegan + seconds(11)), seconds(2));
    // A change the person asked for 3 s ago: every 0.1 s.
    controller->noteUserChange("asked");
    // The request is stamped here, so that 3 s later it still counts as recent.
    const Instant asked = now();
    advance(seconds(5));
    EXPECT_EQ(intervalAfter(asked + seconds(3)), kTenth);
    const Strings all = events();
    // The quiet-wait note is logged once for the whole wait, not once per ask.
    EXPECT_EQ(std::count(all.begin(), all.end(), "changing the menu bar waits until it is quiet"), 1);
    // The first outcome that is not a postponement ends the wait.
    mechanism->scriptOutcomes({});
    advance(seconds(2));
    EXPECT_EQ(controller->state().kind, Kind::active);
    const size_t applies = mechanism->applyTimes().size();
    advance(seconds(5));
    // Once the wait has ended, five seconds bring no further applies.
    EXPECT_EQ(mechanism->applyTimes().size(), applies);
}

TEST_F(HidingControllerTest, TheAppliedEventText) {
    // This finds the newest "applied" line, or an empty string when there is none.
    const auto lastApplied = [this] {
        const Strings all = events();
        const auto line = std::find_if(all.rbegin(), all.rend(),
                                       [](const std::string& text) { return text.starts_with("applied"); });
        return line == all.rend() ? std::string() : *line;
    };
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "plain");
        // On 27.2 the target carries an allowlist, which the plain text counts.
        makeHiding({27, 2});
        start();
        mechanism->setHeld(std::nullopt);
        // 999,900 µs shows as 999 ms, so the duration is cut down to whole milliseconds, not
        // rounded up to 1000.
        mechanism->scriptOutcomes({ApplyOutcome::applied(std::chrono::microseconds(999'900))});
        if (quiet) {
            // The temporary allowance runs with its quiet flag set. The applied line then drops
            // the id count and names hidden apps only generically, with the reason "a
            // notification".
            controller->allowTemporarily({"com.example.z"}, {}, true, false, seconds(5));
        } else {
            controller->requestReconcile("go");
        }
        runUntilIdle();
        const HidingTarget target = mechanism->targets().back();
        ASSERT_TRUE(target.allowlist);
        // The count is read from the target itself, so the expected plain text fits whatever the
        // allowlist holds.
        const std::string ids = " " + std::to_string(target.allowlist->bundleIdentifiers.size()) + " ids";
        EXPECT_EQ(lastApplied(),
                  quiet ? "applied in 999 ms, hiding apps left unnamed for a notification (a notification)"
                        : "applied" + ids + " in 999 ms, hiding com.example.a (go)");
    }
}

}  // namespace hiding_controller_reconcile_test
}  // namespace
}  // namespace ombrix
