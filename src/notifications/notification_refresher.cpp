/*
 * Runs a loop while the panel is open that picks hidden apps whose badge changed after their icons
 * were last pictured, reveals those icons through a grant, has them captured and ends the grant.
 * panelDidOpen spawns loop, which at each kLoopInterval asks nextApps (gates, then staleApps, then
 * trimming to what the allowlist accepts) and awaits refresh, so its runs never overlap. tried_
 * and shownThisOpening_ are the shared memory: staleApps reads them, and nextApps and markTried
 * write them.
 */
#include "notifications/notification_refresher.h"

#include <algorithm>

#include "menubar/install_location.h"
#include "notifications/notification_revealer.h"
#include "notifications/reveal_rules.h"
#include "pictures/glyph_fingerprint.h"
#include "platform/windows.h"
#include "runtime/main_thread.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// A discriminator with this prefix makes pictureDate check the cached fingerprint before the
// picture counts.
constexpr const char* kRefresherIndexPrefix = "idx:";
constexpr const char* kRefresherLabel = "picture #";

Instant refresherNow() {
    return Runtime::current().clock().now();
}

// macOS 27 lets an app be allowed on its own only from the Applications and System folders.
bool refresherCanAllow(InstallLocation location) {
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

// An empty closure counts as false: without isScreenCaptureGranted the gates fail, and without
// isDisplayMirrored no display counts as mirrored.
bool holdsFact(const std::function<bool()>& fact) {
    return fact && fact();
}

}  // namespace

NotificationRefresher::NotificationRefresher(Services services, OSVersionFlags flags)
    : services_(std::move(services)), flags_(flags) {}

// -- The panel and the loop --

void NotificationRefresher::panelDidOpen() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Returns before the panel counts as open, so under the separator mechanism no loop ever
    // starts and isPanelOpen stays false.
    if (flags_.usesSeparatorMechanism()) {
        return;
    }
    isPanelOpen_ = true;
    // Cleared on every opening, even when the previous opening's loop still runs.
    shownThisOpening_.clear();
    // A loop that has not yet reset task_ simply serves this opening too.
    if (task_) {
        return;
    }
    task_ = spawn(loop(weak_from_this()));
}

Task<void> NotificationRefresher::loop(std::weak_ptr<NotificationRefresher> weak) {
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    // Checked at every look, after the sleep; refresh is awaited inside, so the runs this loop
    // starts never overlap.
    while (self->isPanelOpen_ && !co_await isCancelled()) {
        // An empty mayShow counts as true.
        if (!self->isPointerBusy() && (!self->services_.mayShow || self->services_.mayShow())) {
            if (std::optional<std::vector<MenuBarCatalog::CatalogApp>> apps = self->nextApps()) {
                co_await self->refresh(std::move(*apps));
            }
        }
        (void)co_await sleepUntil(refresherNow() + kLoopInterval);
    }
    self->task_.reset();
}

bool NotificationRefresher::isPointerBusy() const {
    // Without windows the pointer never counts as busy; without geometry only pressed buttons do.
    if (!services_.windows) {
        return false;
    }
    return (services_.geometry && services_.geometry->isInMenuBar(services_.windows->mouseLocation())) ||
           services_.windows->pressedMouseButtons() != 0;
}

// -- Choosing apps --

bool NotificationRefresher::gatesPass() const {
    const std::shared_ptr<Preferences>& preferences = services_.preferences;
    const std::shared_ptr<CaptureCoordinator>& captures = services_.captures;
    // Gates in order: an appIcon source needs no pictures; capture must be started from the menu
    // bar window with Screen Recording granted; mirroring may silence it; hiding must be active;
    // and nothing may be applying hiding, opening an icon or refreshing pictures.
    if (!preferences || preferences->panelIconSource() == PanelIconSource::appIcon) {
        return false;
    }
    if (!captures || !captures->isStarted() || !holdsFact(services_.isScreenCaptureGranted) ||
        captures->source().kind != CaptureSource::Kind::menubarWindow) {
        return false;
    }
    if (preferences->panelConfig().inForce().notificationSettings().quietWhileMirroring &&
        holdsFact(services_.isDisplayMirrored)) {
        return false;
    }
    if (!services_.hidingState || services_.hidingState().kind != HidingController::State::Kind::active) {
        return false;
    }
    return !holdsFact(services_.isHidingApplying) && !holdsFact(services_.isOpenerBusy) &&
           !captures->isRefreshing();
}

std::optional<std::vector<MenuBarCatalog::CatalogApp>> NotificationRefresher::nextApps() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!gatesPass()) {
        return std::nullopt;
    }
    std::vector<StaleApp> candidates = staleApps();
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const StaleApp& a, const StaleApp& b) { return a.changedAt > b.changedAt; });

    // The newest changes that can show together while something stays hidden.
    std::vector<StaleApp> fitting = candidates;
    // Drops the oldest remaining candidate until Allowlist::compute yields a value with all
    // remaining reveal keys temporarily allowed. With A, B and C newest first, if all three fail
    // and A with B passes, fitting is A and B.
    while (!fitting.empty()) {
        std::vector<MenuBarCatalog::CatalogApp> apps;
        for (const StaleApp& stale : fitting) {
            apps.push_back(stale.app);
        }
        AllowlistInputs inputs = services_.allowlistInputs ? services_.allowlistInputs() : AllowlistInputs();
        const std::set<std::string> keys = revealKeys(apps);
        inputs.temporarilyAllowed.insert(keys.begin(), keys.end());
        if (Allowlist::compute(inputs)) {
            break;
        }
        fitting.pop_back();
    }

    // When nothing fits, every candidate is marked tried below with its changedAt; when some fit,
    // the dropped ones stay unmarked for the next look.
    const std::vector<StaleApp>& considered = fitting.empty() ? candidates : fitting;
    std::vector<MenuBarCatalog::CatalogApp> toPicture;
    // Only fitting apps whose panel draws the captured picture are returned, but every fitting app
    // is marked shown for this opening.
    for (const StaleApp& stale : fitting) {
        if (usesCapturedPicture(stale.app.id)) {
            toPicture.push_back(stale.app);
        }
    }
    for (const StaleApp& stale : considered) {
        tried_[stale.key] = stale.changedAt;
    }
    for (const StaleApp& stale : fitting) {
        shownThisOpening_.insert(stale.key);
    }
    if (toPicture.empty()) {
        return std::nullopt;
    }
    return toPicture;
}

std::set<std::string> NotificationRefresher::lowercasedHiddenOwners() const {
    std::set<std::string> hidden;
    if (services_.preferences) {
        for (const std::string& id : services_.preferences->hiddenOwnerIDs()) {
            hidden.insert(unicode::lowercased(id));
        }
    }
    return hidden;
}

std::vector<NotificationRefresher::StaleApp> NotificationRefresher::staleApps() {
    const std::set<std::string> hidden = lowercasedHiddenOwners();
    // Pruned first, so an app that stops being hidden loses its record and is judged afresh if it
    // is hidden again.
    std::erase_if(tried_, [&](const auto& entry) { return !hidden.contains(entry.first); });
    std::vector<StaleApp> stale;
    if (!services_.catalogApps) {
        return stale;
    }
    for (const MenuBarCatalog::CatalogApp& app : services_.catalogApps()) {
        const std::string key = unicode::lowercased(app.id);
        // Skipped: apps not running, apps outside the allowed folders under the restriction
        // service, apps without items, apps not hidden, and apps already shown this opening.
        if (!app.isRunning ||
            (flags_.usesRestrictionService() && !refresherCanAllow(app.identity.location)) ||
            app.items.empty() || !hidden.contains(key) || shownThisOpening_.contains(key)) {
            continue;
        }
        const std::optional<OwnerNotificationState> state =
            services_.notificationState ? services_.notificationState(app.id) : std::nullopt;
        if (!state || !state->changedAt) {
            continue;
        }
        // One date per item, none where the cache has no picture or the picture no longer fits the
        // item.
        std::vector<std::optional<Date>> dates;
        for (const MenuBarItem& item : app.items) {
            dates.push_back(pictureDate(item));
        }
        const auto triedAt = tried_.find(key);
        if (isStale(state->changedAt, dates,
                    triedAt == tried_.end() ? std::nullopt : std::optional<Date>(triedAt->second))) {
            stale.push_back(StaleApp{app, key, *state->changedAt});
        }
    }
    return stale;
}

std::optional<Date> NotificationRefresher::pictureDate(const MenuBarItem& item) const {
    std::optional<CachedGlyph> glyph = services_.cache ? services_.cache->glyph(item.id) : std::nullopt;
    if (!glyph) {
        return std::nullopt;
    }
    // A key by position names another icon once the app has another number of icons or another size.
    if (item.id.discriminator.starts_with(kRefresherIndexPrefix)) {
        std::optional<Size> size;
        if (item.appFrame) {
            size = item.appFrame->size;
        }
        // The count defaults to 1 without itemCount; a missing or mismatching fingerprint means
        // the picture belongs to another icon, and the item gets no date.
        const int count = services_.itemCount ? static_cast<int>(services_.itemCount(item)) : 1;
        if (!glyph->fingerprint || !glyph->fingerprint->matches(GlyphFingerprint::make(count, size), false)) {
            return std::nullopt;
        }
    }
    return glyph->capturedAt;
}

std::set<std::string> NotificationRefresher::revealKeys(
    const std::vector<MenuBarCatalog::CatalogApp>& apps) const {
    // Each app's own id is taken out of the hidden owners, so its own keys survive. With hidden
    // owners a and b, app A with hidden keys x and B yields only x, since B lowercases to the
    // other owner b.
    const std::set<std::string> hidden = lowercasedHiddenOwners();
    std::set<std::string> keys;
    if (!services_.hiddenKeys) {
        return keys;
    }
    for (const MenuBarCatalog::CatalogApp& app : apps) {
        std::set<std::string> others = hidden;
        others.erase(unicode::lowercased(app.id));
        for (const std::string& key : services_.hiddenKeys(app.identity)) {
            if (NotificationRevealer::passesKeyFilter(key, others)) {
                keys.insert(key);
            }
        }
    }
    return keys;
}

bool NotificationRefresher::usesCapturedPicture(const std::string& ownerID) const {
    if (!services_.preferences || !services_.drawsCapturedPicture) {
        return false;
    }
    const PanelIconSource source = services_.preferences->panelIconSource();
    std::optional<IconChoice> icon;
    const PanelConfig& config = services_.preferences->panelConfig().inForce();
    // The override is found by the id as given, not lowercased; without one the icon choice is
    // none.
    if (auto entry = config.appOverrides.find(ownerID); entry != config.appOverrides.end()) {
        icon = entry->second.icon;
    }
    return source != PanelIconSource::appIcon && services_.drawsCapturedPicture(icon, source);
}

void NotificationRefresher::markTried(const std::string& ownerID) {
    const std::optional<OwnerNotificationState> state =
        services_.notificationState ? services_.notificationState(ownerID) : std::nullopt;
    if (state && state->changedAt) {
        tried_[unicode::lowercased(ownerID)] = *state->changedAt;
    }
}

// -- A run --

Task<void> NotificationRefresher::refresh(std::vector<MenuBarCatalog::CatalogApp> apps) {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto self = shared_from_this();
    // Set before the first await and cleared on both exits, so isShowing reports true for the
    // whole run.
    isShowing_ = true;
    // The windows on screen before anything is revealed; waitForOpen below looks for windows
    // beyond these.
    const std::set<uint32_t> baseline =
        services_.sessions ? co_await services_.sessions->onScreenWindowIDs() : std::set<uint32_t>();
    // Filtered again after the await, since the preferences may have changed meanwhile.
    std::erase_if(apps,
                  [this](const MenuBarCatalog::CatalogApp& app) { return !usesCapturedPicture(app.id); });
    if (apps.empty() || !services_.reveal || !services_.captures) {
        isShowing_ = false;
        co_return;
    }

    // Only runs that reveal take an ordinal.
    ++ordinal_;
    const std::string label = kRefresherLabel + std::to_string(ordinal_);
    const Instant start = refresherNow();
    // The grant lasts kLeaseLength; ensureRemaining renews it during the holds so that at least
    // kHoldRemaining stays left, reaching kHoldRenewal ahead.
    const Grant grant = services_.reveal(revealKeys(apps), label, kLeaseLength);
    const auto ensureRemaining = [&grant] {
        if (grant.ensureRemaining) {
            grant.ensureRemaining(kHoldRemaining, refresherNow() + kHoldRenewal);
        }
    };

    std::vector<MenuBarItem> items;
    for (const MenuBarCatalog::CatalogApp& app : apps) {
        items.insert(items.end(), app.items.begin(), app.items.end());
    }
    const CaptureCoordinator::NotificationCapture pictured =
        co_await services_.captures->captureForNotification(std::move(items), [] { return true; });

    // A window of an app that opened since the baseline: the person clicked a shown icon.
    std::optional<MenuSessionMonitor::Evidence> evidence;
    // Each app's first item gives the process and path to look for, the parent path preferred; the
    // first app found with an app window supplies the evidence.
    for (const MenuBarCatalog::CatalogApp& app : apps) {
        if (app.items.empty() || !services_.sessions) {
            continue;
        }
        const MenuBarItem& first = app.items.front();
        std::optional<std::string> path =
            first.owner.parentPath ? first.owner.parentPath : first.owner.bundlePath;
        std::optional<MenuSessionMonitor::Evidence> found = co_await services_.sessions->waitForOpen(
            first.pid, first.owner.bundleID, std::move(path), baseline, Duration{0}, false, {}, {}, false);
        if (found && found->hasAppWindow) {
            evidence = std::move(found);
            break;
        }
    }

    // While another app's menu begun since the start, or the opened window, stays open.
    const Instant holdEnd = refresherNow() + kLongestHold;
    bool heldMenu = false;
    while (refresherNow() < holdEnd && services_.sessions) {
        bool inUse = services_.sessions->foreignMenuBegan(start).has_value();
        if (!inUse && evidence) {
            inUse = !co_await services_.sessions->waitForClose(*evidence, Duration{0});
        }
        if (!inUse) {
            break;
        }
        heldMenu = true;
        ensureRemaining();
        (void)co_await sleepFor(kHoldStep);
    }

    // After the hold, the pointer at the menu bar or a pressed button delays the end by at most
    // kPointerWait.
    const Instant pointerEnd = refresherNow() + kPointerWait;
    while (isPointerBusy() && refresherNow() < pointerEnd) {
        ensureRemaining();
        (void)co_await sleepFor(kHoldStep);
    }

    if (grant.end) {
        grant.end(heldMenu ? "pictured; a menu was held" : "pictured");
    }
    // complete gives pictured, drawn alone gives not all pictured, and neither gives not all
    // drawn.
    const char* outcome = pictured.complete ? "pictured"
                          : pictured.drawn  ? "not all pictured"
                                            : "not all drawn";
    log_.info("{}: {} in {} ms", label, outcome, roundedMilliseconds(refresherNow() - start));
    isShowing_ = false;
}

}  // namespace ombrix
