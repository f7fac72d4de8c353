/*
 * Turns the first panel group's shortcut choice into one registration in the shared registry and
 * publishes the result as `effective_`, `status_` and `pending_`. `apply` is the only path from
 * the stored choice to a registration. `set`, `useStandard` and `confirmPending` write the choice
 * into the preferences, and the observation loop (`observeInputs`, `onInputsChange`) then applies
 * again. `adopt` and `fallBack` make a registration the one in force. `dropPending` releases a
 * shared combination still waiting, and suspension releases the held one until `resume`.
 */
#include "shortcuts/panel_shortcut_controller.h"

#include "config/preferences.h"
#include "runtime/main_thread.h"

namespace ombrix {

std::shared_ptr<PanelShortcutController> PanelShortcutController::make(
    std::shared_ptr<Preferences> preferences, std::shared_ptr<HotKeyCenter> hotKeys, Handler handler) {
    return std::shared_ptr<PanelShortcutController>(
        new PanelShortcutController(std::move(preferences), std::move(hotKeys), std::move(handler)));
}

PanelShortcutController::PanelShortcutController(std::shared_ptr<Preferences> preferences,
                                                 std::shared_ptr<HotKeyCenter> hotKeys, Handler handler)
    : preferences_(std::move(preferences)), hotKey_(std::move(hotKeys), std::move(handler)) {}

ShortcutChoice PanelShortcutController::choice() const {
    const PanelConfig& config = preferences_->panelConfig();
    // A document with no groups means the standard combination.
    return config.ombrixs.empty() ? ShortcutChoice::standard() : config.ombrixs.front().shortcut;
}

void PanelShortcutController::adopt(const KeyCombo& combo) {
    // The old registration is released only when it differs, so adopting the held combination
    // again keeps a single registration.
    if (hotKey_.registered() && *hotKey_.registered() != combo) {
        hotKey_.unregisterRegistered();
    }
    hotKey_.setRegistered(combo);
    effective_.setIfChanged(combo);
    // Shared or exclusive is read back from the registry's table, because an already held
    // combination arrives here without a fresh outcome; a combination missing from the table reads
    // as ready.
    const auto& table = hotKey_.center().registrations();
    const auto entry = table.find(combo);
    const bool shared =
        entry != table.end() && entry->second.kind == HotKeyCenter::Registration::Kind::shared;
    status_.setIfChanged(Status::of(shared ? Status::Kind::shared : Status::Kind::ready));
}

void PanelShortcutController::dropPending() {
    // The pending combination was registered with the center without becoming `registered`, so it
    // is released there directly and `registered` is left alone.
    if (const std::optional<KeyCombo> waiting = pending_.peek()) {
        pending_.setIfChanged(std::nullopt);
        hotKey_.center().unregister(*waiting);
    }
}

void PanelShortcutController::apply() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!hotKey_.hasHandler() || hotKey_.isSuspended()) {
        return;
    }
    const ShortcutChoice chosen = choice();
    if (chosen.kind == ShortcutChoice::Kind::none) {
        hotKey_.unregisterRegistered();
        effective_.setIfChanged(standardPanelCombo);
        status_.setIfChanged(Status::of(Status::Kind::inactive));
        return;
    }
    // A custom choice without a stored shortcut is treated as the standard one.
    const bool custom = chosen.kind == ShortcutChoice::Kind::custom && chosen.shortcut;
    const KeyCombo target = custom ? KeyCombo::from(*chosen.shortcut) : standardPanelCombo;
    // A fallback stays until the choice changes or a recording ends: macOS is not asked again.
    const Status& current = status_.peek();
    if (current.kind == Status::Kind::fellBack && current.custom == target.stored() &&
        hotKey_.registered() == standardPanelCombo) {
        return;
    }
    // Already held: `adopt` refreshes `effective` and `status` without registering again.
    if (hotKey_.registered() == target) {
        adopt(target);
        return;
    }
    const HotKeyCenter::Registration registration = hotKey_.registerWithCenter(target);
    if (registration.isRegistered()) {
        adopt(target);
        return;
    }
    // The standard combination has nothing to fall back to: nothing stays registered and the
    // status is failed.
    if (target == standardPanelCombo) {
        hotKey_.unregisterRegistered();
        effective_.setIfChanged(standardPanelCombo);
        status_.setIfChanged(Status::failed(registration.status));
        return;
    }
    fallBack(target.stored(), registration.status);
}

void PanelShortcutController::fallBack(const StoredShortcut& custom, OSStatus status) {
    // The failed custom attempt released nothing, so ⌃⌥⌘D may still be held from before; it is
    // registered only when it is not.
    if (hotKey_.registered() != standardPanelCombo) {
        const HotKeyCenter::Registration standard = hotKey_.registerWithCenter(standardPanelCombo);
        if (!standard.isRegistered()) {
            hotKey_.unregisterRegistered();
            effective_.setIfChanged(standardPanelCombo);
            status_.setIfChanged(Status::failed(standard.status));
            return;
        }
        adopt(standardPanelCombo);
    }
    effective_.setIfChanged(standardPanelCombo);
    // The status keeps the refused combination; `apply` compares it with the choice to skip
    // retrying.
    status_.setIfChanged(Status::fellBack(custom, status));
}

PanelShortcutController::SetOutcome PanelShortcutController::set(const KeyCombo& combo) {
    OMBRIX_ASSERT_MAIN_THREAD();
    resume();
    // A new recording replaces any combination still waiting for confirmation.
    dropPending();
    // Recording ⌃⌥⌘D is the same as choosing the standard one; it is refused only when the apply
    // left the status failed.
    if (combo == standardPanelCombo) {
        useStandard();
        return status_.peek().kind == Status::Kind::failed ? SetOutcome::refused(status_.peek().status)
                                                           : SetOutcome::of(SetOutcome::Kind::saved);
    }
    // The new combination is registered before `adopt` releases the old one, so a refusal changes
    // nothing and stores nothing.
    if (hotKey_.hasHandler() && hotKey_.registered() != combo) {
        const HotKeyCenter::Registration registration = hotKey_.registerWithCenter(combo);
        switch (registration.kind) {
            case HotKeyCenter::Registration::Kind::shared:
                // Another app may take its presses: the person decides before it replaces the old one.
                pending_.setIfChanged(combo);
                return SetOutcome::of(SetOutcome::Kind::sharedPending);
            case HotKeyCenter::Registration::Kind::failed:
                return SetOutcome::refused(registration.status);
            case HotKeyCenter::Registration::Kind::exclusive:
                adopt(combo);
                break;
        }
    }
    // The document's change re-applies through the observation loop, which finds it registered.
    preferences_->setPanelShortcut(ShortcutChoice::custom(combo.stored()));
    return SetOutcome::of(SetOutcome::Kind::saved);
}

void PanelShortcutController::useStandard() {
    OMBRIX_ASSERT_MAIN_THREAD();
    resume();
    dropPending();
    preferences_->setPanelShortcut(ShortcutChoice::standard());
    // Applied at once rather than left to the observation loop, so `set` can read the resulting
    // status.
    apply();
}

void PanelShortcutController::suspend() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Suspending twice, or without a handler, does nothing, and a pending combination stays.
    if (!hotKey_.canSuspend()) {
        return;
    }
    dropPending();
    // `effective` and `status` stay, so the interface keeps showing the shortcut while it records.
    hotKey_.suspend();
}

void PanelShortcutController::resume() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (hotKey_.endSuspension()) {
        apply();
    }
}

void PanelShortcutController::confirmPending() {
    OMBRIX_ASSERT_MAIN_THREAD();
    const std::optional<KeyCombo> waiting = pending_.peek();
    if (!waiting) {
        return;
    }
    // Cleared without releasing: `adopt` takes the shared registration over as `registered` and
    // releases the old one.
    pending_.setIfChanged(std::nullopt);
    adopt(*waiting);
    preferences_->setPanelShortcut(ShortcutChoice::custom(waiting->stored()));
}

void PanelShortcutController::discardPending() {
    OMBRIX_ASSERT_MAIN_THREAD();
    dropPending();
}

void PanelShortcutController::observeInputs() const {
    (void)preferences_->panelConfig();
}

std::function<void()> PanelShortcutController::onInputsChange() {
    // The weak capture keeps the callback from holding the controller alive; once it is gone, the
    // callback does nothing.
    return [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->apply();
        }
    };
}

}  // namespace ombrix
