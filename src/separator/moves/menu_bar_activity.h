// MenuBarActivity: one sample of what the person is doing with the mouse, the keyboard and the menu bar,
// and the quiet rules that judge it before the divider changes the bar under the person's hands.
//
// A verdict is none when the bar is quiet enough, otherwise the first reason that applies, as a short
// lower-case text that the mechanism logs, keeps as the reason of its wait and shows in diagnostics.
// Each rule checks its reasons in its own order; seconds block while strictly below their threshold,
// and a reason's text names the threshold, never the measured value. Pure; any thread or task.
#pragma once

#include <optional>
#include <string>

#include "hiding/quiet_rule.h"

namespace ombrix {

struct MenuBarActivity {
    using Verdict = std::optional<std::string>;

    // Thresholds below which recent input blocks a change.
    static constexpr double kMouseUpQuiet = 0.3;
    static constexpr double kMouseMovedQuiet = 1;
    static constexpr double kKeyQuiet = 1;
    // How long the last full read may be before a hidden bar alone no longer holds an apply back, while
    // the present wait is short, and once it has lasted long.
    static constexpr double kHiddenBarReadAge = 2;
    static constexpr double kHiddenBarReadAgeLongWait = 10;
    static constexpr double kLongWait = 30;

    double secondsSinceLastMouseEvent = 0;
    bool isMouseButtonDown = false;
    bool isPointerInMenuBar = false;
    bool isMenuOpen = false;
    double secondsSinceLastKeyEvent = 0;
    bool isPanelOpen = false;
    bool isMenuBarShown = true;
    bool isSessionUsable = true;
    double secondsSinceLastMouseUp = 0;
    bool isBarDragPending = false;
    bool isModifierHeld = false;

    bool operator==(const MenuBarActivity&) const = default;

    // A change the person asked for.
    Verdict requestedVerdict() const;
    // A peek: as requested, but a held modifier blocks instead of the pointer in the bar.
    Verdict peekVerdict() const;
    // An apply: the requested or the automatic rule when it needs moves; without moves a short rule for
    // either, which ignores the pointer, the panel and recent input.
    Verdict verdict(bool needsMoves, QuietRule rule) const;
    // Between two drags: the requested rule without the mouse-up check (the drags' own mouse-ups would
    // trip it), the reason followed by " between drags".
    Verdict betweenDragsVerdict() const;
    // When a recent mouse-up is the only reason against a requested change, the seconds left until it no
    // longer is (at most the threshold); none otherwise.
    std::optional<double> mouseUpWaitLeft() const;
    // When a hidden menu bar is the only reason against the apply, whether to go ahead regardless: the
    // bar changed since the last full read, there was none, or it is old enough for the wait so far.
    bool toleratesHiddenBar(bool needsMoves, QuietRule rule, std::optional<double> secondsSinceFullRead,
                            bool barChangedSince, double secondsWaited) const;
};

}  // namespace ombrix
