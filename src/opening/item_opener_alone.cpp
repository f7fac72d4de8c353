// Showing a hidden icon alone before it is pressed, on macOS 27.
//
// A hidden icon is not drawn, but a press opens its menu wherever its app says the icon is: under the
// chevron when macOS keeps it there, or off screen. The icon is pressed where it is only when that is
// still where it was last seen shown alone and lies against the chevron or other drawn icons; otherwise
// its app is revealed alone for a moment, so that the menu opens beside its own icon. A reveal that does
// not draw the icon in time, or draws it where no menu can open (under a camera housing), falls back to
// pressing it where it is.
#include <algorithm>
#include <iterator>
#include <utility>

#include "menubar/drawn_items_reader.h"
#include "opening/item_opener.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

using Placement = ItemOpener::Placement;

Placement notPlaced() {
    return Placement{Placement::Kind::notPlaced, nullptr};
}

Placement cancelledPlacement() {
    return Placement{Placement::Kind::cancelled, nullptr};
}

// The frames whose centre lies on `display`; all of them when there is none or none lies on it.
std::vector<Rect> onDisplay(const std::vector<Rect>& frames, const std::optional<Rect>& display) {
    if (!display) {
        return frames;
    }
    std::vector<Rect> kept;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(kept),
                 [&](const Rect& frame) { return display->contains(frame.center()); });
    return kept.empty() ? frames : kept;
}

}  // namespace

Task<ItemOpener::Placement> ItemOpener::placeAlone(Attempt& attempt, std::optional<LiveItem> live) {
    if (!usesRestrictionService() || attempt.revealsEverything) {
        co_return notPlaced();
    }
    const MenuBarItem& item = attempt.item;
    if (env_.systemItemID && env_.systemItemID(item) == kSpotlightID) {
        co_return co_await revealForPlacement(attempt);
    }
    // Such an app opens its menu at its drawn icon by itself, wherever it reports the icon.
    const std::optional<std::string>& bundleID = item.owner.bundleID;
    if (bundleID && !bundleID->empty() && env_.strategies &&
        env_.strategies->selfPlacing().contains(unicode::lowercased(*bundleID))) {
        co_return notPlaced();
    }
    if (requests_.isDrawnStateUnsettled ? requests_.isDrawnStateUnsettled(item)
                                        : isDrawnStateUnsettled(item)) {
        co_return co_await showAlone(attempt, std::move(live), true);
    }
    const std::optional<DrawnSnapshot> drawn = co_await reads_->drawnSnapshot();
    if (!drawn || !drawn->isComplete) {
        co_return co_await isCancelled() ? cancelledPlacement() : notPlaced();
    }
    if (requests_.preferences->hiddenOpenStyle() == HiddenOpenStyle::underChevron &&
        co_await isPressableWhereItIs(attempt, live, *drawn)) {
        co_return notPlaced();
    }
    co_return co_await showAlone(attempt, std::move(live), false);
}

Task<bool> ItemOpener::isPressableWhereItIs(const Attempt& attempt, const std::optional<LiveItem>& live,
                                            const DrawnSnapshot& drawn) {
    const MenuBarItem& item = attempt.item;
    const bool appDrawn = std::any_of(drawn.items.begin(), drawn.items.end(),
                                      [&](const DrawnItem& d) { return d.pid == item.pid; });
    if (appDrawn || !live || !live->frame) {
        co_return false;
    }
    auto solo = soloFrames_.find(item.id);
    if (solo == soloFrames_.end() || !framesNearlyEqual(solo->second, *live->frame)) {
        co_return false;
    }
    const std::optional<Rect> display = reads_->displayUnderPointer();
    if (display && !display->contains(live->frame->center())) {
        co_return false;
    }
    auto onPointerDisplay = [&](const DrawnItem& d) {
        return !display || display->contains(d.frame.center());
    };
    std::optional<Rect> chevron;
    std::vector<Rect> anchors;
    for (const DrawnItem& d : drawn.items) {
        if (d.pid == env_.ownPID && !chevron && onPointerDisplay(d)) {
            chevron = d.frame;
        }
        if (d.pid != item.pid && onPointerDisplay(d)) {
            anchors.push_back(d.frame);
        }
    }
    const std::vector<Rect> candidates = co_await reads_->otherItemFrames(item);
    co_return MenuPlacement::isChainedToAnchor(live->frame, chevron, anchors, candidates);
}

Task<ItemOpener::Placement> ItemOpener::showAlone(Attempt& attempt, std::optional<LiveItem> live,
                                                  bool unsettled) {
    const MenuBarItem item = attempt.item;
    std::shared_ptr<RevealLease> lease = appLease(item, attempt.quiet, attempt.unitOpen, attempt.label);
    const std::optional<FoundFrames> drawn = co_await reads_->waitUntilDrawn(item, kAloneDrawWait);
    if (!drawn) {
        if (co_await isCancelled()) {
            lease->end("cancelled");
            co_return cancelledPlacement();
        }
        lease->end("not drawn in time to place it");
        attempt.placementFellBack = true;
        log_.info("open {}: not drawn within {} ms of showing it alone; pressed where it was", attempt.label,
                  roundedMilliseconds(kAloneDrawWait));
        co_return notPlaced();
    }
    lease->setDrawnAt(drawnSince(drawn->atOnce, item));
    const std::vector<Rect> kept = onDisplay(drawn->frames, reads_->displayUnderPointer());
    const std::optional<Rect> nearLive = live ? live->frame : std::nullopt;
    const Rect chosen = chooseDrawnFrame(kept, nearLive, 0).value_or(drawn->frames.front());
    if (!reads_->isInReachableBar(chosen)) {
        attempt.placementFellBack = true;
        lease->end("drawn where no menu can open under it");
        log_.info("open {}: shown alone, but not in a menu bar in view; pressed where it was", attempt.label);
        co_return notPlaced();
    }
    const std::optional<AgreeingFrame> fresh = co_await reads_->waitForAgreeingFrame(item);
    if (co_await isCancelled()) {
        lease->end("cancelled");
        co_return cancelledPlacement();
    }
    if (fresh) {
        soloFrames_[item.id] = fresh->frame;
    }
    attempt.placed = true;
    if (unsettled) {
        log_.info("open {}: shown alone first, so its menu opens beside it", attempt.label);
    } else {
        log_.info("open {}: shown alone first, so its menu opens beside it: drawn {} ms after{}, {}",
                  attempt.label, roundedMilliseconds(drawn->waited), drawn->atOnce ? " (it already was)" : "",
                  fresh ? freshFrameNote(fresh->waited) : "its frame not fresh in time");
    }
    co_return Placement{Placement::Kind::placed, std::move(lease)};
}

}  // namespace ombrix
