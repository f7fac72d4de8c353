// The two moments the capture coordinator pictures icons because they are known to be drawn: an icon
// the opener has just revealed, and icons the hiding controller is about to hide.
#include <algorithm>

#include "pictures/capture_coordinator.h"
#include "runtime/main_thread.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Stands in for the app's name in the capture reason whenever a held or system icon is involved.
constexpr const char* kMomentsHeldName = "an item";

Instant momentsNow() {
    return Runtime::current().clock().now();
}

Date momentsToday() {
    return Runtime::current().clock().date();
}

}  // namespace

// -- An opened icon --

Task<void> CaptureCoordinator::captureOpenedItem(MenuBarItem item, std::optional<Instant> drawnAt,
                                                 bool isSystemItem) {
    // Targets are every icon of the opened icon's process plus the opened icon itself. On macOS 26
    // they also include held icons and icons of hidden owners from other processes. Icons already
    // in flight, icons with a picture younger than `kOpenedRenewalAge`, and (below macOS 26) an
    // opened icon that already has any picture are dropped. What remains is captured once the
    // opened icon has settled.
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!isStarted_ || !isScreenCaptureGranted() || item.pid == services_.ownPID || !services_.cache) {
        co_return;
    }
    // Keeps the coordinator alive across the cache load and the sleep below.
    auto self = shared_from_this();
    if (!services_.cache->isLoaded()) {
        co_await services_.cache->load();
    }
    const Date today = momentsToday();
    // Without a catalog the reading is empty, and only the opened icon remains a target.
    const MenuBarSnapshot empty;
    const MenuBarSnapshot& snapshot = services_.catalog ? services_.catalog->snapshot() : empty;
    std::vector<MenuBarItem> targets;
    bool hasOpened = false;
    for (const MenuBarItem& sibling : snapshot.items) {
        if (sibling.pid == item.pid) {
            targets.push_back(sibling);
            hasOpened = hasOpened || sibling.id == item.id;
        }
    }
    // The opened icon is the one known to be drawn: it stays a target even when the reading missed it.
    if (!hasOpened) {
        targets.push_back(item);
    }
    const std::set<std::string> heldKeys =
        services_.heldHiddenItemKeys ? services_.heldHiddenItemKeys() : std::set<std::string>();
    // On macOS 26 a hidden icon can be pictured only while it shows, and an open shows them all.
    if (source_ == CaptureSource::statusWindows(false)) {
        const std::set<std::string> hiddenOwners =
            lowercasedKeys(services_.hiddenOwnerKeys ? services_.hiddenOwnerKeys() : std::set<std::string>());
        for (const MenuBarItem& other : snapshot.items) {
            if (other.pid == item.pid || other.pid == services_.ownPID) {
                continue;
            }
            if (heldKeys.contains(other.id.description()) ||
                (other.owner.bundleID && hiddenOwners.contains(unicode::lowercased(*other.owner.bundleID)))) {
                targets.push_back(other);
            }
        }
    }
    // Below macOS 26 the opened icon's hidden window can be pictured any time.
    const bool keepsOpened = source_ == CaptureSource::statusWindows(true) && services_.cache->glyph(item.id);
    std::vector<MenuBarItem> chosen;
    for (const MenuBarItem& target : targets) {
        if (inFlight_.contains(target.id)) {
            continue;
        }
        if (std::optional<CachedGlyph> glyph = usableGlyph(target);
            glyph && today - glyph->capturedAt <= kOpenedRenewalAge) {
            continue;
        }
        if (keepsOpened && target.id == item.id) {
            continue;
        }
        chosen.push_back(target);
    }
    if (chosen.empty()) {
        co_return;
    }
    // Set when the opened icon is a system icon or any chosen icon is held, and then passed to
    // `capture`.
    bool held = isSystemItem;
    for (const MenuBarItem& target : chosen) {
        held = held || heldKeys.contains(target.id.description());
    }
    const std::string name = held ? kMomentsHeldName : item.owner.bundleID.value_or(item.owner.name);
    const Duration settle = settleTime(item.id, drawnAt);
    // Sleeps only the part of the settle beyond the minimum, which is then passed to `capture`.
    // For example, a settle of 800 ms with a minimum of 200 ms sleeps 600 ms. A cancelled sleep
    // skips the capture.
    if (settle > kMinimumSettle && !co_await sleepFor(settle - kMinimumSettle)) {
        co_return;
    }
    (void)co_await capture(std::move(chosen), "revealed " + name, false, kMinimumSettle, std::nullopt, held,
                           [] { return true; });
}

// -- Before hiding --

Task<void> CaptureCoordinator::captureBeforeHiding(std::set<std::string> ownerIDs,
                                                   std::set<std::string> itemKeys) {
    // Suspends the hiding caller until the pictures are stored, `kBeforeHidingLimit` passes, a
    // newer request arrives or `endBeforeHidingWait` is called. It returns at once when no named
    // icon is drawn.
    OMBRIX_ASSERT_MAIN_THREAD();
    // Below macOS 26 hidden status windows can still be pictured after hiding: nothing needs to be
    // taken now.
    if (!isStarted_ || !isScreenCaptureGranted() || (ownerIDs.empty() && itemKeys.empty()) ||
        source_ == CaptureSource::statusWindows(true) || !services_.catalog) {
        co_return;
    }
    const std::set<std::string> owners = lowercasedKeys(ownerIDs);
    const auto named = [&](const MenuBarItem& item) {
        // An owner match leaves out this process's own icons. A key match does not.
        return (item.pid != services_.ownPID && item.owner.bundleID &&
                owners.contains(unicode::lowercased(*item.owner.bundleID))) ||
               itemKeys.contains(item.id.description());
    };
    const std::vector<MenuBarItem>& items = services_.catalog->snapshot().items;
    if (std::none_of(items.begin(), items.end(),
                     [&](const MenuBarItem& item) { return item.drawnFrame && named(item); })) {
        co_return;
    }
    auto self = shared_from_this();
    const Instant start = momentsNow();
    Task<int> pictures = beforeHidingCapture(self, owners, itemKeys, !ownerIDs.empty(), start);
    std::shared_ptr<ResumeOnce<bool>> mine;
    const bool done = co_await withContinuation<bool>([&](Continuation<bool> continuation) {
        mine = startBeforeHidingWait(std::move(continuation), std::move(pictures));
    });
    // Clears the shared wait only if it is still this request's, so a newer request's wait is not
    // dropped.
    if (beforeHidingWait_ == mine) {
        beforeHidingWait_.reset();
    }
    if (!done) {
        log_.info("before hiding: still capturing after {} ms; hiding goes ahead",
                  roundedMilliseconds(momentsNow() - start));
    }
}

// Three things can resume the new wait: the finished capture with true, the time limit with false,
// or a newer request or `endBeforeHidingWait` with false. The capture keeps running whichever
// comes first.
std::shared_ptr<ResumeOnce<bool>> CaptureCoordinator::startBeforeHidingWait(Continuation<bool> continuation,
                                                                            Task<int> capture) {
    auto wait = std::make_shared<ResumeOnce<bool>>(std::move(continuation));
    // A newer request lets the older hiding go ahead at once; its pictures go on.
    if (beforeHidingWait_) {
        beforeHidingWait_->resume(false);
    }
    beforeHidingWait_ = wait;
    spawn(std::move(capture), [wait](int) { wait->resume(true); });
    spawn(beforeHidingLimit(wait));
    return wait;
}

// The sleep's result is ignored, so the wait is resumed with false even when the sleep ends early.
Task<void> CaptureCoordinator::beforeHidingLimit(std::shared_ptr<ResumeOnce<bool>> wait) {
    (void)co_await sleepFor(kBeforeHidingLimit);
    wait->resume(false);
}

void CaptureCoordinator::endBeforeHidingWait() {
    if (beforeHidingWait_) {
        beforeHidingWait_->resume(false);
    }
}

// Picks drawn, named icons that are not in flight, have no picture younger than
// `kOpenedRenewalAge`, and, on the bar window source, were first drawn at least `kDrawnSettle`
// ago. Every capture it makes gets the same discard time, counted from the request's start.
Task<int> CaptureCoordinator::beforeHidingCapture(std::shared_ptr<CaptureCoordinator> self,
                                                  std::set<std::string> owners, std::set<std::string> keys,
                                                  bool ownersGiven, Instant start) {
    if (self->services_.cache && !self->services_.cache->isLoaded()) {
        co_await self->services_.cache->load();
    }
    const Instant current = momentsNow();
    const Date today = momentsToday();
    const bool barWindow = self->source_.kind == CaptureSource::Kind::menubarWindow;
    std::vector<MenuBarItem> candidates;
    for (const MenuBarItem& item : self->services_.catalog->snapshot().items) {
        if (!item.drawnFrame || item.pid == self->services_.ownPID) {
            continue;
        }
        if (!keys.contains(item.id.description()) &&
            !(item.owner.bundleID && owners.contains(unicode::lowercased(*item.owner.bundleID)))) {
            continue;
        }
        if (self->inFlight_.contains(item.id)) {
            continue;
        }
        if (std::optional<CachedGlyph> glyph = self->usableGlyph(item);
            glyph && today - glyph->capturedAt <= kOpenedRenewalAge) {
            continue;
        }
        // On the bar window source an icon drawn less than a second ago may still be drawing.
        if (std::optional<Instant> drawn = self->firstSeenDrawn(item.id);
            barWindow && drawn && current - *drawn < kDrawnSettle) {
            continue;
        }
        candidates.push_back(item);
    }
    const std::optional<Instant> discardAfter = start + kBeforeHidingDiscard;
    const auto always = [] { return true; };
    if (candidates.empty()) {
        co_return 0;
    }
    // On the bar window source, icons named one by one get a brief run of their own after the owners'.
    if (!(barWindow && ownersGiven && !keys.empty())) {
        co_return co_await self->capture(std::move(candidates), "before hiding", false, Duration{0},
                                         discardAfter, !keys.empty(), always);
    }
    std::vector<MenuBarItem> keyed;
    std::vector<MenuBarItem> others;
    for (MenuBarItem& item : candidates) {
        (keys.contains(item.id.description()) ? keyed : others).push_back(std::move(item));
    }
    int stored = 0;
    if (!others.empty()) {
        stored += co_await self->capture(std::move(others), "before hiding", false, Duration{0}, discardAfter,
                                         false, always);
    }
    // The keyed run comes second and is the only one marked held.
    if (!keyed.empty()) {
        stored += co_await self->capture(std::move(keyed), "before hiding", false, Duration{0}, discardAfter,
                                         true, always);
    }
    co_return stored;
}

}  // namespace ombrix
