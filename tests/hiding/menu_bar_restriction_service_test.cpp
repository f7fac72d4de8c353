/*
 * Drives MenuBarRestrictionService against a fake framework and fake process activities on virtual
 * time. Each apply makes a numbered assertion in the fake, which the test completes, fails or
 * leaves waiting. The race table then checks, together, the outcome, the active allowlist,
 * invalidations, the open activity, release observers and the restriction log. Further tests cover
 * the time limit's queue wake-ups, the stop latch, targets without an allowlist, error conversion
 * and the own-icon check.
 */
#include "hiding/menu_bar_restriction_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "fake_restriction_environment.h"
#include "fake_restriction_framework.h"
#include "runtime/serial_queue.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace menu_bar_restriction_service_test {

using testing::FakeProcessActivities;
using testing::FakeRestrictionFramework;

// Three distinct allowlists, so applying one over another is never seen as unchanged; kEarlier is
// engaged before a race that asks for it.
const Allowlist kEarlier{{2, 4, 8}, {"com.apple.controlcenter", "com.velmorn.ombrix"}};
const Allowlist kFirst{{0, 2, 4, 8}, {"com.apple.controlcenter", "com.velmorn.ombrix"}};
const Allowlist kSecond{{0, 1, 2, 4, 8}, {"com.apple.controlcenter", "com.velmorn.ombrix"}};

// A default target with only the allowlist set; nullopt asks the service to hold nothing.
HidingTarget targetFor(std::optional<Allowlist> allowlist) {
    HidingTarget target;
    target.allowlist = std::move(allowlist);
    return target;
}

class RestrictionServiceTest : public testing::RuntimeTest {
public:
    using testing::RuntimeTest::advance;
    using testing::RuntimeTest::now;
    using testing::RuntimeTest::runUntilIdle;

    RestrictionServiceTest() {
        // Everything the service calls out to reaches back into it: it holds its mutex across none of it.
        observation = service->addReleaseObserver([this](ReleaseReason reason) {
            // Recorded in order; the race rows and the release tests compare against this list.
            observed.push_back(reason);
            (void)service->isEngaged();
        });
        // These hooks run while the service is calling out, and each one calls back into it.
        framework->onCall = [this] { (void)service->isEngaged(); };
        activities->onCall = [this] { (void)service->isStopLatched(); };
    }
    // Members are destroyed in reverse declaration order, so service goes before framework and
    // activities. Their hooks still capture this, so they are cleared first.
    ~RestrictionServiceTest() override {
        // The service's last handles are invalidated as it goes away; they must not reach back into it.
        framework->onCall = nullptr;
        activities->onCall = nullptr;
    }

    // Starts an apply; its outcome lands in the returned slot when it finishes.
    std::shared_ptr<std::optional<ApplyOutcome>> start(std::optional<Allowlist> allowlist) {
        // runUntilIdle lets the apply run until it waits on the framework, so the slot stays empty
        // while its assertion awaits completion.
        auto slot = std::make_shared<std::optional<ApplyOutcome>>();
        spawn(service->apply(targetFor(std::move(allowlist))), [slot](ApplyOutcome o) { *slot = o; });
        runUntilIdle();
        return slot;
    }

    // Applies `allowlist` and confirms it at once.
    void engage(const Allowlist& allowlist) {
        // The apply's assertion is the last waiting one. A failed ASSERT below returns only from
        // this helper, so the calling test continues but is marked failed.
        auto slot = start(allowlist);
        framework->complete(framework->waiting().back());
        runUntilIdle();
        ASSERT_EQ(slot->value().kind, ApplyOutcome::Kind::applied);
    }

    std::optional<Allowlist> activeAllowlist() const {
        // nullopt when the state holds no active restriction.
        auto state = service->state();
        return state.active ? std::optional(state.active->allowlist) : std::nullopt;
    }

    std::vector<std::string> restrictionLines() const {
        std::vector<std::string> lines;
        // Keeps only the restriction category, so the race rows compare exactly the lines the
        // service writes there.
        for (const LogEntry& e : log.entries("restriction")) {
            lines.push_back(e.message);
        }
        return lines;
    }

    std::shared_ptr<FakeRestrictionFramework> framework = std::make_shared<FakeRestrictionFramework>();
    std::shared_ptr<FakeProcessActivities> activities = std::make_shared<FakeProcessActivities>();
    // Declared after framework and activities, which it is built from, because members initialize
    // in declaration order.
    std::shared_ptr<MenuBarRestrictionService> service = std::make_shared<MenuBarRestrictionService>(
        testing::fakeRestrictionEnvironment(framework, activities));
    std::vector<ReleaseReason> observed;
    Subscription observation;
    testing::LogCapture log{true};
};

// ---- The activation race, on virtual time ----

struct Race {
    const char* name;
    bool earlier;                                              // kEarlier holds before (assertion 1)
    std::function<void(RestrictionServiceTest&)> before;       // before the apply starts
    std::function<void(RestrictionServiceTest&, int id)> run;  // `id`: the apply's assertion
    // For an applied outcome the duration is only checked to lie within the elapsed virtual time,
    // then replaced by this one before the comparison.
    ApplyOutcome expected;
    // nullopt here also means no live assertion and no open activity afterwards.
    std::optional<Allowlist> active;
    std::map<int, int> invalidations;  // framework -invalidate calls by assertion
    std::vector<ReleaseReason> observed;
    std::vector<std::string> lines;  // the restriction log, in order
};

// So a race prints as its name in test listings.
void PrintTo(const Race& race, std::ostream* out) {
    *out << race.name;
}

class RestrictionRaceTest : public RestrictionServiceTest, public ::testing::WithParamInterface<Race> {};

// Runs one race in this order: optionally engage kEarlier as assertion 1 and clear its log, run
// the setup hook, start kFirst, let the race act on its assertion, drain the work, then compare
// every observable effect with the row.
TEST_P(RestrictionRaceTest, Outcome) {
    const Race& race = GetParam();
    if (race.earlier) {
        engage(kEarlier);
        log.clear();
    }
    if (race.before) {
        race.before(*this);
    }
    const Instant started = now();
    auto slot = start(kFirst);
    // made() counts the assertions so far, so this is the new apply's number: 1, or 2 when
    // kEarlier was engaged first.
    const int id = framework->made();
    race.run(*this, id);
    runUntilIdle();

    ASSERT_TRUE(slot->has_value()) << "the apply never finished";
    ApplyOutcome outcome = **slot;
    // Durations depend on virtual time, so an applied outcome is checked to fall between zero and
    // the elapsed time, then given the row's duration for the equality below.
    if (outcome.kind == ApplyOutcome::Kind::applied) {
        EXPECT_GE(outcome.duration, Duration{0});
        EXPECT_LE(outcome.duration, now() - started);
        outcome.duration = race.expected.duration;
    }
    EXPECT_EQ(outcome, race.expected);
    EXPECT_EQ(activeAllowlist(), race.active);
    // No activation may be left pending once the race is over, whatever its outcome.
    EXPECT_FALSE(service->state().pending.size());
    EXPECT_EQ(service->isEngaged(), race.active.has_value());
    std::map<int, int> invalidations;
    // Collects only assertions invalidated at least once, which is how the rows list them.
    for (int i = 1; i <= framework->made(); ++i) {
        if (int n = framework->invalidations(i)) {
            invalidations[i] = n;
        }
    }
    EXPECT_EQ(invalidations, race.invalidations);
    // What the system holds is what the service thinks it holds, and the activity goes with it.
    EXPECT_EQ(framework->live().size(), race.active ? 1u : 0u);
    EXPECT_EQ(activities->open(), race.active ? 1u : 0u);
    EXPECT_EQ(observed, race.observed);
    EXPECT_EQ(restrictionLines(), race.lines);
}

// Its description, "refused", becomes the rejected payload and the late-completion log text.
const FrameworkError kRefusal{"MBAssessmentModeErrorDomain", 7, "refused"};

INSTANTIATE_TEST_SUITE_P(
    Races, RestrictionRaceTest,
    ::testing::Values(
        Race{"completes_before_the_limit",
             false,
             nullptr,
             [](auto& f, int id) {
                 // Completing one second in, before the limit, applies kFirst and logs the elapsed
                 // virtual time with three decimals.
                 f.advance(std::chrono::seconds(1));
                 f.framework->complete(id);
             },
             ApplyOutcome::applied(std::chrono::seconds(1)),
             kFirst,
             {},
             {},
             {"restriction active in 1.000 s"}},
        Race{"replaces_an_earlier_restriction_once_confirmed",
             true,
             nullptr,
             [](auto& f, int id) {
                 // The earlier assertion is not invalidated while the new one waits. It goes only
                 // after confirmation, which is why the row expects assertion 1 invalidated once.
                 EXPECT_EQ(f.framework->invalidations(1), 0);
                 f.framework->complete(id);
             },
             ApplyOutcome::applied(Duration{1}),
             kFirst,
             {{1, 1}},
             {},
             {"restriction active in 0.000 s"}},
        Race{"completes_after_the_limit",
             false,
             nullptr,
             [](auto& f, int id) {
                 // Three seconds is past the limit. The apply fails as timed out with no earlier
                 // restriction to keep, assertion 1 ends up invalidated twice, and the late
                 // completion gets its own log line. With kEarlier held, the rows show the failure
                 // keeping it active, setting the failed outcome's flag, and invalidating only the
                 // new assertion.
                 f.advance(std::chrono::seconds(3));
                 f.framework->complete(id);
             },
             ApplyOutcome::failed(RestrictionError::timedOut(), false),
             std::nullopt,
             {{1, 2}},
             {},
             {"activation failed: timed out", "activation completed after the timeout (error: none)"}},
        Race{"never_completes_while_an_earlier_one_holds",
             true,
             nullptr,
             [](auto& f, int) { f.advance(std::chrono::seconds(3)); },
             ApplyOutcome::failed(RestrictionError::timedOut(), true),
             kEarlier,
             {{2, 1}},
             {},
             {"activation failed: timed out"}},
        Race{"completes_with_an_error",
             false,
             nullptr,
             [](auto& f, int id) { f.framework->complete(id, kRefusal); },
             ApplyOutcome::failed(RestrictionError::rejected("refused"), false),
             std::nullopt,
             {{1, 1}},
             {},
             {"activation failed: rejected: refused"}},
        Race{"completes_with_an_error_after_the_limit",
             true,
             nullptr,
             [](auto& f, int id) {
                 // An error arriving after the timeout does not change the timed-out outcome; its
                 // description is only logged.
                 f.advance(std::chrono::seconds(4));
                 f.framework->complete(id, kRefusal);
             },
             ApplyOutcome::failed(RestrictionError::timedOut(), true),
             kEarlier,
             {{2, 1}},
             {},
             {"activation failed: timed out", "activation completed after the timeout (error: refused)"}},
        Race{"completes_after_a_release",
             true,
             nullptr,
             [](auto& f, int id) {
                 // A release during the wait drops kEarlier and reports termination. The
                 // completion that follows is superseded, and its assertion 2 is invalidated
                 // twice.
                 f.service->release(ReleaseReason::termination);
                 f.framework->complete(id);
             },
             ApplyOutcome::superseded(),
             std::nullopt,
             {{1, 1}, {2, 2}},
             {ReleaseReason::termination},
             {"restriction released: termination", "activation superseded"}},
        Race{"fails_after_a_release",
             false,
             nullptr,
             [](auto& f, int id) {
                 // With nothing engaged but an activation waiting, the release still reaches the
                 // observers. The later error is what the apply reports.
                 f.service->release(ReleaseReason::user);
                 f.framework->complete(id, kRefusal);
             },
             ApplyOutcome::failed(RestrictionError::rejected("refused"), false),
             std::nullopt,
             {{1, 1}},
             {ReleaseReason::user},
             {"restriction released: user", "activation failed: rejected: refused"}},
        Race{"a_newer_apply_overtakes",
             false,
             nullptr,
             [](auto& f, int id) {
                 // kSecond starts as assertion id + 1 while kFirst waits. kFirst's completion is
                 // then superseded and invalidated once, and kSecond becomes active.
                 auto newer = f.start(kSecond);
                 f.framework->complete(id);
                 f.runUntilIdle();
                 f.framework->complete(id + 1);
                 f.runUntilIdle();
                 EXPECT_EQ(newer->value().kind, ApplyOutcome::Kind::applied);
             },
             ApplyOutcome::superseded(),
             kSecond,
             {{1, 1}},
             {},
             {"activation superseded", "restriction active in 0.000 s"}},
        Race{"the_same_allowlist_again_voids_the_older_activation",
             true,
             nullptr,
             [](auto& f, int id) {
                 // Asking again for the held kEarlier returns unchanged at once without a new
                 // assertion, and voids the waiting kFirst activation.
                 auto again = f.start(kEarlier);
                 EXPECT_EQ(again->value(), ApplyOutcome::unchanged());
                 EXPECT_EQ(f.framework->made(), 2);  // no assertion for the unchanged apply
                 f.framework->complete(id);
             },
             ApplyOutcome::superseded(),
             kEarlier,
             {{2, 1}},
             {},
             {"activation superseded"}},
        Race{"the_request_fails_at_once",
             false,
             [](auto& f) {
                 // The request throws before any completion. The exception's name and reason,
                 // joined by ": ", become the error text, and the assertion is invalidated.
                 f.framework->activateException =
                     FrameworkException{"NSInternalInconsistencyException", "busy"};
             },
             [](auto&, int) {},
             ApplyOutcome::failed(RestrictionError::exception("NSInternalInconsistencyException: busy"),
                                  false),
             std::nullopt,
             {{1, 1}},
             {},
             {"activation failed: exception: NSInternalInconsistencyException: busy"}}),
    [](const auto& race) { return std::string(race.param.name); });

TEST_F(RestrictionServiceTest, TheTimeLimitIsWaitedOutOnAQueueAndCalledOffOnceDecided) {
    // The limit's tick is a queue's job: a main thread that is held up does not hold it back.
    uint64_t queueWakeUps = SerialQueue::wakeUpsOfAllQueues();
    // Exactly one queue wake-up delivers the timeout while the test advances virtual time.
    auto timedOut = start(kFirst);
    advance(std::chrono::seconds(3));
    EXPECT_EQ(timedOut->value(), ApplyOutcome::failed(RestrictionError::timedOut(), false));
    EXPECT_EQ(SerialQueue::wakeUpsOfAllQueues(), queueWakeUps + 1);

    // Decided by the system, the limit is called off and wakes nothing later.
    auto confirmed = start(kSecond);
    framework->complete(framework->waiting().back());
    runUntilIdle();
    EXPECT_EQ(confirmed->value().kind, ApplyOutcome::Kind::applied);
    queueWakeUps = SerialQueue::wakeUpsOfAllQueues();
    // Ten further seconds wake no queue, so the confirmed apply's limit was cancelled.
    advance(std::chrono::seconds(10));
    EXPECT_EQ(SerialQueue::wakeUpsOfAllQueues(), queueWakeUps);
}

// ---- Releases, the stop latch, targets without an allowlist ----

TEST_F(RestrictionServiceTest, AReleaseWithNothingEngagedOnlyLatches) {
    // With nothing engaged or pending, each release only sets the stop latch: no observer call and
    // no log line.
    for (ReleaseReason reason : {ReleaseReason::termination, ReleaseReason::user}) {
        service->release(reason);
    }
    EXPECT_TRUE(observed.empty());
    EXPECT_TRUE(restrictionLines().empty());
    EXPECT_TRUE(service->isStopLatched());
}

TEST_F(RestrictionServiceTest, WhileLatchedEveryApplyFailsEvenWithoutAnAllowlist) {
    engage(kFirst);
    // emergency latches the stop, so every later apply, with or without an allowlist, fails as
    // stopped by the user without creating an assertion.
    service->release(ReleaseReason::emergency);
    EXPECT_EQ(observed, std::vector{ReleaseReason::emergency});
    for (const std::optional<Allowlist>& allowlist : {std::optional(kSecond), std::optional<Allowlist>()}) {
        EXPECT_EQ(start(allowlist)->value(), ApplyOutcome::failed(RestrictionError::stoppedByUser(), false));
    }
    EXPECT_EQ(framework->made(), 1);
    EXPECT_EQ(observed.size(), 1u);  // the target without an allowlist did not release again

    // Clearing the latch lets the next apply through; it creates assertion 2, which is completed
    // by number.
    service->clearStopLatch();
    EXPECT_FALSE(service->isStopLatched());
    auto slot = start(kSecond);
    framework->complete(2);
    runUntilIdle();
    EXPECT_EQ(slot->value().kind, ApplyOutcome::Kind::applied);
}

TEST_F(RestrictionServiceTest, ATargetWithoutAnAllowlistReleases) {
    // With nothing engaged, a target without an allowlist yields released without notifying
    // anyone.
    EXPECT_EQ(start(std::nullopt)->value(), ApplyOutcome::released());
    EXPECT_TRUE(observed.empty());
    engage(kFirst);
    EXPECT_EQ(activities->open(), 1u);
    // With kFirst engaged, the same target releases it for nothingToHide, ends the activity and
    // leaves no live assertion, without latching the stop.
    EXPECT_EQ(start(std::nullopt)->value(), ApplyOutcome::released());
    EXPECT_EQ(observed, std::vector{ReleaseReason::nothingToHide});
    EXPECT_FALSE(service->isEngaged());
    EXPECT_EQ(activities->open(), 0u);
    EXPECT_TRUE(framework->live().empty());
    EXPECT_FALSE(service->isStopLatched());
}

TEST_F(RestrictionServiceTest, OneActivityWhileARestrictionHolds) {
    engage(kFirst);
    engage(kSecond);
    // Replacing one restriction by another keeps the same activity, so only one is ever begun; its
    // options value and reason are checked exactly.
    EXPECT_EQ(activities->begun(), 1);
    EXPECT_EQ(activities->lastOptions, 0xEFFFFFu);
    EXPECT_EQ(activities->lastReason, "Ombrix is hiding menu bar items");
    // Releasing ends that activity.
    service->release(ReleaseReason::signal);
    EXPECT_EQ(activities->open(), 0u);
}

TEST_F(RestrictionServiceTest, Holds) {
    // With nothing engaged the service already holds a target without an allowlist. After kFirst
    // is engaged, it holds only a target with kFirst.
    EXPECT_TRUE(service->holds(targetFor(std::nullopt)));
    EXPECT_FALSE(service->holds(targetFor(kFirst)));
    engage(kFirst);
    EXPECT_TRUE(service->holds(targetFor(kFirst)));
    EXPECT_FALSE(service->holds(targetFor(kSecond)));
    EXPECT_FALSE(service->holds(targetFor(std::nullopt)));
}

TEST_F(RestrictionServiceTest, NameAndDiagnostics) {
    EXPECT_EQ(service->name(), "MenuBarClientCore");
    EXPECT_EQ(service->availabilityProblem(), std::nullopt);
    EXPECT_EQ(service->diagnosticLines(), std::vector<std::string>{"Private API: available"});
}

TEST_F(RestrictionServiceTest, HandleCreationFailuresLeaveNothingPending) {
    engage(kEarlier);
    // The fake returns no assertion object, so the apply is rejected with the initializer message.
    // The flag is true because kEarlier stays active, and nothing is left pending.
    framework->nilAssertion = true;
    EXPECT_EQ(
        start(kFirst)->value(),
        ApplyOutcome::failed(RestrictionError::rejected("MBAssessmentMode initializer returned nil"), true));
    EXPECT_TRUE(service->state().pending.empty());
}

// Codes in the shim's domain select the error kind: 1 is unavailable, 2 is exception, and 3 and 4
// are rejected. Any other domain is rejected, and the description is carried as the payload.
TEST(RestrictionErrorConversionTest, ShimCodesAndOtherDomains) {
    struct Case {
        FrameworkError error;
        RestrictionError expected;
    } cases[] = {
        {{"Ombrix.MenuBarShim", 1, "gone"}, RestrictionError::unavailable("gone")},
        {{"Ombrix.MenuBarShim", 2, "N: r"}, RestrictionError::exception("N: r")},
        {{"Ombrix.MenuBarShim", 3, "nil"}, RestrictionError::rejected("nil")},
        {{"Ombrix.MenuBarShim", 4, "twice"}, RestrictionError::rejected("twice")},
        {{"NSCocoaErrorDomain", 1, "other"}, RestrictionError::rejected("other")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuBarRestrictionService::restrictionError(c.error), c.expected)
            << c.error.localizedDescription;
    }
}

// ---- The own-icon check ----

TEST(OwnIconAnswerTest, Readings) {
    // The own process draws as pid 600, system items belong to pid 300, and the main display is
    // 1440 wide, so an x of 1600 lies off it.
    constexpr pid_t kOwn = 600;
    constexpr pid_t kAgent = 300;
    const Rect mainDisplay(0, 0, 1440, 900);
    auto system = [](double x) {
        return DrawnItem{kAgent,      "com.apple.MenuBarAgent", Rect(x, 0, 30, 24), true, std::nullopt,
                         std::nullopt};
    };
    auto app = [](pid_t pid, double x) {
        return DrawnItem{pid, "com.example", Rect(x, 0, 30, 24), false, std::nullopt, std::nullopt};
    };
    // A reading defaults to complete, with no overflow button.
    auto reading = [](std::vector<DrawnItem> items, bool complete = true, bool overflow = false) {
        DrawnSnapshot s;
        s.items = std::move(items);
        s.isComplete = complete;
        s.hasOverflowButton = overflow;
        return std::optional(s);
    };
    struct Case {
        const char* name;
        std::optional<DrawnSnapshot> reading;
        OwnIconAnswer expected;
    } cases[] = {
        {"unreadable", std::nullopt, OwnIconAnswer::problem("MenuBarAgent could not be read")},
        {"drawn, even in an incomplete read with an overflow button", reading({app(kOwn, 900)}, false, true),
         OwnIconAnswer::drawn()},
        {"incomplete", reading({system(1300)}, false),
         OwnIconAnswer::problem("incomplete read of MenuBarAgent")},
        {"the bar is on another display", reading({system(1600), app(700, 1500)}),
         OwnIconAnswer::problem("the menu bar is not visible on the main display")},
        {"only an app item on the main display", reading({app(700, 100), system(1600)}),
         OwnIconAnswer::problem("the menu bar is not visible on the main display")},
        {"overflow", reading({system(1300)}, true, true),
         OwnIconAnswer::problem("MenuBarAgent shows its overflow button")},
        {"missing", reading({system(1300), app(700, 1200)}), OwnIconAnswer::missing()},
    };
    // An unreadable reading is a problem. An item of the own pid answers drawn even in an
    // incomplete read with an overflow button. Otherwise an incomplete read, system items off the
    // main display (even with an app item on it), or an overflow button is a problem. A complete,
    // visible reading without the own item answers missing.
    for (const Case& c : cases) {
        EXPECT_EQ(MenuBarRestrictionService::ownIconAnswer(c.reading, kOwn, mainDisplay), c.expected)
            << c.name;
    }
}

}  // namespace menu_bar_restriction_service_test
}  // namespace
}  // namespace ombrix
