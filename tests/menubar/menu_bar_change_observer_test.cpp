/*
 * Drives MenuBarChangeObserver inside a simulated Mac on a simulated clock. It checks when bursts
 * of changes are reported, how the backup tick and the status window poll fill in, and how the
 * accessibility tap on the agent is built, retried and torn down. CountingAccessibility sits
 * between the observer and the world's accessibility, forwarding every call while counting the
 * observers created and the notifications added and removed; it can also stop the observer
 * mid-pass. make must run before a test body touches observer, and startObserving records the
 * instant that report times are measured from.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "menubar/menu_bar_change_observer.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace menu_bar_change_observer_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// Bundle identifier of the menu bar agent in the simulated world; the faults, refusals, pid
// lookups and quitting below are all keyed by it.
constexpr const char* kAgent = "com.apple.MenuBarAgent";

// Hands the observer's registrations to the simulated Mac and counts them; `duringPass` runs once, in
// the middle of the first registration pass.
class CountingAccessibility final : public Accessibility {
public:
    explicit CountingAccessibility(std::shared_ptr<Accessibility> inner) : inner_(std::move(inner)) {}

    // Counts only registrations the inner observer accepted, while removed counts every removal
    // call, so tests comparing the two expect each accepted registration to be removed exactly
    // once.
    int added = 0;
    int removed = 0;
    std::function<void()> duringPass;

    bool isProcessTrusted() const override { return inner_->isProcessTrusted(); }
    bool isProcessTrustedWithOptions(bool prompt) override {
        return inner_->isProcessTrustedWithOptions(prompt);
    }
    AXUIElement createApplication(pid_t pid) override { return inner_->createApplication(pid); }
    AXUIElement createSystemWide() override { return inner_->createSystemWide(); }
    std::optional<pid_t> pid(AXUIElement element) const override { return inner_->pid(element); }
    AXError setMessagingTimeout(AXUIElement element, float seconds) override {
        return inner_->setMessagingTimeout(element, seconds);
    }
    AXCopyResult copyAttributeValue(AXUIElement element, const std::string& attribute) override {
        return inner_->copyAttributeValue(element, attribute);
    }
    AXCopyResult copyMultipleAttributeValues(AXUIElement element, const std::vector<std::string>& attributes,
                                             bool stopOnError) override {
        return inner_->copyMultipleAttributeValues(element, attributes, stopOnError);
    }
    AXCopyResult copyActionNames(AXUIElement element) override { return inner_->copyActionNames(element); }
    AXError performAction(AXUIElement element, const std::string& action) override {
        return inner_->performAction(element, action);
    }
    std::variant<std::shared_ptr<AXObserver>, AXError> createObserver(pid_t pid,
                                                                      AXObserverCallback callback) override {
        // Counted before the inner call, so failed creations count too; the retry test relies on
        // this to count attempts.
        ++created;
        auto made = inner_->createObserver(pid, std::move(callback));
        if (auto* observer = std::get_if<std::shared_ptr<AXObserver>>(&made)) {
            // Only a successfully made observer is wrapped, so its registrations pass through
            // Counting; an error is returned as it came.
            return std::shared_ptr<AXObserver>(std::make_shared<Counting>(*observer, *this));
        }
        return made;
    }
    int created = 0;

private:
    class Counting final : public AXObserver {
    public:
        Counting(std::shared_ptr<AXObserver> inner, CountingAccessibility& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        pid_t pid() const override { return inner_->pid(); }
        AXError addNotification(AXUIElement element, const std::string& notification) override {
            AXError error = inner_->addNotification(element, notification);
            if (error == AXError::success) {
                ++owner_.added;
            }
            // std::exchange clears the hook before calling it, so it fires once, after the first
            // addNotification call whatever its result, and a hook that re-enters the observer
            // cannot fire itself again.
            if (auto hook = std::exchange(owner_.duringPass, nullptr)) {
                hook();
            }
            return error;
        }
        AXError removeNotification(AXUIElement element, const std::string& notification) override {
            ++owner_.removed;
            return inner_->removeNotification(element, notification);
        }

    private:
        std::shared_ptr<AXObserver> inner_;
        CountingAccessibility& owner_;
    };

    std::shared_ptr<Accessibility> inner_;
};

class MenuBarChangeObserverTest : public testing::WorldTest {
protected:
    void make(const WorldBuilder& builder) {
        world = build(builder);
        Platform platform = world->platform();
        // The wrapper goes into Services in place of the world's own accessibility, so every
        // observer the code under test creates is counted.
        accessibility = std::make_shared<CountingAccessibility>(platform.accessibility);
        MenuBarChangeObserver::Services services{
            accessibility, platform.workspace, platform.windowList,
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar),
            OSVersionFlags::of(*platform.operatingSystem)};
        // Each report records the simulated instant; tests compare these with startedAt or just
        // count them.
        observer = MenuBarChangeObserver::make(services, [this] { reports.push_back(now()); });
    }
    void startObserving() {
        observer->start();
        runUntilIdle();
        // Taken after start has settled, so reporting times below are measured from a quiet start.
        startedAt = now();
    }
    std::vector<Duration> reportsSinceStart() const {
        std::vector<Duration> out;
        for (Instant at : reports) {
            out.push_back(at - startedAt);
        }
        return out;
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<CountingAccessibility> accessibility;
    std::shared_ptr<MenuBarChangeObserver> observer;
    std::vector<Instant> reports;
    Instant startedAt;
};

TEST_F(MenuBarChangeObserverTest, ABurstIsReportedOnceAQuarterSecondAfterItsLastChange) {
    make(WorldBuilder().version(27));
    startObserving();
    // Changes at 0, 0.1 and 0.2 s each restart the quiet time; the last one's quarter second ends
    // at 0.45 s, the single report expected.
    for (int i = 0; i < 3; ++i) {
        observer->noteChange();
        advance(seconds(0.1));
    }
    advance(seconds(1));
    EXPECT_EQ(reportsSinceStart(), std::vector<Duration>{seconds(0.45)});
}

TEST_F(MenuBarChangeObserverTest, ASteadyStreamIsReportedOncePerSecond) {
    make(WorldBuilder().version(27));
    startObserving();
    // Changes 0.2 s apart never reach the quarter-second quiet, so only the one-second cap
    // reports; the change at 2.0 s opens a third burst whose quiet would end at 2.45 s, after the
    // loop stops at 2.4 s.
    for (int i = 0; i < 12; ++i) {
        observer->noteChange();
        advance(seconds(0.2));
    }
    // Reported 1 s after the first change of each burst; the change at 1.0 s starts the next burst.
    EXPECT_EQ(reportsSinceStart(), (std::vector<Duration>{seconds(1.0), seconds(2.0)}));
}

TEST_F(MenuBarChangeObserverTest, TheBackupLoopReportsDirectlyOnlyWithNothingPending) {
    make(WorldBuilder().version(27));
    startObserving();
    // With no change, the first backup tick at 10 s reports on its own.
    advance(MenuBarChangeObserver::kBackupPeriod);
    EXPECT_EQ(reportsSinceStart(), std::vector<Duration>{MenuBarChangeObserver::kBackupPeriod});

    // The change comes at 19.9 s, 0.1 s before the second tick, so its quiet time ends at 20.15 s.
    advance(MenuBarChangeObserver::kBackupPeriod - seconds(0.1));
    observer->noteChange();
    EXPECT_TRUE(observer->isChangePending());
    advance(seconds(0.5));
    EXPECT_EQ(reportsSinceStart(), (std::vector<Duration>{seconds(10), seconds(20.15)}))
        << "the tick at 20 s found the change pending and left it to the debounce";
}

TEST_F(MenuBarChangeObserverTest, OnMacOS27TheAgentsNotificationsAreReported) {
    make(WorldBuilder().version(27));
    testing::LogCapture log(true);
    startObserving();
    ASSERT_TRUE(observer->tap());
    EXPECT_TRUE(observer->tap()->isComplete());
    EXPECT_EQ(observer->agentPID(), world->pidOf(kAgent));

    world->launch(AppBuilder("com.example.new", "New").items(1).spec());
    // The launch reaches the observer through the agent's notifications, making a change pending
    // within 0.1 s.
    advance(seconds(0.1));
    EXPECT_TRUE(observer->isChangePending());
    advance(seconds(0.5));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_LE(reports[0] - startedAt, seconds(0.35));

    // No status window poll on 27: a quiet bar reports only at the backup tick.
    reports.clear();
    // This leaves the clock at 9.6 s past start, still short of the first 10 s backup tick.
    advance(seconds(9));
    EXPECT_TRUE(reports.empty());
}

TEST_F(MenuBarChangeObserverTest, BelowMacOS27ThePollReportsAnIconThatComesOrGoes) {
    make(WorldBuilder().version(26).app(AppBuilder("com.example.weather", "Weather").items(1)));
    testing::LogCapture log(true);
    startObserving();
    EXPECT_FALSE(observer->agentPID());
    // Below 27 no agent is looked up and no accessibility observer is ever created.
    EXPECT_FALSE(observer->tap());
    EXPECT_EQ(accessibility->created, 0);

    world->launch(AppBuilder("com.example.new", "New").items(1).spec());
    // The poll notices the launch at its first period and the report follows one quiet time later;
    // the extra 0.3 s leaves room for that.
    advance(MenuBarChangeObserver::kStatusWindowPollPeriod + seconds(0.3));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0] - startedAt,
              MenuBarChangeObserver::kStatusWindowPollPeriod + MenuBarChangeObserver::kQuietTime);

    world->quit("Weather");
    advance(MenuBarChangeObserver::kStatusWindowPollPeriod);
    EXPECT_EQ(reports.size(), 2u);
    // Below 27 the agent is not tracked, so no line about its state may appear.
    for (const LogEntry& line : log.entries("discovery")) {
        EXPECT_FALSE(line.message.starts_with("MenuBarAgent is now")) << line.message;
    }
}

TEST_F(MenuBarChangeObserverTest, AnObserverThatCannotBeMadeIsLoggedOnceAndRetriedTenTimes) {
    make(WorldBuilder().version(27));
    // Every creation of an observer for the agent fails from here until the fault is cleared.
    world->setObserverCreationFault(kAgent, AXError::failure);
    testing::LogCapture log(true);
    startObserving();
    // 9 s covers the attempt at start and all ten retries 0.5 s apart but stops before the first
    // 10 s backup tick.
    advance(seconds(9));
    // The first try at start, then ten retries 0.5 s apart.
    EXPECT_EQ(accessibility->created, 1 + MenuBarChangeObserver::kRetryBudget);
    EXPECT_EQ(observer->retriesLeft(), 0);
    std::vector<LogEntry> errors;
    for (const LogEntry& line : log.entries("discovery")) {
        if (line.level == LogLevel::error) {
            errors.push_back(line);
        }
    }
    // Eleven failures yield a single error line naming the agent's pid.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message,
              fmt::format("AXObserverCreate failed for MenuBarAgent (pid {})", *world->pidOf(kAgent)));

    // Afterwards one more try at each backup tick, with no retries and no further line.
    advance(seconds(1.5));
    // At 10.5 s the backup tick at 10 s has made one more attempt.
    EXPECT_EQ(accessibility->created, 2 + MenuBarChangeObserver::kRetryBudget);
    // By 15.5 s no further attempt has been made, as the next tick is due at 20 s.
    advance(seconds(5));
    EXPECT_EQ(accessibility->created, 2 + MenuBarChangeObserver::kRetryBudget);

    // Stopping and starting refills the budget.
    observer->stop();
    startObserving();
    // After the restart the budget reads one below full, not the zero it had fallen to.
    EXPECT_EQ(observer->retriesLeft(), MenuBarChangeObserver::kRetryBudget - 1);

    // Once the agent lets it, the next tick installs the tap.
    world->setObserverCreationFault(kAgent, std::nullopt);
    // With the fault cleared, the next backup tick creates the observer and completes the tap.
    advance(MenuBarChangeObserver::kBackupPeriod);
    ASSERT_TRUE(observer->tap());
    EXPECT_TRUE(observer->tap()->isComplete());
}

TEST_F(MenuBarChangeObserverTest, ARefusalIsLoggedOnceAndCannotCompleteEndsThePass) {
    make(WorldBuilder().version(27));
    // The boolean chooses the target, as the expected log lines show: false refuses
    // AXLayoutChanged on the application, true refuses AXCreated on the agent's window, the latter
    // with the error that ends a pass.
    world->setNotificationRefusal(kAgent, false, "AXLayoutChanged", AXError::failure);
    world->setNotificationRefusal(kAgent, true, "AXCreated", AXError::cannotComplete);
    testing::LogCapture log(true);
    startObserving();
    // 6 s outlasts the ten retries 0.5 s apart, so every pass meets the same two refusals, yet
    // each is logged once.
    advance(seconds(6));
    ASSERT_TRUE(observer->tap());
    // The application is observed despite one refusal; no window took a notification before the pass
    // ended, so the tap stays incomplete and every retry meets the same refusals.
    EXPECT_TRUE(observer->tap()->observesApplication());
    EXPECT_TRUE(observer->tap()->windows().empty());
    EXPECT_EQ(observer->retriesLeft(), 0);
    std::vector<std::string> refusals;
    for (const LogEntry& line : log.entries("discovery")) {
        if (line.message.starts_with("MenuBarAgent refused")) {
            refusals.push_back(line.message);
        }
    }
    EXPECT_EQ(refusals, (std::vector<std::string>{
                            "MenuBarAgent refused AXLayoutChanged on its application: AXError -25200",
                            "MenuBarAgent refused AXCreated on its window: AXError -25204"}));
}

TEST_F(MenuBarChangeObserverTest, StoppingDuringAPassRemovesWhatThePassRegistered) {
    make(WorldBuilder().version(27));
    // The hook stops the observer from inside the first addNotification call, while the
    // registration pass is still running.
    accessibility->duringPass = [this] { observer->stop(); };
    observer->start();
    runUntilIdle();
    EXPECT_FALSE(observer->isRunning());
    EXPECT_GT(accessibility->added, 0);
    // Since removed counts every removal call and added only accepted ones, equality means each
    // accepted registration was undone, including the one made just before stop.
    EXPECT_EQ(accessibility->removed, accessibility->added);
}

TEST_F(MenuBarChangeObserverTest, UninstallingRemovesEveryRegistrationAndStartingTwiceDoesNothing) {
    make(WorldBuilder().version(27));
    startObserving();
    // A second start on a running observer must not create another observer or register anything
    // again.
    observer->start();
    runUntilIdle();
    EXPECT_EQ(accessibility->created, 1);
    int added = accessibility->added;
    // The application's six names and five per bar window.
    EXPECT_EQ(added, 6 + 5);
    observer->stop();
    // The second stop finds nothing registered and removes nothing more.
    observer->stop();
    runUntilIdle();
    EXPECT_EQ(accessibility->removed, added);
    // 30 s spans three backup periods, yet a stopped observer reports nothing.
    advance(seconds(30));
    EXPECT_TRUE(reports.empty());
}

TEST_F(MenuBarChangeObserverTest, TheEndOfAnElementThatIsNoKnownWindowLeavesTheTapAsItWasAndIsReported) {
    make(WorldBuilder().version(27));
    startObserving();
    std::vector<AXUIElement> windows = observer->tap()->windows();
    std::size_t registrations = observer->tap()->registrations().size();
    // An element with the agent's pid but an id no window has stands for a destroyed element the
    // tap never tracked.
    observer->handle(AXNotification::destroyed, AXUIElement{999999, *world->pidOf(kAgent)});
    EXPECT_EQ(observer->tap()->windows(), windows);
    EXPECT_EQ(observer->tap()->registrations().size(), registrations);
    // 0.3 s passes the quarter-second quiet time, so the destruction is reported once.
    advance(seconds(0.3));
    EXPECT_EQ(reports.size(), 1u);

    // The end of its only window leaves the tap incomplete: it registers again and finds the window.
    observer->handle(AXNotification::destroyed, windows.front());
    EXPECT_TRUE(observer->tap()->windows().empty());
    // The incomplete tap brings a new registration pass, which runs as the runtime goes idle and
    // finds the window again.
    runUntilIdle();
    EXPECT_TRUE(observer->tap()->isComplete());
}

TEST_F(MenuBarChangeObserverTest, TheAgentEndingIsNoticedAndReported) {
    make(WorldBuilder().version(27));
    testing::LogCapture log(true);
    startObserving();
    world->quit(kAgent);
    // Within 0.5 s the quit is noticed: the agent's pid and the tap are cleared and one report is
    // made.
    advance(seconds(0.5));
    EXPECT_FALSE(observer->agentPID());
    EXPECT_FALSE(observer->tap());
    EXPECT_EQ(reports.size(), 1u);
    std::vector<LogEntry> lines = log.entries("discovery");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogEntry& l) {
        return l.message == "MenuBarAgent is now not running";
    }));
}

}  // namespace menu_bar_change_observer_test
}  // namespace
}  // namespace ombrix
