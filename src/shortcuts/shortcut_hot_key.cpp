/*
 * Each registration gives the registry a press callback that reaches this object's handler only
 * through a weak pointer.
 */
#include "shortcuts/shortcut_hot_key.h"

namespace ombrix {

HotKeyCenter::Registration ShortcutHotKey::registerWithCenter(const KeyCombo& combo) {
    // A handler that is gone or empty makes the press do nothing.
    return hotKeys_->registerIfFree(combo, [weak = std::weak_ptr<const Handler>(handler_)] {
        // Held while it runs: the handler may end the controller that holds it.
        if (auto handler = weak.lock(); handler && *handler) {
            (*handler)();
        }
    });
}

void ShortcutHotKey::unregisterRegistered() {
    if (registered_) {
        hotKeys_->unregister(*registered_);
        registered_.reset();
    }
}

void ShortcutHotKey::suspend() {
    if (!canSuspend()) {
        return;
    }
    isSuspended_ = true;
    unregisterRegistered();
}

bool ShortcutHotKey::endSuspension() {
    // Returns whether a suspension ended; calling it when not suspended returns false and changes
    // nothing.
    const bool was = isSuspended_;
    isSuspended_ = false;
    return was;
}

}  // namespace ombrix
