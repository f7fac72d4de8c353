// PressHiddenStrategy, the strategy `pressHidden` (macOS 27): pressing a hidden icon through Accessibility
// without revealing every icon.
//
// On macOS 27 a hidden icon is not drawn, yet its app still reports a frame for it and a press opens the
// menu wherever that frame lies: under the chevron, off screen. The strategy presses the icon where it is
// when that is where a menu belongs, and otherwise first shows it alone in the bar through a lease for its
// app (`placeAlone`), so that its menu opens beside it. Every lease taken is accounted for before it
// answers: handed on in a result, parked in the attempt's `placedLease`, or ended with one reason. Every
// wait is a cancellable sleep on the continuous clock after which the task's cancellation is looked at.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "menubar/drawn_snapshot.h"
#include "opening/strategy_kit.h"

namespace ombrix {

class PressHiddenStrategy final : public OpenerStrategyBase {
public:
    using Placement = AlonePlacement;

    // A placement's reveal lasts this long; the icon must be drawn within `kAloneDrawWait`.
    static constexpr Duration kAloneLease = std::chrono::seconds(60);
    static constexpr Duration kAloneDrawWait = milliseconds(500);
    // A placed icon's presses: the pause before the late look and the second press.
    static constexpr Duration kSecondPressPause = milliseconds(300);

    using OpenerStrategyBase::OpenerStrategyBase;

    // Finds the item's element, asks `placeAlone`, and presses the icon once where it is, or presses the
    // placed icon (at most twice, with one late look between).
    Task<StrategyResult> run(OpenAttempt& attempt);
    // Whether to show the icon alone before it is pressed, and showing it: not placed, cancelled, or the
    // lease that keeps it shown.
    Task<Placement> placeAlone(OpenAttempt& attempt, std::optional<LiveItem> live);
    // "its frame fresh after <ms> ms".
    static std::string freshFrameNote(Duration after);
    // The Accessibility frame each icon had when it was last shown alone and fresh.
    const std::unordered_map<MenuBarItemKey, Rect>& soloFrames() const { return soloFrames_; }

private:
    // Presses the placed icon, looks once for a late open 300 ms after a press that showed nothing, and
    // presses a second time when it found none; never presses a misplaced menu again.
    Task<StrategyResult> pressPlaced(OpenAttempt& attempt, std::string action,
                                     std::shared_ptr<RevealLease> lease);
    // Reveals the item's app for a placement and waits 500 ms for it to be drawn, without the checks of
    // `placeAlone`: placed (drawn), not placed (not drawn in time; the lease ended) or cancelled.
    Task<Placement> revealForPlacement(OpenAttempt& attempt);
    // Shows the icon alone under a new lease and checks where it was drawn.
    Task<Placement> showAlone(OpenAttempt& attempt, std::optional<LiveItem> live, bool unsettled);
    // Whether the live frame is still the remembered solo frame, chained to the chevron or drawn icons.
    Task<bool> isPressableWhereItIs(const OpenAttempt& attempt, const std::optional<LiveItem>& live,
                                    const DrawnSnapshot& drawn);
    // The press answered nothing at all, and the item is Spotlight on macOS 27: `assumedOpened`.
    std::optional<StrategyResult> spotlightAnswer(const StrategyResult& pressed, OpenAttempt& attempt,
                                                  std::shared_ptr<RevealLease> lease) const;
    std::shared_ptr<RevealLease> appLease(const MenuBarItem& item, bool isQuiet, bool isUnnamed,
                                          const std::string& label) const;

    std::unordered_map<MenuBarItemKey, Rect> soloFrames_;
};

}  // namespace ombrix
