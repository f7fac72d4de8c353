/*
 * Registers combinations through HotKeys and routes presses back by id. registerHotKey installs
 * the press handler once, tries an exclusive registration and then a shared one, and on success
 * files the reference and handler under a fresh id and the outcome under the combination.
 * unregister clears all three tables, and handlePressed filters presses by signature before fire
 * runs the stored handler.
 */
#include "shortcuts/hot_key_center.h"

#include "runtime/main_thread.h"

namespace ombrix {

std::shared_ptr<HotKeyCenter> HotKeyCenter::make(std::shared_ptr<HotKeys> hotKeys) {
    // Built only through make, so it is always owned by a shared_ptr, which weak_from_this in the
    // press handler relies on.
    return std::shared_ptr<HotKeyCenter>(new HotKeyCenter(std::move(hotKeys)));
}

HotKeyCenter::Registration HotKeyCenter::registerHotKey(const KeyCombo& combo, Handler handler) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!handlerStatus_) {
        // Installed once; a failed installation is not tried again, and every registration then fails.
        handlerStatus_ =
            hotKeys_->installPressHandler([weak = weak_from_this()](const HotKeyPress& press) -> OSStatus {
                // Once the centre is gone, presses are passed on as not handled.
                auto self = weak.lock();
                return self ? self->handlePressed(press) : HotKeyStatus::eventNotHandledErr;
            });
    }
    Registration outcome;
    if (*handlerStatus_ != HotKeyStatus::noErr) {
        outcome = Registration::failed(*handlerStatus_);
    } else {
        const uint32_t id = nextID_++;
        const EventHotKeyID hotKeyID{kSignature, id};
        HotKeyRegistrationResult result =
            hotKeys_->registerHotKey(combo.keyCode, combo.modifiers, hotKeyID, kEventHotKeyExclusive);
        bool shared = false;
        if (result.status == HotKeyStatus::eventHotKeyExistsErr) {
            // Held elsewhere: share it rather than go without.
            result = hotKeys_->registerHotKey(combo.keyCode, combo.modifiers, hotKeyID, 0);
            shared = true;
        }
        if (result.status != HotKeyStatus::noErr) {
            outcome = Registration::failed(result.status);
        } else if (!result.ref) {
            outcome = Registration::failed(HotKeyStatus::noErr);
        } else {
            // References and handlers are keyed by id, not combination, so unregister and fire
            // reach them through the recorded registration's id.
            references_[id] = *result.ref;
            handlers_[id] = std::move(handler);
            outcome = shared ? Registration::shared(id) : Registration::exclusive(id);
        }
    }
    // Failed outcomes are recorded too, overwriting any earlier entry, so the table shows why a
    // combination is not held.
    registrations_[combo] = outcome;
    return outcome;
}

HotKeyCenter::Registration HotKeyCenter::registerIfFree(const KeyCombo& combo, Handler handler) {
    // Only a registered entry blocks; a recorded failure lets the combination be tried again.
    if (const auto entry = registrations_.find(combo);
        entry != registrations_.end() && entry->second.isRegistered()) {
        return Registration::failed(HotKeyStatus::eventHotKeyExistsErr);
    }
    return registerHotKey(combo, std::move(handler));
}

void HotKeyCenter::unregister(const KeyCombo& combo) {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto entry = registrations_.find(combo);
    if (entry == registrations_.end()) {
        return;
    }
    const Registration registration = entry->second;
    // The entry goes first. A failed entry ends here, since it never stored a reference or
    // handler.
    registrations_.erase(entry);
    if (!registration.isRegistered()) {
        return;
    }
    if (auto ref = references_.find(registration.id); ref != references_.end()) {
        const HotKeyRef hotKeyRef = ref->second;
        references_.erase(ref);
        hotKeys_->unregisterHotKey(hotKeyRef);
    }
    handlers_.erase(registration.id);
}

std::optional<uint32_t> HotKeyCenter::id(const KeyCombo& combo) const {
    auto entry = registrations_.find(combo);
    if (entry == registrations_.end() || !entry->second.isRegistered() ||
        !handlers_.contains(entry->second.id)) {
        return std::nullopt;
    }
    return entry->second.id;
}

void HotKeyCenter::fire(uint32_t id) {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto found = handlers_.find(id);
    if (found == handlers_.end()) {
        return;
    }
    // A copy: the handler may unregister its own combination while it runs.
    Handler handler = found->second;
    // An empty handler given at registration is skipped rather than called.
    if (handler) {
        handler();
    }
}

OSStatus HotKeyCenter::handlePressed(const HotKeyPress& press) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (press.parameterStatus != HotKeyStatus::noErr || press.hotKeyID.signature != kSignature) {
        return HotKeyStatus::eventNotHandledErr;
    }
    // Once both checks pass, the press is claimed with noErr, even when no handler is stored for
    // the id.
    fire(press.hotKeyID.id);
    return HotKeyStatus::noErr;
}

}  // namespace ombrix
