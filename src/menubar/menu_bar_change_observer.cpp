/*
 * Watches for menu bar changes and reports them through one debounced callback. On start it
 * follows running applications, installs an Accessibility tap on the menu bar agent when the
 * separator mechanism is off, runs a periodic backup recheck, and, when the separator mechanism is
 * on, polls the status window list on a serial queue. Each change source calls noteChange, which
 * sets a firing time bounded by a quiet period and a longest delay; the debounce task sleeps until
 * that time and then calls onChange. Tasks hold only weak references, and stop cancels them and
 * removes the tap.
 */
#include "menubar/menu_bar_change_observer.h"

#include <algorithm>

#include "menubar/drawn_items_reader.h"
#include "menubar/status_window.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

Instant now() {
    return Runtime::current().clock().now();
}

}  // namespace

std::shared_ptr<MenuBarChangeObserver> MenuBarChangeObserver::make(Services services,
                                                                   std::function<void()> onChange) {
    // The observer is always owned by a shared_ptr because start, the tap callbacks and the tasks
    // rely on weak_from_this, which stays empty without a shared owner.
    return std::shared_ptr<MenuBarChangeObserver>(
        new MenuBarChangeObserver(std::move(services), std::move(onChange)));
}

MenuBarChangeObserver::MenuBarChangeObserver(Services services, std::function<void()> onChange)
    : services_(std::move(services)),
      onChange_(std::move(onChange)),
      log_(std::string(kLogSubsystem), "discovery"),
      queue_(std::make_shared<SerialQueue>(kQueueLabel)) {}

MenuBarChangeObserver::~MenuBarChangeObserver() {
    stop();
}

void MenuBarChangeObserver::start() {
    // Calling start twice does nothing; start again only after stop.
    if (isRunning_) {
        return;
    }
    isRunning_ = true;
    std::weak_ptr<MenuBarChangeObserver> weak = weak_from_this();
    // The workspace may report from any thread; the recheck belongs on the main thread.
    runningApplicationsObservation_ = services_.workspace->observeRunningApplications([weak] {
        Runtime::current().mainLoop().post([weak] {
            if (auto self = weak.lock()) {
                self->recheckAgent();
            }
        });
    });
    // The pid must be set before installTap, which returns without a tap when there is no pid.
    agentPID_ = currentAgentPID();
    retriesLeft_ = kRetryBudget;
    installTap();
    backupTask_ = spawn(backupLoop(weak));
    if (services_.flags.usesSeparatorMechanism()) {
        statusWindowTask_ = spawn(statusWindowPoll(weak, queue_, services_.windowList, services_.geometry));
    }
}

void MenuBarChangeObserver::stop() {
    if (!isRunning_) {
        return;
    }
    isRunning_ = false;
    runningApplicationsObservation_.reset();
    // All four task slots are cancelled and emptied, so a later start begins with no task pending.
    for (std::optional<TaskHandle>* task : {&backupTask_, &statusWindowTask_, &retryTask_, &debounceTask_}) {
        if (*task) {
            (*task)->cancel();
            task->reset();
        }
    }
    pendingSince_.reset();
    fireAt_.reset();
    if (tap_) {
        tap_->uninstall();
        tap_.reset();
    }
    agentPID_.reset();
}

std::optional<pid_t> MenuBarChangeObserver::currentAgentPID() const {
    // With the separator mechanism the agent is not tracked, so there is no pid and no tap.
    if (services_.flags.usesSeparatorMechanism()) {
        return std::nullopt;
    }
    for (const RunningApplicationRef& app :
         services_.workspace->runningApplications(DrawnItemsReader::kAgentBundleID)) {
        // The first instance that exists and has not terminated supplies the pid.
        if (app && !app->isTerminated()) {
            return app->processIdentifier();
        }
    }
    return std::nullopt;
}

void MenuBarChangeObserver::recheckAgent() {
    if (!isRunning_) {
        return;
    }
    std::optional<pid_t> pid = currentAgentPID();
    // A changed pid, including the agent starting or quitting, refills the retry budget, replaces
    // the tap and counts as a change.
    if (pid != agentPID_) {
        log_.info("MenuBarAgent is now {}", pid ? std::to_string(*pid) : std::string("not running"));
        agentPID_ = pid;
        retriesLeft_ = kRetryBudget;
        installTap();
        noteChange();
        return;
    }
    // With an unchanged pid but no tap, an earlier creation failed, so it is tried again.
    if (!tap_) {
        if (pid) {
            installTap();
        }
        return;
    }
    if (!tap_->isComplete()) {
        startRefresh(tap_);
    }
}

void MenuBarChangeObserver::installTap() {
    // The old tap is removed first, so at most one tap exists at a time.
    if (tap_) {
        tap_->uninstall();
        tap_.reset();
    }
    if (!isRunning_ || !agentPID_) {
        return;
    }
    std::weak_ptr<MenuBarChangeObserver> weak = weak_from_this();
    tap_ = AgentTap::make(
        services_.accessibility, *agentPID_,
        [weak](const std::string& notification, AXUIElement element) {
            if (auto self = weak.lock()) {
                self->handle(notification, element);
            }
        },
        queue_);
    // A creation failure is logged once per pid and retried while the budget lasts.
    if (!tap_) {
        if (loggedCreateFailure_ != agentPID_) {
            loggedCreateFailure_ = agentPID_;
            log_.error("AXObserverCreate failed for MenuBarAgent (pid {})", *agentPID_);
        }
        scheduleRetry();
        return;
    }
    startRefresh(tap_);
}

void MenuBarChangeObserver::startRefresh(std::shared_ptr<AgentTap> tap) {
    spawn(refreshTask(weak_from_this(), std::move(tap)));
}

Task<void> MenuBarChangeObserver::refreshTask(std::weak_ptr<MenuBarChangeObserver> weak,
                                              std::shared_ptr<AgentTap> tap) {
    std::vector<AgentTap::Refusal> refusals = co_await AgentTap::refresh(tap);
    std::shared_ptr<MenuBarChangeObserver> self = weak.lock();
    // A refresh result for a tap that has since been replaced, or for an observer that is gone, is
    // dropped.
    if (!self || self->tap_ != tap) {
        co_return;
    }
    self->logRefusals(refusals);
    if (!tap->isComplete()) {
        self->scheduleRetry();
    }
}

void MenuBarChangeObserver::scheduleRetry() {
    // At most one retry is pending at a time; once the budget reaches zero, retries stop until
    // start or a pid change refills it.
    if (!isRunning_ || retryTask_) {
        return;
    }
    if (retriesLeft_ > 0) {
        --retriesLeft_;
        retryTask_ = spawn(retryTask(weak_from_this()));
    }
}

Task<void> MenuBarChangeObserver::retryTask(std::weak_ptr<MenuBarChangeObserver> weak) {
    co_await sleepFor(kRetryDelay);
    if (co_await isCancelled()) {
        co_return;
    }
    if (std::shared_ptr<MenuBarChangeObserver> self = weak.lock()) {
        // The slot is cleared before recheckAgent so that the recheck can schedule another retry.
        self->retryTask_.reset();
        self->recheckAgent();
    }
}

void MenuBarChangeObserver::logRefusals(const std::vector<AgentTap::Refusal>& refusals) {
    for (const AgentTap::Refusal& refusal : refusals) {
        // Each distinct refusal is logged once for the observer's lifetime, because stop does not
        // clear the set.
        if (loggedRefusals_.insert(refusal).second) {
            log_.notice("MenuBarAgent refused {} on its {}: AXError {}", refusal.notification, refusal.target,
                        static_cast<int32_t>(refusal.error));
        }
    }
}

void MenuBarChangeObserver::handle(const std::string& notification, AXUIElement element) {
    if (!isRunning_ || !tap_) {
        return;
    }
    // A new window triggers a refresh so the tap can cover it; a destroyed one is forgotten, with
    // a refresh only if the tap is left incomplete. Either way, and for any other notification, a
    // change is noted.
    if (notification == AXNotification::windowCreated) {
        startRefresh(tap_);
    } else if (notification == AXNotification::destroyed) {
        tap_->forgetWindow(element);
        if (!tap_->isComplete()) {
            startRefresh(tap_);
        }
    }
    noteChange();
}

Task<void> MenuBarChangeObserver::statusWindowPoll(std::weak_ptr<MenuBarChangeObserver> weak,
                                                   std::shared_ptr<SerialQueue> queue,
                                                   std::shared_ptr<WindowList> windowList,
                                                   std::shared_ptr<ScreenGeometry> geometry) {
    // The signature is the list of status window ids in the menu bar, and any difference between
    // two polls counts as a change.
    auto signature = [windowList, geometry] {
        return StatusWindow::inMenuBar(StatusWindow::all(*windowList), geometry->displayBounds());
    };
    // The first signature is only a baseline and is never reported.
    std::vector<uint32_t> previous = co_await queue->run([&] { return signature(); });
    while (true) {
        co_await sleepFor(kStatusWindowPollPeriod);
        if (co_await isCancelled()) {
            co_return;
        }
        std::vector<uint32_t> next = co_await queue->run([&] { return signature(); });
        // Cancellation is checked again because stop may run while the queue work is in flight.
        if (co_await isCancelled()) {
            co_return;
        }
        std::shared_ptr<MenuBarChangeObserver> self = weak.lock();
        if (!self) {
            co_return;
        }
        if (next != previous) {
            self->noteChange();
        }
        previous = std::move(next);
    }
}

Task<void> MenuBarChangeObserver::backupLoop(std::weak_ptr<MenuBarChangeObserver> weak) {
    while (true) {
        co_await sleepFor(kBackupPeriod);
        if (co_await isCancelled()) {
            co_return;
        }
        std::shared_ptr<MenuBarChangeObserver> self = weak.lock();
        if (!self) {
            co_return;
        }
        if (!self->isRunning_) {
            continue;
        }
        self->recheckAgent();
        // A pending change is reported by the debounce; a second report now would only repeat it.
        if (!self->pendingSince_ && self->onChange_) {
            self->onChange_();
        }
    }
}

void MenuBarChangeObserver::noteChange() {
    if (!isRunning_) {
        return;
    }
    Instant at = now();
    if (!pendingSince_) {
        pendingSince_ = at;
    }
    // With a quiet time of 1 s and a longest delay of 5 s, changes every 0.8 s from 0 keep pushing
    // the firing time later until the change at 4.8 s caps it at 5 s.
    fireAt_ = std::min(at + kQuietTime, *pendingSince_ + kLongestDelay);
    // One debounce task serves every change and rereads fireAt_ after each sleep.
    if (!debounceTask_) {
        debounceTask_ = spawn(debounce(weak_from_this()));
    }
}

Task<void> MenuBarChangeObserver::debounce(std::weak_ptr<MenuBarChangeObserver> weak) {
    while (true) {
        Instant fireAt;
        {
            std::shared_ptr<MenuBarChangeObserver> self = weak.lock();
            // noteChange may move fireAt_ later during a sleep, so the loop sleeps again until the
            // current time reaches it.
            if (!self || !self->fireAt_ || now() >= *self->fireAt_) {
                break;
            }
            fireAt = *self->fireAt_;
        }
        co_await sleepUntil(fireAt);
        if (co_await isCancelled()) {
            co_return;
        }
    }
    if (co_await isCancelled()) {
        co_return;
    }
    if (std::shared_ptr<MenuBarChangeObserver> self = weak.lock()) {
        self->fire();
    }
}

void MenuBarChangeObserver::fire() {
    // State is cleared before the callback, so a change noted inside onChange starts a fresh
    // debounce.
    debounceTask_.reset();
    pendingSince_.reset();
    fireAt_.reset();
    if (isRunning_ && onChange_) {
        onChange_();
    }
}

}  // namespace ombrix
