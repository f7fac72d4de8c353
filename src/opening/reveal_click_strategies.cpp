// The two reveal strategies' own steps: on macOS 27 revealing an icon, waiting for the menu bar agent to
// draw it and clicking it there; on every version revealing it for the person's own click under a hint.
//
// Every lease taken here leaves in an `opened` or `awaitingClick` result or is ended before the answer
// returns; a lease that showed the icon alone for `pressHidden` is taken over as it stands.
#include <algorithm>
#include <utility>

#include "opening/reveal_click_strategies.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"

namespace ombrix {

namespace {

using RevealKind = StrategyResult::Kind;

std::string notDrawnReason() {
    return "not drawn within " + std::to_string(roundedMilliseconds(OpenerStrategyBase::kDrawAfterReveal)) +
           " ms of the reveal";
}

}  // namespace

RevealThenClickStrategy::RevealThenClickStrategy(StrategyKit kit,
                                                 std::shared_ptr<RevealThenPressStrategy> below27)
    : OpenerStrategyBase(std::move(kit)), below27_(std::move(below27)) {}

Task<StrategyResult> RevealThenClickStrategy::run(OpenAttempt& attempt) {
    if (!usesRestrictionService()) {
        co_return co_await below27_->run(attempt);
    }
    if (!services_.permissions || !services_.permissions->preflightPostEventAccess()) {
        // The placed lease stays where it is, for the strategies that follow.
        co_return StrategyResult::of(RevealKind::skipped, "this process may not post events");
    }
    std::shared_ptr<RevealLease> lease = std::move(attempt.placedLease);
    attempt.placedLease.reset();
    if (!lease) {
        lease = revealApp(attempt);
    }
    co_return co_await clickRevealed(attempt, std::move(lease));
}

Task<StrategyResult> RevealThenClickStrategy::clickRevealed(OpenAttempt& attempt,
                                                            std::shared_ptr<RevealLease> lease) {
    const std::optional<FoundFrames> drawn = co_await waitUntilDrawnAfterReveal(attempt);
    if (!drawn) {
        co_await retireIfUnlisted(attempt);
        const bool cancelled = co_await isCancelled();
        lease->end(kRevealThenClickEnded);
        co_return cancelled ? StrategyResult::of(RevealKind::cancelled)
                            : StrategyResult::of(RevealKind::failed, notDrawnReason());
    }
    if (!lease->drawnAt()) {
        lease->setDrawnAt(drawnSince(drawn->atOnce, attempt.item));
    }
    if (isDrawnStateUnsettled(attempt.item)) {
        log_.info("open {}: drawn after the reveal", attempt.label);
    } else {
        log_.info("open {}: drawn {} ms after the reveal{}", attempt.label,
                  roundedMilliseconds(drawn->waited), drawn->atOnce ? " (it already was)" : "");
    }
    if (!drawn->atOnce) {
        // Just drawn: the agent may still be moving it into place. A cancelled sleep goes on to the check.
        co_await sleepFor(kSettleAfterDraw);
        if (co_await isCancelled()) {
            lease->end(kRevealThenClickEnded);
            co_return StrategyResult::of(RevealKind::cancelled);
        }
    }
    if (std::optional<StrategyResult> late = co_await presses()->lateOpen(attempt, lease)) {
        co_return *late;
    }
    ClickLocator locator = [reads = reads(), item = attempt.item] { return reads->stableClickFrame(item); };
    BarTest barTest = [reads = reads()](Point point) { return reads->isOnShownMenuBar(point); };
    StrategyResult clicked =
        co_await clickAndAwaitEvidence(attempt, lease, std::move(locator), std::move(barTest));
    if (clicked.kind != RevealKind::opened) {
        lease->end(kRevealThenClickEnded);
    }
    co_return clicked;
}

Task<std::optional<OpenerReads::FoundFrames>> RevealForClickStrategy::revealedForClickFrames(
    OpenAttempt& attempt) {
    if (usesRestrictionService()) {
        co_return co_await waitUntilDrawnAfterReveal(attempt);
    }
    co_return co_await reads()->settledFrames(attempt.item);
}

Task<StrategyResult> RevealForClickStrategy::run(OpenAttempt& attempt) {
    Clock& clock = Runtime::current().clock();
    std::shared_ptr<RevealLease> lease = revealApp(attempt, kForClickLease);
    const std::optional<FoundFrames> found = co_await revealedForClickFrames(attempt);
    if (!found || found->frames.empty()) {
        co_await retireIfUnlisted(attempt);
        const bool cancelled = co_await isCancelled();
        lease->end(kRevealForClickEnded);
        co_return cancelled ? StrategyResult::of(RevealKind::cancelled)
                            : StrategyResult::of(RevealKind::failed, notDrawnReason());
    }
    lease->setDrawnAt(drawnSince(found->atOnce, attempt.item));
    if (!usesRestrictionService()) {
        // The divider may still be moving the revealed icons; the hint goes under the icon once it rests.
        if (!co_await click()->waitForOwnChangesToSettle()) {
            lease->end(kRevealForClickEnded);
            co_return StrategyResult::of(RevealKind::cancelled);
        }
        if (!found->atOnce && !isDrawnStateUnsettled(attempt.item)) {
            if (const std::shared_ptr<OpenedItemPictures> opened = pictures()) {
                opened->start(attempt.item, lease->drawnAt(), attempt.quiet, attempt.unitOpen);
            }
        }
    }
    if (std::optional<StrategyResult> late = co_await presses()->lateOpen(attempt, lease)) {
        co_return *late;
    }
    std::set<uint32_t> baseline = co_await services_.sessions->onScreenWindowIDs();
    if (co_await isCancelled()) {
        lease->end(kRevealForClickEnded);
        co_return StrategyResult::of(RevealKind::cancelled);
    }
    const Rect under = chooseDrawnFrame(found->frames, attempt.item.appFrame, attempt.item.index)
                           .value_or(found->frames.front());
    const Instant deadline = lease->expiresAt() - kClickDeadlineMargin;
    if (services_.hint) {
        const std::string text =
            localized(attempt.action == OpenAction::secondary ? kRightClickHintKey : kClickHintKey);
        services_.hint->show(text, std::max(deadline - clock.now(), Duration{0}),
                             reads()->geometry().toAX(under));
    }
    StrategyResult result = StrategyResult::of(RevealKind::awaitingClick);
    result.lease = std::move(lease);
    result.baseline = std::move(baseline);
    result.deadline = deadline;
    co_return result;
}

}  // namespace ombrix
