// The two ways the capture coordinator pictures icons that are shown on purpose: the person's "Refresh
// Icons", which shows hidden icons for a moment through grants of the hiding controller, and the
// pictures of an app a notification showing or the refresher made visible.
#include <algorithm>
#include <map>

#include "menubar/install_location.h"
#include "pictures/capture_coordinator.h"
#include "runtime/main_thread.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// These strings label captures. The one-second settle below is passed to `capture` for pictures
// taken for a notification.
constexpr const char* kRefreshReason = "refresh icons";
constexpr const char* kRefreshHiddenReason = "refresh icons, hidden";
constexpr const char* kNotificationReason = "for a notification";
constexpr Duration kNotificationSettle = std::chrono::seconds(1);

Instant refreshNow() {
    return Runtime::current().clock().now();
}

// macOS 27 lets an app be allowed on its own only from the Applications and System folders.
bool isRevealableLocation(InstallLocation location) {
    // Refresh reveals only hidden-owner icons found in these three locations. Owners that show no
    // icon at all are added later without this check.
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

// The predicate for captures that are never abandoned partway.
std::function<bool()> alwaysWanted() {
    return [] { return true; };
}

// Sets `isRefreshing` back on every way out of a refresh.
class RefreshMark {
public:
    // Sets the flag on construction and clears it on destruction, so every return or cancellation
    // of a refresh clears it. Copying is deleted, so exactly one object clears it.
    explicit RefreshMark(CaptureCoordinator& coordinator) : coordinator_(coordinator) {
        coordinator_.setRefreshing(true);
    }
    ~RefreshMark() { coordinator_.setRefreshing(false); }
    RefreshMark(const RefreshMark&) = delete;
    RefreshMark& operator=(const RefreshMark&) = delete;

private:
    CaptureCoordinator& coordinator_;
};

}  // namespace

std::vector<MenuBarItem> CaptureCoordinator::liveItems(const MenuBarSnapshot& snapshot) const {
    std::vector<MenuBarItem> live;
    for (const MenuBarItem& item : snapshot.items) {
        // The process check is skipped when no `processExists` service is given.
        if (item.pid != services_.ownPID && (!services_.processExists || services_.processExists(item.pid))) {
            live.push_back(item);
        }
    }
    return live;
}

Task<bool> CaptureCoordinator::waitDrawn(std::set<pid_t> pids, Duration limit) const {
    // Without the service this reports not drawn, and callers log that and capture anyway.
    if (!services_.waitUntilDrawn) {
        co_return false;
    }
    co_return co_await services_.waitUntilDrawn(std::move(pids), limit);
}

// -- Refresh Icons --

Task<int> CaptureCoordinator::refreshIcons() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Refused while another refresh runs. The mark is made only after this check, so a refused
    // call never clears the running refresh's flag.
    if (!isStarted_ || isRefreshing_.get() || !isScreenCaptureGranted()) {
        co_return 0;
    }
    auto self = shared_from_this();
    RefreshMark mark(*this);
    if (services_.cache && !services_.cache->isLoaded()) {
        co_await services_.cache->load();
    }
    if (source_.kind == CaptureSource::Kind::menubarWindow) {
        co_return co_await refreshBarWindow();
    }
    co_return co_await refreshStatusWindows(source_.capturesHidden);
}

// First captures the icons already drawn. Then, while hiding is engaged, it reveals hidden owners
// one group at a time. Each group gets its own temporary lease, a wait for drawing and a capture
// before the lease ends. During quiet time hidden owners are left out entirely.
Task<int> CaptureCoordinator::refreshBarWindow() {
    if (!services_.catalog) {
        co_return 0;
    }
    const std::set<std::string> hiddenOwners =
        lowercasedKeys(services_.hiddenOwnerKeys ? services_.hiddenOwnerKeys() : std::set<std::string>());
    const MenuBarSnapshot snapshot = services_.catalog->snapshot();
    const Date readAt = snapshot.drawnStateReadAt.value_or(snapshot.takenAt);
    const bool quiet = services_.isQuiet && services_.isQuiet(readAt);
    const auto isHiddenOwner = [&](const MenuBarItem& item) {
        return item.owner.bundleID && hiddenOwners.contains(unicode::lowercased(*item.owner.bundleID));
    };

    std::vector<MenuBarItem> candidates;
    for (MenuBarItem& item : liveItems(snapshot)) {
        if (!(quiet && isHiddenOwner(item))) {
            candidates.push_back(std::move(item));
        }
    }
    if (quiet) {
        log_.info("refresh: the hidden apps wait, an app is shown for a notification");
    }
    std::vector<MenuBarItem> toReveal;
    std::vector<MenuBarItem> drawn;
    for (const MenuBarItem& item : candidates) {
        if (item.drawnFrame) {
            drawn.push_back(item);
        } else if (isHiddenOwner(item) && isRevealableLocation(item.owner.location)) {
            toReveal.push_back(item);
        }
    }
    if (!quiet && services_.hiddenOwnerKeys) {
        // Hidden apps that run but show no icon at all, as the known owners remember their icons.
        for (MenuBarItem& item : services_.catalog->ownerStates(services_.hiddenOwnerKeys())) {
            // Owners whose icons are already listed are not added twice.
            const bool listed = std::any_of(toReveal.begin(), toReveal.end(),
                                            [&](const MenuBarItem& other) { return other.id == item.id; });
            if (!listed) {
                toReveal.push_back(std::move(item));
            }
        }
    }

    int stored = 0;
    if (!drawn.empty()) {
        const Instant current = refreshNow();
        // Reads the catalog again so icons that appeared since the snapshot get a first-seen time.
        updateFirstSeenDrawn(services_.catalog->snapshot(), current);
        Duration settle{0};
        for (const MenuBarItem& item : drawn) {
            if (std::optional<Instant> seen = firstSeenDrawn(item.id)) {
                // The settle is the longest remaining time among the icons. For example, an icon
                // first seen 0.3 s ago with a one-second settle gives 0.7 s. Older icons give
                // negative values, which lose to the zero start.
                settle = std::max(settle, *seen + kDrawnSettle - current);
            }
        }
        stored += co_await capture(std::move(drawn), kRefreshReason, true, settle, std::nullopt, false,
                                   alwaysWanted());
    }
    const bool inactive = !services_.isHidingEngaged || !services_.isHidingEngaged();
    if (toReveal.empty() || inactive || !services_.allowTemporarily || !services_.endLease) {
        co_return stored;
    }

    // One app at a time, in the order of their lowercased bundle identifiers.
    std::map<std::string, std::vector<MenuBarItem>> groups;
    for (MenuBarItem& item : toReveal) {
        // Icons without a bundle identifier share the empty key, which `std::map` orders first.
        const std::string key = item.owner.bundleID ? unicode::lowercased(*item.owner.bundleID) : "";
        groups[key].push_back(std::move(item));
    }
    for (auto& [key, items] : groups) {
        // Checked before each group, so a coordinator stopped mid-refresh grants no further
        // leases.
        if (!isStarted_) {
            break;
        }
        std::set<std::string> bundleIDs;
        std::set<pid_t> pids;
        for (const MenuBarItem& item : items) {
            if (item.owner.bundleID) {
                bundleIDs.insert(*item.owner.bundleID);
            }
            pids.insert(item.pid);
        }
        const UUID lease = services_.allowTemporarily(std::move(bundleIDs), kRefreshLease);
        const Instant waitStart = refreshNow();
        const bool isDrawn = co_await waitDrawn(std::move(pids), kRefreshDrawWait);
        log_.info("refresh {}: {} after {} ms", key, isDrawn ? "drawn and still" : "not all drawn",
                  roundedMilliseconds(refreshNow() - waitStart));
        stored += co_await capture(std::move(items), std::string(kRefreshReason) + " " + key, true,
                                   kDrawnSettle, std::nullopt, false, alwaysWanted());
        // The lease ends after each group's capture, whatever it stored.
        services_.endLease(lease);
    }
    co_return stored;
}

// When hidden status windows can be pictured, only the icons with a window are captured, in one
// run. Otherwise drawn icons are captured first. Then, while hiding is engaged, one lease shows
// everything, and held or hidden-owner icons are captured under it.
Task<int> CaptureCoordinator::refreshStatusWindows(bool capturesHidden) {
    if (!services_.catalog) {
        co_return 0;
    }
    const MenuBarSnapshot snapshot = services_.catalog->snapshot();
    const std::vector<MenuBarItem> live = liveItems(snapshot);
    if (capturesHidden) {
        // The window server pictures hidden status windows: nothing needs to show.
        std::vector<MenuBarItem> withWindows;
        for (const MenuBarItem& item : live) {
            if (snapshot.statusWindowIDs.contains(item.id.description())) {
                withWindows.push_back(item);
            }
        }
        if (withWindows.empty()) {
            co_return 0;
        }
        co_return co_await capture(std::move(withWindows), kRefreshReason, true, Duration{0}, std::nullopt,
                                   false, alwaysWanted());
    }

    const std::set<std::string> heldKeys =
        services_.heldHiddenItemKeys ? services_.heldHiddenItemKeys() : std::set<std::string>();
    const std::set<std::string> hiddenOwners =
        lowercasedKeys(services_.hiddenOwnerKeys ? services_.hiddenOwnerKeys() : std::set<std::string>());
    std::vector<MenuBarItem> toReveal;
    std::vector<MenuBarItem> drawn;
    bool revealsHeld = false;
    for (const MenuBarItem& item : live) {
        if (item.drawnFrame) {
            drawn.push_back(item);
            continue;
        }
        const bool held = heldKeys.contains(item.id.description());
        if (held ||
            (item.owner.bundleID && hiddenOwners.contains(unicode::lowercased(*item.owner.bundleID)))) {
            toReveal.push_back(item);
            revealsHeld = revealsHeld || held;
        }
    }
    int stored = 0;
    if (!drawn.empty()) {
        stored += co_await capture(std::move(drawn), kRefreshReason, true, Duration{0}, std::nullopt, false,
                                   alwaysWanted());
    }
    const bool inactive = !services_.isHidingEngaged || !services_.isHidingEngaged();
    if (inactive || !isStarted_ || toReveal.empty() || !services_.showEverythingTemporarily ||
        !services_.endLease) {
        co_return stored;
    }
    const UUID lease = services_.showEverythingTemporarily(kRefreshLease);
    std::set<uint32_t> windowIDs;
    // Only icons whose status window is known are waited on.
    for (const MenuBarItem& item : toReveal) {
        if (auto window = snapshot.statusWindowIDs.find(item.id.description());
            window != snapshot.statusWindowIDs.end()) {
            windowIDs.insert(window->second);
        }
    }
    const Instant waitStart = refreshNow();
    const bool shown =
        services_.waitUntilShown && co_await services_.waitUntilShown(std::move(windowIDs), kRefreshDrawWait);
    log_.info("refresh: hidden items {} after {} ms", shown ? "shown and still" : "not all shown",
              roundedMilliseconds(refreshNow() - waitStart));
    // The capture is marked held if any revealed icon is held.
    stored += co_await capture(std::move(toReveal), kRefreshHiddenReason, true, kRefreshHiddenSettle,
                               std::nullopt, revealsHeld, alwaysWanted());
    services_.endLease(lease);
    co_return stored;
}

// -- Pictures for a notification --

Task<CaptureCoordinator::NotificationCapture> CaptureCoordinator::captureForNotification(
    std::vector<MenuBarItem> items, std::function<bool()> stillWanted) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Only the bar window source takes pictures for a notification. On other sources the result
    // stays at its defaults.
    if (!isStarted_ || !isScreenCaptureGranted() || source_.kind != CaptureSource::Kind::menubarWindow) {
        co_return NotificationCapture{};
    }
    std::vector<MenuBarItem> targets;
    for (MenuBarItem& item : items) {
        // This process's own icons and icons already in flight are left out.
        if (item.pid != services_.ownPID && !inFlight_.contains(item.id)) {
            targets.push_back(std::move(item));
        }
    }
    if (targets.empty()) {
        co_return NotificationCapture{};
    }
    auto self = shared_from_this();
    if (services_.cache && !services_.cache->isLoaded()) {
        co_await services_.cache->load();
    }
    std::set<pid_t> pids;
    for (const MenuBarItem& item : targets) {
        pids.insert(item.pid);
    }
    NotificationCapture result;
    result.drawn = co_await waitDrawn(std::move(pids), kRefreshDrawWait);
    const int handed = static_cast<int>(targets.size());
    const int stored = co_await capture(std::move(targets), kNotificationReason, true, kNotificationSettle,
                                        std::nullopt, true, std::move(stillWanted));
    // Complete only when every icon handed to `capture` came back stored.
    result.complete = stored == handed;
    co_return result;
}

}  // namespace ombrix
