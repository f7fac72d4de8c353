// PermissionCenter: the program's one view of the two privacy permissions it depends on, Accessibility
// (without it nothing can be read or hidden) and Screen Recording (without it the panel shows app icons
// instead of pictures of the menu bar icons).
//
// Threads. Confined to the main thread, except the reads themselves: they run on the serial queue
// "com.velmorn.ombrix.permissions", shared by every center of the runtime, which runs nothing else. Each
// read carries a serial; its reading comes back to the main thread, where the gate applies it only when
// it is newer than every reading applied, so a slow or late read never overwrites a newer one. At most
// one read runs at a time and at most one more is owed, so a burst of requests costs at most two reads.
//
// Polling. Once polling starts (the environment's start), a read follows every 3 s while somebody shows
// permission state (a watcher) or Accessibility is missing, every 30 s otherwise; the interval follows a
// change at once.
//
// Prompts. Each system prompt shows at most once: the Accessibility prompt once per run, the Screen
// Recording prompt once ever (remembered in the defaults); later requests open the matching System
// Settings pane instead.
//
// Ownership. Made by the environment (or by onboarding for itself) with `make`; the poll loop and the
// readings coming back hold it weakly and end or are dropped once it is gone. Callers waiting in
// `refreshed` keep it alive while they wait.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/permission_read_gate.h"
#include "platform/accessibility.h"
#include "platform/permissions.h"
#include "platform/workspace.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/observation.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"
#include "runtime/user_defaults.h"

namespace ombrix {

class PermissionCenter : public std::enable_shared_from_this<PermissionCenter> {
public:
    enum class Watcher { settings, onboarding };

    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.permissions";
    static constexpr const char* kPromptedForScreenCaptureKey = "ox.permissions.promptedForScreenCapture";
    static constexpr const char* kAccessibilitySettingsAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr const char* kScreenCaptureSettingsAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    static constexpr Duration kRelaxedPollInterval = seconds(30);
    static constexpr Duration kAttentivePollInterval = seconds(3);

    // What the center reads and opens.
    struct Services {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Permissions> permissions;
        std::shared_ptr<Workspace> workspace;
    };

    // Reads both permissions at once and the stored prompt flag. Main thread.
    static std::shared_ptr<PermissionCenter> make(Services services, std::shared_ptr<UserDefaults> defaults);
    PermissionCenter(const PermissionCenter&) = delete;
    PermissionCenter& operator=(const PermissionCenter&) = delete;

    // Observable reads. A direct write stores and notifies only when the value differs; it tells no
    // accessibility observer and leaves the poll alone.
    bool isAccessibilityTrusted() const { return accessibilityTrusted_.get(); }
    bool isScreenCaptureGranted() const { return screenCaptureGranted_.get(); }
    bool hasPromptedForAccessibility() const { return promptedForAccessibility_.get(); }
    bool hasPromptedForScreenCapture() const { return promptedForScreenCapture_.get(); }
    void setAccessibilityTrusted(bool trusted);
    void setScreenCaptureGranted(bool granted);

    // Told the new trust whenever a reading changes it, on `executor` until the subscription ends.
    [[nodiscard]] Subscription addAccessibilityObserver(std::function<void(bool trusted)> observer,
                                                        Executor executor = Executor::mainLoop());

    // Settings and onboarding say when they show permission state.
    void setWatcher(Watcher watcher, bool active);
    bool isPolling() const { return isPolling_; }
    // Starts polling with a read at once (the environment's start); later calls do nothing.
    void startPolling();
    // (Re)starts the poll, with a read at once when `readNow`.
    void restartPolling(bool readNow);
    // One fresh read, coalesced with a read already running.
    void requestRead();
    // A reading from a read that started after the call.
    Task<PermissionReading> refreshed();
    // Shows the system prompt the first time, opens System Settings afterwards; nothing when granted.
    Task<void> requestAccessibility();
    Task<void> requestScreenCapture();

    // For the diagnostics report: both permissions and event posting, read on the permission queue.
    struct DiagnosticReading {
        PermissionReading reading;
        bool canPostEvents = false;
    };
    static Task<DiagnosticReading> readForDiagnostics(Services services);

    // The main-thread half of a read: applies the reading of read `serial` through the gate, answers
    // the waiters it serves and starts an owed read. Public so tests can deliver out of order.
    void apply(PermissionReading reading, uint64_t serial);

    const PermissionReadGate& gate() const { return gate_; }

private:
    PermissionCenter(Services services, std::shared_ptr<UserDefaults> defaults);

    static std::shared_ptr<SerialQueue> sharedQueue();
    static Task<void> pollLoop(std::weak_ptr<PermissionCenter> weak);
    Duration pollInterval() const;
    void startRead(uint64_t serial);

    Services services_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<SerialQueue> queue_;
    Executor mainLoop_;
    Observable<bool> accessibilityTrusted_;
    HandlerList<void(bool trusted)> accessibilityObservers_;
    Observable<bool> screenCaptureGranted_;
    Observable<bool> promptedForAccessibility_{false};
    Observable<bool> promptedForScreenCapture_;
    std::set<Watcher> watchers_;
    bool isPolling_ = false;
    TaskHandle pollTask_;
    PermissionReadGate gate_;
    std::vector<std::pair<uint64_t, Continuation<PermissionReading>>> waiters_;
};

}  // namespace ombrix
