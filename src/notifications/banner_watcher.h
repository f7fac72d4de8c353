// BannerWatcher: tells the notification monitor that Notification Center's UI just showed something, so
// that the next Dock read comes early. It reports no content, only that a window or an element appeared,
// at most once in 1.1 s.
//
// Main thread only. It observes the process through one Accessibility observer (a tap) that a task keeps
// bound every 30 s: a restarted process (new pid) gets a new tap, a failed registration is tried again,
// lost trust removes the tap. The pid lookup and the registration and removal of the notifications run on
// the watcher's queue.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/accessibility.h"
#include "runtime/clock.h"
#include "runtime/handler_list.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix {

class Workspace;

class BannerWatcher : public std::enable_shared_from_this<BannerWatcher> {
public:
    static constexpr const char* kNotificationCenterUI = "com.apple.notificationcenterui";
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.banner-watcher";
    static constexpr Duration kRebindPeriod = std::chrono::seconds(30);
    static constexpr Duration kCoalescingDelay = std::chrono::milliseconds(100);
    static constexpr Duration kQuietAfterWakeUp = std::chrono::seconds(1);

    struct Services {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Workspace> workspace;
    };

    static std::shared_ptr<BannerWatcher> make(Services services);
    ~BannerWatcher();
    BannerWatcher(const BannerWatcher&) = delete;
    BannerWatcher& operator=(const BannerWatcher&) = delete;

    // Idempotent: one rebind task, whose first rebind installs the tap at once.
    void start();
    // Cancels the rebind task and a pending wake-up and removes the tap. Harmless when stopped.
    void stop();

    // `observer` is called once per counted wake-up, on the main thread as the wake-up is counted, until
    // the subscription ends.
    [[nodiscard]] Subscription addBannerObserver(std::function<void()> observer) {
        return bannerObservers_.add(std::move(observer), Executor::immediate());
    }
    // Wake-ups delivered since launch; never reset.
    int64_t wakeUps() const { return wakeUps_; }
    bool isStarted() const { return isStarted_; }
    // The process the tap observes, and whether its notifications are registered; none without a tap.
    std::optional<pid_t> tapPID() const;
    bool isTapRegistered() const;

private:
    struct Tap;

    explicit BannerWatcher(Services services);

    static Task<void> rebindLoop(std::weak_ptr<BannerWatcher> weak);
    static Task<void> rebind(std::weak_ptr<BannerWatcher> weak);
    static Task<void> wakeUp(std::weak_ptr<BannerWatcher> weak);
    void bannerArrived();
    std::shared_ptr<Tap> makeTap(pid_t pid);
    void uninstall(Tap& tap);
    void dropTap();

    Services services_;
    HandlerList<void()> bannerObservers_;
    int64_t wakeUps_ = 0;
    std::shared_ptr<Tap> tap_;
    TaskHandle pending_;
    bool hasPending_ = false;
    TaskHandle rebindTask_;
    bool isStarted_ = false;
    SerialQueue queue_;
};

}  // namespace ombrix
