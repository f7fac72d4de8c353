/*
 * Builds the Safety tab's form from five section builders, each reading what it shows from the
 * shared services and preferences while the tab draws. The permission rows carry their request
 * buttons as closures, so PermissionRow::body builds a button only while its permission is
 * missing. The side-effect facts depend on the version flags and, with the separator mechanism, on
 * whether the current screens allow direct moves. The privacy switch writes the preference through
 * its binding, and its change handler then passes the hiding controller and the outside object to
 * applyHidingPreferenceChange.
 */
#include "settings/safety_settings_view.h"

#include <vector>

#include "runtime/string_catalog.h"
#include "runtime/task.h"
#include "settings/hiding_preference_change.h"
#include "settings/hiding_texts.h"
#include "settings/onboarding_page.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/primitives.h"
#include "ui/proposed_size.h"
#include "ui/shape_style.h"
#include "ui/toggle.h"

namespace ombrix {

namespace {

// With no line limit, a long explanation wraps onto as many lines as it needs instead of being cut
// with an ellipsis.
ui::View secondaryText(std::string text) {
    return ui::text(std::move(text)).lineLimit(std::nullopt).foregroundStyle(ui::ShapeStyle::secondary());
}

// The label follows whether the system has already prompted: after the first prompt a request
// opens System Settings, so the button says so. The action is the same in both cases.
ui::View requestButton(bool prompted, std::function<void()> action) {
    return ui::button(prompted ? localized("Open System Settings") : localized("Request Access…"),
                      std::move(action));
}

}  // namespace

// Aligning on the first text baseline keeps the symbol level with the sentence's first line when
// it wraps. fixedSize(false, true) gives the text the height its wrapped lines need, and the
// unbounded width with leading alignment makes it fill the row from its left edge.
ui::View FactRow::body() const {
    ui::FrameLimits wide;
    wide.maxWidth = ui::kInfinity;
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, std::nullopt,
                      {ui::symbol(symbol).foregroundStyle(ui::ShapeStyle::secondary()),
                       ui::text(text)
                           .lineLimit(std::nullopt)
                           .fixedSize(false, true)
                           .frame(wide, ui::Alignment::leading())});
}

// The coloured mark is hidden from accessibility because the word below it carries the same state.
// A granted row gets a green checkmark and "Allowed"; a missing one gets an orange exclamation
// mark and an orange "Not allowed".
ui::View PermissionRow::body() const {
    std::vector<ui::View> row{
        ui::symbol(isGranted ? "checkmark.circle.fill" : "exclamationmark.circle.fill")
            .foregroundStyle(ui::ShapeStyle::color(isGranted ? kOnboardingGreen : kOnboardingOrange))
            .font(ui::TextStyle::title2)
            .accessibilityHidden(),
        ui::vstack(
            ui::HorizontalAlignment::leading, kTextSpacing,
            {ui::text(title), secondaryText(detail).font(ui::TextStyle::callout).fixedSize(false, true),
             isGranted ? ui::text(localized("Allowed"))
                             .font(ui::TextStyle::callout)
                             .foregroundStyle(ui::ShapeStyle::secondary())
                       : ui::text(localized("Not allowed"))
                             .font(ui::TextStyle::callout)
                             .foregroundStyle(ui::ShapeStyle::color(kOnboardingOrange))}),
        ui::spacer(kSpacerMinimum),
    };
    // The actions closure runs only while the permission is missing and a closure was given, so a
    // granted row ends at the spacer with no button.
    if (!isGranted && actions) {
        row.push_back(actions());
    }
    return ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(row));
}

// Zero and one get sentences of their own. Any other count goes into the %lld string as a 64-bit
// integer; for example, 3 gives "Ombrix has learned how to open 3 apps."
std::string SafetySettingsView::learnedSummary(std::size_t count) {
    if (count == 0) {
        return localized("Nothing learned yet.");
    }
    if (count == 1) {
        return localized("Ombrix has learned how to open 1 app.");
    }
    return localized("Ombrix has learned how to open %lld apps.", {static_cast<int64_t>(count)});
}

// The sections appear in this fixed order. Each builder runs on every draw, so every section
// reflects the state at that draw.
ui::View SafetySettingsView::body() const {
    return ui::form({permissionsSection(), privacySection(), sideEffectsSection(), somethingWrongSection(),
                     learnedSection()});
}

// With no permission object, which is the case when the object graph is missing, the section shows
// only a note. Otherwise both rows read their flags from that object each time the section draws.
ui::View SafetySettingsView::permissionsSection() const {
    const std::shared_ptr<SettingsPermissions>& permissions = services->permissions;
    if (!permissions) {
        return ui::section(localized("Permissions"),
                           {secondaryText(localized("Permissions are not available in this mode."))});
    }
    // The Accessibility detail mentions moving icons only when the separator mechanism is in use,
    // since only that mechanism moves them.
    PermissionRow accessibility{
        localized("Accessibility"),
        services->flags.usesSeparatorMechanism()
            ? localized("Required. Ombrix uses it to find menu bar icons, move them and open hidden ones.")
            : localized("Required. Ombrix uses it to find menu bar icons and open hidden ones."),
        permissions->isAccessibilityTrusted(), [permissions] {
            // The prompted flag is read when the row builds its button, so the label changes once
            // the system has asked. Each press starts a separate request task, which captures the
            // shared permission object.
            return requestButton(permissions->hasPromptedForAccessibility(),
                                 [permissions] { startAccessibilityRequest(permissions); });
        }};
    PermissionRow screenRecording{
        localized("Screen Recording"),
        localized(
            "Optional. Ombrix takes a picture of the menu bar only to show the real icons in its panel; "
            "nothing is saved outside this Mac. Without it, the panel shows app icons. Ombrix may need "
            "to restart after you allow it."),
        permissions->isScreenCaptureGranted(), [permissions] {
            return requestButton(permissions->hasPromptedForScreenCapture(),
                                 [permissions] { startScreenCaptureRequest(permissions); });
        }};
    return ui::section(localized("Permissions"), {accessibility, screenRecording});
}

ui::View SafetySettingsView::privacySection() const {
    // The binding reads and writes the preference directly. The change handler captures the
    // services by shared pointer, so it does not depend on how long this view lives.
    const std::shared_ptr<Preferences>& prefs = preferences;
    ui::View toggle =
        ui::toggle(localized("Pause hiding while the microphone or camera is in use"),
                   ui::Binding<bool>([prefs] { return prefs->privacyGuardEnabled(); },
                                     [prefs](bool enabled) { prefs->setPrivacyGuardEnabled(enabled); }))
            .onChange(prefs->privacyGuardEnabled(), std::function<void(const bool&, const bool&)>(
                                                        [services = services](const bool&, const bool&) {
                                                            applyHidingPreferenceChange(services->hiding,
                                                                                        services->outside);
                                                        }));
    // With the separator mechanism the section has no footer. Otherwise the footer explains why
    // the switch starts off.
    if (services->flags.usesSeparatorMechanism()) {
        return ui::section(localized("Privacy"), {toggle});
    }
    return ui::section(localized("Privacy"), {toggle},
                       localized("On macOS 27.0.1 the indicators stayed visible while icons were hidden, so "
                                 "this is off by default."));
}

ui::View SafetySettingsView::sideEffectsSection() const {
    // The per-app fact is shown under either mechanism; every other fact here depends on the
    // flags.
    std::vector<ui::View> rows{FactRow{
        "square.stack",
        localized("Hiding works per app. When you hide an app, all of its menu bar icons are hidden.")}};
    if (services->flags.usesSeparatorMechanism()) {
        // usesDirectMoves is evaluated once from the flags and the current screens, and both move
        // facts use the result, so their wordings always agree.
        const bool direct = usesDirectMoves(services->flags, *services->screens);
        rows.push_back(FactRow{
            "arrow.left.arrow.right",
            direct ? localized(
                         "When you hide or show an app, Ombrix moves its icons straight to their side of the "
                         "menu bar. Rarely, when one cannot be moved straight, the pointer jumps to the "
                         "menu bar and back and the hidden icons show for a moment.")
                   : localized(
                         "When you hide or show an app, Ombrix moves its icons, and the pointer jumps to the "
                         "menu bar and back for a moment. Showing an app, and on some displays hiding one, "
                         "also shows the hidden icons for a moment.")});
        rows.push_back(FactRow{
            "menubar.rectangle",
            direct
                ? localized(
                      "Opening a hidden icon from the panel moves it beside the chevron until its menu "
                      "closes. Rarely, when it cannot be moved straight there, the other hidden icons "
                      "show briefly; when it cannot be moved at all, they all show until the menu closes.")
                : localized("Opening a hidden icon from the panel moves it beside the chevron until its menu "
                            "closes, and the pointer jumps for a moment. The other hidden icons may show "
                            "briefly; when the icon cannot be moved, they all show until the menu closes.")});
        rows.push_back(
            FactRow{"app.badge", localized("An app that shows a menu bar icon for the first time can "
                                           "stay hidden for a few seconds until Ombrix moves its icon.")});
    } else {
        // Without the separator mechanism these four facts describe the limits of the other hiding
        // path: apps outside Applications, the Globe+N shortcut, Live Activities and the system's
        // own items.
        rows.push_back(
            FactRow{"folder.badge.questionmark",
                    localized("Apps outside the Applications folder stay hidden while hiding is on, "
                              "even when you choose to show them.")});
        rows.push_back(FactRow{
            "globe",
            localized("While icons are hidden, the Globe+N shortcut for Notification Center does not "
                      "work. Clicking the clock opens it, and so does a shortcut you choose in Settings › "
                      "Shortcuts; the hidden icons show for a moment meanwhile.")});
        // The shortcut's text is built from the keyboard layouts service each time the section
        // draws, so it can change when the layouts do.
        rows.push_back(FactRow{
            "livephoto",
            localized("While icons are hidden, macOS also hides Live Activities, such as a match score or a "
                      "delivery. They come back when you press %@ to show every icon, when no hidden app is "
                      "running, or when you quit Ombrix.",
                      {showAllShortcutText(*services->keyboardLayouts)})});
        rows.push_back(
            FactRow{"menubar.dock.rectangle",
                    localized("While icons are hidden, macOS also hides some of its own menu bar items, "
                              "such as Focus, Now Playing and Fast User Switching. They come back the "
                              "same way as Live Activities.")});
    }
    return ui::section(localized("Known Side Effects"), std::move(rows));
}

// This section uses the same shortcut text call as the Live Activities fact, so the two name the
// same keys.
ui::View SafetySettingsView::somethingWrongSection() const {
    return ui::section(
        localized("If Something Goes Wrong"),
        {FactRow{"eye",
                 localized("Press %@ to show every icon at once. Hiding stays paused until you resume it.",
                           {showAllShortcutText(*services->keyboardLayouts)})},
         FactRow{"option",
                 localized("To start in safe mode, with hiding paused, hold Option while Ombrix opens.")},
         FactRow{"power", localized("Quitting Ombrix always brings every icon back.")}});
}

ui::View SafetySettingsView::learnedSection() const {
    const std::shared_ptr<OpenStrategyStore>& store = services->strategies;
    // Without a strategy store the count is zero. That shows "Nothing learned yet." and disables
    // the forget button.
    const std::size_t count = store ? store->rememberedKeys().size() : 0;
    return ui::section(
        ui::text(localized("Opening Hidden Items")),
        {ui::hstack(ui::VerticalAlignment::center, kLearnedSpacing,
                    {secondaryText(learnedSummary(count)), ui::spacer(kSpacerMinimum),
                     ui::button(localized("Forget Learned Ways to Open Items"),
                                [store] {
                                    // The button keeps the store pointer it was built with. The
                                    // null check matters only when no store exists, and in that
                                    // case the button is already disabled.
                                    if (store) {
                                        store->reset();
                                    }
                                })
                         .disabled(count == 0)})},
        secondaryText(
            localized("Ombrix remembers which way of opening worked for each app. Forget it if an app's "
                      "menu stopped opening from the panel."))
            .font(ui::TextStyle::footnote));
}

}  // namespace ombrix
