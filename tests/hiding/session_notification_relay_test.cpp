/*
 * Tests that SessionNotificationRelay observes its trigger names on a notification centre and
 * hands matching posts to its callback only later, on the main loop. It also checks that the
 * relay's registrations end when it is destroyed. RecordingCenter calls handlers synchronously
 * inside post, so any delay the test sees comes from the relay.
 */
#include "hiding/session_notification_relay.h"

#include <gtest/gtest.h>

#include "runtime/main_loop.h"

namespace ombrix {
namespace {
namespace session_notification_relay_test {

// A centre that remembers its observers and delivers a post to them directly.
class RecordingCenter final : public DistributedNotificationCenter {
public:
    Subscription observe(const std::string& name, std::function<void(const std::string&)> handler) override {
        handlers_.emplace_back(name, std::move(handler));
        const size_t index = handlers_.size() - 1;
        // The returned Subscription clears the handler at its index instead of erasing it, so the
        // indices held by later subscriptions stay valid. The closure captures this, so the centre
        // must outlive every subscription.
        return Subscription([this, index] { handlers_[index].second = nullptr; });
    }
    void post(const std::string& name) override {
        for (const auto& [observed, handler] : handlers_) {
            // Cleared handlers are skipped, and every live handler registered under the name runs,
            // in registration order.
            if (observed == name && handler) {
                handler(name);
            }
        }
    }
    std::vector<std::string> observedNames() const {
        std::vector<std::string> names;
        for (const auto& [name, handler] : handlers_) {
            if (handler) {
                names.push_back(name);
            }
        }
        return names;
    }

private:
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> handlers_;
};

class SessionNotificationRelayTest : public ::testing::Test {
protected:
    VirtualClock clock{Date::fromTimeIntervalSince1970(1'768'467'600)};
    MainLoop loop{clock};
    std::vector<std::pair<std::string, BarChange>> delivered;
    // Each delivery is appended to delivered as its reason text and BarChange kind.
    SessionNotificationRelay::OnReceive record() {
        return
            [this](const std::string& reason, BarChange change) { delivered.emplace_back(reason, change); };
    }
};

TEST_F(SessionNotificationRelayTest, DeliversTriggersLaterOnTheMainLoop) {
    RecordingCenter center;
    {
        SessionNotificationRelay relay(SessionNotificationRelay::sessionTriggers(), record(), loop);
        relay.registerWith(center);
        // Registering observes one name per session trigger, three in this test.
        EXPECT_EQ(center.observedNames().size(), 3u);

        center.post("com.apple.screenIsUnlocked");
        center.post("AppleInterfaceMenuBarHidingChangedNotification");
        // The test expects only the unlock and the menu-bar hiding change to come through. The
        // screensaver start and the unrelated name passed straight to received yield nothing.
        center.post("com.apple.screensaver.didstart");
        relay.received("com.example.unrelated");
        EXPECT_TRUE(delivered.empty()) << "never inline";

        // runDue runs what the relay queued, and the deliveries arrive in post order.
        loop.runDue();
        EXPECT_EQ(delivered, (std::vector<std::pair<std::string, BarChange>>{
                                 {"screen unlocked", BarChange::session},
                                 {"the menu bar's automatic hiding changed", BarChange::hiding}}));
    }
    // Leaving the scope destroys the relay, whose subscriptions clear every handler they
    // registered.
    EXPECT_TRUE(center.observedNames().empty()) << "registrations end with the relay";
}

}  // namespace session_notification_relay_test
}  // namespace
}  // namespace ombrix
