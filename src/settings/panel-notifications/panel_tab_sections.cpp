/*
 * Builds three of the Panel tab's form sections: the panel icon source, the sort picker above the
 * order list, and the typing toggles. Each body reads its values once per render and hands the
 * control bindings snapshots of them. The setters go either to the model, which rebuilds the rows
 * and preview, or straight to Preferences for values the model does not use. Any section given no
 * model or preferences renders as an empty view.
 */
#include "settings/panel-notifications/panel_tab_sections.h"

#include <utility>
#include <vector>

#include "runtime/string_catalog.h"
#include "settings/panel-notifications/panel_order_list.h"
#include "settings/panel-notifications/settings_row.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/toggle.h"

namespace ombrix {

namespace {

// Secondary text for footers and captions; footer adds the footnote font on top.
ui::View secondary(std::string text) {
    return ui::text(std::move(text)).foregroundStyle(ui::ShapeStyle::secondary());
}

ui::View footer(std::string text) {
    return secondary(std::move(text)).font(ui::TextStyle::footnote);
}

}  // namespace

ui::View PanelIconSection::body() const {
    // Without preferences the section has nothing to bind, so it renders empty.
    if (!preferences) {
        return ui::View();
    }
    const std::shared_ptr<Preferences> held = preferences;
    // The picker reads and writes the icon source straight through Preferences; the model is not
    // involved.
    ui::View picker = ui::picker<PanelIconSource>(
        localized("Icons in the panel"),
        ui::Binding<PanelIconSource>([held] { return held->panelIconSource(); },
                                     [held](PanelIconSource source) { held->setPanelIconSource(source); }),
        {{PanelIconSource::menuBarIcon, localized("Menu bar icons")},
         {PanelIconSource::appIcon, localized("App icons")}});
    // Where hidden icons cannot be pictured while hidden, the person learns when their pictures come.
    const bool picturedOnlyWhileShown =
        captureSource.kind == CaptureSource::Kind::statusWindows && !captureSource.capturesHidden;
    // The longer text applies only when status windows are the capture source and they do not
    // capture hidden icons.
    const std::string first =
        picturedOnlyWhileShown
            ? localized(
                  "Menu bar icons need Screen Recording. On this version of macOS, a hidden icon's picture "
                  "is "
                  "taken only while the icon is shown: before it is hidden, while you open it, or with "
                  "Refresh "
                  "Icons. Until then, the panel shows its app's icon.")
            : localized(
                  "Menu bar icons need Screen Recording. Until an icon's picture is taken, the panel shows "
                  "its app's icon.");
    return ui::section(std::nullopt, {settingsRow(localized("Icons in the panel"), picker.fixedSize())},
                       ui::vstack(ui::HorizontalAlignment::leading, kFooterSpacing,
                                  {footer(first), footer(localized("names.iconsInPanel.footer"))}));
}

ui::View PanelOrderSection::body() const {
    if (!model) {
        return ui::View();
    }
    const std::shared_ptr<PanelSettingsModel> held = model;
    // The sort is read once per render and the binding returns that snapshot; storedSort is an
    // observed read, so a stored change renders again.
    const PanelSort sort = model->storedSort();
    // Choices go through the model's setSort: picking the stored sort writes nothing, and Custom
    // stores the order the list shows.
    ui::View picker = ui::picker<PanelSort>(
        localized("Sort by"),
        ui::Binding<PanelSort>([sort] { return sort; }, [held](PanelSort chosen) { held->setSort(chosen); }),
        {{PanelSort::alphabetical, localized("Alphabetical")},
         {PanelSort::menuBar, localized("Menu bar order")},
         {PanelSort::custom, localized("Custom")}});
    return ui::section(
        ui::text(localized("Order")),
        {settingsRow(localized("Sort by"), picker.fixedSize()), PanelOrderList{model, settingsWindow}},
        footer(localized("New apps go last. You can also drag icons in the panel.")));
}

ui::View PanelTypingSection::body() const {
    if (!model) {
        return ui::View();
    }
    const std::shared_ptr<PanelSettingsModel> held = model;
    const std::shared_ptr<Preferences>& preferences = model->preferences();
    const PanelConfig& config = preferences->panelConfig();
    // Both flags are captured at render, and the toggle getters return these values.
    const bool showsAdd = config.showsAddCell;
    const bool filters = config.filtersWhileTyping;
    std::vector<ui::View> rows{
        // Through the model, so that the preview gains or loses the add cell at once.
        ui::toggle(localized("Show the + button"),
                   ui::Binding<bool>([showsAdd] { return showsAdd; },
                                     [held](bool on) { held->setShowsAddCell(on); })),
        settingsRow(localized("Type to filter"),
                    ui::toggle(ui::View(), ui::Binding<bool>([filters] { return filters; },
                                                             [preferences](bool on) {
                                                                 // Written straight to Preferences: neither the
                                                                 // model's rows nor its preview count read the
                                                                 // filtering flag.
                                                                 preferences->setFiltersWhileTyping(on);
                                                             }))
                        .environment(ui::toggleStyleKey, ui::ToggleStyle::switchStyle)
                        .accessibilityLabel(localized("Type to filter")))};
    // The third toggle exists only where the flags report the restriction service, and it writes
    // the system items' shows-hidden preference, which the model's system item count reads.
    if (model->flags().usesRestrictionService()) {
        const bool showsHidden = preferences->systemItemsPanelShowsHidden();
        rows.push_back(ui::toggle(
            ui::vstack(ui::HorizontalAlignment::leading, kCaptionSpacing,
                       {ui::text(localized("system.panelSwitch.label")),
                        secondary(localized("system.panelSwitch.caption")).font(ui::TextStyle::caption)}),
            ui::Binding<bool>([showsHidden] { return showsHidden; },
                              [preferences](bool on) { preferences->setSystemItemsPanelShowsHidden(on); })));
    }
    // The footer describes typing when filtering is off.
    return ui::section(
        ui::text(localized("In the panel")), std::move(rows),
        footer(localized("Off: typing jumps to the first icon whose name starts with what you type.")));
}

}  // namespace ombrix
