/*
 * Maps shortcut states to StatusLine values (localised text, symbol name, tint) for the Shortcuts
 * tab. The three unnamed helpers give the lines both mappings share, so a hot-key registration and
 * the panel's status say ready, shared or not active with the same words, symbol and colour. Every
 * refusal goes through refusedStatusLine, which puts the OSStatus number into its text.
 */
#include "shortcuts/shortcut_status_line.h"

#include "runtime/string_catalog.h"
#include "shortcuts/key_names.h"

namespace ombrix {

namespace {

StatusLine notActive() {
    return {localized("Not active"), "minus.circle", ui::ShapeStyle::secondary()};
}

StatusLine ready() {
    return {localized("Ready"), "checkmark.circle.fill", ui::ShapeStyle::color(StatusTint::green)};
}

StatusLine shared() {
    return {sharedShortcutText(), "exclamationmark.triangle.fill", ui::ShapeStyle::color(StatusTint::yellow)};
}

}  // namespace

std::string sharedShortcutText() {
    return localized("Another app also uses this shortcut. It may not reach Ombrix.");
}

// The status is widened to int64_t to fill the %lld slot, so a status of -1 reads "(error -1)".
StatusLine refusedStatusLine(OSStatus status) {
    return {localized("macOS did not accept this shortcut (error %lld).", {static_cast<int64_t>(status)}),
            "xmark.octagon.fill", ui::ShapeStyle::color(StatusTint::red)};
}

StatusLine registrationStatusLine(const std::optional<HotKeyCenter::Registration>& registration) {
    // No registration at all means the shortcut is not registered, shown as not active.
    if (!registration) {
        return notActive();
    }
    switch (registration->kind) {
        case HotKeyCenter::Registration::Kind::exclusive:
            return ready();
        case HotKeyCenter::Registration::Kind::shared:
            return shared();
        case HotKeyCenter::Registration::Kind::failed:
            return refusedStatusLine(registration->status);
    }
    // Reached only when kind holds a value outside the listed enumerators.
    return notActive();
}

StatusLine panelStatusLine(const PanelShortcutController::Status& status, const KeyCombo& effective,
                           const KeyboardLayouts& layouts) {
    using Kind = PanelShortcutController::Status::Kind;
    switch (status.kind) {
        case Kind::fellBack: {
            const std::string custom =
                status.custom ? shortcutText(KeyCombo::from(*status.custom), layouts) : std::string();
            return {
                localized("%@ could not be registered (error %lld). %@ opens the panel instead.",
                          {custom, static_cast<int64_t>(status.status), shortcutText(effective, layouts)}),
                "exclamationmark.triangle.fill", ui::ShapeStyle::color(StatusTint::orange)};
        }
        case Kind::failed:
            return refusedStatusLine(status.status);
        case Kind::ready:
            return ready();
        case Kind::shared:
            return shared();
        case Kind::inactive:
            return notActive();
    }
    return notActive();
}

std::string pendingWarningText(const KeyCombo& combo, const KeyboardLayouts& layouts) {
    return localized("Another app already uses %@. It may never reach Ombrix.",
                     {shortcutText(combo, layouts)});
}

}  // namespace ombrix
