// ShortcutHotKey: the hot key one shortcut controller holds in `HotKeyCenter`: the handler a press runs,
// the combination registered for it, and whether a recording has suspended it.
//
// A press runs the handler set at the moment of the press, and nothing once this object (and so its
// controller) is gone: the registry holds it only weakly. A combination the registry already holds, for
// anyone in the program, is refused with `eventHotKeyExistsErr` before the operating system is asked.
// Main thread only; a member of its controller.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "shortcuts/hot_key_center.h"
#include "shortcuts/key_combo.h"

namespace ombrix {

class ShortcutHotKey {
public:
    using Handler = std::function<void()>;

    explicit ShortcutHotKey(std::shared_ptr<HotKeyCenter> hotKeys) : hotKeys_(std::move(hotKeys)) {}
    ShortcutHotKey(const ShortcutHotKey&) = delete;
    ShortcutHotKey& operator=(const ShortcutHotKey&) = delete;

    bool hasHandler() const { return static_cast<bool>(*handler_); }
    void setHandler(Handler handler) { *handler_ = std::move(handler); }
    // The combination held registered; none when nothing is (or the registration failed).
    const std::optional<KeyCombo>& registered() const { return registered_; }
    void setRegistered(const KeyCombo& combo) { registered_ = combo; }
    bool isSuspended() const { return isSuspended_; }
    // A recording can suspend it: it has a handler and is not suspended yet.
    bool canSuspend() const { return hasHandler() && !isSuspended_; }

    HotKeyCenter& center() { return *hotKeys_; }
    // Registers `combo` with a press handler that runs this hot key's handler.
    HotKeyCenter::Registration registerWithCenter(const KeyCombo& combo);
    void unregisterRegistered();
    // Suspended: the registration is given up. Nothing unless it `canSuspend`.
    void suspend();
    // Whether it was suspended; it is not any more.
    bool endSuspension();

private:
    std::shared_ptr<HotKeyCenter> hotKeys_;
    std::shared_ptr<Handler> handler_ = std::make_shared<Handler>();
    std::optional<KeyCombo> registered_;
    bool isSuspended_ = false;
};

}  // namespace ombrix
