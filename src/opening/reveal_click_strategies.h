// The two reveal strategies that leave the press to a click.
//
// RevealThenClickStrategy, the strategy `revealThenClick`: below macOS 27 the reveal-then-press; on macOS
// 27 it reveals the icon for a minute (or takes over the lease that showed it alone), waits until the menu
// bar agent draws it, looks once more for a late open and posts a click at the drawn icon.
// RevealForClickStrategy, the strategy `revealForClick` and the last one: reveals the icon for 8 s, shows
// the hint under it and leaves the click to the person.
//
// Every lease taken here leaves in an `opened` or `awaitingClick` result or is ended before the answer
// returns; a lease that showed the icon alone for `pressHidden` is taken over as it stands.
#pragma once

#include <memory>
#include <optional>

#include "opening/reveal_then_press_strategy.h"
#include "opening/strategy_kit.h"

namespace ombrix {

class RevealThenClickStrategy final : public OpenerStrategyBase {
public:
    // An icon drawn during the wait is given this long before it is clicked.
    static constexpr Duration kSettleAfterDraw = milliseconds(100);

    // `below27` runs the strategy below macOS 27.
    RevealThenClickStrategy(StrategyKit kit, std::shared_ptr<RevealThenPressStrategy> below27);

    Task<StrategyResult> run(OpenAttempt& attempt);

private:
    // The macOS 27 path once the lease shows the icon.
    Task<StrategyResult> clickRevealed(OpenAttempt& attempt, std::shared_ptr<RevealLease> lease);

    std::shared_ptr<RevealThenPressStrategy> below27_;
};

class RevealForClickStrategy final : public OpenerStrategyBase {
public:
    static constexpr Duration kForClickLease = std::chrono::seconds(8);
    // The wait for the person's click ends this long before the lease, while the icon still shows.
    static constexpr Duration kClickDeadlineMargin = milliseconds(250);
    static constexpr const char* kRevealForClickEnded = "could not reveal it for a click";
    static constexpr const char* kClickHintKey = "Click the icon to open it";
    static constexpr const char* kRightClickHintKey = "Right-click the icon to open its menu";

    using OpenerStrategyBase::OpenerStrategyBase;

    // `awaitingClick` with the lease once the icon shows and the hint is up.
    Task<StrategyResult> run(OpenAttempt& attempt);

private:
    // Where the icon shows once revealed: the drawn frames on 27, the settled bar frame below.
    Task<std::optional<FoundFrames>> revealedForClickFrames(OpenAttempt& attempt);
};

}  // namespace ombrix
