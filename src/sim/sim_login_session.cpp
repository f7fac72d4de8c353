/*
 * Builds the session dictionary anew on each read from three fields under one mutex. A replacement
 * set by setDictionary wins outright. Otherwise the dictionary always carries the console flag and
 * holds the lock key only while locked, so a read after unlocking has no lock key at all.
 */
#include "sim/sim_login_session.h"

namespace ombrix {

std::optional<PropertyListValue> SimLoginSession::copyCurrentDictionary() const {
    std::lock_guard lock(mutex_);
    if (replaced_) {
        return *replaced_;
    }
    PropertyListDictionary dictionary;
    dictionary[LoginSessionKey::onConsole] = PropertyListValue(onConsole_);
    // macOS lists the lock key only while the screen is locked.
    if (locked_) {
        dictionary[LoginSessionKey::screenIsLocked] = PropertyListValue(true);
    }
    return PropertyListValue(std::move(dictionary));
}

void SimLoginSession::setScreenLocked(bool locked) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
}

void SimLoginSession::setOnConsole(bool onConsole) {
    std::lock_guard lock(mutex_);
    onConsole_ = onConsole;
}

void SimLoginSession::setDictionary(std::optional<PropertyListValue> dictionary) {
    std::lock_guard lock(mutex_);
    replaced_ = std::move(dictionary);
}

}  // namespace ombrix
