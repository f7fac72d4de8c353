/*
 * Checks that the simulated application calls its delegate in order through launch, reopen and
 * termination, and that ending the process takes this app's status items off the screen.
 * RecordingDelegate appends a label to a shared vector for each callback. The will-terminate
 * observer appends to the same vector, so one list shows how delegate calls and the notification
 * interleave.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_application_test {

class SimApplicationTest : public testing::WorldTest {};

class RecordingDelegate : public ApplicationDelegate {
public:
    // Holds a reference to the test's vector, so the vector must outlive the delegate.
    explicit RecordingDelegate(std::vector<std::string>& calls) : calls_(calls) {}
    void applicationDidFinishLaunching() override { calls_.push_back("did finish launching"); }
    TerminateReply applicationShouldTerminate() override {
        calls_.push_back("should terminate");
        return reply;
    }
    void applicationWillTerminate() override { calls_.push_back("will terminate"); }
    bool applicationShouldHandleReopen(bool) override {
        calls_.push_back("reopen");
        return false;
    }
    // The value applicationShouldTerminate returns. The test sets it to cancel to refuse one
    // terminate, then to now to let the next one end the process.
    TerminateReply reply = TerminateReply::now;

private:
    std::vector<std::string>& calls_;
};

TEST_F(SimApplicationTest, TheApplicationCallsItsDelegateInOrderAndTheEndRemovesTheItems) {
    auto world = build();
    Platform platform = world->platform();
    std::vector<std::string> calls;
    auto delegate = std::make_shared<RecordingDelegate>(calls);
    platform.application->setDelegate(delegate);
    platform.application->setActivationPolicy(ActivationPolicy::accessory);
    Subscription willTerminate =
        platform.application->observeWillTerminate([&] { calls.push_back("notification"); });

    world->launchOwnApplication();
    world->launchOwnApplication();  // once only
    world->reopenOwnApplication();
    // Asks for a status item of length 20 before terminating, so the test can check afterwards
    // that its button is gone.
    auto item = platform.statusBar->statusItem(20);

    delegate->reply = TerminateReply::cancel;
    platform.application->terminate();
    EXPECT_FALSE(world->ownProcessEnded());
    delegate->reply = TerminateReply::now;
    platform.application->terminate();
    EXPECT_TRUE(world->ownProcessEnded());
    // The cancelled terminate and the accepted terminate each add "should terminate". Only the
    // accepted one is followed by "will terminate" and then the observer's "notification". The
    // second launch adds no entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"did finish launching", "reopen", "should terminate",
                                               "should terminate", "will terminate", "notification"}));
    for (const auto& v : world->screen().items) {
        EXPECT_FALSE(v.isOwn);
    }
    EXPECT_EQ(item->button(), nullptr);
}

}  // namespace sim_application_test
}  // namespace
}  // namespace ombrix
