// NotificationCenterShortcutController: the optional global shortcut that opens or closes Notification
// Center while icons are hidden, from macOS 27 on.
//
// There is no default: the shortcut is off until the person chooses a combination, which is kept in
// `Preferences::notificationCenterShortcut` ("ox.shortcut.notificationCenter"). The controller registers
// it through `HotKeyCenter` and refuses a combination that is one of the program's own shortcuts (by
// name: "Show All Icons", "Open Panel") or that the centre already holds. A shared registration is
// accepted at once. A refused registration leaves nothing registered, so every later apply (after each
// recording, through `resume`) tries again.
//
// It exists on every macOS version, but only from 27 does the application shell make it with a handler
// (its toggle of Notification Center) and apply; without a handler `set` only stores the choice and
// nothing is ever registered. It does not observe the preferences: it acts only when called.
//
// Main thread only. One per running program, kept in the program's pair (`ShortcutControllers`) with
// the panel shortcut's controller, whose combinations it keeps clear of. Nothing is logged.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/observation.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/key_combo.h"
#include "shortcuts/shortcut_hot_key.h"
#include "shortcuts/shortcut_rules.h"

namespace ombrix {

class PanelShortcutController;
class Preferences;

class NotificationCenterShortcutController {
public:
    struct SetOutcome {
        enum class Kind { ownShortcut, refused, saved };
        Kind kind = Kind::saved;
        std::string name;     // ownShortcut: the program's shortcut it collides with
        OSStatus status = 0;  // refused

        static SetOutcome own(std::string name) { return {Kind::ownShortcut, std::move(name), 0}; }
        static SetOutcome refused(OSStatus status) { return {Kind::refused, {}, status}; }
        static SetOutcome saved() { return {Kind::saved, {}, 0}; }

        bool operator==(const SetOutcome&) const = default;
    };

    using Handler = std::function<void()>;

    static std::shared_ptr<NotificationCenterShortcutController> make(
        std::shared_ptr<Preferences> preferences, std::shared_ptr<HotKeyCenter> hotKeys,
        std::shared_ptr<const PanelShortcutController> panelShortcut, Handler handler);
    NotificationCenterShortcutController(const NotificationCenterShortcutController&) = delete;
    NotificationCenterShortcutController& operator=(const NotificationCenterShortcutController&) = delete;

    // Observable: the chosen combination (none: off) and the outcome of its last registration attempt
    // (none while off or not yet applied).
    const std::optional<KeyCombo>& combo() const { return combo_.get(); }
    const std::optional<HotKeyCenter::Registration>& registration() const { return registration_.get(); }
    const std::optional<KeyCombo>& registered() const { return hotKey_.registered(); }
    bool isSuspended() const { return hotKey_.isSuspended(); }
    bool hasHandler() const { return hotKey_.hasHandler(); }

    // Registers `combo` unless it is registered already. Nothing without a handler or while suspended.
    void apply();
    SetOutcome set(const KeyCombo& combo);
    // Turns the shortcut off.
    void clear();
    void suspend();
    void resume();

    // The program's own shortcuts, in priority order, built afresh for every check: ⌃⌥⌘H, ⌃⌥⌘D (kept
    // for the panel even while its shortcut is off), the panel's effective combination, its stored
    // custom one, and its pending one.
    OwnShortcuts ownShortcuts() const;

private:
    NotificationCenterShortcutController(std::shared_ptr<Preferences> preferences,
                                         std::shared_ptr<HotKeyCenter> hotKeys,
                                         std::shared_ptr<const PanelShortcutController> panelShortcut,
                                         Handler handler);

    void store(const std::optional<KeyCombo>& combo);

    std::shared_ptr<Preferences> preferences_;
    ShortcutHotKey hotKey_;
    std::shared_ptr<const PanelShortcutController> panelShortcut_;
    Observable<std::optional<KeyCombo>> combo_;
    Observable<std::optional<HotKeyCenter::Registration>> registration_;
};

}  // namespace ombrix
