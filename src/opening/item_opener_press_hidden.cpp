// The strategy `pressHidden`: pressing a hidden icon through Accessibility without revealing every icon.
//
// The icon is pressed where it is, or shown alone first (`placeAlone`) so that its menu opens beside
// it. A shown-alone icon gets a second press when the first showed nothing, after one late look, since
// some apps ignore a press that comes while their icon is still being drawn; a menu that opened in the
// wrong place is never pressed open again. The placement's lease is always accounted for: it travels on
// with what opened, is parked in the attempt's `placedLease` for the strategies after this one, or ends.
#include <utility>

#include "opening/item_opener.h"

namespace ombrix {

namespace {

using Result = ItemOpener::StrategyResult;

constexpr const char* kNoSuchItem = "the app lists no such status item";

Result resultOf(Result::Kind kind, std::string reason = {}) {
    Result result;
    result.kind = kind;
    result.reason = std::move(reason);
    return result;
}

// What a press that the item cannot take answers: a secondary open just does not apply.
Result noActionResult(ItemOpener::Action action) {
    return action == ItemOpener::Action::secondary
               ? resultOf(Result::Kind::skipped, "the item does not offer AXShowMenu")
               : resultOf(Result::Kind::failed, "the item does not offer AXPress");
}

}  // namespace

std::optional<ItemOpener::StrategyResult> ItemOpener::spotlightAnswer(
    const StrategyResult& pressed, Attempt& attempt, std::shared_ptr<RevealLease> lease) const {
    // Spotlight's panel is no window the evidence wait can see: a press that showed nothing at all (not
    // a misplaced menu) is taken as opened.
    const bool applies = pressed.kind == Result::Kind::failed && attempt.unansweredPress &&
                         usesRestrictionService() && env_.systemItemID &&
                         env_.systemItemID(attempt.item) == kSpotlightID;
    if (!applies) {
        return std::nullopt;
    }
    attempt.unansweredPress.reset();
    Result result = resultOf(Result::Kind::assumedOpened);
    result.by = OpenStrategy::pressHidden;
    result.lease = std::move(lease);
    return result;
}

Task<ItemOpener::StrategyResult> ItemOpener::pressHidden(Attempt& attempt) {
    std::optional<LiveItem> live = co_await reads_->liveItem(attempt.item);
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
        Result pressed = co_await presses_->pressAndAwaitEvidence(
            std::move(*live), std::move(*action), OpenStrategy::pressHidden, OpenerPresses::kEvidenceWait,
            nullptr, attempt);
        if (std::optional<Result> assumed = spotlightAnswer(pressed, attempt, nullptr)) {
            co_return std::move(*assumed);
        }
        co_await presses_->learnSelfPlacing(pressed, frame, attempt);
        co_return pressed;
    }
    std::shared_ptr<RevealLease> lease = placement.lease;
    if (!live) {
        live = co_await reads_->liveItem(attempt.item);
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

Task<ItemOpener::StrategyResult> ItemOpener::pressPlaced(Attempt& attempt, std::string action,
                                                         std::shared_ptr<RevealLease> lease) {
    bool pressedTwice = false;
    Result last = resultOf(Result::Kind::failed, kNoSuchItem);
    while (true) {
        // Afresh before each press: showing the icon alone may have moved its element.
        std::optional<LiveItem> live = co_await reads_->liveItem(attempt.item);
        if (!live) {
            last = resultOf(Result::Kind::failed, kNoSuchItem);
            break;
        }
        const std::optional<Rect> frame = live->frame;
        last = co_await presses_->pressAndAwaitEvidence(std::move(*live), action, OpenStrategy::pressHidden,
                                                        OpenerPresses::kEvidenceWait, lease, attempt);
        if (last.kind == Result::Kind::opened) {
            co_await presses_->learnSelfPlacing(last, frame, attempt);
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
        if (std::optional<Result> late = co_await presses_->lateOpen(attempt, lease)) {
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

}  // namespace ombrix
