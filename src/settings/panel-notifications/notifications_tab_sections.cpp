/*
 * Renders the first two sections of the Notifications tab from a snapshot of the stored
 * notification settings taken at each `body` call. The chosen indicator decides which rows appear.
 * Every control writes straight back, either by editing one field through
 * `Preferences::editNotificationSettings` or through a model setter, and the next render shows the
 * result. The sign's colour well is a private view. It hands the shared colour panel to a
 * `FreeformColorLink` held in view state, and picked colours reach the model through a weak
 * reference.
 */
#include "settings/panel-notifications/notifications_tab_sections.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/string_catalog.h"
#include "settings/panel-notifications/indicator_preview.h"
#include "settings/panel-notifications/notification_flag.h"
#include "settings/panel-notifications/settings_row.h"
#include "settings/theme/colour_names.h"
#include "settings/theme/freeform_color_link.h"
#include "ui/button.h"
#include "ui/color_well.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/stepper.h"

namespace ombrix {

namespace {

ui::View footerText(std::string text) {
    return ui::text(std::move(text))
        .foregroundStyle(ui::ShapeStyle::secondary())
        .font(ui::TextStyle::footnote);
}

// A pop-up picker that shows its title to accessibility only, at its ideal size, in a labelled row.
template <class T>
ui::View pickerRow(const std::string& title, ui::Binding<T> selection,
                   std::vector<std::pair<T, std::string>> options) {
    return settingsRow(title, ui::picker<T>(title, std::move(selection), std::move(options)).fixedSize());
}

// Copies the four channels one for one, in the same order.
render::Color wellColor(const RGBAColor& color) {
    return render::Color{color.red, color.green, color.blue, color.alpha};
}

// The sign's colour well. It edits through the shared colour panel as every colour control does, so the
// panel serves one control at a time and stops changing the sign once the well leaves the screen.
struct SignColourWell {
    std::shared_ptr<NotificationSettingsModel> model;
    RGBAColor shown;
    // Held in view state, so later renders reuse the link made with the well rather than making a
    // new one each time.
    ui::State<std::shared_ptr<FreeformColorLink>> colorLink{FreeformColorLink::make()};

    ui::View body() const {
        const std::shared_ptr<FreeformColorLink> link = colorLink.get();
        const SharedColorPanel panel = ui::environment()[sharedColorPanelKey];
        // Weak, so an attached colour panel does not keep the model alive; a colour picked after
        // the model is gone is dropped.
        const std::weak_ptr<NotificationSettingsModel> weak = model;
        const RGBAColor current = shown;
        return ui::View(
                   ui::ColorWell{ui::Binding<render::Color>([current] { return wellColor(current); },
                                                            [](const render::Color&) {}),
                                 [link, panel, weak, current] {
                                     // Activating the well attaches the panel, starting from the
                                     // colour shown now.
                                     link->attach(
                                         panel, current,
                                         [weak](const RGBAColor& picked) {
                                             if (const std::shared_ptr<NotificationSettingsModel> target =
                                                     weak.lock()) {
                                                 target->setColor(picked);
                                             }
                                         },
                                         false);
                                 },
                                 ColourNames::spokenName(current)})
            .accessibilityLabel(localized("Colour"))
            .onDisappear([link] { link->detach(); });
    }
};

}  // namespace

// The switch returns for every case; the empty string after it is reached only for a value outside
// the enum.
std::string settingsTitle(ChevronIndicator indicator) {
    switch (indicator) {
        case ChevronIndicator::off:
            return localized("Nothing");
        case ChevronIndicator::dot:
            return localized("A dot");
        case ChevronIndicator::count:
            return localized("A number");
        case ChevronIndicator::countTemplate:
            return localized("A number in the menu bar's colour");
        case ChevronIndicator::appIcon:
            return localized("The app's icon");
    }
    return {};
}

// For example, unset reads as 5, a stored 1 reads as 3 and a stored 45 reads as 30.
int64_t IndicatorSection::shownBriefSeconds(const std::optional<int64_t>& stored) {
    return std::clamp(stored.value_or(kDefaultBriefSeconds), kMinimumBriefSeconds, kMaximumBriefSeconds);
}

void IndicatorSection::setBriefSeconds(int64_t seconds) const {
    // Clamps before storing, so a stepper press past a bound stores the bound, for example 31
    // becomes 30.
    const int64_t clamped = std::clamp(seconds, kMinimumBriefSeconds, kMaximumBriefSeconds);
    model->preferences()->editNotificationSettings([clamped](NotificationSettings& settings) {
        // Storing the default as unset makes an unset value and a stored 5 indistinguishable.
        // Pressing down from 6 therefore clears the field.
        settings.briefSeconds = clamped == kDefaultBriefSeconds ? std::nullopt : std::optional(clamped);
    });
}

std::string IndicatorSection::footer(const NotificationSettings& settings) {
    // The brief-showing text takes priority, so it also shows when the indicator is the app's
    // icon.
    if (settings.showsBriefly) {
        return localized(
            "After a new notification the dot, the number or the app's icon shows for this long, then the "
            "menu "
            "bar icon is back. Its tooltip still names the apps.");
    }
    if (settings.indicator == ChevronIndicator::appIcon) {
        return localized(
            "The icon of the hidden app whose notification came last shows in place of the menu bar icon "
            "while "
            "its badge stays. A click opens the panel at that app; the tooltip names every app with "
            "notifications.");
    }
    return localized(
        "Ombrix reads the badges hidden apps put on their Dock icons. A number shows up to 99, then 99+.");
}

// Off and the menu-bar-coloured number hide the row unless the panel's cell dots are on, since the
// dots use the same colour.
bool IndicatorSection::showsColor(const NotificationSettings& settings) {
    const ChevronIndicator indicator = settings.indicator;
    return indicator == ChevronIndicator::dot || indicator == ChevronIndicator::count ||
           indicator == ChevronIndicator::appIcon || settings.showsCellDots;
}

ui::View IndicatorSection::body() const {
    if (!model) {
        return ui::View();
    }
    const std::shared_ptr<NotificationSettingsModel> held = model;
    const std::shared_ptr<Preferences>& preferences = model->preferences();
    // One snapshot per render; each binding's getter captures a value from it, not the live
    // document.
    const NotificationSettings settings = preferences->panelConfig().notificationSettings();

    std::vector<std::pair<ChevronIndicator, std::string>> indicators;
    // The picker lists the indicators in the order of `StoredEnum` cases; the stored raw value is
    // not used here.
    for (const auto& [indicator, raw] : StoredEnum<ChevronIndicator>::cases) {
        indicators.emplace_back(indicator, settingsTitle(indicator));
    }
    std::vector<ui::View> rows{pickerRow<ChevronIndicator>(
        localized("When a hidden app has a notification"),
        ui::Binding<ChevronIndicator>([indicator = settings.indicator] { return indicator; },
                                      [preferences](ChevronIndicator chosen) {
                                          // Only the indicator field is written, so the count
                                          // source, colour and attention effect survive while
                                          // their rows are hidden.
                                          preferences->editNotificationSettings(
                                              [chosen](NotificationSettings& edited) {
                                                  edited.indicator = chosen;
                                              });
                                      }),
        std::move(indicators))};

    if (showsCount(settings.indicator)) {
        rows.push_back(pickerRow<CountSource>(
            localized("The number counts"),
            ui::Binding<CountSource>([source = settings.countSource] { return source; },
                                     [held](CountSource chosen) { held->setCountSource(chosen); }),
            {{CountSource::apps, localized("Apps with notifications")},
             {CountSource::notifications, localized("All notifications")}}));
    }

    if (showsColor(settings)) {
        // The red is resolved for the light appearance, falling back to `kSystemRed`; the well
        // shows the stored colour, else that red.
        const RGBAColor systemRed = model->resolvedSystemRed(AppearanceName::aqua).value_or(kSystemRed);
        const RGBAColor shown = settings.color.value_or(systemRed);
        // "Use Red" keeps a place of its own while it is away, so the well keeps its state, and with it the
        // colour panel, when the button comes or goes before it.
        std::vector<ui::View> controls{
            ui::when(settings.color.has_value(),
                     ui::button(localized("Use Red"), [held] { held->setColor(std::nullopt); })
                         .environment(ui::buttonStyleKey, ui::ButtonStyle::link)),
            SignColourWell{model, shown}};
        rows.push_back(settingsRow(localized("Colour"), ui::hstack(ui::VerticalAlignment::center,
                                                                   kControlSpacing, std::move(controls))));
    }

    // The attention effect applies only to the dot, so its row is hidden for every other
    // indicator.
    if (settings.indicator == ChevronIndicator::dot) {
        rows.push_back(pickerRow<AttentionEffect>(
            localized("On a new notification"),
            ui::Binding<AttentionEffect>([effect = settings.attention] { return effect; },
                                         [held](AttentionEffect chosen) { held->setAttention(chosen); }),
            {{AttentionEffect::none, localized("Nothing")},
             {AttentionEffect::breathe, localized("Breathe 3 times")},
             {AttentionEffect::green, localized("Turn green for 3 s")}}));
    }

    // With the indicator off there is nothing to show briefly or to preview, so both rows are left
    // out.
    if (settings.indicator != ChevronIndicator::off) {
        rows.push_back(
            settingsSwitchRow(localized("Show only briefly"), settings.showsBriefly,
                              notificationFlagSetter(preferences, &NotificationSettings::showsBriefly)));
        if (settings.showsBriefly) {
            // The shown seconds come from the stored value clamped, so the label and the stepper
            // never leave 3 to 30.
            const int64_t seconds = shownBriefSeconds(settings.briefSeconds);
            const std::string shown = localized("%lld s", {seconds});
            const IndicatorSection self = *this;
            // Each press writes one step from the shown value, and `setBriefSeconds` clamps it.
            // The two flags allow up only below 30 and down only above 3, so at 30 only down
            // works.
            ui::Stepper stepper{ui::View(), [self, seconds] { self.setBriefSeconds(seconds + 1); },
                                [self, seconds] { self.setBriefSeconds(seconds - 1); },
                                seconds<kMaximumBriefSeconds, seconds> kMinimumBriefSeconds};
            rows.push_back(
                settingsRow(localized("For"),
                            ui::hstack(ui::VerticalAlignment::center, kControlSpacing,
                                       {ui::text(shown)
                                            .font(ui::Font(ui::TextStyle::body).monospacedDigit())
                                            .accessibilityHidden(),
                                        ui::View(std::move(stepper))
                                            .accessibilityElement(ui::AccessibilityChildBehavior::contain)
                                            .accessibilityLabel(localized("For"))
                                            .accessibilityValue(shown)})));
        }
        IndicatorPreview preview;
        preview.indicator = settings.indicator;
        // The tint is the stored colour or none; the light and dark reds are passed separately
        // below for the two bars.
        preview.tint = settings.color;
        preview.appIcon = model->previewAppIcon();
        // Without services the preview has no chevron picture, generic app icon or measurer.
        if (services) {
            if (services->chevronPicture) {
                // `chevronPicture` may return none for a symbol, leaving the preview's chevron
                // unset.
                preview.chevron = services->chevronPicture(preferences->menuBarSymbol());
            }
            preview.genericAppIcon = services->genericAppIcon;
            preview.measurer = services->measurer;
        }
        preview.lightRed = model->resolvedSystemRed(AppearanceName::aqua).value_or(kSystemRed);
        preview.darkRed = model->resolvedSystemRed(AppearanceName::darkAqua).value_or(kSystemRed);
        rows.push_back(settingsRow(localized("Preview"), preview));
    }
    // The footer is picked from the same snapshot, so it changes in the same render as the rows.
    return ui::section(ui::text(localized("Menu Bar Icon")), std::move(rows), footerText(footer(settings)));
}

ui::View CellDotSection::body() const {
    if (!model) {
        return ui::View();
    }
    const std::shared_ptr<Preferences>& preferences = model->preferences();
    // The switch reads the stored flag at each render and writes it through the same flag setter
    // as the brief-showing switch.
    const bool dots = preferences->panelConfig().notificationSettings().showsCellDots;
    return ui::section(
        ui::text(localized("In the panel")),
        {settingsSwitchRow(localized("Dots on icons"), dots,
                           notificationFlagSetter(preferences, &NotificationSettings::showsCellDots))},
        footerText(
            localized("A dot shows on an app icon, and on a menu bar icon pictured before its notification "
                      "came.")));
}

}  // namespace ombrix
