// The automatic capture of the capture coordinator: the check that follows every reading of the bar,
// its one timer and its pass, the failure back-off, the hourly prune of the picture cache and the
// handling of a Screen Recording grant or revocation.
#include <algorithm>
#include <cmath>

#include "menubar/system_item_units.h"
#include "pictures/capture_coordinator.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Keys whose discriminator starts with this prefix name an icon by its position, so `usableGlyph`
// accepts their cached picture only if its fingerprint still matches.
constexpr const char* kAutomaticIndexPrefix = "idx:";
// A second process of the same owner is told apart by this marker and its pid.
constexpr const char* kAutomaticPIDMarker = "@pid";
// `pruneGlyphs` strips this prefix from a discriminator and passes the rest to
// `SystemItemUnits::isNeverCaptured` as the icon's identifier.
constexpr const char* kAutomaticIdentifierPrefix = "id:";
// Counts above this give the cap anyway; stopping here keeps the power of two far from overflowing.
constexpr int kAutomaticBackOffCountLimit = 31;

// The owner identifier without a second process's marker, lowercased.
std::string automaticOwnerKey(const std::string& ownerID) {
    // Everything from the first marker on is dropped, so "Foo@pid42" and "foo" give the same key
    // "foo", and every process of one owner shares one key.
    const std::size_t marker = ownerID.find(kAutomaticPIDMarker);
    return unicode::lowercased(marker == std::string::npos ? ownerID : ownerID.substr(0, marker));
}

}  // namespace

// The copies let membership tests ignore case, and keys that differ only in case become one entry.
std::set<std::string> CaptureCoordinator::lowercasedKeys(const std::set<std::string>& keys) {
    std::set<std::string> lowered;
    for (const std::string& key : keys) {
        lowered.insert(unicode::lowercased(key));
    }
    return lowered;
}

// The wait doubles with each miss from `kBackOffBase` up to `kBackOffCap`. For example, a count of
// 1 gives the base, 3 gives four times the base, and 40 is clamped to 31, which gives the base ×
// 2^30 before the cap applies. A count below one means no wait.
Duration CaptureCoordinator::backOff(int count) {
    if (count < 1) {
        return Duration{0};
    }
    // In double: 600 s × 2^30 does not fit 32 bits, and 2^30 seconds of nanoseconds would not fit 64.
    const double wait =
        toSeconds(kBackOffBase) * std::ldexp(1.0, std::min(count, kAutomaticBackOffCountLimit) - 1);
    return std::min(seconds(wait), kBackOffCap);
}

// Gives the cached picture for the item, or none if there is no cache. A key that is not
// index-prefixed takes any stored picture as it is. An index-prefixed key also needs a fingerprint
// that matches the owner's current icon count and app frame size.
std::optional<CachedGlyph> CaptureCoordinator::usableGlyph(const MenuBarItem& item) const {
    if (!services_.cache) {
        return std::nullopt;
    }
    std::optional<CachedGlyph> glyph = services_.cache->glyph(item.id);
    // A key that is not index-prefixed returns the cache's answer unchanged, and that answer may
    // be empty.
    if (!glyph || !item.id.discriminator.starts_with(kAutomaticIndexPrefix)) {
        return glyph;
    }
    // An index names another icon once the app adds or removes icons, and a picture of another size is
    // one the panel would not draw: both need a new picture.
    if (!glyph->fingerprint || !services_.catalog) {
        return std::nullopt;
    }
    // Without an app frame the size stays unknown, and the fingerprint is made without one.
    std::optional<Size> size;
    if (item.appFrame) {
        size = item.appFrame->size;
    }
    const GlyphFingerprint current =
        GlyphFingerprint::make(static_cast<int>(services_.catalog->itemCount(item)), size);
    // On a mismatch the caller gets no picture and treats the icon as one still to capture.
    return glyph->fingerprint->matches(current, false) ? glyph : std::nullopt;
}

// Only the bar window source tracks this. Each call rebuilds the map: icons still drawn keep their
// first-seen time, new ones get the baseline, and icons no longer drawn drop out.
void CaptureCoordinator::updateFirstSeenDrawn(const MenuBarSnapshot& snapshot, Instant current) {
    if (source_.kind != CaptureSource::Kind::menubarWindow) {
        return;
    }
    std::unordered_map<MenuBarItemKey, Instant> seen;
    // The icons of the first reading after a start count as settled at once.
    const Instant baseline = hasSeenDrawn_ ? current : current - kDrawnSettle;
    for (const MenuBarItem& item : snapshot.items) {
        if (item.drawnFrame) {
            auto old = firstSeenDrawn_.find(item.id);
            seen.emplace(item.id, old == firstSeenDrawn_.end() ? baseline : old->second);
        }
    }
    // A first reading with nothing drawn leaves `hasSeenDrawn_` false, so the first reading that
    // does show icons still counts them as settled.
    if (!seen.empty() || hasSeenDrawn_) {
        firstSeenDrawn_ = std::move(seen);
        hasSeenDrawn_ = true;
    }
}

// A miss record survives only while its icon is still drawn (or, for hidden status windows, still
// laid out) at a width within `kWidthTolerance` of the width recorded at the miss. Otherwise it is
// dropped, and a changed icon is retried without waiting out its back-off. A record with no
// recorded width stays while the icon is present.
void CaptureCoordinator::pruneMisses(const MenuBarSnapshot& snapshot) {
    if (misses_.empty()) {
        return;
    }
    std::unordered_map<MenuBarItemKey, double> widths;
    for (const MenuBarItem& item : snapshot.items) {
        if (item.drawnFrame) {
            widths.emplace(item.id, item.drawnFrame->size.width);
        }
    }
    // Below macOS 26 a hidden icon's status window still has its width in the divider's layout.
    if (source_ == CaptureSource::statusWindows(true) && snapshot.separatorLayout) {
        for (const MenuBarItem& item : snapshot.items) {
            if (item.drawnFrame) {
                continue;
            }
            const std::string text = item.id.description();
            for (const SeparatorLayout::Item& entry : snapshot.separatorLayout->items) {
                if (entry.key == text) {
                    widths.emplace(item.id, entry.frame.size.width);
                    break;
                }
            }
        }
    }
    std::erase_if(misses_, [&](const auto& entry) {
        auto width = widths.find(entry.first);
        if (width == widths.end()) {
            return true;
        }
        const std::optional<double>& drawnWidth = entry.second.drawnWidth;
        return drawnWidth && std::abs(*drawnWidth - width->second) > kWidthTolerance;
    });
}

std::vector<MenuBarItem> CaptureCoordinator::automaticCandidates(const MenuBarSnapshot& snapshot,
                                                                 Date today) const {
    // Quiet time is judged at the moment the drawn state was read, or at the snapshot time when
    // that moment is not known.
    const Date readAt = snapshot.drawnStateReadAt.value_or(snapshot.takenAt);
    std::set<std::string> hiddenOwners;
    const bool quiet = services_.isQuiet && services_.isQuiet(readAt);
    const bool hidesDrawn = source_.kind == CaptureSource::Kind::menubarWindow && services_.isHidingEngaged &&
                            services_.isHidingEngaged();
    // The hidden owners are fetched only when one of the two cases applies. Otherwise the set
    // stays empty and the owner check below never skips an icon.
    if ((quiet || hidesDrawn) && services_.hiddenOwnerKeys) {
        hiddenOwners = lowercasedKeys(services_.hiddenOwnerKeys());
    }
    const bool seesHidden = source_ == CaptureSource::statusWindows(true);
    std::vector<MenuBarItem> candidates;
    for (const MenuBarItem& item : snapshot.items) {
        // An icon qualifies if it is drawn or, on the source that sees hidden status windows, if
        // it has a status window.
        if (!item.drawnFrame && !(seesHidden && snapshot.statusWindowIDs.contains(item.id.description()))) {
            continue;
        }
        if (item.pid == services_.ownPID) {
            continue;
        }
        if (auto miss = misses_.find(item.id);
            miss != misses_.end() && today - miss->second.date < backOff(miss->second.count)) {
            continue;
        }
        if (inFlight_.contains(item.id)) {
            continue;
        }
        if (std::optional<CachedGlyph> glyph = usableGlyph(item);
            glyph && today - glyph->capturedAt <= kRenewalAge) {
            continue;
        }
        // Quiet owners' icons show for a notification, and hidden owners' icons on the bar window source
        // are about to go: neither is a picture to take now.
        if (item.owner.bundleID && hiddenOwners.contains(unicode::lowercased(*item.owner.bundleID))) {
            continue;
        }
        candidates.push_back(item);
    }
    return candidates;
}

// The order of steps matters. First-seen times update before the cache, permission and stability
// checks, so they keep counting while capture cannot run. After that, the deferral reasons are
// checked in turn: icons still settling, the spacing between passes, then a busy coordinator. Each
// one only arms the single timer and returns.
void CaptureCoordinator::considerAutomaticCapture() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!isStarted_ || !services_.catalog) {
        return;
    }
    const MenuBarSnapshot& snapshot = services_.catalog->snapshot();
    const Instant current = Runtime::current().clock().now();
    updateFirstSeenDrawn(snapshot, current);
    log_.debug("automatic check: {} items", snapshot.items.size());
    // The pruning and candidate steps below run only when the cache is loaded, screen capture is
    // granted and the snapshot is stable.
    if (!services_.cache || !services_.cache->isLoaded() || !isScreenCaptureGranted() || !snapshot.isStable) {
        return;
    }
    pruneGlyphs(snapshot);
    pruneMisses(snapshot);
    std::vector<MenuBarItem> candidates = automaticCandidates(snapshot, Runtime::current().clock().date());
    if (candidates.empty()) {
        return;
    }
    std::optional<Instant> settles;
    for (const MenuBarItem& item : candidates) {
        if (std::optional<Instant> drawn = firstSeenDrawn(item.id);
            drawn && *drawn + kDrawnSettle > current) {
            // Keeps the latest settle time. For example, with a one-second settle, icons first
            // drawn at 10.0 s and 10.4 s, checked at 10.5 s, give 11.4 s.
            settles = std::max(settles.value_or(*drawn + kDrawnSettle), *drawn + kDrawnSettle);
        }
    }
    if (settles) {
        armAutomaticCapture(*settles);
        return;
    }
    if (nextAutomatic_ && current < *nextAutomatic_) {
        armAutomaticCapture(*nextAutomatic_);
        return;
    }
    if (std::optional<std::string> reason = busyReason()) {
        log_.debug("automatic capture waits: {}", *reason);
        armAutomaticCapture(current + kBusyRetry);
        return;
    }
    // Set before the pass starts, so checks made during the pass wait until `kPassSpacing` has
    // passed.
    nextAutomatic_ = current + kPassSpacing;
    spawn(automaticPass(shared_from_this(), std::move(candidates)));
}

Task<void> CaptureCoordinator::automaticPass(std::shared_ptr<CaptureCoordinator> self,
                                             std::vector<MenuBarItem> items) {
    // The strong `self` keeps the coordinator alive until the capture returns.
    const int stored = co_await self->capture(std::move(items), "catalog", false, Duration{0}, std::nullopt,
                                              false, [] { return true; });
    // A pass that pictured nothing for a reason is not repeated for a minute.
    if (stored == 0 && self->lastProblem()) {
        const Instant pause = Runtime::current().clock().now() + kFailedPassPause;
        // Pushes the next pass to at least the pause, and never earlier than a later time already
        // set.
        self->nextAutomatic_ = std::max(self->nextAutomatic_.value_or(pause), pause);
    }
}

// One timer serves every deferral. A pending deadline at or before `at` is kept, because its check
// re-arms for anything later. A later pending deadline is cancelled and replaced.
void CaptureCoordinator::armAutomaticCapture(Instant at) {
    if (automaticTask_ && automaticDeadline_ && *automaticDeadline_ <= at) {
        return;
    }
    if (automaticTask_) {
        automaticTask_->cancel();
    }
    automaticDeadline_ = at;
    automaticTask_ = spawn(automaticTimer(at, weak_from_this()));
}

// The timer holds only a weak pointer, so a pending timer does not keep the coordinator alive. A
// cancelled sleep ends it without a check.
Task<void> CaptureCoordinator::automaticTimer(Instant at, std::weak_ptr<CaptureCoordinator> coordinator) {
    if (!co_await sleepUntil(at)) {
        co_return;
    }
    if (auto self = coordinator.lock()) {
        // Cleared before the check, so a re-arm made from inside it is not refused by the
        // pending-deadline test in `armAutomaticCapture`.
        self->automaticTask_.reset();
        self->automaticDeadline_.reset();
        self->considerAutomaticCapture();
    }
}

void CaptureCoordinator::forgetAllGlyphs(const std::string& reason) {
    // The images service is preferred. The cache is emptied directly only when that service is
    // absent. Miss records and the last capture date are reset in either case.
    if (services_.images) {
        services_.images->forgetAll();
    } else if (services_.cache) {
        services_.cache->removeAll();
    }
    misses_.clear();
    lastCaptureDate_.setIfChanged(std::nullopt);
    log_.info("forgot every captured glyph: {}", reason);
}

void CaptureCoordinator::screenCaptureChanged() {
    const bool granted = isScreenCaptureGranted();
    // Only a change acts: a new grant raises the images revision, and a revocation forgets every
    // picture. A repeated report of the same state does nothing.
    if (granted && !wasScreenCaptureGranted_) {
        if (services_.images) {
            services_.images->raiseRevision();
        }
    } else if (!granted && wasScreenCaptureGranted_) {
        forgetAllGlyphs("Screen Recording was revoked");
    }
    wasScreenCaptureGranted_ = granted;
}

// Runs at most once per `kPruneInterval`. A stored picture is kept only while its owner appears in
// the current reading or among the known owners, and only if the system does not mark it never
// captured.
void CaptureCoordinator::pruneGlyphs(const MenuBarSnapshot& snapshot) {
    const Instant current = Runtime::current().clock().now();
    if (lastPrune_ && current - *lastPrune_ < kPruneInterval) {
        return;
    }
    // Stamped even when there is no cache, so the interval still counts.
    lastPrune_ = current;
    if (!services_.cache) {
        return;
    }
    std::set<std::string> owners;
    for (const MenuBarItem& item : snapshot.items) {
        owners.insert(automaticOwnerKey(item.id.ownerID));
    }
    if (services_.known) {
        for (const auto& [groupingID, owner] : services_.known->owners()) {
            if (owner.bundleID) {
                owners.insert(unicode::lowercased(*owner.bundleID));
            }
            for (const std::string& bundleID : owner.ownerBundleIDs) {
                owners.insert(unicode::lowercased(bundleID));
            }
        }
    }
    const std::unordered_set<MenuBarItemKey> stored = services_.cache->storedKeys();
    std::unordered_set<MenuBarItemKey> surviving;
    for (const MenuBarItemKey& key : stored) {
        std::optional<std::string> identifier;
        if (key.discriminator.starts_with(kAutomaticIdentifierPrefix)) {
            identifier = key.discriminator.substr(std::string_view(kAutomaticIdentifierPrefix).size());
        }
        if (owners.contains(automaticOwnerKey(key.ownerID)) &&
            !SystemItemUnits::isNeverCaptured(key.ownerID, identifier)) {
            surviving.insert(key);
        }
    }
    // The cache is asked to prune only when at least one key drops out.
    if (surviving.size() < stored.size()) {
        services_.cache->prune(surviving);
    }
}

}  // namespace ombrix
