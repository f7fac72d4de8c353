/*
 * Builds the Shortcuts tab from shared services. body lays out a fixed Show All row from the
 * hot-key centre's registrations, then the panel editor, then the Notification Center editor
 * unless the separator flag is set. Each editor wraps a ShortcutRecorder whose callbacks suspend
 * and resume its controller and hand recorded combinations to the controller's set. They also keep
 * any refusal sentence in the editor's refusal state. Each editor's statusLine then picks what
 * shows under its keys from that refusal, the recording flag and the controller's state, in that
 * order.
 */
#include "shortcuts/shortcuts_settings_view.h"

#include <utility>
#include <vector>

#include "platform/announcements.h"
#include "runtime/string_catalog.h"
#include "shortcuts/key_names.h"
#include "shortcuts/shortcut_recorder.h"
#include "shortcuts/shortcut_rules.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/keyboard_navigation.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/shape_style.h"

namespace ombrix {

namespace {

constexpr double kHeaderSpacing = 12;
// The least room between a title and its keys, or a status line and its button.
constexpr double kMinimumGap = 8;

ui::View column(double spacing, std::vector<ui::View> children) {
    return ui::vstack(ui::HorizontalAlignment::leading, spacing, std::move(children));
}

// Needs the recorder services' keyboard layouts to be set, as it dereferences them.
std::string text(const ShortcutsSettingsServices& services, const KeyCombo& combo) {
    return shortcutText(combo, *services.recorder.keyboardLayouts);
}

// Every refusal and warning below is both shown and announced, so a person not looking at the
// status line still hears it.
void announce(const ShortcutsSettingsServices& services, const std::string& sentence) {
    postAccessibilityAnnouncement(services.recorder.announcements.get(), sentence);
}

// `name` is the title of the other shortcut that already uses the combination, and fills the
// second slot.
std::string ownShortcutRefusal(const ShortcutsSettingsServices& services, const StoredShortcut& recorded,
                               const std::string& name) {
    return localized("%@ is Ombrix’s %@ shortcut.", {text(services, KeyCombo::from(recorded)), name});
}

// Matches refusedStatusLine's symbol and red, so a clash with the program's own shortcut looks
// like a system refusal.
StatusLine refusalLine(std::string refusal) {
    return {std::move(refusal), "xmark.octagon.fill", ui::ShapeStyle::color(StatusTint::red)};
}

StatusLine typingHint(std::string hint) {
    return {std::move(hint), "keyboard", ui::ShapeStyle::secondary()};
}

// The editor's status line, then its button when it has one.
ui::View statusRow(const StatusLine& line, std::optional<ui::View> button) {
    std::vector<ui::View> children{statusLineView(line)};
    // The minimum gap keeps the button apart from status text that may wrap.
    if (button) {
        children.push_back(ui::spacer(kMinimumGap));
        children.push_back(std::move(*button));
    }
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, PanelShortcutEditor::kStatusSpacing,
                      std::move(children));
}

}  // namespace

// ---- the tab

ui::View ShortcutsSettingsView::body() const {
    const auto& registrations = services->hotKeys->registrations();
    // An absent entry becomes nullopt, which registrationStatusLine shows as not active.
    const auto showAll = registrations.find(showAllCombo);
    ShortcutRow showAllRow{
        .title = localized("Show All Icons"),
        .detail = localized("Shows every hidden icon and pauses hiding until you resume it."),
        .status = registrationStatusLine(showAll != registrations.end()
                                             ? std::optional<HotKeyCenter::Registration>(showAll->second)
                                             : std::nullopt),
        .keys = KeyCap{showAllCombo, text(*services, showAllCombo)},
    };
    std::vector<ui::View> sections{
        ui::section(localized("Safety"), {std::move(showAllRow)}),
        ui::section(localized("Panel"), {PanelShortcutEditor{.services = services}}),
    };
    // The Notification Center section is added only when the separator mechanism is not in use.
    if (!services->flags.usesSeparatorMechanism()) {
        sections.push_back(ui::section(localized("Notification Center"),
                                       {NotificationCenterShortcutEditor{.services = services}}));
    }
    return ui::form(std::move(sections));
}

// ---- the panel's editor

ui::View PanelShortcutEditor::body() const {
    // Held as shared_ptr so the callbacks below keep the controller alive after this view value is
    // gone.
    const std::shared_ptr<PanelShortcutController> panel = services->panelShortcut;
    ShortcutRecorder recorder;
    // Shows the combination that opens the panel now, which after a fallback is not the stored
    // custom one.
    recorder.shortcut = panel->effective();
    recorder.accessibilityName = localized("Panel shortcut");
    recorder.services = services->recorder;
    // Starting to record clears the last refusal. Any end of recording resumes the controller
    // before the flag is lowered.
    recorder.onRecordingChange = [panel, refusal = refusal, isRecording = isRecording](bool recording) {
        if (recording) {
            // The panel's own hot key is released, so that the recorder receives it too.
            refusal.set(std::nullopt);
            panel->suspend();
        } else {
            panel->resume();
        }
        isRecording.set(recording);
    };
    recorder.onRecord = [held = services, refusal = refusal](StoredShortcut recorded) {
        const std::shared_ptr<PanelShortcutController>& controller = held->panelShortcut;
        // A combination already held by the Notification Center shortcut is refused before the
        // panel controller is asked, so the program never registers one combination twice.
        if (held->notificationCenterShortcut) {
            if (const std::optional<KeyCombo>& other = held->notificationCenterShortcut->combo()) {
                const std::string name = localized("Open Notification Center");
                if (ownShortcutName(recorded, OwnShortcuts{{name, other->stored()}})) {
                    const std::string sentence = ownShortcutRefusal(*held, recorded, name);
                    refusal.set(sentence);
                    announce(*held, sentence);
                    return;
                }
            }
        }
        const PanelShortcutController::SetOutcome outcome = controller->set(KeyCombo::from(recorded));
        switch (outcome.kind) {
            case PanelShortcutController::SetOutcome::Kind::saved:
                refusal.set(std::nullopt);
                break;
            // Cleared, not refused: the combination waits for confirmation, and its warning is
            // shown by the confirmation row body adds while pending() holds a value.
            case PanelShortcutController::SetOutcome::Kind::sharedPending:
                refusal.set(std::nullopt);
                if (const std::optional<KeyCombo>& pending = controller->pending()) {
                    announce(*held, pendingWarningText(*pending, *held->recorder.keyboardLayouts));
                }
                break;
            case PanelShortcutController::SetOutcome::Kind::refused: {
                // Only the text is kept, because refusalLine rebuilds the same symbol and tint
                // around it.
                const std::string sentence = refusedStatusLine(outcome.status).text;
                refusal.set(sentence);
                announce(*held, sentence);
                break;
            }
        }
    };
    recorder.onReset = [panel, refusal = refusal] {
        refusal.set(std::nullopt);
        panel->useStandard();
    };
    recorder.onRefuse = [refusal = refusal](std::string sentence) { refusal.set(std::move(sentence)); };

    const PanelConfig& config = services->preferences->panelConfig();
    // Reset is offered only when the first entry of ombrixs holds a custom shortcut. An empty list
    // counts as standard.
    const bool custom =
        !config.ombrixs.empty() && config.ombrixs.front().shortcut.kind == ShortcutChoice::Kind::custom;
    std::optional<ui::View> reset;
    // Hidden while recording, so the button cannot change the shortcut underneath the recorder.
    if (custom && !isRecording.get()) {
        reset = ui::button(localized("Reset to %@", {text(*services, standardPanelCombo)}),
                           [panel, refusal = refusal] {
                               refusal.set(std::nullopt);
                               panel->useStandard();
                           });
    }
    std::vector<ui::View> rows{
        shortcutHeaderRow(
            ShortcutTitle{localized("Open Panel"),
                          localized("Opens Ombrix under the chevron, with the first icon selected.")},
            ui::representable(std::move(recorder)).environment(ui::customViewFocusRingKey, true)),
        statusRow(statusLine(), std::move(reset)),
    };
    if (const std::optional<KeyCombo>& pending = panel->pending()) {
        rows.push_back(confirmation(*pending));
    }
    return column(kSpacing, std::move(rows));
}

// A refusal beats the typing hint, which beats the controller's status. A refusal therefore stays
// visible until recording starts again, a reset runs or a later record succeeds.
StatusLine PanelShortcutEditor::statusLine() const {
    if (const std::optional<std::string> shown = refusal.get()) {
        return refusalLine(*shown);
    }
    if (isRecording.get()) {
        return typingHint(localized("Type the new shortcut. Esc cancels, Delete goes back to %@.",
                                    {text(*services, standardPanelCombo)}));
    }
    const PanelShortcutController& panel = *services->panelShortcut;
    return panelStatusLine(panel.status(), panel.effective(), *services->recorder.keyboardLayouts);
}

ui::View PanelShortcutEditor::confirmation(const KeyCombo& pending) const {
    const std::shared_ptr<PanelShortcutController> panel = services->panelShortcut;
    // Same symbol and yellow as a shared line, but the text names the pending combination.
    const StatusLine warning{pendingWarningText(pending, *services->recorder.keyboardLayouts),
                             "exclamationmark.triangle.fill", ui::ShapeStyle::color(StatusTint::yellow)};
    // Both answers sit at the trailing edge after a flexible spacer, and each ends the pending
    // state through the controller.
    return column(kStatusSpacing,
                  {statusLineView(warning),
                   ui::hstack(
                       ui::VerticalAlignment::center, kStatusSpacing,
                       {ui::spacer(), ui::button(localized("Cancel"), [panel] { panel->discardPending(); }),
                        ui::button(localized("Use Anyway"), [panel] { panel->confirmPending(); })})})
        // Unanswered, the combination goes when the question does (another tab, Settings closed).
        .onDisappear([panel] { panel->discardPending(); });
}

// ---- Notification Center's editor

ui::View NotificationCenterShortcutEditor::body() const {
    const std::shared_ptr<NotificationCenterShortcutController> center = services->notificationCenterShortcut;
    ShortcutRecorder recorder;
    recorder.shortcut = center->combo();
    recorder.accessibilityName = localized("Notification Center shortcut");
    recorder.services = services->recorder;
    recorder.onRecordingChange = [center, refusal = refusal, isRecording = isRecording](bool recording) {
        if (recording) {
            refusal.set(std::nullopt);
            center->suspend();
        } else {
            center->resume();
        }
        isRecording.set(recording);
    };
    recorder.onRecord = [held = services, refusal = refusal](StoredShortcut recorded) {
        const std::shared_ptr<NotificationCenterShortcutController>& controller =
            held->notificationCenterShortcut;
        // Unlike the panel editor, here the controller itself reports a clash with the program's
        // own shortcuts, as ownShortcut with the other shortcut's name.
        const NotificationCenterShortcutController::SetOutcome outcome =
            controller->set(KeyCombo::from(recorded));
        using Kind = NotificationCenterShortcutController::SetOutcome::Kind;
        // Stays empty on a save. Setting it unconditionally below then clears any earlier refusal.
        std::optional<std::string> sentence;
        switch (outcome.kind) {
            case Kind::ownShortcut:
                sentence = ownShortcutRefusal(*held, recorded, outcome.name);
                break;
            case Kind::refused:
                sentence = refusedStatusLine(outcome.status).text;
                break;
            case Kind::saved:
                // A combination another app also holds is saved anyway, with only the shared
                // warning announced.
                if (controller->registration() &&
                    controller->registration()->kind == HotKeyCenter::Registration::Kind::shared) {
                    announce(*held, sharedShortcutText());
                }
                break;
        }
        refusal.set(sentence);
        if (sentence) {
            announce(*held, *sentence);
        }
    };
    // This shortcut has no standard combination, so reset removes it entirely.
    recorder.onReset = [center, refusal = refusal] {
        refusal.set(std::nullopt);
        center->clear();
    };
    recorder.onRefuse = [refusal = refusal](std::string sentence) { refusal.set(std::move(sentence)); };

    std::optional<ui::View> remove;
    // Remove is offered only while a combination is set and no recording runs.
    if (center->combo() && !isRecording.get()) {
        remove = ui::button(localized("Remove"), [center, refusal = refusal] {
                     refusal.set(std::nullopt);
                     center->clear();
                 }).accessibilityLabel(localized("Remove the Notification Center shortcut"));
    }
    return column(kSpacing,
                  {shortcutHeaderRow(
                       ShortcutTitle{localized("Open Notification Center"),
                                     localized("Opens or closes Notification Center, also while icons "
                                               "are hidden, when Globe+N does not.")},
                       ui::representable(std::move(recorder)).environment(ui::customViewFocusRingKey, true)),
                   statusRow(statusLine(), std::move(remove))});
}

StatusLine NotificationCenterShortcutEditor::statusLine() const {
    if (const std::optional<std::string> shown = refusal.get()) {
        return refusalLine(*shown);
    }
    if (isRecording.get()) {
        return typingHint(localized("Type the new shortcut. Esc cancels, Delete removes it."));
    }
    const NotificationCenterShortcutController& center = *services->notificationCenterShortcut;
    // Having no combination is an ordinary state here, so it gets its own neutral line rather than
    // "Not active".
    if (!center.combo()) {
        return {localized("No shortcut. Click the key cap to choose one."), "minus.circle",
                ui::ShapeStyle::secondary()};
    }
    // With a combination set, the registration decides: ready, shared, refused with its error, or
    // not active without one.
    return registrationStatusLine(center.registration());
}

// ---- the pieces

ui::View ShortcutRow::body() const {
    // Uses the panel editor's spacing so the fixed row lines up with the recordable ones. The row
    // is read by VoiceOver as one combined element.
    return column(PanelShortcutEditor::kSpacing,
                  {shortcutHeaderRow(ShortcutTitle{title, detail}, keys), statusLineView(status)})
        .accessibilityElement(ui::AccessibilityChildBehavior::combine);
}

ui::View ShortcutTitle::body() const {
    // The detail has no line limit, so long explanations wrap instead of being cut.
    return column(kSpacing, {ui::text(title).font(ui::TextStyle::body),
                             ui::text(detail)
                                 .lineLimit(std::nullopt)
                                 .font(ui::TextStyle::callout)
                                 .foregroundStyle(ui::ShapeStyle::secondary())});
}

ui::View statusLineView(const StatusLine& line) {
    // First-baseline alignment keeps the symbol level with the text's first line when the text
    // wraps.
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, std::nullopt,
                      {ui::symbol(line.symbol).foregroundStyle(line.tint),
                       ui::text(line.text).lineLimit(std::nullopt)})
        .font(ui::TextStyle::callout);
}

ui::View KeyCap::body() const {
    // Monospaced digits keep the cap's width steady. VoiceOver reads the cap as one element
    // labelled with its text.
    return ui::text(text)
        .font(ui::Font(ui::TextStyle::body).monospacedDigit())
        .padding(ui::EdgeInsets{kVerticalPadding, kHorizontalPadding, kVerticalPadding, kHorizontalPadding})
        .background(ui::ShapeStyle::quaternary(),
                    ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous))
        .accessibilityElement()
        .accessibilityLabel(localized("Shortcut %@", {text}));
}

ui::View shortcutHeaderRow(ui::View title, ui::View keys) {
    // However wide the title grows, the keys keep at least the minimum gap from it.
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, kHeaderSpacing,
                      {std::move(title), ui::spacer(kMinimumGap), std::move(keys)});
}

}  // namespace ombrix
