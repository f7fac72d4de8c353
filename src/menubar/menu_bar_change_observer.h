// MenuBarChangeObserver: tells the catalog that the menu bar may have changed, so that it reads the bar
// again. Four sources feed one debounce: Accessibility notifications of the system menu bar agent
// (macOS 27 and later, through an `AgentTap`), changes of the running applications (the agent starting,
// ending or being replaced), a poll of the ids of the status windows in the menu bar every
// `kStatusWindowPollPeriod` (macOS 15 to 26) and a backup loop every `kBackupPeriod`. A burst of changes
// is reported `kQuietTime` after its latest change and never later than `kLongestDelay` after its first;
// the backup loop reports directly when no change is pending.
//
// Threads. Confined to the main thread: every field, handler and task. The tap's registration passes
// and the poll's window-list reads run on the observer's own queue and hand their results back.
//
// Ownership. The catalog makes one with its change handler, starts it when it starts and stops it when
// it stops. Tasks and handlers hold the observer weakly and end when it is gone; starting twice or
// stopping twice does nothing. Non-copyable; held by shared pointer.
//
// Failures. An agent observer that cannot be made is logged once per pid and retried every
// `kRetryDelay` while the retry budget (`kRetryBudget`, refilled at start and whenever the agent's pid
// changes) lasts; afterwards only the backup loop and running-application changes try again. Each
// distinct refusal of the agent is logged once for the observer's life.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "menubar/agent_tap.h"
#include "menubar/os_version_flags.h"
#include "menubar/screen_geometry.h"
#include "platform/accessibility.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/serial_queue.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class MenuBarChangeObserver : public std::enable_shared_from_this<MenuBarChangeObserver> {
public:
    static constexpr Duration kQuietTime = seconds(0.25);
    static constexpr Duration kLongestDelay = seconds(1);
    static constexpr Duration kBackupPeriod = seconds(10);
    static constexpr Duration kStatusWindowPollPeriod = seconds(2);
    static constexpr Duration kRetryDelay = seconds(0.5);
    static constexpr int kRetryBudget = 10;
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.menubar-changes";

    struct Services {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<ScreenGeometry> geometry;
        OSVersionFlags flags;
    };

    // A stopped observer. Needs the runtime installed (the queue is made here).
    static std::shared_ptr<MenuBarChangeObserver> make(Services services, std::function<void()> onChange);
    ~MenuBarChangeObserver();
    MenuBarChangeObserver(const MenuBarChangeObserver&) = delete;
    MenuBarChangeObserver& operator=(const MenuBarChangeObserver&) = delete;

    void start();
    void stop();

    bool isRunning() const { return isRunning_; }
    std::optional<pid_t> agentPID() const { return agentPID_; }
    const std::shared_ptr<AgentTap>& tap() const { return tap_; }
    int retriesLeft() const { return retriesLeft_; }
    bool isChangePending() const { return pendingSince_.has_value(); }

    // The agent's pid: none below macOS 27 (never looked up) or when it does not run.
    std::optional<pid_t> currentAgentPID() const;
    // Notices an agent that started, ended or was replaced, and completes an incomplete tap.
    void recheckAgent();
    // One possible change of the bar, into the debounce.
    void noteChange();
    // A notification the tap delivered.
    void handle(const std::string& notification, AXUIElement element);

private:
    MenuBarChangeObserver(Services services, std::function<void()> onChange);

    void installTap();
    void scheduleRetry();
    void startRefresh(std::shared_ptr<AgentTap> tap);
    void fire();
    void logRefusals(const std::vector<AgentTap::Refusal>& refusals);

    static Task<void> refreshTask(std::weak_ptr<MenuBarChangeObserver> weak, std::shared_ptr<AgentTap> tap);
    static Task<void> retryTask(std::weak_ptr<MenuBarChangeObserver> weak);
    static Task<void> backupLoop(std::weak_ptr<MenuBarChangeObserver> weak);
    static Task<void> statusWindowPoll(std::weak_ptr<MenuBarChangeObserver> weak,
                                       std::shared_ptr<SerialQueue> queue,
                                       std::shared_ptr<WindowList> windowList,
                                       std::shared_ptr<ScreenGeometry> geometry);
    static Task<void> debounce(std::weak_ptr<MenuBarChangeObserver> weak);

    Services services_;
    std::function<void()> onChange_;
    Logger log_;
    std::shared_ptr<SerialQueue> queue_;
    bool isRunning_ = false;
    std::optional<pid_t> agentPID_;
    std::shared_ptr<AgentTap> tap_;
    std::optional<pid_t> loggedCreateFailure_;
    std::optional<TaskHandle> retryTask_;
    int retriesLeft_ = 0;
    std::optional<TaskHandle> backupTask_;
    std::optional<TaskHandle> statusWindowTask_;
    std::optional<Subscription> runningApplicationsObservation_;
    std::optional<Instant> pendingSince_;
    std::optional<Instant> fireAt_;
    std::optional<TaskHandle> debounceTask_;
    std::unordered_set<AgentTap::Refusal> loggedRefusals_;
};

}  // namespace ombrix
