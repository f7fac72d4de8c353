#include "shortcuts/shortcut_hot_key.h"

namespace ombrix {

HotKeyCenter::Registration ShortcutHotKey::registerWithCenter(const KeyCombo& combo) {
    return hotKeys_->registerIfFree(combo, [weak = std::weak_ptr<Handler>(handler_)] {
        auto handler = weak.lock();
        if (handler && *handler) {
            // A copy: the handler may be replaced while it runs.
            Handler run = *handler;
            run();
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
    const bool was = isSuspended_;
    isSuspended_ = false;
    return was;
}

}  // namespace ombrix
