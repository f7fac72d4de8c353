/*
 * Builds the General tab of the settings window as a form of sections, each from one const method.
 * Each method reads current values from the shared services and preferences and wires its controls
 * back to them through bindings. The location section appears only while locationProblem holds a
 * text, and the same problem disables the login toggle and is passed to the hiding row. View state
 * (isMoving, moveError, loginError) is captured by the button and toggle closures, which set it.
 * Moving the program runs in a spawned task that holds its own reference to the services.
 */
#include "settings/general_settings_view.h"

#include <vector>

#include "platform/login_items.h"
#include "runtime/string_catalog.h"
#include "settings/hiding_preference_change.h"
#include "settings/hiding_status_row.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/shape_style.h"
#include "ui/spinner.h"
#include "ui/toggle.h"

namespace ombrix {

namespace {

// The warning triangle's yellow.
constexpr render::Color kWarningYellow{1.0, 0.8, 0.0, 1.0};

// Removes the line limit so long explanations wrap in full instead of being cut.
ui::View wrappedText(std::string text) {
    return ui::text(std::move(text)).lineLimit(std::nullopt);
}

ui::View secondary(std::string text) {
    return wrappedText(std::move(text)).foregroundStyle(ui::ShapeStyle::secondary());
}

ui::View calloutText(std::string text, ui::ShapeStyle style) {
    return wrappedText(std::move(text)).font(ui::TextStyle::callout).foregroundStyle(style);
}

// A symbol and a title side by side, centred vertically, with the stack's default spacing.
ui::View label(const std::string& symbolName, std::string title) {
    return ui::hstack(ui::VerticalAlignment::center, std::nullopt,
                      {ui::symbol(symbolName), ui::text(std::move(title))});
}

ui::View column(double spacing, std::vector<ui::View> children) {
    return ui::vstack(ui::HorizontalAlignment::leading, spacing, std::move(children));
}

// A lambda cannot deduce T for a std::function parameter, so callers name T explicitly, as in
// binding<bool>(...).
template <class T>
ui::Binding<T> binding(std::function<T()> get, std::function<void(T)> set) {
    return ui::Binding<T>(std::move(get), std::move(set));
}

}  // namespace

// The section order is fixed; the location warning comes first and only while there is a location
// problem.
ui::View GeneralSettingsView::body() const {
    std::vector<ui::View> sections;
    if (locationProblem) {
        sections.push_back(locationSection());
    }
    sections.push_back(loginSection());
    sections.push_back(hidingSection());
    sections.push_back(newIconsSection());
    sections.push_back(openingSection());
    sections.push_back(menuBarSection());
    sections.push_back(updatesSection());
    return ui::form(std::move(sections));
}

ui::View GeneralSettingsView::locationSection() const {
    // Read once, so in the same render the disabled button and the spinner agree.
    const bool moving = isMoving.get();
    std::vector<ui::View> button{
        ui::button(localized("Move to Applications and Relaunch"), [services = services, isMoving = isMoving,
                                                                    moveError = moveError] {
            // Checked again at the press, so a second click before the view redraws, or a service
            // without a move function, does nothing.
            if (isMoving.get() || !services->moveToApplications) {
                return;
            }
            // Set before spawning, so a further press returns early; an earlier failure text is
            // cleared.
            isMoving.set(true);
            moveError.set(std::nullopt);
            // The coroutine lambda captures nothing and takes its values as parameters. Coroutine
            // parameters live in the coroutine frame, so the services and state outlive the
            // temporary lambda for the whole await.
            spawn([](std::shared_ptr<const GeneralSettingsServices> held, ui::State<bool> moving,
                     ui::State<std::optional<std::string>> error) -> Task<void> {
                std::optional<std::string> failure = co_await held->moveToApplications();
                // Success quits the program; a failure shows and the button comes back.
                if (failure) {
                    error.set(std::move(failure));
                    moving.set(false);
                }
            }(services, isMoving, moveError));
        }).disabled(moving)};
    // The spinner sits beside the button only while a move is running.
    if (moving) {
        button.push_back(ui::spinner(ui::Spinner::kSmallSide));
    }
    std::vector<ui::View> rows{
        ui::hstack(ui::VerticalAlignment::center, std::nullopt,
                   {ui::symbol("exclamationmark.triangle.fill")
                        .foregroundStyle(ui::ShapeStyle::color(kWarningYellow)),
                    ui::text(localized("Move Ombrix to Applications")).font(ui::TextStyle::headline)}),
        wrappedText(*locationProblem),
        ui::hstack(ui::VerticalAlignment::center, kRowSpacing, std::move(button)),
        calloutText(services->moveExplanation, ui::ShapeStyle::secondary()),
    };
    // The error row appears only after a failed move, and the next press clears it.
    if (const std::optional<std::string> error = moveError.get()) {
        rows.push_back(calloutText(*error, ui::ShapeStyle::red()));
    }
    return ui::section(
        {column(kLocationSpacing, std::move(rows)).padding(ui::Edges::vertical, kLocationPadding)});
}

ui::View GeneralSettingsView::loginSection() const {
    const std::shared_ptr<LaunchAtLogin>& login = services->launchAtLogin;
    // The status is read once per render. The toggle's getter returns this `on`, not the value
    // last set, so after a failed setEnabled the toggle still shows the service's real state.
    const int64_t status = login->serviceStatus();
    const bool on = loginItemCountsAsOn(status);
    // Disabled only while the program is in the wrong place and the item is off, so an item
    // already on can still be turned off.
    const bool needsMoveFirst = locationProblem.has_value() && !on;
    ui::View toggle =
        ui::toggle(
            localized("Launch at login"),
            binding<bool>([on] { return on; },
                          [login, loginError = loginError](bool enabled) {
                              // setEnabled returns an error text on failure; a success clears any
                              // earlier error.
                              if (std::optional<std::string> error = login->setEnabled(enabled)) {
                                  loginError.set(localized("Could not change the login item: %@", {*error}));
                              } else {
                                  loginError.set(std::nullopt);
                              }
                          }))
            .disabled(needsMoveFirst);
    std::vector<ui::View> lines{
        calloutText(needsMoveFirst ? localized("Move Ombrix to Applications first.") : login->statusText(),
                    ui::ShapeStyle::secondary())};
    // The settings button is offered only when the login item waits for approval.
    if (status == LoginItemStatus::requiresApproval) {
        lines.push_back(
            ui::button(localized("Open Login Items Settings…"),
                       [items = services->platform.loginItems] { items->openLoginItemsSettings(); }));
    }
    if (const std::optional<std::string> error = loginError.get()) {
        lines.push_back(calloutText(*error, ui::ShapeStyle::red()));
    }
    return ui::section({toggle, column(kFooterSpacing, std::move(lines))});
}

ui::View GeneralSettingsView::hidingSection() const {
    // Without a hiding controller the section holds only an explanatory text and no controls.
    if (!services->hiding) {
        return ui::section(localized("Hiding"),
                           {secondary(localized("Hiding is not available in this mode."))});
    }
    // The row's second argument is true only when there is no location problem.
    return ui::section(localized("Hiding"), {HidingStatusRow{services->hiding, !locationProblem.has_value(),
                                                             services->outside, services->settingsWindow}});
}

ui::View GeneralSettingsView::newIconsSection() const {
    const std::shared_ptr<Preferences>& preferences = services->preferences;
    // The setter only stores the policy; applying it to the hiding controller is left to the
    // onChange handler that watches the preference's value.
    ui::View picker = ui::picker(localized("When an app adds a new menu bar icon"),
                                 binding<NewAppPolicy>([preferences] { return preferences->newAppPolicy(); },
                                                       [preferences](NewAppPolicy policy) {
                                                           preferences->setNewAppPolicy(policy);
                                                       }),
                                 {{NewAppPolicy::show, localized("Show it in the menu bar")},
                                  {NewAppPolicy::hide, localized("Put it in Ombrix")}})
                          .onChange(preferences->newAppPolicy(),
                                    std::function<void(const NewAppPolicy&, const NewAppPolicy&)>(
                                        [services = services](const NewAppPolicy&, const NewAppPolicy&) {
                                            // A choice the person made: the hiding controller applies it at
                                            // once.
                                            applyHidingPreferenceChange(services->hiding, services->outside);
                                        }));
    // Two different footers depending on systemItemsApply: one under a catalog key, the other as
    // literal text.
    const std::string footer =
        services->systemItemsApply
            ? localized("system.newIcons.footer")
            : localized(
                  "Only for apps that show a menu bar icon for the first time. Apple’s own icons, such as "
                  "Spotlight’s, always show. You can change any app later in Menu Bar Items.");
    return ui::section(ui::text(localized("New Icons")), {picker},
                       secondary(footer).font(ui::TextStyle::footnote));
}

ui::View GeneralSettingsView::openingSection() const {
    const std::shared_ptr<Preferences>& preferences = services->preferences;
    const OSVersionFlags& flags = services->flags;
    std::vector<ui::View> rows;
    // The open-style picker exists only when usesRestrictionService holds; the click toggle below
    // is always shown.
    if (flags.usesRestrictionService()) {
        rows.push_back(
            ui::picker(localized("When you open a hidden icon"),
                       binding<HiddenOpenStyle>(
                           [preferences] { return preferences->hiddenOpenStyle(); },
                           [preferences](HiddenOpenStyle style) { preferences->setHiddenOpenStyle(style); }),
                       {{HiddenOpenStyle::underChevron, localized("Open its menu under Ombrix")},
                        {HiddenOpenStyle::showsIcon, localized("Show its icon and open its menu there")}}));
    }
    rows.push_back(
        ui::toggle(localized("Click icons that only open from a click"),
                   binding<bool>([preferences] { return preferences->clicksHiddenIcons(); },
                                 [preferences](bool clicks) { preferences->setClicksHiddenIcons(clicks); })));

    std::vector<std::string> lines;
    if (flags.usesRestrictionService()) {
        // Three footer lines in this mode, two in the other.
        lines = {
            localized("Under Ombrix: the first time you open an app, its icon shows beside the chevron for a "
                      "moment; after that its menu opens there without the icon. Show its icon: the icon "
                      "shows in the menu bar every time, and its menu opens under it."),
            localized("system.openingFooter"),
            localized("A few apps open only from a real click. Ombrix shows the icon, clicks it and puts the "
                      "pointer straight back. When this is off, the icon is shown for a few seconds and you "
                      "click it yourself.")};
    } else {
        // While apps own their status windows, a move beside the chevron takes the pointer along unless a
        // single screen allows the direct move.
        const bool quietMove =
            !flags.appsOwnStatusWindows() || services->platform.screens->screens().size() == 1;
        // quietMove is false only when apps own their status windows and the screen count is
        // anything but one; two screens, for example, pick the pointer-jump text.
        lines = {
            quietMove
                ? localized(
                      "To open a hidden app, Ombrix moves its icon beside the chevron and opens its menu "
                      "there; the other hidden icons stay hidden. When the menu closes, the icon goes "
                      "back.")
                : localized(
                      "To open a hidden app, Ombrix moves its icon beside the chevron and opens its menu "
                      "there; the pointer jumps for a moment. The other hidden icons may show briefly "
                      "while the icon moves. When the menu closes, the icon goes back."),
            localized(
                "A few apps open only from a real click. Ombrix clicks the app's icon beside the chevron "
                "and puts the pointer straight back. When this is off, the hidden icons are shown for a "
                "few seconds and you click the icon yourself.")};
    }
    std::vector<ui::View> footer;
    // Each text becomes its own footnote, spaced by kFooterSpacing.
    for (std::string& line : lines) {
        footer.push_back(secondary(std::move(line)).font(ui::TextStyle::footnote));
    }
    return ui::section(ui::text(localized("Opening Hidden Icons")), std::move(rows),
                       column(kFooterSpacing, std::move(footer)));
}

ui::View GeneralSettingsView::menuBarSection() const {
    const std::shared_ptr<Preferences>& preferences = services->preferences;
    // The symbol picker reads and writes the preference through its binding and draws its choices
    // from symbolPictures.
    return ui::section(
        localized("Menu Bar"),
        {MenuBarSymbolPicker{binding<MenuBarSymbol>([preferences] { return preferences->menuBarSymbol(); },
                                                    [preferences](MenuBarSymbol symbol) {
                                                        preferences->setMenuBarSymbol(symbol);
                                                    }),
                             services->symbolPictures},
         label("hand.point.up.left", localized("Hold ⌘ and drag the chevron to move it in the menu bar."))
             .foregroundStyle(ui::ShapeStyle::secondary())});
}

ui::View GeneralSettingsView::updatesSection() const {
    const std::shared_ptr<AppUpdater>& updater = services->updater;
    // Without an updater the section shows the updater's reason, or the development-build text
    // when it gives none, and no controls.
    if (!updater->updater()) {
        const std::optional<std::string> reason = updater->unavailableReason();
        return ui::section(localized("Updates"),
                           {secondary(reason.value_or(
                               localized("This copy is a development build and does not update itself.")))});
    }
    std::vector<ui::View> row{
        ui::button(localized("Check for Updates…"), [updater, application = services->platform.application] {
            // Checked again at the press, not only when the section was built.
            if (!updater->updater()) {
                return;
            }
            application->activate();
            updater->checkForUpdates();
        })};
    // The available version appears beside the button only when the updater reports one.
    if (const std::optional<std::string> version = updater->pendingVersion()) {
        row.push_back(ui::text(localized("Version %@ is available.", {*version}))
                          .foregroundStyle(ui::ShapeStyle::secondary()));
    }
    // The automatic-check toggle reads and writes the updater's own setting, not the preferences.
    return ui::section(
        localized("Updates"),
        {ui::toggle(localized("Check for updates automatically"),
                    binding<bool>([updater] { return updater->checksAutomatically(); },
                                  [updater](bool checks) { updater->setChecksAutomatically(checks); })),
         ui::hstack(ui::VerticalAlignment::center, kRowSpacing, std::move(row))});
}

}  // namespace ombrix
