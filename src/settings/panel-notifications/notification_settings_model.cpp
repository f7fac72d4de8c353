/*
 * Builds the rows of the notification settings, keeps them current, and writes the tab's changes
 * into the preferences. make asks the monitor to list Dock owners, then calls refreshAndObserve,
 * which runs rebuild. rebuild gathers the hidden owner ids, plus, under the restriction service
 * while hiding is active, running apps outside the Applications folders that are not drawn. It
 * turns each id into a Row through makeRow and publishes the rows sorted by name. trackInputs
 * records what the rows depend on; a change posts one main-loop rebuild, and
 * observationGeneration_ discards rebuilds from older cycles. Every setter writes only through
 * Preferences.
 */
#include "settings/panel-notifications/notification_settings_model.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>
#include <set>
#include <utility>

#include "menubar/curated_owners.h"
#include "panel/panel_owners.h"
#include "runtime/executor.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "settings/panel-notifications/settings_app_lookup.h"

namespace ombrix {

namespace {

// The places from which macOS 27 lets an app's own icon show.
bool isInApplicationsFolders(InstallLocation location) {
    // The system location counts as an Applications folder here too. Any other location cannot
    // show the app's icon alone under the restriction service.
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

}  // namespace

std::string settingsTitle(NotificationSettingsModel::Choice choice) {
    switch (choice) {
        case NotificationSettingsModel::Choice::off:
            return localized("Off");
        case NotificationSettingsModel::Choice::dot:
            return localized("On the menu bar icon");
        case NotificationSettingsModel::Choice::showInMenuBar:
            return localized("Also its icon in the menu bar for a while");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

std::shared_ptr<NotificationSettingsModel> NotificationSettingsModel::make(Services services,
                                                                           OSVersionFlags flags) {
    auto model = std::make_shared<NotificationSettingsModel>(std::move(services), flags);
    // So that the rows tell apps with a Dock tile even while no hidden app is watched.
    if (model->services_.notifications) {
        model->services_.notifications->refreshDockOwnersIfIdle();
    }
    // Rows are filled before make returns, so the first read of rows is not empty for hidden apps.
    model->refreshAndObserve();
    return model;
}

NotificationSettingsModel::NotificationSettingsModel(Services services, OSVersionFlags flags)
    : services_(std::move(services)), flags_(flags) {}

// ---- reading

NotificationSettingsModel::Choice NotificationSettingsModel::choice(
    const std::optional<BadgeSetting>& badge) {
    // An app with no override reads as dot, the default choice.
    if (!badge) {
        return Choice::dot;
    }
    // Only an explicit false means off. For a badge with showsDot unset and reaction
    // showInMenuBar, the choice reads showInMenuBar.
    if (badge->showsDot == false) {
        return Choice::off;
    }
    return badge->reaction == ReactionChoice::showInMenuBar ? Choice::showInMenuBar : Choice::dot;
}

int64_t NotificationSettingsModel::revealSeconds(const std::optional<BadgeSetting>& badge) {
    if (!badge || !badge->revealSeconds) {
        return kDefaultRevealSeconds;
    }
    // A stored value reads clamped: 90 reads as 60, and 2 reads as 5.
    return std::clamp(*badge->revealSeconds, kMinimumRevealSeconds, kMaximumRevealSeconds);
}

std::shared_ptr<const Image> NotificationSettingsModel::previewAppIcon() const {
    // Returns the icon of the first such row in sorted order. It returns null when no app has a
    // Dock tile.
    for (const Row& row : rows_.get()) {
        if (row.signal == Signal::dockIcon) {
            return row.icon;
        }
    }
    return nullptr;
}

std::shared_ptr<const Image> NotificationSettingsModel::appIcon(const std::string& path) const {
    return settingsAppIcon(*services_.rowIcons, path, *services_.workspace, services_.fileSystem.get(),
                           kIconSide);
}

NotificationSettingsModel::Row NotificationSettingsModel::makeRow(
    const std::string& id, const std::map<std::string, MenuBarCatalog::CatalogApp>& apps,
    const PanelConfig& config) const {
    const auto found = apps.find(id);
    // app is null for an id the catalog does not list, e.g. an app that is not running or not
    // installed.
    const MenuBarCatalog::CatalogApp* app = found != apps.end() ? &found->second : nullptr;
    std::optional<BadgeSetting> badge;
    // With no override entry, badge stays empty, so the row reads dot and 30 seconds.
    if (const auto entry = config.appOverrides.find(id); entry != config.appOverrides.end()) {
        badge = entry->second.badge;
    }
    Row row;
    row.id = id;
    row.choice = choice(badge);
    row.revealSeconds = revealSeconds(badge);
    // The Dock owners are consulted only for running catalog apps. Any other id is notRunning.
    if (!app || !app->isRunning) {
        row.signal = Signal::notRunning;
    } else {
        row.signal =
            services_.notifications->dockOwners().contains(id) ? Signal::dockIcon : Signal::noDockIcon;
    }
    std::string path;
    if (app) {
        const AppIdentity& identity = app->identity;
        row.name = CuratedOwners::displayName(identity.bundleID, identity.parentName, identity.name);
        // parentPath takes priority over bundlePath. With neither, the path is empty and appIcon
        // gives the generic application icon.
        path = identity.parentPath.value_or(identity.bundlePath.value_or(""));
    } else {
        // For an id outside the catalog, the name and path come from the shared owner-info cache.
        PanelOwners::AppInfo info = PanelOwners::appInfo(id, *services_.appInfos, *services_.workspace);
        row.name = std::move(info.name);
        path = std::move(info.path);
    }
    row.icon = appIcon(path);
    const std::optional<OwnerNotificationState> state = services_.notifications->state(id);
    // hasNotification needs both a monitor state for the id and a badge inside that state.
    row.hasNotification = state && state->badge.has_value();
    // An app shows alone when it is outside the catalog, when the separator mechanism is in use,
    // or when it is installed in an Applications folder. For example, a catalog app in a user
    // folder under the restriction service gets false.
    row.canShowAlone =
        !app || flags_.usesSeparatorMechanism() || isInApplicationsFolders(app->identity.location);
    return row;
}

void NotificationSettingsModel::rebuild() {
    const Preferences& preferences = *services_.preferences;
    const PanelConfig config = preferences.panelConfig();
    const Preferences::IDSet& hidden = preferences.hiddenOwnerIDs();
    // Lowercased copies let a hidden id that differs only in case keep its running app from being
    // added a second time.
    std::set<std::string> hiddenLowered;
    for (const std::string& id : hidden) {
        hiddenLowered.insert(unicode::lowercased(id));
    }
    const std::vector<MenuBarCatalog::CatalogApp> catalogApps = services_.catalog->apps();
    const std::map<std::string, MenuBarCatalog::CatalogApp> apps = catalogAppsByID(catalogApps);

    // The std::set removes duplicate ids and puts them in order before the rows are made.
    std::set<std::string> ids(hidden.begin(), hidden.end());
    // From macOS 27 the system hides whole apps: one outside the Applications folders that it does not
    // draw is hidden too, although the person never chose it.
    if (flags_.usesRestrictionService() &&
        services_.hiding->state().kind == HidingController::State::Kind::active) {
        for (const MenuBarCatalog::CatalogApp& app : catalogApps) {
            // An app joins only when all four hold: it is running, it is outside the Applications
            // folders, none of its items is drawn, and the person has not already hidden it.
            if (app.isRunning && !isInApplicationsFolders(app.identity.location) && app.drawnCount == 0 &&
                !hiddenLowered.contains(unicode::lowercased(app.id))) {
                ids.insert(app.id);
            }
        }
    }

    std::vector<Row> rows;
    rows.reserve(ids.size());
    for (const std::string& id : ids) {
        rows.push_back(makeRow(id, apps, config));
    }
    // Equal names keep one order, by id, so that the rows do not swap from one rebuild to the next.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const std::weak_ordering order = unicode::localizedStandardCompare(a.name, b.name);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    // Row equality compares icons by pointer. setIfChanged therefore skips notifying when only an
    // equal, cached picture would differ.
    rows_.setIfChanged(std::move(rows));
}

// ---- writing

void NotificationSettingsModel::setChoice(Choice choice, const std::string& ownerID) {
    if (choice == Choice::showInMenuBar) {
        const std::vector<Row>& rows = rows_.peek();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const Row& candidate) { return candidate.id == ownerID; });
        // Only a listed row that cannot show alone is refused. An ownerID without a row falls
        // through and is written.
        if (row != rows.end() && !row->canShowAlone) {
            if (services_.application) {
                services_.application->beep();
            }
            return;
        }
    }
    services_.preferences->editBadge(ownerID, [choice](BadgeSetting& badge) {
        // off stores showsDot as false. dot clears both fields, so the default is stored as unset.
        // showInMenuBar sets only the reaction.
        badge.showsDot = choice == Choice::off ? std::optional<bool>(false) : std::nullopt;
        badge.reaction =
            choice == Choice::showInMenuBar ? std::optional(ReactionChoice::showInMenuBar) : std::nullopt;
    });
}

std::optional<RGBAColor> NotificationSettingsModel::resolvedSystemRed(AppearanceName appearance) const {
    if (!services_.appearance) {
        return std::nullopt;
    }
    const std::optional<SRGBComponents> red = services_.appearance->systemColor(SystemColor::red, appearance);
    if (!red) {
        return std::nullopt;
    }
    return RGBAColor{red->red, red->green, red->blue, red->alpha};
}

bool NotificationSettingsModel::matchesSystemRed(double red, double green, double blue) const {
    // A colour matching the red of either appearance counts, so a red picked in dark mode is also
    // treated as the default.
    for (const AppearanceName appearance : {AppearanceName::aqua, AppearanceName::darkAqua}) {
        const std::optional<RGBAColor> system = resolvedSystemRed(appearance);
        if (system && std::abs(red - system->red) < kSystemRedTolerance &&
            std::abs(green - system->green) < kSystemRedTolerance &&
            std::abs(blue - system->blue) < kSystemRedTolerance) {
            return true;
        }
    }
    return false;
}

void NotificationSettingsModel::setColor(std::optional<RGBAColor> color) {
    // The system red is the default: it is stored as no colour.
    if (color && matchesSystemRed(color->red, color->green, color->blue)) {
        color.reset();
    }
    // The comparison runs after normalising, so setting the stored colour again, or clearing an
    // absent colour, writes nothing.
    if (services_.preferences->panelConfig().notificationSettings().color == color) {
        return;
    }
    services_.preferences->editNotificationSettings(
        [&](NotificationSettings& settings) { settings.color = color; });
}

void NotificationSettingsModel::setCountSource(CountSource source) {
    services_.preferences->editNotificationSettings(
        [source](NotificationSettings& settings) { settings.countSource = source; });
}

void NotificationSettingsModel::setAttention(AttentionEffect effect) {
    services_.preferences->editNotificationSettings(
        [effect](NotificationSettings& settings) { settings.attention = effect; });
}

// ---- keeping current

void NotificationSettingsModel::refreshAndObserve() {
    rebuild();
    // The generation is incremented before tracking starts, so a job posted by an earlier cycle
    // finds a mismatch and does nothing.
    const int64_t generation = ++observationGeneration_;
    withObservationTracking(
        [this] { trackInputs(); },
        [weak = weak_from_this(), generation] {
            // The rebuild is posted rather than run inside the change callback. The job holds the
            // model weakly, so a released model is not kept alive by it.
            Executor::mainLoop().post([weak, generation] {
                if (const std::shared_ptr<NotificationSettingsModel> model = weak.lock()) {
                    model->rebuildIfCurrent(generation);
                }
            });
        });
}

void NotificationSettingsModel::trackInputs() const {
    (void)services_.preferences->panelConfig();
    (void)services_.catalog->apps();
    (void)services_.hiding->state();
    (void)services_.notifications->states();
    (void)services_.notifications->dockOwners();
}

void NotificationSettingsModel::rebuildIfCurrent(int64_t generation) {
    // A job from an earlier cycle returns here, so a burst of changes leads to one rebuild.
    if (generation != observationGeneration_) {
        return;
    }
    // Rebuilds and starts a new observation cycle with a new number.
    refreshAndObserve();
}

}  // namespace ombrix
