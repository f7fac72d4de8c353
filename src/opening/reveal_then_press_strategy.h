// RevealThenPressStrategy, the strategy `revealThenClick` below macOS 27: bringing a hidden icon into view
// and pressing it there, with a posted click as the last resort.
//
// The icon is first asked to stand alone beside the chevron (a peek): a peek lease is registered and the
// hiding controller's peek record read until it landed, was refused, or 5 s passed. Without a peek every
// hidden icon of the app (or every one) is revealed instead. The icon is then pressed through
// Accessibility, pressed once more when its menu opened misplaced, and, when the press showed nothing and
// the person allows it, clicked with a posted click. Every lease taken here is handed on inside an
// `opened` result or ended before the answer returns.
#pragma once

#include <optional>

#include "hiding/peek_landing.h"
#include "opening/strategy_kit.h"

namespace ombrix {

class RevealThenPressStrategy final : public OpenerStrategyBase {
public:
    // The peek: how long the chevron's pending length is waited for, and how often it is looked at; the
    // same for the landing.
    static constexpr Duration kChevronWait = std::chrono::seconds(1);
    static constexpr Duration kChevronPoll = milliseconds(20);
    static constexpr Duration kPeekWait = std::chrono::seconds(5);
    static constexpr Duration kPeekPoll = milliseconds(10);
    // The press waits this long after the landing, and this long before a second press.
    static constexpr Duration kAfterLanding = milliseconds(100);
    static constexpr Duration kSecondPressDelay = milliseconds(500);
    // The one refusal of a peek after which the icon is pressed where it is.
    static constexpr const char* kKeptOutOfBar = "macOS keeps the item out of the menu bar";

    using OpenerStrategyBase::OpenerStrategyBase;

    // Peek or reveal, press, press again when misplaced, click when the press showed nothing.
    Task<StrategyResult> run(OpenAttempt& attempt);
    // Asks for the item to be shown beside the chevron and waits for the answer. Only `peeked` leaves
    // a lease active (the caller's to end); it also sets the attempt's `peekFrame`.
    Task<PeekStep> peekBesideChevron(OpenAttempt& attempt);

private:
    // The steps once the icon is in view: the late look, the presses, the click.
    Task<StrategyResult> pressInView(OpenAttempt& attempt, std::shared_ptr<RevealLease> lease,
                                     std::optional<PeekLanding> landing, std::optional<FoundFrames> inBar,
                                     Instant inBarAt, Instant callStart);
};

}  // namespace ombrix
