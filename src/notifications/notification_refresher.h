// NotificationRefresher: while the panel is open on macOS 27 and later, renews the pictures of hidden
// apps whose Dock badge changed after their icons were pictured. It shows such apps' icons in the menu
// bar for a few seconds through a quiet grant of the hiding controller, has them pictured, keeps them
// shown while a menu that appeared meanwhile stays open, and lets hiding come back. Below 27 it does
// nothing.
//
// Owner and thread. The environment makes one refresher for the life of the process; everything runs on
// the main thread. While the panel is open one loop task looks every 0.5 s (only while the pointer is
// away from the menu bar, no button is down and the revealer has no showing being revealed) and awaits
// each run, so at most one run is under way; a closing panel lets the run finish and the loop ends at
// its next look. A loop started for a refresher that is gone does nothing.
//
// Guarantees.
// - A choice reads only memory: the picture cache answers without waiting for the disk, and the
//   allowlist is computed at most once per stale app. It never leaves the person's bar without
//   something hidden: apps are dropped, oldest badge change first, until the rest fit.
// - An app is considered once per badge change (`tried`, kept for the life of the process and pruned to
//   hidden apps) and revealed at most once per opening of the panel (`shownThisOpening`).
// - `isShowing` is true from a run's first step to its last: the revealer finds the bar busy then.
// - Every run that reveals ends its grant once, with "pictured" or "pictured; a menu was held".
// - Nothing is stored on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "config/icon_choice.h"
#include "config/preference_choices.h"
#include "config/preferences.h"
#include "hiding/allowlist.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/app_identity.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/screen_geometry.h"
#include "notifications/owner_notification_state.h"
#include "pictures/capture_coordinator.h"
#include "pictures/item_image_cache.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace ombrix {

class Windows;

class NotificationRefresher : public std::enable_shared_from_this<NotificationRefresher> {
public:
    // A run's quiet grant for the apps it shows: renewed while a menu holds it, ended once.
    struct Grant {
        // Makes sure at least `needed` is left, renewing until the later of now + `needed` and `until`.
        std::function<void(Duration needed, Instant until)> ensureRemaining;
        std::function<void(const std::string& reason)> end;
    };

    // What the refresher reads. Closures left empty answer false, none or nothing.
    struct Services {
        std::shared_ptr<Preferences> preferences;
        std::function<std::vector<MenuBarCatalog::CatalogApp>()> catalogApps;
        // The number of status items of the item's app (the catalog's count), for position keys.
        std::function<int64_t(const MenuBarItem&)> itemCount;
        std::function<HidingController::State()> hidingState;
        std::function<bool()> isHidingApplying;
        // The keys of an app's icons that hiding hides, and the inputs of the allowlist as they are now.
        std::function<std::set<std::string>(const AppIdentity&)> hiddenKeys;
        std::function<AllowlistInputs()> allowlistInputs;
        // A quiet grant for the keys, labelled for log lines, for a duration.
        std::function<Grant(std::set<std::string> keys, const std::string& label, Duration duration)> reveal;
        std::function<bool()> isOpenerBusy;
        std::shared_ptr<MenuSessionMonitor> sessions;
        // Takes the pictures; none: nothing is ever chosen.
        std::shared_ptr<CaptureCoordinator> captures;
        // The stored pictures, asked without waiting.
        std::shared_ptr<ItemImageCache> cache;
        // Whether Screen Recording is granted.
        std::function<bool()> isScreenCaptureGranted;
        // The owner's badge state, by its id as listed.
        std::function<std::optional<OwnerNotificationState>(const std::string& ownerID)> notificationState;
        // Some display mirrors another.
        std::function<bool()> isDisplayMirrored;
        // Whether the panel draws the captured picture for an app with this stored choice and icon
        // source, given that one exists and Screen Recording is granted (the panel's picture rules).
        std::function<bool(const std::optional<IconChoice>& icon, PanelIconSource source)>
            drawsCapturedPicture;
        // The pointer and the mouse buttons, and the menu bars it may be in.
        std::shared_ptr<Windows> windows;
        std::shared_ptr<ScreenGeometry> geometry;
        // Asked before each choice: false while the revealer has a showing being revealed. Empty: true.
        std::function<bool()> mayShow;
    };

    // An app whose pictures are older than its latest badge change.
    struct StaleApp {
        MenuBarCatalog::CatalogApp app;
        std::string key;  // the app's id in lower case
        Date changedAt;
    };

    // How often the loop looks while the panel is open.
    static constexpr Duration kLoopInterval = milliseconds(500);
    // A run's grant: the draw wait, the settle time, the capture's margin and half a second more.
    static constexpr Duration kLeaseLength = milliseconds(1500) + seconds(1) + seconds(3) + milliseconds(500);
    // A menu that appeared holds the reveal this long at most; the hold looks this often and keeps this
    // much of the grant left, renewing it this far ahead.
    static constexpr Duration kLongestHold = seconds(60);
    static constexpr Duration kHoldStep = milliseconds(100);
    static constexpr Duration kHoldRemaining = seconds(2);
    static constexpr Duration kHoldRenewal = seconds(10);
    // The pointer at the menu bar or a button down delays a run's end at most this long.
    static constexpr Duration kPointerWait = seconds(2);

    NotificationRefresher(Services services, OSVersionFlags flags);
    NotificationRefresher(const NotificationRefresher&) = delete;
    NotificationRefresher& operator=(const NotificationRefresher&) = delete;

    // The panel opened: a new opening, and the loop starts when none runs (macOS 27 and later).
    void panelDidOpen();
    // The panel closed: a run under way completes, and the loop ends at its next look.
    void panelDidClose() { isPanelOpen_ = false; }

    // Whether the panel would draw this owner's captured picture.
    bool usesCapturedPicture(const std::string& ownerID) const;
    // The owner's current badge change counts as dealt with.
    void markTried(const std::string& ownerID);

    bool isPanelOpen() const { return isPanelOpen_; }
    bool isShowing() const { return isShowing_; }
    bool isLooping() const { return task_.has_value(); }
    int64_t ordinal() const { return ordinal_; }
    const std::map<std::string, Date>& tried() const { return tried_; }
    const std::set<std::string>& shownThisOpening() const { return shownThisOpening_; }

    // The apps to refresh now, newest badge change first; none when nothing is to be done.
    std::optional<std::vector<MenuBarCatalog::CatalogApp>> nextApps();
    // The running hidden apps whose pictures are older than their latest badge change, in the catalog's
    // order; forgets what was tried of apps no longer hidden.
    std::vector<StaleApp> staleApps();
    // The keys a reveal of these apps lets into the bar: each app's hidden keys, less those that are
    // hidden owners of their own.
    std::set<std::string> revealKeys(const std::vector<MenuBarCatalog::CatalogApp>& apps) const;
    // One run: shows the apps, pictures them, holds while a menu that appeared stays open, ends.
    Task<void> refresh(std::vector<MenuBarCatalog::CatalogApp> apps);

private:
    static Task<void> loop(std::weak_ptr<NotificationRefresher> weak);
    // The pointer is in a menu bar or a mouse button is down.
    bool isPointerBusy() const;
    // When the item was pictured, if its picture still belongs to it.
    std::optional<Date> pictureDate(const MenuBarItem& item) const;
    std::set<std::string> lowercasedHiddenOwners() const;
    bool gatesPass() const;

    Services services_;
    const OSVersionFlags flags_;
    Logger log_{"com.velmorn.ombrix", "notifications"};
    std::map<std::string, Date> tried_;
    std::set<std::string> shownThisOpening_;
    bool isPanelOpen_ = false;
    std::optional<TaskHandle> task_;
    int64_t ordinal_ = 0;
    bool isShowing_ = false;
};

}  // namespace ombrix
