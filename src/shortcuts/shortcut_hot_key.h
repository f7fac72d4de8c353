// ShortcutHotKey: the hot key one shortcut controller holds in `HotKeyCenter`: the handler a press runs,
// the combination registered for it, and whether a recording has suspended it.
//
// A press runs the handler it was made with (none: it registers nothing), and nothing once this object
// (and so its controller) is gone: the registry holds it only weakly. A combination the registry already
// holds, for anyone in the program, is refused with `eventHotKeyExistsErr` before the operating system is
// asked. Main thread only; a member of its controller.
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

    ShortcutHotKey(std::shared_ptr<HotKeyCenter> hotKeys, Handler handler)
        : hotKeys_(std::move(hotKeys)), handler_(std::make_shared<const Handler>(std::move(handler))) {}
    ShortcutHotKey(const ShortcutHotKey&) = delete;
    ShortcutHotKey& operator=(const ShortcutHotKey&) = delete;

    bool hasHandler() const { return static_cast<bool>(*handler_); }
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
    std::shared_ptr<const Handler> handler_;
    std::optional<KeyCombo> registered_;
    bool isSuspended_ = false;
};

}  // namespace ombrix
