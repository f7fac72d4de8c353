/*
 * Judges a MenuBarActivity sample by walking an ordered list of reasons for each quiet rule and
 * returning the text of the first reason that applies. `applies` maps each reason to a field or
 * threshold of the sample, and `text` gives its logged wording. The public verdicts either choose
 * a list, or first change a copy of the sample (mouse-up cleared, bar shown) to find out whether
 * one reason alone is what blocks.
 */
#include "separator/moves/menu_bar_activity.h"

#include <initializer_list>
#include <limits>

#include "separator/moves/detail/number_text.h"

namespace ombrix {

namespace {

enum class Reason {
    button,
    barDrag,
    pointer,
    modifier,
    menu,
    panel,
    mouseUp,
    mouseMoved,
    key,
    barHidden,
    locked
};

using enum Reason;

// Order matters, because the first reason that applies is the one reported. Peek replaces the
// pointer check with a held modifier. Automatic replaces the recent mouse-up with recent mouse
// moves and keys. Without moves, only a button, a drag, a menu, a hidden bar and a lock count.
constexpr std::initializer_list<Reason> kRequested{button, barDrag, pointer,   menu,
                                                   panel,  mouseUp, barHidden, locked};
constexpr std::initializer_list<Reason> kPeek{button, barDrag, modifier,  menu,
                                              panel,  mouseUp, barHidden, locked};
constexpr std::initializer_list<Reason> kAutomatic{button,     barDrag, pointer,   menu,  panel,
                                                   mouseMoved, key,     barHidden, locked};
constexpr std::initializer_list<Reason> kNoMoves{button, barDrag, menu, barHidden, locked};

// The threshold kMouseUpQuiet 0.3 printed through %g gives "a mouse button went up less than 0.3 s
// ago".
std::string recentText(const char* what, double threshold) {
    return std::string(what) + detail::shortestText(threshold) + " s ago";
}

bool applies(Reason reason, const MenuBarActivity& a) {
    switch (reason) {
        case button:
            return a.isMouseButtonDown;
        case barDrag:
            return a.isBarDragPending;
        case pointer:
            return a.isPointerInMenuBar;
        case modifier:
            return a.isModifierHeld;
        case menu:
            return a.isMenuOpen;
        case panel:
            return a.isPanelOpen;
        case mouseUp:
            return a.secondsSinceLastMouseUp < MenuBarActivity::kMouseUpQuiet;
        case mouseMoved:
            return a.secondsSinceLastMouseEvent < MenuBarActivity::kMouseMovedQuiet;
        case key:
            return a.secondsSinceLastKeyEvent < MenuBarActivity::kKeyQuiet;
        case barHidden:
            return !a.isMenuBarShown;
        case locked:
            return !a.isSessionUsable;
    }
    // Reached only for a value outside the enum; such a reason never applies.
    return false;
}

std::string text(Reason reason) {
    switch (reason) {
        case button:
            return "a mouse button is down";
        case barDrag:
            return "an icon was just ⌘-dragged in the menu bar";
        case pointer:
            return "the pointer is in the menu bar";
        case modifier:
            return "a modifier key is held";
        case menu:
            return "a menu is open";
        case panel:
            return "the panel is open";
        case mouseUp:
            return recentText("a mouse button went up less than ", MenuBarActivity::kMouseUpQuiet);
        case mouseMoved:
            return recentText("the mouse moved less than ", MenuBarActivity::kMouseMovedQuiet);
        case key:
            return recentText("a key was pressed less than ", MenuBarActivity::kKeyQuiet);
        case barHidden:
            return "the menu bar is hidden";
        case locked:
            return "the screen is locked or another user is active";
    }
    // Same fallback: an unknown reason has empty text.
    return {};
}

MenuBarActivity::Verdict firstReason(std::initializer_list<Reason> column, const MenuBarActivity& activity) {
    for (Reason reason : column) {
        if (applies(reason, activity)) {
            return text(reason);
        }
    }
    return std::nullopt;
}

// Infinity makes the mouse-up reason never apply, whatever the sample held.
MenuBarActivity withoutMouseUp(MenuBarActivity activity) {
    activity.secondsSinceLastMouseUp = std::numeric_limits<double>::infinity();
    return activity;
}

}  // namespace

MenuBarActivity::Verdict MenuBarActivity::requestedVerdict() const {
    return firstReason(kRequested, *this);
}

MenuBarActivity::Verdict MenuBarActivity::peekVerdict() const {
    return firstReason(kPeek, *this);
}

MenuBarActivity::Verdict MenuBarActivity::verdict(bool needsMoves, QuietRule rule) const {
    if (!needsMoves) {
        return firstReason(kNoMoves, *this);
    }
    return firstReason(rule == QuietRule::requested ? kRequested : kAutomatic, *this);
}

MenuBarActivity::Verdict MenuBarActivity::betweenDragsVerdict() const {
    Verdict reason = withoutMouseUp(*this).requestedVerdict();
    if (reason) {
        *reason += " between drags";
    }
    return reason;
}

std::optional<double> MenuBarActivity::mouseUpWaitLeft() const {
    // None unless the requested rule blocks and clearing the mouse-up lets it pass, that is,
    // unless the mouse-up is the only thing in the way.
    if (!requestedVerdict() || withoutMouseUp(*this).requestedVerdict()) {
        return std::nullopt;
    }
    // A mouse-up stamped in the future (a clock that stepped) waits the whole threshold, never longer.
    const double left = kMouseUpQuiet - secondsSinceLastMouseUp;
    // With 0.1 s since the mouse-up, 0.2 s are left; a negative elapsed time gives the full 0.3 s.
    return secondsSinceLastMouseUp >= 0 && left >= 0 ? left : kMouseUpQuiet;
}

bool MenuBarActivity::toleratesHiddenBar(bool needsMoves, QuietRule rule,
                                         std::optional<double> secondsSinceFullRead, bool barChangedSince,
                                         double secondsWaited) const {
    // Not tolerated when nothing blocks at all, or when something still blocks after the bar is
    // treated as shown.
    if (!verdict(needsMoves, rule)) {
        return false;
    }
    MenuBarActivity shown = *this;
    shown.isMenuBarShown = true;
    if (shown.verdict(needsMoves, rule)) {
        return false;
    }
    // A changed bar, no earlier full read, or a read stamped in the future lets the apply go ahead
    // at once.
    if (barChangedSince || !secondsSinceFullRead || *secondsSinceFullRead < 0) {
        return true;
    }
    // After 5 s of waiting, the last full read must be at least 2 s old; once the wait reaches 30
    // s, it must be at least 10 s old.
    const double needed = secondsWaited < kLongWait ? kHiddenBarReadAge : kHiddenBarReadAgeLongWait;
    return *secondsSinceFullRead >= needed;
}

}  // namespace ombrix
