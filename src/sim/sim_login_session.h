// The simulated Mac's login session dictionary (CGSessionCopyCurrentDictionary). The session starts on
// the console and unlocked; tests lock the screen, switch the person away, or take the dictionary away.
// Locking adds "CGSSessionScreenIsLocked" true and unlocking removes it, as the window server does.
// Thread-safe.
#pragma once

#include <mutex>
#include <optional>

#include "platform/login_session.h"

namespace ombrix {

class SimLoginSession final : public LoginSession {
public:
    std::optional<PropertyListValue> copyCurrentDictionary() const override;

    void setScreenLocked(bool locked);
    // Fast user switching: another user's session owns the console while this one is away.
    void setOnConsole(bool onConsole);
    // Replaces the whole answer (none: no dictionary at all), for malformed dictionaries.
    void setDictionary(std::optional<PropertyListValue> dictionary);

private:
    mutable std::mutex mutex_;
    bool locked_ = false;
    bool onConsole_ = true;
    std::optional<std::optional<PropertyListValue>> replaced_;
};

}  // namespace ombrix
