/*
 * Builds the Apps section of the notification settings and the row shown for each app in it.
 * NotificationAppsSection::body uses isUnreadable to split the model's rows into two parts: a main
 * list, and a closable group holding running apps without a Dock icon that are not switched off.
 * Each row is wrapped in a NotificationAppRow keyed by its owner id. A NotificationAppRow draws a
 * picker whose setter calls the model's setChoice. When the app is set to show its icon in the
 * menu bar, the row also draws a stepper that stores the reveal seconds through setRevealSeconds.
 * Neither view changes rows directly: writes go to the preferences, and the model's rebuild hands
 * the new rows back for the next render.
 */
#include "settings/panel-notifications/notification_apps_section.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "runtime/string_catalog.h"
#include "settings/panel-notifications/hidden_apps_empty_row.h"
#include "settings/panel-notifications/notification_flag.h"
#include "settings/panel-notifications/settings_row.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/disclosure_group.h"
#include "ui/form.h"
#include "ui/image_view.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/stepper.h"

namespace ombrix {

namespace {

using Row = NotificationSettingsModel::Row;
using Choice = NotificationSettingsModel::Choice;
using Signal = NotificationSettingsModel::Signal;

// Joins the parts of statusLine with a middle dot and a space on each side, e.g. "Not running ·
// Has notifications".
constexpr const char* kStatusSeparator = " \u00B7 ";

// A noDockIcon row that is set to off stays in the main list. A noDockIcon row set to dot or
// showInMenuBar goes into the closed group.
bool isUnreadable(const Row& row) {
    return row.signal == Signal::noDockIcon && row.choice != Choice::off;
}

ui::View secondaryLine(std::string text) {
    return ui::text(std::move(text)).foregroundStyle(ui::ShapeStyle::secondary());
}

}  // namespace

// Uses the same predicate as unreadableRows in the opposite sense, so the two lists split the rows
// with none lost or doubled. Each list keeps the input order, which is the model's sort by name.
std::vector<Row> NotificationAppsSection::mainRows(const std::vector<Row>& rows) {
    std::vector<Row> found;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(found),
                 [](const Row& row) { return !isUnreadable(row); });
    return found;
}

std::vector<Row> NotificationAppsSection::unreadableRows(const std::vector<Row>& rows) {
    std::vector<Row> found;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(found), isUnreadable);
    return found;
}

ui::View NotificationAppsSection::body() const {
    // With no model there is nothing to read or write, so the whole section renders as an empty
    // view.
    if (!model) {
        return ui::View();
    }
    const std::shared_ptr<Preferences> preferences = model->preferences();
    const NotificationSettings settings = preferences->panelConfig().notificationSettings();
    const std::vector<Row>& rows = model->rows();
    // The two switches show values read from a snapshot of the settings taken at this render. Each
    // setter writes its one field back through Preferences, and the new value reaches the switch
    // on a later render.
    std::vector<ui::View> content{
        settingsSwitchRow(localized("Pause reactions"), settings.reactionsPaused,
                          notificationFlagSetter(preferences, &NotificationSettings::reactionsPaused)),
        settingsSwitchRow(localized("Quiet while a display is mirrored"), settings.quietWhileMirroring,
                          notificationFlagSetter(preferences, &NotificationSettings::quietWhileMirroring))};
    // With no rows, the empty-state row stands in for the list. Both loops below then add nothing.
    if (rows.empty()) {
        content.push_back(hiddenAppsEmptyRow(settingsWindow));
    }
    for (const Row& row : mainRows(rows)) {
        // Keying each row by owner id keeps its identity from one render to the next, even when a
        // rename moves it in the sort.
        content.push_back(ui::View(NotificationAppRow{model, row}).id(ui::ViewId(row.id)));
    }
    // The group is built only when at least one row qualifies. Its open state lives in
    // showsUnreadable, which starts closed.
    if (const std::vector<Row> unreadable = unreadableRows(rows); !unreadable.empty()) {
        std::vector<ui::View> grouped;
        for (const Row& row : unreadable) {
            grouped.push_back(ui::View(NotificationAppRow{model, row}).id(ui::ViewId(row.id)));
        }
        content.push_back(ui::View(ui::DisclosureGroup{
            secondaryLine(localized("Apps without a Dock icon")), showsUnreadable.binding(),
            ui::vstack(ui::HorizontalAlignment::leading, kFooterSpacing, std::move(grouped))}));
    }

    // The first footer paragraph depends on the separator-mechanism flag, because the icon appears
    // either beside the menu bar icon or at its own place in the menu bar.
    const std::string first =
        model->flags().usesSeparatorMechanism()
            ? localized(
                  "When an app you set to show its icon gets a new notification, its icon appears "
                  "beside the menu bar icon for the time you choose, then hides again. Click it to "
                  "open the app's menu. It stays while that menu is open, and a little longer while "
                  "the pointer is on it.")
            : localized(
                  "When an app you set to show its icon gets a new notification, its icon appears at "
                  "its own place in the menu bar for the time you choose, then hides again. It stays "
                  "while its menu or the panel is open, and a little longer while the pointer is in "
                  "the menu bar.");
    // The button's action captures only the workspace, not the model. The null check inside it
    // makes the button do nothing when there is no workspace.
    const std::shared_ptr<Workspace> workspace = model->services().workspace;
    ui::View footer = ui::vstack(
        ui::HorizontalAlignment::leading, kFooterSpacing,
        {secondaryLine(first),
         secondaryLine(
             localized("Pausing reactions stops the dot's effect and the showing of app icons in the "
                       "menu bar on a new notification.")),
         secondaryLine(
             localized("While a display is mirrored, as on a projector, everyone watching could see "
                       "which app has a notification: no app's icon is shown in the menu bar, and the "
                       "menu bar icon shows a dot in place of the app's icon. Mirroring a virtual "
                       "display for sharper text counts as mirroring too: turn this off then.")),
         secondaryLine(localized("An app puts a badge on its Dock icon when it may send notifications with "
                                 "badges on.")),
         ui::button(localized("Open Notification Settings…"), [workspace] {
             if (workspace) {
                 workspace->openURL(kNotificationSettingsURL);
             }
         }).environment(ui::buttonStyleKey, ui::ButtonStyle::link)});
    return ui::section(ui::text(localized("Apps")), std::move(content), std::move(footer));
}

// ---- one app

std::string NotificationAppRow::statusLine(const Row& row, const OSVersionFlags& flags) {
    std::string line;
    // The switch covers each Signal value. Any other value leaves the line empty, and the suffixes
    // below are still appended.
    switch (row.signal) {
        case Signal::dockIcon:
            line = localized("Ombrix can see its badge");
            break;
        case Signal::noDockIcon:
            line = localized("No Dock icon: Ombrix can't see its notifications");
            break;
        case Signal::notRunning:
            line = localized("Not running");
            break;
    }
    // A dockIcon app with a badge reads "Ombrix can see its badge · Has notifications" in the base
    // language.
    if (row.hasNotification) {
        line += kStatusSeparator + localized("Has notifications");
    }
    // This note appears only under the restriction service. For example, a running app with a Dock
    // icon whose row cannot show alone reads "Ombrix can see its badge · Its icon can show only
    // from Applications".
    if (flags.usesRestrictionService() && !row.canShowAlone) {
        line += kStatusSeparator + localized("Its icon can show only from Applications");
    }
    return line;
}

void NotificationAppRow::setRevealSeconds(int64_t seconds) const {
    // Input outside 5...60 is clamped before storing: 65 is stored as 60, and 0 as 5.
    const int64_t clamped = std::clamp(seconds, NotificationSettingsModel::kMinimumRevealSeconds,
                                       NotificationSettingsModel::kMaximumRevealSeconds);
    model->preferences()->editBadge(row.id, [clamped](BadgeSetting& badge) {
        // The default is stored as unset, so stepping 25 up to 30 clears revealSeconds rather than
        // storing 30. The model reads unset back as 30.
        badge.revealSeconds = clamped == NotificationSettingsModel::kDefaultRevealSeconds
                                  ? std::nullopt
                                  : std::optional(clamped);
    });
}

ui::View NotificationAppRow::body() const {
    if (!model) {
        return ui::View();
    }
    // Copies the model pointer and id into the setter, so the picker's binding does not depend on
    // this row value after the render.
    const std::shared_ptr<NotificationSettingsModel> held = model;
    const std::string id = row.id;
    std::vector<std::pair<Choice, std::string>> options;
    // The options follow kChoices order, which matches the enum's declaration order.
    for (const Choice choice : NotificationSettingsModel::kChoices) {
        options.emplace_back(choice, settingsTitle(choice));
    }
    // The app's name is an argument of the label, never its format.
    ui::Picker picker = ui::makePicker<Choice>(
        localized("Notifications from %@", {row.name}),
        ui::Binding<Choice>([choice = row.choice] { return choice; },
                            [held, id](Choice chosen) { held->setChoice(chosen, id); }),
        std::move(options));
    // disabledOptions takes an index into options. Casting showInMenuBar gives 2, its position in
    // the list built above. setChoice also refuses that choice for such a row.
    if (!row.canShowAlone) {
        picker.disabledOptions = {static_cast<std::size_t>(Choice::showInMenuBar)};
    }
    // Without an icon, an empty view is still framed to kIconSide, so the names of all rows line
    // up.
    ui::View picture =
        row.icon ? ui::View(ui::image(*row.icon).resizable().interpolation(ui::ImageInterpolation::high))
                 : ui::View();
    // The accessibility combine makes the picture, name, status line and picker read as one
    // element.
    std::vector<ui::View> lines{
        ui::hstack(ui::VerticalAlignment::center, kLineSpacing,
                   {picture.frame(NotificationSettingsModel::kIconSide, NotificationSettingsModel::kIconSide)
                        .accessibilityHidden(),
                    ui::vstack(ui::HorizontalAlignment::leading, kTextSpacing,
                               {ui::text(row.name),
                                secondaryLine(statusLine(row, model->flags())).font(ui::TextStyle::caption)}),
                    ui::spacer(kMinimumGap), ui::View(std::move(picker)).fixedSize()})
            .accessibilityElement(ui::AccessibilityChildBehavior::combine)};

    // The seconds line appears only for showInMenuBar. Other choices have no reveal time to set.
    if (row.choice == Choice::showInMenuBar) {
        const int64_t seconds = row.revealSeconds;
        const std::string shown = localized("%lld s", {seconds});
        // The row is copied into the lambdas. Each step starts from the seconds shown at this
        // render, e.g. 30 becomes 35 or 25.
        const NotificationAppRow self = *this;
        // Increment is enabled while the shown value is below 60, and decrement while it is above
        // 5. At 60 only decrement works.
        ui::Stepper stepper{ui::View(), [self, seconds] { self.setRevealSeconds(seconds + kSecondsStep); },
                            [self, seconds] { self.setRevealSeconds(seconds - kSecondsStep); },
                            seconds<NotificationSettingsModel::kMaximumRevealSeconds, seconds>
                                NotificationSettingsModel::kMinimumRevealSeconds};
        lines.push_back(
            ui::hstack(
                ui::VerticalAlignment::center, kSecondsSpacing,
                {secondaryLine(localized("For")), ui::spacer(kMinimumGap),
                 ui::text(shown).font(ui::Font(ui::TextStyle::body).monospacedDigit()).accessibilityHidden(),
                 ui::View(std::move(stepper))
                     .accessibilityElement(ui::AccessibilityChildBehavior::contain)
                     .accessibilityLabel(localized("How long %@'s icon shows in the menu bar", {row.name}))
                     .accessibilityValue(shown)})
                .padding(ui::Edges::leading, kSecondsIndent));
    }
    return ui::vstack(ui::HorizontalAlignment::leading, kSpacing, std::move(lines));
}

}  // namespace ombrix
