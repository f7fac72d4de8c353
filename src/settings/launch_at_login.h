// LaunchAtLogin: the program itself as a login item. It reports the login item's status as one
// observable value and one line of text, registers and unregisters it, and carries a registration across
// a move of the app into the Applications folder ("ox.launchAtLogin.registerAfterMove").
//
// Main thread. One per program, made by the program's entry and kept for the life of the process. The
// status is read from the system at construction, after every change made here, by `reloadStatus` and
// by `refresh`, never on a timer. `refresh` reads on a queue of its own and applies its reading on the
// main thread only when no newer reading was applied meanwhile, so a late read never undoes a newer
// status. Its task holds the login item weakly and drops its reading once the login item is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/login_items.h"
#include "runtime/observation.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"
#include "runtime/user_defaults.h"
#include "settings/settings_outside.h"

namespace ombrix {

// Whether a login item status shows as on: enabled, or waiting for the person's approval.
bool loginItemCountsAsOn(int64_t status);

class LaunchAtLogin : public std::enable_shared_from_this<LaunchAtLogin> {
public:
    static constexpr const char* kRegisterAfterMoveKey = "ox.launchAtLogin.registerAfterMove";
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.login-item";

    struct Services {
        std::shared_ptr<LoginItems> loginItems;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<SettingsOutside> outside;
    };

    // Reads the status once.
    static std::shared_ptr<LaunchAtLogin> make(Services services);
    LaunchAtLogin(const LaunchAtLogin&) = delete;
    LaunchAtLogin& operator=(const LaunchAtLogin&) = delete;

    // The status as last read (`LoginItemStatus`; other values are possible). Observable.
    int64_t serviceStatus() const { return serviceStatus_.get(); }
    // One line for the status; reads it observably, so a view showing it follows each change.
    std::string statusText() const;
    // Makes the login item enabled (true) or not registered (false); the system's description of a
    // refusal, after the status was read again. Nothing is asked of the system when the fresh status is
    // already the one wanted.
    std::optional<std::string> setEnabled(bool enabled);
    // Reads the status now; observers hear of it only when it changed.
    void reloadStatus();
    // Reads the status on the login item's queue and applies it on the main thread.
    Task<void> refresh();
    // Before a copy into Applications: an enabled login item, or one waiting for approval, is
    // unregistered and the moved copy asked to register it again.
    void prepareForMove();
    // At launch: registers a login item a move handed over, once the copy runs from an allowed place.
    void resumeAfterMove();

private:
    explicit LaunchAtLogin(Services services);
    static Task<void> refreshTask(std::weak_ptr<LaunchAtLogin> weak);
    // Applies the status of read `serial` unless a newer read was applied.
    void apply(int64_t status, uint64_t serial);

    Services services_;
    std::shared_ptr<SerialQueue> queue_;
    Observable<int64_t> serviceStatus_;
    uint64_t nextSerial_ = 0;
    uint64_t appliedSerial_ = 0;
};

}  // namespace ombrix
