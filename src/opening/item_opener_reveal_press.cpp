// Below macOS 27: bringing a hidden icon into view and pressing it there, with a posted click as the
// last resort.
//
// The icon is shown beside the chevron when a peek places it, else every hidden icon of its app (or every
// hidden icon) is revealed and the icon is waited for in the bar. A press that opened the menu in the
// wrong place (beside the hidden icons, or away from the peeked icon) gets one more press; a press that
// showed nothing at all is followed by a click when the person allows clicks at hidden icons. A press
// that was answered, even wrongly, never turns into a click: the app heard it.
#include <utility>

#include "opening/item_opener.h"
#include "opening/opener_texts.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

using RevealPressKind = ItemOpener::StrategyResult::Kind;

// What stands when the item does not offer the action that stands for the click.
ItemOpener::StrategyResult actionMissing(ItemOpener::Action action) {
    return action == ItemOpener::Action::secondary
               ? StrategyResult::of(RevealPressKind::skipped, "the item does not offer AXShowMenu")
               : StrategyResult::of(RevealPressKind::failed, "the item does not offer AXPress");
}

// Why an icon cannot be pressed as it is read now; none when it can.
std::optional<ItemOpener::StrategyResult> pressRefusal(const std::optional<ItemOpener::LiveItem>& live,
                                                       ItemOpener::Action action, bool cancelled) {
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

bool ItemOpener::clicksHiddenIcons() const {
    return requests_.preferences && requests_.preferences->clicksHiddenIcons();
}

std::shared_ptr<RevealLease> ItemOpener::revealApp(const Attempt& attempt, Duration duration) {
    RevealLease::Reveal reveal;
    if (requests_.hiding) {
        reveal.bundleIDs = requests_.hiding->hiddenKeys(attempt.item.owner);
    }
    reveal.showsEverything = attempt.revealsEverything;
    reveal.isUnnamed = attempt.unitOpen;
    // The lease writes the "revealing" line itself.
    return tracked(std::make_shared<RevealLease>(requests_.hiding, std::move(reveal), attempt.label, log_,
                                                 attempt.quiet, duration));
}

Task<ItemOpener::StrategyResult> ItemOpener::revealThenPress(Attempt& attempt) {
    Clock& clock = Runtime::current().clock();
    const Instant callStart = clock.now();
    if (!clicksHiddenIcons()) {
        // Without a click to fall back on, an icon that cannot be pressed is not worth revealing.
        const std::optional<LiveItem> live = co_await reads_->liveItem(attempt.item);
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
        std::optional<LiveItem> live = co_await reads_->liveItem(attempt.item);
        const bool cancelled = !live && co_await isCancelled();
        if (std::optional<StrategyResult> refusal = pressRefusal(live, attempt.action, cancelled)) {
            co_return *refusal;
        }
        std::string action = *OpenerPresses::actionName(attempt.action, live->actions);
        co_return co_await presses_->pressAndAwaitEvidence(std::move(*live), std::move(action),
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
        const std::optional<std::string> note = co_await reads_->landingNote(attempt.item, landing);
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
    std::optional<FoundFrames> inBar = co_await reads_->settledFrames(attempt.item);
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
    if (!co_await click_->waitForOwnChangesToSettle()) {
        lease->end(kRevealThenClickEnded);
        co_return StrategyResult::of(RevealPressKind::cancelled);
    }
    co_return co_await pressInView(attempt, std::move(lease), std::nullopt, std::move(inBar), inBarAt,
                                   callStart);
}

Task<ItemOpener::StrategyResult> ItemOpener::pressInView(Attempt& attempt, std::shared_ptr<RevealLease> lease,
                                                         std::optional<PeekLanding> landing,
                                                         std::optional<FoundFrames> inBar, Instant inBarAt,
                                                         Instant callStart) {
    Clock& clock = Runtime::current().clock();
    if (std::optional<StrategyResult> late = co_await presses_->lateOpen(attempt, lease)) {
        co_return *late;
    }
    // Only a change of the program's own items since this call counts: it collapsed the divider under
    // the revealed icon.
    std::optional<Instant> collapse = env_.program->ownChange().last();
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

    std::optional<StrategyResult> pressed = co_await presses_->pressRevealed(attempt, lease);
    if (attempt.openedInHiddenZone || attempt.openedAwayFromPeek) {
        co_await sleepFor(kSecondPressDelay);
        if (co_await isCancelled()) {
            lease->end(kRevealThenClickEnded);
            co_return StrategyResult::of(RevealPressKind::cancelled);
        }
        log_.info("open {}: a second press was needed{}", attempt.label,
                  collapse ? OpenerTexts::collapseSuffix(*collapse, clock.now()) : "");
        // Never a third: a menu misplaced twice is judged like any other failure.
        pressed = co_await presses_->pressRevealed(attempt, lease);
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
    if (std::optional<StrategyResult> late = co_await presses_->lateOpen(attempt, lease)) {
        co_return *late;
    }
    if (!requests_.permissions || !requests_.permissions->preflightPostEventAccess()) {
        lease->end(kRevealThenClickEnded);
        co_return StrategyResult::of(RevealPressKind::skipped, "this process may not post events");
    }
    const std::optional<uint32_t> windowID = landing ? landing->windowID : std::nullopt;
    ClickLocator locator = [this, windowID, item = attempt.item, label = attempt.label] {
        return reads_->clickFrame(windowID, item, label);
    };
    BarTest barTest = [this](Point point) { return reads_->isOnWindowServerStatusWindow(point); };
    StrategyResult clicked =
        co_await clickAndAwaitEvidence(attempt, lease, std::move(locator), std::move(barTest));
    if (clicked.kind != RevealPressKind::opened) {
        lease->end(kRevealThenClickEnded);
    }
    co_return clicked;
}

}  // namespace ombrix
