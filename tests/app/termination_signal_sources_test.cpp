/*
 * Tests how termination signals and the process exit reach the hiding mechanism when the main
 * thread never finishes terminating. StuckApplication only counts terminate requests, so a SIGTERM
 * or SIGINT is seen to release hiding with the signal reason and ask the application to terminate.
 * Two seconds after the first signal, the process is ended with status 0 and hiding is released
 * again, without running the exit hooks. SIGHUP is taken without ending anything, and a later exit
 * runs the installed hook with the termination reason.
 */
#include "app/termination_signal_sources.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "recording_mechanism.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace termination_signal_sources_test {

using testing::RecordingMechanism;
using Releases = std::vector<ReleaseReason>;

// An application whose main thread never gets to terminate: the request is counted and nothing ends.
class StuckApplication final : public Application {
public:
    void setDelegate(std::weak_ptr<ApplicationDelegate>) override {}
    void setActivationPolicy(ActivationPolicy) override {}
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::accessory; }
    // Only counts the request; nothing ends, which mimics a main thread that never gets to
    // terminate.
    void terminate() override { ++terminateRequests; }
    uint64_t modifierFlags() const override { return 0; }
    void beep() override {}
    void activate() override {}
    // Returns an empty subscription, so no will-terminate callback is ever delivered.
    Subscription observeWillTerminate(std::function<void()>) override { return {}; }
    bool sendAction(const std::string&, const void*) override { return false; }

    int terminateRequests = 0;
};

class TerminationSignalSourcesTest : public testing::RuntimeTest {
protected:
    std::shared_ptr<SimWorld> world = testing::WorldBuilder().build(runtime().home());
    std::shared_ptr<StuckApplication> application = std::make_shared<StuckApplication>();
    std::shared_ptr<RecordingMechanism> mechanism = std::make_shared<RecordingMechanism>();
    std::shared_ptr<TerminationSignalSources> sources =
        TerminationSignalSources::make(world->platform().processes, application, mechanism);

    void SetUp() override {
        sources->install();
        // A second install must add nothing, or each signal below would record more than one
        // release.
        sources->install();  // once only
        sources->installExitHook();
    }
};

TEST_F(TerminationSignalSourcesTest, AStuckMainThreadIsEndedTwoSecondsLaterWithoutTheExitHooks) {
    testing::LogCapture log(true);
    world->sendSignal(world->ownPID(), SIGTERM);
    runUntilIdle();
    // The release happens on the signal itself, before any terminate has taken effect.
    EXPECT_EQ(mechanism->releases(), Releases{ReleaseReason::signal});
    EXPECT_EQ(application->terminateRequests, 1);
    EXPECT_FALSE(world->ownProcessEnded());

    // The forced end comes exactly 2000 ms after the signal: not at 1999 ms, and at 2000 ms.
    advance(milliseconds(1999));
    EXPECT_FALSE(world->ownProcessEnded());
    advance(milliseconds(1));
    EXPECT_TRUE(world->ownProcessEnded());
    EXPECT_EQ(world->ownExitStatus(), 0);
    // The forced end releases as the exit hook would, with the signal's reason, and runs no hook.
    EXPECT_EQ(mechanism->releases(), (Releases{ReleaseReason::signal, ReleaseReason::signal}));
    EXPECT_TRUE(log.logged("ending it now"));
}

TEST_F(TerminationSignalSourcesTest, ARepeatedSignalRepeatsTheReleaseAndTheFirstEndWins) {
    // The second SIGINT, one second after the first, again releases hiding and requests terminate.
    world->sendSignal(world->ownPID(), SIGINT);
    runUntilIdle();
    advance(seconds(1));
    world->sendSignal(world->ownPID(), SIGINT);
    runUntilIdle();
    EXPECT_EQ(mechanism->releases(), (Releases{ReleaseReason::signal, ReleaseReason::signal}));
    EXPECT_EQ(application->terminateRequests, 2);
    advance(seconds(1));
    // The end comes two seconds after the first signal, not the second.
    EXPECT_TRUE(world->ownProcessEnded());
    advance(seconds(2));
    // Three releases in all: one per signal and one from the first forced end. The second signal's
    // deadline passes and adds none.
    EXPECT_EQ(mechanism->releases().size(), 3u);
}

TEST_F(TerminationSignalSourcesTest, SighupIsTakenAndAnExitRunsTheHookWithTermination) {
    // SIGHUP releases hiding but does not end the process by itself.
    world->sendSignal(world->ownPID(), SIGHUP);
    runUntilIdle();
    EXPECT_FALSE(world->ownProcessEnded());
    world->platform().processes->exit(3);
    EXPECT_EQ(world->ownExitStatus(), 3);
    EXPECT_EQ(mechanism->releases(), (Releases{ReleaseReason::signal, ReleaseReason::termination}));
}

}  // namespace termination_signal_sources_test
}  // namespace
}  // namespace ombrix
