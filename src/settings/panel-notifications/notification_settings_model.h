// NotificationSettingsModel: the model behind Settings › Notifications. It publishes one row per hidden
// app (and, from macOS 27 while hiding is active, per running app outside the Applications folders that
// macOS does not draw): what the notification monitor can see of the app, whether it has a notification
// now, what the person chose for its notifications and for how long its own icon shows. It also carries
// the tab's writes of the notification settings into the panel document through `Preferences`.
//
// A value equal to its default is stored as unset: the per-app choice `dot`, 30 reveal seconds and a
// chevron colour equal to the system red (under the light or the dark appearance).
//
// Owner and thread. The Notifications tab makes one once the object graph exists and keeps it while its
// view lives. Main thread only: the model, its writes, its rebuilds and its picture cache.
//
// Keeping current. After every rebuild the model tracks its inputs once (the document, the catalog's
// apps, the hiding state, the monitor's states and Dock owners) and numbers that cycle. The first change
// posts one main-loop job holding the model weakly and the cycle's number; the job rebuilds only when no
// newer cycle started meanwhile, so a burst of changes costs one rebuild. A write does not rebuild by
// itself: the document's change reaches the rows through the cycle. `rows` notifies only when it changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "config/notification_settings.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/os_version_flags.h"
#include "notifications/notification_monitor.h"
#include "panel/app_icon_table.h"
#include "panel/panel_owners.h"
#include "platform/appearance.h"
#include "platform/application.h"
#include "platform/file_system.h"
#include "platform/workspace.h"
#include "runtime/image.h"
#include "runtime/observation.h"

namespace ombrix {

class NotificationSettingsModel : public std::enable_shared_from_this<NotificationSettingsModel> {
public:
    // The side, in points, of a row's picture.
    static constexpr double kIconSide = 20;
    // The reveal seconds: unset reads as the default; a stored value reads clamped.
    static constexpr int64_t kDefaultRevealSeconds = 30;
    static constexpr int64_t kMinimumRevealSeconds = 5;
    static constexpr int64_t kMaximumRevealSeconds = 60;
    // How near, per component, a colour must be to the system red to count as it.
    static constexpr double kSystemRedTolerance = 0.01;

    enum class Choice { off, dot, showInMenuBar };
    static constexpr Choice kChoices[] = {Choice::off, Choice::dot, Choice::showInMenuBar};

    enum class Signal {
        // Runs with a Dock tile: its badge can be read.
        dockIcon,
        // Runs without a Dock tile.
        noDockIcon,
        // Not running, or not in the catalog.
        notRunning,
    };

    struct Row {
        // The owner identifier.
        std::string id;
        std::string name;
        // Compared as an object: the cache hands out one picture per path.
        std::shared_ptr<const Image> icon;
        Signal signal = Signal::notRunning;
        // The app's Dock tile shows a badge now.
        bool hasNotification = false;
        Choice choice = Choice::dot;
        int64_t revealSeconds = kDefaultRevealSeconds;
        // The app's own icon can show in the menu bar by itself.
        bool canShowAlone = true;

        bool operator==(const Row&) const = default;
    };

    // What the model reads and writes, from the object graph.
    struct Services {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<HidingController> hiding;
        std::shared_ptr<NotificationMonitor> notifications;
        // The program's one cache of owner names, which the panel shares.
        std::shared_ptr<PanelOwners::AppInfoCache> appInfos;
        // The rows' pictures of app bundles by path, kept by whoever makes the model each time the tab
        // shows, so that a model made later finds the pictures an earlier one made.
        std::shared_ptr<AppIconTable> rowIcons;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<FileSystem> fileSystem;
        // The system red under the light and the dark appearance.
        std::shared_ptr<Appearance> appearance;
        // The beep of a refused choice.
        std::shared_ptr<Application> application;
    };

    // The model: asks the monitor to list the Dock's tiles once, then rebuilds and observes.
    static std::shared_ptr<NotificationSettingsModel> make(Services services, OSVersionFlags flags);
    NotificationSettingsModel(Services services, OSVersionFlags flags);
    NotificationSettingsModel(const NotificationSettingsModel&) = delete;
    NotificationSettingsModel& operator=(const NotificationSettingsModel&) = delete;

    const std::shared_ptr<Preferences>& preferences() const { return services_.preferences; }
    const Services& services() const { return services_; }
    const OSVersionFlags& flags() const { return flags_; }
    const std::vector<Row>& rows() const { return rows_.get(); }
    // The number of the observation cycle in force; not observable.
    int64_t observationGeneration() const { return observationGeneration_; }
    // The icon of the first row with a Dock tile; an observed read of `rows`.
    std::shared_ptr<const Image> previewAppIcon() const;

    // Writes the app's choice. `showInMenuBar` for a listed app that cannot show alone beeps and writes
    // nothing; an app without a row is written all the same.
    void setChoice(Choice choice, const std::string& ownerID);
    // Writes the sign's colour; a colour that is the system red (or none) is stored as unset, and the
    // stored colour again writes nothing.
    void setColor(std::optional<RGBAColor> color);
    void setCountSource(CountSource source);
    void setAttention(AttentionEffect effect);

    void rebuild();

    // How a stored badge reads.
    static Choice choice(const std::optional<BadgeSetting>& badge);
    static int64_t revealSeconds(const std::optional<BadgeSetting>& badge);
    // Whether red, green and blue lie within the tolerance of the system red under the light or the dark
    // appearance; an appearance whose red does not convert does not match.
    bool matchesSystemRed(double red, double green, double blue) const;
    // The system red under `appearance` in sRGB; none when it does not convert.
    std::optional<RGBAColor> resolvedSystemRed(AppearanceName appearance) const;
    // The row picture of an app at `path`, once per path for the life of the program: the file's icon,
    // or the generic application icon for an empty path or one where nothing exists.
    std::shared_ptr<const Image> appIcon(const std::string& path) const;

private:
    Row makeRow(const std::string& id, const std::map<std::string, MenuBarCatalog::CatalogApp>& apps,
                const PanelConfig& config) const;
    void refreshAndObserve();
    void trackInputs() const;
    void rebuildIfCurrent(int64_t generation);

    Services services_;
    OSVersionFlags flags_;
    Observable<std::vector<Row>> rows_;
    int64_t observationGeneration_ = 0;
};

// The localised title of a choice, as the app rows' menu shows it.
std::string settingsTitle(NotificationSettingsModel::Choice choice);

}  // namespace ombrix
