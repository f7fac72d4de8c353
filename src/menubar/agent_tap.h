// AgentTap: an Accessibility observer on the system menu bar agent ("com.apple.MenuBarAgent", macOS 27
// and later), with the notifications it has in place on the agent's application element and on each of
// its bar windows. The change observer makes one per agent process and rebuilds it when the agent is
// replaced.
//
// Threads. The tap lives on the main thread, where its notifications arrive. A registration pass
// (`refresh`) runs `addNotifications` on the tap's queue, off the main thread, because the agent may be
// slow to answer; the pass keeps the tap and the platform's observer alive until it returns, and at most
// one pass runs at a time (a refresh asked for meanwhile runs as one more pass). Removing registrations
// also runs on that queue, after the tap stopped delivering.
//
// Guarantees. Registrations already in place count as success. A pass that the agent answers with
// "cannot complete" ends at once with what it gathered. A window that takes no notification is left out
// and tried again on a later pass. Once `uninstall` has run nothing is delivered any more, and the
// registrations of a pass that was under way are removed when it returns. Non-copyable; held by shared
// pointer.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix {

class AgentTap : public std::enable_shared_from_this<AgentTap> {
public:
    // The agent's elements answer within this, so that a stalled agent holds a pass only briefly.
    static constexpr float kMessagingTimeout = 0.25f;
    static constexpr const char* kApplicationTarget = "application";
    static constexpr const char* kWindowTarget = "window";

    // The names registered on the application element and on each window, in registration order.
    static const std::vector<std::string>& applicationNotifications();
    static const std::vector<std::string>& windowNotifications();

    // Main thread: a notification's name and element.
    using Deliver = std::function<void(const std::string& notification, AXUIElement element)>;

    // What a registration made.
    struct Registration {
        AXUIElement element;
        std::string notification;
        bool operator==(const Registration&) const = default;
    };
    // What the agent refused.
    struct Refusal {
        std::string target;  // `kApplicationTarget` or `kWindowTarget`
        std::string notification;
        AXError error = AXError::failure;
        bool operator==(const Refusal&) const = default;
    };
    // The outcome of one registration pass.
    struct Pass {
        std::vector<Registration> registrations;
        bool observesApplication = false;
        std::vector<AXUIElement> windows;
        std::vector<Refusal> refusals;
    };

    // Creates the platform's observer for `pid`; null when it cannot be made. The tap is installed, with
    // nothing registered yet. `queue` runs the passes and the removals.
    static std::shared_ptr<AgentTap> make(std::shared_ptr<Accessibility> accessibility, pid_t pid,
                                          Deliver deliver, std::shared_ptr<SerialQueue> queue);
    ~AgentTap();
    AgentTap(const AgentTap&) = delete;
    AgentTap& operator=(const AgentTap&) = delete;

    // Registers what is not yet in place (the application while it is not observed, windows not yet
    // known) and gives the refusals of the passes it ran; nothing when not installed or when a pass is
    // already under way (that pass then runs once more). Main thread.
    static Task<std::vector<Refusal>> refresh(std::shared_ptr<AgentTap> tap);
    // Stops delivery, removes every registration on the queue and forgets the windows. Main thread.
    void uninstall();
    // The element is gone: it is no longer a known window and its registrations are dropped without
    // unregistering. Main thread.
    void forgetWindow(AXUIElement element);

    // One registration pass. Any thread but the main one: it waits for the agent.
    static Pass addNotifications(Accessibility& accessibility, pid_t pid, AXObserver& observer,
                                 const std::vector<AXUIElement>& knownWindows, bool includeApplication);

    pid_t pid() const { return pid_; }
    bool isInstalled() const { return isInstalled_; }
    bool isRefreshing() const { return isRefreshing_; }
    bool observesApplication() const { return observesApplication_; }
    const std::vector<AXUIElement>& windows() const { return windows_; }
    const std::vector<Registration>& registrations() const { return registrations_; }
    // Observes the application and has at least one window.
    bool isComplete() const { return observesApplication_ && !windows_.empty(); }

private:
    // Holds the deliver handler while the tap is installed; the platform's callback reaches it weakly.
    struct Forwarder {
        Deliver deliver;
    };

    AgentTap(std::shared_ptr<Accessibility> accessibility, pid_t pid, std::shared_ptr<SerialQueue> queue)
        : accessibility_(std::move(accessibility)), pid_(pid), queue_(std::move(queue)) {}
    // Unregisters `registrations` on the queue, keeping the observer alive until that is done.
    static void removeRegistrations(const std::shared_ptr<SerialQueue>& queue,
                                    std::shared_ptr<AXObserver> observer,
                                    std::vector<Registration> registrations);

    std::shared_ptr<Accessibility> accessibility_;
    pid_t pid_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<AXObserver> observer_;
    std::shared_ptr<Forwarder> forwarder_;
    std::vector<Registration> registrations_;
    bool observesApplication_ = false;
    std::vector<AXUIElement> windows_;
    bool isInstalled_ = false;
    bool isRefreshing_ = false;
    bool needsAnotherRefresh_ = false;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::AgentTap::Refusal> {
    std::size_t operator()(const ombrix::AgentTap::Refusal& refusal) const noexcept;
};
