// Below macOS 27: bringing a hidden icon into view and pressing it there, with a posted click as the
// last resort.
//
// The icon is shown beside the chevron when a peek places it, else every hidden icon of its app (or every
// hidden icon) is revealed and the icon is waited for in the bar. The peek moves nothing here: a lease
// with the icon's key as its peek key makes the hiding controller run it and record its answer in its
// peek record, which is read between short sleeps once the chevron holds its length (a pending change
// would move the landing place away). A press that opened the menu in the wrong place (beside the hidden
// icons, or away from the peeked icon) gets one more press; a press that showed nothing at all is followed
// by a click when the person allows clicks at hidden icons. A press that was answered, even wrongly, never
// turns into a click: the app heard it.
#include "opening/reveal_then_press_strategy.h"

#include <fmt/format.h>

#include <utility>

#include "opening/opener_texts.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {
using PeekResult = HidingController::PeekResult;

// The lease ended meanwhile, or the record serves it no more; otherwise the record's answer (none while
// the peek is under way).
std::optional<PeekResult> peekResult(const HidingController& hiding, const RevealLease& lease) {
    if (!lease.id()) {
        return PeekResult::refused("the lease ended");
    }
    const std::optional<HidingController::Peek>& peek = hiding.peek();
    if (peek && peek->leases.contains(*lease.id())) {
        return peek->result;
    }
    return PeekResult::refused("the peek ended or another replaced it");
}

PeekStep stepOf(PeekStep::Kind kind) {
    PeekStep step;
    step.kind = kind;
    return step;
}

constexpr const char* kNotShownReason = "not shown beside the chevron";

using RevealPressKind = StrategyResult::Kind;

// What stands when the item does not offer the action that stands for the click.
StrategyResult actionMissing(OpenAction action) {
    return action == OpenAction::secondary
               ? StrategyResult::of(RevealPressKind::skipped, "the item does not offer AXShowMenu")
               : StrategyResult::of(RevealPressKind::failed, "the item does not offer AXPress");
}

// Why an icon cannot be pressed as it is read now; none when it can.
std::optional<StrategyResult> pressRefusal(const std::optional<OpenerReads::LiveItem>& live,
                                           OpenAction action, bool cancelled) {
    if (!live) {
        return cancelled ? StrategyResult::of(RevealPressKind::cancelled)
                         : StrategyResult::of(RevealPressKind::failed, "the app lists no such status item");
    }
    if (!OpenerPresses::actionName(action, live->actions)) {
        return actionMissing(action);
    }
    return std::nullopt;
}

}  // namespace

Task<PeekStep> RevealThenPressStrategy::peekBesideChevron(OpenAttempt& attempt) {
    using Kind = PeekStep::Kind;
    const std::shared_ptr<HidingController> hiding = services_.hiding;
    if (!hiding || !hiding->canRevealWithLease()) {
        co_return stepOf(Kind::notPeeked);
    }
    Clock& clock = Runtime::current().clock();
    const Instant chevronDeadline = clock.now() + kChevronWait;
    while (services_.program->ownStatusItems().chevronLengthPending() && clock.now() < chevronDeadline) {
        co_await sleepFor(kChevronPoll);
        if (co_await isCancelled()) {
            co_return stepOf(Kind::cancelled);
        }
    }
    if (services_.program->ownStatusItems().chevronLengthPending()) {
        log_.info("open {}: the chevron's length is still to change; showing every hidden icon",
                  attempt.label);
        co_return stepOf(Kind::notPeeked);
    }

    const Instant asked = clock.now();
    auto lease = tracked(std::make_shared<RevealLease>(hiding, attempt.item.id, kRevealFor, attempt.label,
                                                       log_, attempt.quiet));
    if (!lease->isActive()) {
        // The lease's own line says that it was refused.
        co_return stepOf(Kind::notPeeked);
    }
    const Instant deadline = asked + kPeekWait;
    while (true) {
        if (co_await isCancelled()) {
            lease->end("the open was cancelled");
            co_return stepOf(Kind::cancelled);
        }
        const std::optional<PeekResult> result = peekResult(*hiding, *lease);
        if (!result) {
            if (clock.now() < deadline) {
                co_await sleepFor(kPeekPoll);
                continue;
            }
            lease->end("not beside the chevron in time");
            log_.info("open {}: not beside the chevron within {} ms; showing every hidden icon",
                      attempt.label, roundedMilliseconds(kPeekWait));
            co_return stepOf(Kind::notPeeked);
        }
        if (result->kind == PeekResult::Kind::refused || !result->landing) {
            lease->end(kNotShownReason);
            if (result->reason == kKeptOutOfBar) {
                log_.info("open {}: {}; pressing it where it is, nothing shown", attempt.label,
                          result->reason);
                co_return stepOf(Kind::notInBar);
            }
            log_.info("open {}: not shown beside the chevron ({}); showing every hidden icon", attempt.label,
                      result->reason);
            co_return stepOf(Kind::notPeeked);
        }
        const PeekLanding landing = *result->landing;
        attempt.peekFrame = landing.frame;
        const std::string others =
            landing.othersShownMilliseconds
                ? fmt::format(", the other hidden icons in view {} ms", *landing.othersShownMilliseconds)
                : std::string();
        log_.info("open {}: beside the chevron by {} {} ms after asking{}", attempt.label,
                  rawValue(landing.tier), roundedMilliseconds(landing.at - asked), others);
        PeekStep step = stepOf(Kind::peeked);
        step.lease = std::move(lease);
        step.landing = landing;
        co_return step;
    }
}

Task<StrategyResult> RevealThenPressStrategy::run(OpenAttempt& attempt) {
    Clock& clock = Runtime::current().clock();
    const Instant callStart = clock.now();
    if (!clicksHiddenIcons()) {
        // Without a click to fall back on, an icon that cannot be pressed is not worth revealing.
        const std::optional<LiveItem> live = co_await reads()->liveItem(attempt.item);
        const bool cancelled = !live && co_await isCancelled();
        if (std::optional<StrategyResult> refusal = pressRefusal(live, attempt.action, cancelled)) {
            co_return *refusal;
        }
    }

    PeekStep peek = co_await peekBesideChevron(attempt);
    if (peek.kind == PeekStep::Kind::cancelled) {
        co_return StrategyResult::of(RevealPressKind::cancelled);
    }
    if (peek.kind == PeekStep::Kind::notInBar) {
        // macOS keeps it out of the bar: nothing can show it, so press it where it is.
        std::optional<LiveItem> live = co_await reads()->liveItem(attempt.item);
        const bool cancelled = !live && co_await isCancelled();
        if (std::optional<StrategyResult> refusal = pressRefusal(live, attempt.action, cancelled)) {
            co_return *refusal;
        }
        std::string action = *OpenerPresses::actionName(attempt.action, live->actions);
        co_return co_await presses()->pressAndAwaitEvidence(std::move(*live), std::move(action),
                                                            OpenStrategy::pressHidden,
                                                            OpenerPresses::kEvidenceWait, nullptr, attempt);
    }

    if (peek.kind == PeekStep::Kind::peeked) {
        std::shared_ptr<RevealLease> lease = std::move(peek.lease);
        const PeekLanding landing = *peek.landing;
        // The icon's window has landed; its app may take a moment to hear of the move.
        co_await sleepUntil(landing.at + kAfterLanding);
        if (co_await isCancelled()) {
            lease->end(kRevealThenClickEnded);
            co_return StrategyResult::of(RevealPressKind::cancelled);
        }
        const std::optional<std::string> note = co_await reads()->landingNote(attempt.item, landing);
        if (!note) {
            lease->end(kRevealThenClickEnded);
            co_return StrategyResult::of(RevealPressKind::cancelled);
        }
        attempt.peeked = true;
        log_.info("open {}: pressing {} ms after the call, beside the chevron{}", attempt.label,
                  roundedMilliseconds(clock.now() - callStart), *note);
        co_return co_await pressInView(attempt, std::move(lease), landing, std::nullopt, clock.now(),
                                       callStart);
    }

    std::shared_ptr<RevealLease> lease = revealApp(attempt);
    std::optional<FoundFrames> inBar = co_await reads()->settledFrames(attempt.item);
    if (!inBar) {
        lease->end(kRevealThenClickEnded);
        co_return co_await isCancelled()
            ? StrategyResult::of(RevealPressKind::cancelled)
            : StrategyResult::of(RevealPressKind::failed,
                                 "not drawn within " +
                                     std::to_string(roundedMilliseconds(OpenerReads::kSettledWithin)) +
                                     " ms of the reveal");
    }
    const Instant inBarAt = clock.now();
    if (!co_await click()->waitForOwnChangesToSettle()) {
        lease->end(kRevealThenClickEnded);
        co_return StrategyResult::of(RevealPressKind::cancelled);
    }
    co_return co_await pressInView(attempt, std::move(lease), std::nullopt, std::move(inBar), inBarAt,
                                   callStart);
}

Task<StrategyResult> RevealThenPressStrategy::pressInView(OpenAttempt& attempt,
                                                          std::shared_ptr<RevealLease> lease,
                                                          std::optional<PeekLanding> landing,
                                                          std::optional<FoundFrames> inBar, Instant inBarAt,
                                                          Instant callStart) {
    Clock& clock = Runtime::current().clock();
    if (std::optional<StrategyResult> late = co_await presses()->lateOpen(attempt, lease)) {
        co_return *late;
    }
    // Only a change of the program's own items since this call counts: it collapsed the divider under
    // the revealed icon.
    std::optional<Instant> collapse = services_.program->ownChange().last();
    if (collapse && *collapse < callStart) {
        collapse.reset();
    }
    if (inBar) {
        if (!collapse) {
            log_.info("open {}: in the bar {} ms after the reveal{}, no collapse since; pressing",
                      attempt.label, roundedMilliseconds(inBar->waited),
                      inBar->atOnce ? " (it already was)" : "");
        } else {
            log_.info("open {}: in the bar {} ms after the collapse, pressing {} ms after it", attempt.label,
                      roundedMilliseconds(inBarAt - *collapse), roundedMilliseconds(clock.now() - *collapse));
        }
    }

    std::optional<StrategyResult> pressed = co_await presses()->pressRevealed(attempt, lease);
    if (attempt.openedInHiddenZone || attempt.openedAwayFromPeek) {
        co_await sleepFor(kSecondPressDelay);
        if (co_await isCancelled()) {
            lease->end(kRevealThenClickEnded);
            co_return StrategyResult::of(RevealPressKind::cancelled);
        }
        log_.info("open {}: a second press was needed{}", attempt.label,
                  collapse ? OpenerTexts::collapseSuffix(*collapse, clock.now()) : "");
        // Never a third: a menu misplaced twice is judged like any other failure.
        pressed = co_await presses()->pressRevealed(attempt, lease);
    }

    StrategyResult fallback = actionMissing(attempt.action);
    if (pressed) {
        switch (pressed->kind) {
            case RevealPressKind::opened:
                co_return *pressed;
            case RevealPressKind::awaitingClick:
            case RevealPressKind::assumedOpened:
            case RevealPressKind::cancelled:
                lease->end(kRevealThenClickEnded);
                co_return *pressed;
            case RevealPressKind::failed:
            case RevealPressKind::skipped:
                if (!attempt.unansweredPress) {
                    lease->end(kRevealThenClickEnded);
                    co_return *pressed;
                }
                fallback = *pressed;
                break;
        }
    }

    if (!clicksHiddenIcons()) {
        lease->end(kRevealThenClickEnded);
        co_return fallback;
    }
    if (std::optional<StrategyResult> late = co_await presses()->lateOpen(attempt, lease)) {
        co_return *late;
    }
    if (!services_.permissions || !services_.permissions->preflightPostEventAccess()) {
        lease->end(kRevealThenClickEnded);
        co_return StrategyResult::of(RevealPressKind::skipped, "this process may not post events");
    }
    const std::optional<uint32_t> windowID = landing ? landing->windowID : std::nullopt;
    ClickLocator locator = [reads = reads(), windowID, item = attempt.item, label = attempt.label] {
        return reads->clickFrame(windowID, item, label);
    };
    BarTest barTest = [reads = reads()](Point point) { return reads->isOnWindowServerStatusWindow(point); };
    StrategyResult clicked =
        co_await clickAndAwaitEvidence(attempt, lease, std::move(locator), std::move(barTest));
    if (clicked.kind != RevealPressKind::opened) {
        lease->end(kRevealThenClickEnded);
    }
    co_return clicked;
}

}  // namespace ombrix
