// The strategy `pressHidden`: pressing a hidden icon through Accessibility without revealing every icon.
//
// The icon is pressed where it is, or shown alone first (`placeAlone`) so that its menu opens beside it.
// It is pressed where it is only when that is still where it was last seen shown alone and lies against
// the chevron or other drawn icons; otherwise its app is revealed alone for a moment. A reveal that does
// not draw the icon in time, or draws it where no menu can open (under a camera housing), falls back to
// pressing it where it is. A shown-alone icon gets a second press when the first showed nothing, after
// one late look, since some apps ignore a press that comes while their icon is still being drawn; a menu
// that opened in the wrong place is never pressed open again.
#include "opening/press_hidden_strategy.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "menubar/drawn_items_reader.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

using Result = StrategyResult;
using Placement = AlonePlacement;
constexpr const char* kNoSuchItem = "the app lists no such status item";

Result resultOf(Result::Kind kind, std::string reason = {}) {
    Result result;
    result.kind = kind;
    result.reason = std::move(reason);
    return result;
}

// What a press that the item cannot take answers: a secondary open just does not apply.
Result noActionResult(OpenAction action) {
    return action == OpenAction::secondary
               ? resultOf(Result::Kind::skipped, "the item does not offer AXShowMenu")
               : resultOf(Result::Kind::failed, "the item does not offer AXPress");
}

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

std::string PressHiddenStrategy::freshFrameNote(Duration after) {
    return "its frame fresh after " + std::to_string(roundedMilliseconds(after)) + " ms";
}

std::optional<StrategyResult> PressHiddenStrategy::spotlightAnswer(const StrategyResult& pressed,
                                                                   OpenAttempt& attempt,
                                                                   std::shared_ptr<RevealLease> lease) const {
    // Spotlight's panel is no window the evidence wait can see: a press that showed nothing at all (not
    // a misplaced menu) is taken as opened.
    const bool applies = pressed.kind == Result::Kind::failed && attempt.unansweredPress &&
                         usesRestrictionService() && services_.systemItemID &&
                         services_.systemItemID(attempt.item) == kSpotlightID;
    if (!applies) {
        return std::nullopt;
    }
    attempt.unansweredPress.reset();
    Result result = resultOf(Result::Kind::assumedOpened);
    result.by = OpenStrategy::pressHidden;
    result.lease = std::move(lease);
    return result;
}

Task<StrategyResult> PressHiddenStrategy::run(OpenAttempt& attempt) {
    std::optional<LiveItem> live = co_await reads()->liveItem(attempt.item);
    if (!live && co_await isCancelled()) {
        co_return resultOf(Result::Kind::cancelled);
    }
    // The placement runs without a live item too: Spotlight and an unsettled icon are shown all the same.
    const Placement placement = co_await placeAlone(attempt, live);
    if (placement.kind == Placement::Kind::cancelled) {
        co_return resultOf(Result::Kind::cancelled);
    }
    if (placement.kind == Placement::Kind::notPlaced) {
        if (!live) {
            co_return resultOf(Result::Kind::failed, kNoSuchItem);
        }
        std::optional<std::string> action = OpenerPresses::actionName(attempt.action, live->actions);
        if (!action) {
            co_return noActionResult(attempt.action);
        }
        const std::optional<Rect> frame = live->frame;
        Result pressed = co_await presses()->pressAndAwaitEvidence(
            std::move(*live), std::move(*action), OpenStrategy::pressHidden, OpenerPresses::kEvidenceWait,
            nullptr, attempt);
        if (std::optional<Result> assumed = spotlightAnswer(pressed, attempt, nullptr)) {
            co_return std::move(*assumed);
        }
        co_await presses()->learnSelfPlacing(pressed, frame, attempt);
        co_return pressed;
    }
    std::shared_ptr<RevealLease> lease = placement.lease;
    if (!live) {
        live = co_await reads()->liveItem(attempt.item);
        if (!live) {
            lease->end(kNoSuchItem);
            co_return co_await isCancelled() ? resultOf(Result::Kind::cancelled)
                                             : resultOf(Result::Kind::failed, kNoSuchItem);
        }
    }
    std::optional<std::string> action = OpenerPresses::actionName(attempt.action, live->actions);
    if (!action) {
        lease->end("the item does not offer the action");
        co_return noActionResult(attempt.action);
    }
    co_return co_await pressPlaced(attempt, std::move(*action), std::move(lease));
}

Task<StrategyResult> PressHiddenStrategy::pressPlaced(OpenAttempt& attempt, std::string action,
                                                      std::shared_ptr<RevealLease> lease) {
    bool pressedTwice = false;
    Result last = resultOf(Result::Kind::failed, kNoSuchItem);
    while (true) {
        // Afresh before each press: showing the icon alone may have moved its element.
        std::optional<LiveItem> live = co_await reads()->liveItem(attempt.item);
        if (!live) {
            last = resultOf(Result::Kind::failed, kNoSuchItem);
            break;
        }
        const std::optional<Rect> frame = live->frame;
        last = co_await presses()->pressAndAwaitEvidence(std::move(*live), action, OpenStrategy::pressHidden,
                                                         OpenerPresses::kEvidenceWait, lease, attempt);
        if (last.kind == Result::Kind::opened) {
            co_await presses()->learnSelfPlacing(last, frame, attempt);
            co_return last;
        }
        // A menu that opened in the wrong place, or a cancel, ends the presses.
        if (last.kind != Result::Kind::failed || !attempt.unansweredPress) {
            break;
        }
        if (std::optional<Result> assumed = spotlightAnswer(last, attempt, lease)) {
            co_return std::move(*assumed);
        }
        if (pressedTwice) {
            break;
        }
        pressedTwice = true;
        co_await sleepFor(kSecondPressPause);
        if (co_await isCancelled()) {
            break;
        }
        // The first press may have opened its menu late; the look consumes that press.
        if (std::optional<Result> late = co_await presses()->lateOpen(attempt, lease)) {
            co_return std::move(*late);
        }
    }
    if (co_await isCancelled()) {
        lease->end("cancelled");
        co_return resultOf(Result::Kind::cancelled);
    }
    // The strategies after this one press the icon still shown alone, without a new reveal.
    attempt.placedLease = std::move(lease);
    co_return last;
}

Task<AlonePlacement> PressHiddenStrategy::placeAlone(OpenAttempt& attempt, std::optional<LiveItem> live) {
    if (!usesRestrictionService() || attempt.revealsEverything) {
        co_return notPlaced();
    }
    const MenuBarItem& item = attempt.item;
    if (services_.systemItemID && services_.systemItemID(item) == kSpotlightID) {
        co_return co_await revealForPlacement(attempt);
    }
    // Such an app opens its menu at its drawn icon by itself, wherever it reports the icon.
    const std::optional<std::string>& bundleID = item.owner.bundleID;
    if (bundleID && !bundleID->empty() && services_.strategies &&
        services_.strategies->selfPlacing().contains(unicode::lowercased(*bundleID))) {
        co_return notPlaced();
    }
    if (services_.isDrawnStateUnsettled ? services_.isDrawnStateUnsettled(item)
                                        : isDrawnStateUnsettled(item)) {
        co_return co_await showAlone(attempt, std::move(live), true);
    }
    const std::optional<DrawnSnapshot> drawn = co_await reads()->drawnSnapshot();
    if (!drawn || !drawn->isComplete) {
        co_return co_await isCancelled() ? cancelledPlacement() : notPlaced();
    }
    if (services_.preferences->hiddenOpenStyle() == HiddenOpenStyle::underChevron &&
        co_await isPressableWhereItIs(attempt, live, *drawn)) {
        co_return notPlaced();
    }
    co_return co_await showAlone(attempt, std::move(live), false);
}

Task<bool> PressHiddenStrategy::isPressableWhereItIs(const OpenAttempt& attempt,
                                                     const std::optional<LiveItem>& live,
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
    const std::optional<Rect> display = reads()->displayUnderPointer();
    if (display && !display->contains(live->frame->center())) {
        co_return false;
    }
    auto onPointerDisplay = [&](const DrawnItem& d) {
        return !display || display->contains(d.frame.center());
    };
    std::optional<Rect> chevron;
    std::vector<Rect> anchors;
    for (const DrawnItem& d : drawn.items) {
        if (d.pid == services_.ownPID && !chevron && onPointerDisplay(d)) {
            chevron = d.frame;
        }
        if (d.pid != item.pid && onPointerDisplay(d)) {
            anchors.push_back(d.frame);
        }
    }
    const std::vector<Rect> candidates = co_await reads()->otherItemFrames(item);
    co_return MenuPlacement::isChainedToAnchor(live->frame, chevron, anchors, candidates);
}

Task<AlonePlacement> PressHiddenStrategy::showAlone(OpenAttempt& attempt, std::optional<LiveItem> live,
                                                    bool unsettled) {
    const MenuBarItem item = attempt.item;
    std::shared_ptr<RevealLease> lease = appLease(item, attempt.quiet, attempt.unitOpen, attempt.label);
    const std::optional<FoundFrames> drawn = co_await reads()->waitUntilDrawn(item, kAloneDrawWait);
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
    const std::vector<Rect> kept = onDisplay(drawn->frames, reads()->displayUnderPointer());
    const std::optional<Rect> nearLive = live ? live->frame : std::nullopt;
    const Rect chosen = chooseDrawnFrame(kept, nearLive, 0).value_or(drawn->frames.front());
    if (!reads()->isInReachableBar(chosen)) {
        attempt.placementFellBack = true;
        lease->end("drawn where no menu can open under it");
        log_.info("open {}: shown alone, but not in a menu bar in view; pressed where it was", attempt.label);
        co_return notPlaced();
    }
    const std::optional<AgreeingFrame> fresh = co_await reads()->waitForAgreeingFrame(item);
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

std::shared_ptr<RevealLease> PressHiddenStrategy::appLease(const MenuBarItem& item, bool isQuiet,
                                                           bool isUnnamed, const std::string& label) const {
    RevealLease::Reveal reveal;
    reveal.bundleIDs = services_.hiding->hiddenKeys(item.owner);
    reveal.isUnnamed = isUnnamed;
    // The lease writes the "revealing" line itself.
    return tracked(std::make_shared<RevealLease>(services_.hiding, std::move(reveal), label, log_, isQuiet,
                                                 kAloneLease));
}

Task<AlonePlacement> PressHiddenStrategy::revealForPlacement(OpenAttempt& attempt) {
    std::shared_ptr<RevealLease> lease = appLease(attempt.item, false, true, attempt.label);
    const std::optional<FoundFrames> drawn = co_await reads()->waitUntilDrawn(attempt.item, kAloneDrawWait);
    const bool cancelled = co_await isCancelled();
    if (drawn && !cancelled) {
        lease->setDrawnAt(drawnSince(drawn->atOnce, attempt.item));
        co_return Placement{Placement::Kind::placed, std::move(lease)};
    }
    lease->end(cancelled ? "cancelled" : "not drawn after its lease");
    attempt.placementFellBack = true;
    co_return Placement{cancelled ? Placement::Kind::cancelled : Placement::Kind::notPlaced, nullptr};
}

}  // namespace ombrix
