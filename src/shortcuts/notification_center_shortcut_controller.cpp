/*
 * Keeps the optional Notification Center hot key in step with the person's choice. The constructor
 * loads the stored combination into `combo_`. `set` and `clear` change that choice and write it
 * back through `store`, and `apply` registers it with the shared registry. Every combination is
 * first checked against `ownShortcuts`, which reads the panel controller and the panel document at
 * each call, so a combination the panel has since taken is refused. `suspend` and `resume` bracket
 * a recording, and `resume` applies again only when a suspension really ended.
 */
#include "shortcuts/notification_center_shortcut_controller.h"

#include "config/preferences.h"
#include "runtime/main_thread.h"
#include "runtime/string_catalog.h"
#include "shortcuts/panel_shortcut_controller.h"

namespace ombrix {

std::shared_ptr<NotificationCenterShortcutController> NotificationCenterShortcutController::make(
    std::shared_ptr<Preferences> preferences, std::shared_ptr<HotKeyCenter> hotKeys,
    std::shared_ptr<const PanelShortcutController> panelShortcut, Handler handler) {
    return std::shared_ptr<NotificationCenterShortcutController>(new NotificationCenterShortcutController(
        std::move(preferences), std::move(hotKeys), std::move(panelShortcut), std::move(handler)));
}

NotificationCenterShortcutController::NotificationCenterShortcutController(
    std::shared_ptr<Preferences> preferences, std::shared_ptr<HotKeyCenter> hotKeys,
    std::shared_ptr<const PanelShortcutController> panelShortcut, Handler handler)
    : preferences_(std::move(preferences)),
      hotKey_(std::move(hotKeys), std::move(handler)),
      panelShortcut_(std::move(panelShortcut)) {
    // The stored combination only seeds `combo_`; nothing is registered and `registration_` stays
    // none until `apply` runs.
    if (const std::optional<StoredShortcut>& stored = preferences_->notificationCenterShortcut()) {
        combo_.set(KeyCombo::from(*stored));
    }
}

OwnShortcuts NotificationCenterShortcutController::ownShortcuts() const {
    const std::string openPanel = localized("Open Panel");
    // Every panel entry carries the same "Open Panel" name, so a collision with any of them reads
    // the same to the person.
    OwnShortcuts own{{localized("Show All Icons"), showAllCombo.stored()},
                     {openPanel, standardPanelCombo.stored()},
                     {openPanel, panelShortcut_->effective().stored()}};
    const PanelConfig& config = preferences_->panelConfig();
    // Only the first group's custom choice adds an entry, as in the panel controller's `choice`;
    // standard and none add nothing, since ⌃⌥⌘D is listed already.
    if (!config.ombrixs.empty()) {
        const ShortcutChoice& choice = config.ombrixs.front().shortcut;
        if (choice.kind == ShortcutChoice::Kind::custom && choice.shortcut) {
            own.emplace_back(openPanel, *choice.shortcut);
        }
    }
    // A shared combination waiting for confirmation is already held by the panel, so it is
    // reserved too.
    if (const std::optional<KeyCombo>& pending = panelShortcut_->pending()) {
        own.emplace_back(openPanel, pending->stored());
    }
    return own;
}

void NotificationCenterShortcutController::apply() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Without a handler, or during a recording, nothing is touched, not even `registration_`.
    if (!hotKey_.hasHandler() || hotKey_.isSuspended()) {
        return;
    }
    const std::optional<KeyCombo> chosen = combo_.peek();
    if (!chosen) {
        hotKey_.unregisterRegistered();
        registration_.setIfChanged(std::nullopt);
        return;
    }
    // Already held: the registry is not asked again and `registration_` keeps its last outcome.
    if (hotKey_.registered() == chosen) {
        return;
    }
    // The old combination is released before the check, so a refusal leaves nothing registered and
    // the next apply tries again.
    hotKey_.unregisterRegistered();
    // A combination stored earlier may have become one of the program's own (the panel's changed).
    if (ownShortcutName(chosen->stored(), ownShortcuts())) {
        // A collision with the program's own shortcut is published as the registry's duplicate
        // status, so the interface shows it like any other refusal.
        registration_.setIfChanged(HotKeyCenter::Registration::failed(HotKeyStatus::eventHotKeyExistsErr));
        return;
    }
    const HotKeyCenter::Registration outcome = hotKey_.registerWithCenter(*chosen);
    registration_.setIfChanged(outcome);
    if (outcome.isRegistered()) {
        hotKey_.setRegistered(*chosen);
    }
}

NotificationCenterShortcutController::SetOutcome NotificationCenterShortcutController::set(
    const KeyCombo& combo) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Ending a recording first reapplies the current choice, so the comparison below sees what is
    // actually held.
    resume();
    if (std::optional<std::string> name = ownShortcutName(combo.stored(), ownShortcuts())) {
        return SetOutcome::own(std::move(*name));
    }
    // The new combination is registered before the old one is released. If ⌃⌥⌘N is held and ⌃⌥⌘M
    // is refused, ⌃⌥⌘N stays registered and stored. Without a handler the choice is only stored.
    if (hotKey_.hasHandler() && hotKey_.registered() != combo) {
        const HotKeyCenter::Registration outcome = hotKey_.registerWithCenter(combo);
        if (!outcome.isRegistered()) {
            return SetOutcome::refused(outcome.status);
        }
        hotKey_.unregisterRegistered();
        hotKey_.setRegistered(combo);
        registration_.setIfChanged(outcome);
    }
    store(combo);
    return SetOutcome::saved();
}

void NotificationCenterShortcutController::clear() {
    OMBRIX_ASSERT_MAIN_THREAD();
    resume();
    hotKey_.unregisterRegistered();
    registration_.setIfChanged(std::nullopt);
    // Released before storing none, so `registered` and `registration_` never outlive the choice.
    store(std::nullopt);
}

void NotificationCenterShortcutController::store(const std::optional<KeyCombo>& combo) {
    combo_.setIfChanged(combo);
    preferences_->setNotificationCenterShortcut(combo ? std::optional(combo->stored()) : std::nullopt);
}

void NotificationCenterShortcutController::suspend() {
    OMBRIX_ASSERT_MAIN_THREAD();
    hotKey_.suspend();
}

void NotificationCenterShortcutController::resume() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Only a real end of a suspension reapplies, which is why `set` and `clear` can always call
    // this first.
    if (hotKey_.endSuspension()) {
        apply();
    }
}

}  // namespace ombrix
