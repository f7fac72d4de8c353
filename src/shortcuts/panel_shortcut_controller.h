// PanelShortcutController: the global shortcut that opens and closes the panel from anywhere.
//
// The person's choice is the first panel group's `shortcut` in the panel document: the standard ⌃⌥⌘D,
// a recorded combination, or none. The controller turns it into a hot key of `HotKeyCenter`, falls back
// to ⌃⌥⌘D when macOS refuses a recorded one, and publishes what is in force (`effective`) and why
// (`status`), so that Settings and onboarding can show it. A fallback stays in force until the choice
// changes or the registration is suspended and resumed, so macOS is not asked again on every apply.
//
// A recorded combination that another app also holds is registered shared and kept `pending` until the
// person confirms or discards it; meanwhile both the old and the new combination open the panel. While
// a recorder records, `suspend` releases every registration of the controller and `resume` applies
// again.
//
// The application shell makes it with its handler (its toggle of the panel), applies, and runs the
// observation loop: `observeInputs` is what is tracked (the panel document), `onInputsChange` the
// change callback, which applies in a job of its own on the main loop after the change was made, never
// inside the change notification; changes before that job runs are covered by the same apply.
//
// Main thread only. One per running program, made once the preferences exist and kept in the program's
// pair (`ShortcutControllers`). Nothing is logged: every refusal reaches the interface as a status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "config/shortcut_choice.h"
#include "runtime/observation.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/key_combo.h"
#include "shortcuts/shortcut_hot_key.h"

namespace ombrix {

class Preferences;

class PanelShortcutController : public std::enable_shared_from_this<PanelShortcutController> {
public:
    struct Status {
        enum class Kind {
            // macOS refused the custom combination with `status`; ⌃⌥⌘D is registered and in force.
            fellBack,
            // Nothing is registered; `status` is the last attempt's.
            failed,
            // `effective` is registered exclusively.
            ready,
            // `effective` is registered, but another app holds it too.
            shared,
            // The choice is none, or nothing was applied yet.
            inactive,
        };
        Kind kind = Kind::inactive;
        std::optional<StoredShortcut> custom;  // fellBack
        OSStatus status = 0;                   // fellBack, failed

        static Status fellBack(StoredShortcut custom, OSStatus status) {
            return {Kind::fellBack, custom, status};
        }
        static Status failed(OSStatus status) { return {Kind::failed, std::nullopt, status}; }
        static Status of(Kind kind) { return {kind, std::nullopt, 0}; }

        bool operator==(const Status&) const = default;
    };

    struct SetOutcome {
        enum class Kind { saved, sharedPending, refused };
        Kind kind = Kind::saved;
        OSStatus status = 0;  // refused

        static SetOutcome of(Kind kind) { return {kind, 0}; }
        static SetOutcome refused(OSStatus status) { return {Kind::refused, status}; }

        bool operator==(const SetOutcome&) const = default;
    };

    using Handler = std::function<void()>;

    // `handler` runs on each press; none leaves the controller registering nothing.
    static std::shared_ptr<PanelShortcutController> make(std::shared_ptr<Preferences> preferences,
                                                         std::shared_ptr<HotKeyCenter> hotKeys,
                                                         Handler handler);
    PanelShortcutController(const PanelShortcutController&) = delete;
    PanelShortcutController& operator=(const PanelShortcutController&) = delete;

    // Observable: what the shortcut stands for now (⌃⌥⌘D until something else is in force), why, and a
    // recorded combination waiting to be confirmed.
    const KeyCombo& effective() const { return effective_.get(); }
    const Status& status() const { return status_.get(); }
    const std::optional<KeyCombo>& pending() const { return pending_.get(); }
    // The combination this controller holds registered, not counting `pending`.
    const std::optional<KeyCombo>& registered() const { return hotKey_.registered(); }
    bool isSuspended() const { return hotKey_.isSuspended(); }
    bool hasHandler() const { return hotKey_.hasHandler(); }

    // Makes the registration match the stored choice. Nothing without a handler or while suspended.
    void apply();
    // The combination the person recorded.
    SetOutcome set(const KeyCombo& combo);
    // Stores the standard choice and applies it.
    void useStandard();
    void suspend();
    void resume();
    void confirmPending();
    void discardPending();

    // The two halves of the observation loop: what apply depends on (read inside a tracking scope), and
    // the change callback, which holds the controller weakly and applies.
    void observeInputs() const;
    std::function<void()> onInputsChange();

private:
    PanelShortcutController(std::shared_ptr<Preferences> preferences, std::shared_ptr<HotKeyCenter> hotKeys,
                            Handler handler);

    // `combo` is registered: it becomes `registered` and `effective`.
    void adopt(const KeyCombo& combo);
    void fallBack(const StoredShortcut& custom, OSStatus status);
    void dropPending();
    // The first group's choice.
    ShortcutChoice choice() const;

    std::shared_ptr<Preferences> preferences_;
    ShortcutHotKey hotKey_;
    Observable<KeyCombo> effective_{standardPanelCombo};
    Observable<Status> status_;
    Observable<std::optional<KeyCombo>> pending_;
};

}  // namespace ombrix
