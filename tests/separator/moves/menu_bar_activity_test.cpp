/*
 * Table tests for MenuBarActivity's verdict rules. Each case starts from a quiet snapshot, changes
 * one or two fields, and compares each rule's first reason as text. The cases fix which signals
 * each rule counts and in what order, and the strict 0.3 s and 1 s windows for recent input. They
 * also fix the mouse-up wait that remains, and when a hidden bar alone is tolerated, given the
 * read age, a change and the time already waited. An empty Verdict means no reason.
 */
#include "separator/moves/menu_bar_activity.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ombrix {
namespace {
namespace menu_bar_activity_test {

using Verdict = MenuBarActivity::Verdict;

// Used for the minus-infinity mouse-up time, which the wait treats like any future stamp.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Nothing going on: no input for a long time, the bar shown, the session usable.
MenuBarActivity quiet() {
    MenuBarActivity a;
    a.secondsSinceLastMouseEvent = 100;
    a.secondsSinceLastKeyEvent = 100;
    a.secondsSinceLastMouseUp = 100;
    return a;
}

// Starts from quiet() and applies one change, so each row names only the fields that make it
// differ.
MenuBarActivity with(const std::function<void(MenuBarActivity&)>& change) {
    MenuBarActivity a = quiet();
    change(a);
    return a;
}

// Verdicts are compared by their text, so these strings must match the reasons the code produces
// exactly, down to the ⌘ sign.
const char* const kButton = "a mouse button is down";
const char* const kDrag = "an icon was just ⌘-dragged in the menu bar";
const char* const kPointer = "the pointer is in the menu bar";
const char* const kModifier = "a modifier key is held";
const char* const kMenu = "a menu is open";
const char* const kPanel = "the panel is open";
const char* const kMouseUp = "a mouse button went up less than 0.3 s ago";
const char* const kMoved = "the mouse moved less than 1 s ago";
const char* const kKey = "a key was pressed less than 1 s ago";
const char* const kBarHidden = "the menu bar is hidden";
const char* const kLocked = "the screen is locked or another user is active";

// Columns: requested is checked through requestedVerdict and verdict(true, requested), peek
// through peekVerdict, automatic through verdict(true, automatic), and noMoves through
// verdict(false, ...) under both rules, which must agree.
TEST(MenuBarActivityTest, EachRuleTakesItsFirstReason) {
    const struct {
        const char* name;
        MenuBarActivity activity;
        Verdict requested, peek, automatic, noMoves;
    } cases[] = {
        {"quiet", quiet(), {}, {}, {}, {}},
        {"button and drag", with([](auto& a) { a.isMouseButtonDown = a.isBarDragPending = true; }), kButton,
         kButton, kButton, kButton},
        {"drag", with([](auto& a) { a.isBarDragPending = true; }), kDrag, kDrag, kDrag, kDrag},
        {"pointer", with([](auto& a) { a.isPointerInMenuBar = true; }), kPointer, {}, kPointer, {}},
        {"modifier", with([](auto& a) { a.isModifierHeld = true; }), {}, kModifier, {}, {}},
        {"pointer and modifier",
         with([](auto& a) { a.isPointerInMenuBar = a.isModifierHeld = true; }),
         kPointer,
         kModifier,
         kPointer,
         {}},
        {"pointer and menu", with([](auto& a) { a.isPointerInMenuBar = a.isMenuOpen = true; }), kPointer,
         kMenu, kPointer, kMenu},
        {"menu", with([](auto& a) { a.isMenuOpen = true; }), kMenu, kMenu, kMenu, kMenu},
        {"panel", with([](auto& a) { a.isPanelOpen = true; }), kPanel, kPanel, kPanel, {}},
        {"mouse up 0.29 s ago",
         with([](auto& a) { a.secondsSinceLastMouseUp = 0.29; }),
         kMouseUp,
         kMouseUp,
         {},
         {}},
        {"mouse up 0.3 s ago", with([](auto& a) { a.secondsSinceLastMouseUp = 0.3; }), {}, {}, {}, {}},
        {"mouse moved 0.5 s ago",
         with([](auto& a) { a.secondsSinceLastMouseEvent = 0.5; }),
         {},
         {},
         kMoved,
         {}},
        {"mouse moved 1 s ago", with([](auto& a) { a.secondsSinceLastMouseEvent = 1; }), {}, {}, {}, {}},
        {"key 0.5 s ago", with([](auto& a) { a.secondsSinceLastKeyEvent = 0.5; }), {}, {}, kKey, {}},
        {"moved and key",
         with([](auto& a) { a.secondsSinceLastMouseEvent = a.secondsSinceLastKeyEvent = 0.5; }),
         {},
         {},
         kMoved,
         {}},
        {"panel and mouse moved",
         with([](auto& a) {
             a.isPanelOpen = true;
             a.secondsSinceLastMouseEvent = 0.5;
         }),
         kPanel,
         kPanel,
         kPanel,
         {}},
        {"bar hidden and locked", with([](auto& a) { a.isMenuBarShown = a.isSessionUsable = false; }),
         kBarHidden, kBarHidden, kBarHidden, kBarHidden},
        {"locked", with([](auto& a) { a.isSessionUsable = false; }), kLocked, kLocked, kLocked, kLocked},
    };
    // With the pointer in the bar and a modifier held, requested and automatic give the pointer,
    // peek skips the pointer and gives the modifier, and noMoves counts neither. A mouse-up 0.29 s
    // ago counts for requested and peek but 0.3 s does not. Automatic ignores the mouse-up and
    // counts a move or key under 1 s instead, the move first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Button comes before drag and a hidden bar before a lock in every rule; noMoves keeps
        // only the button, drag, menu, hidden bar and lock.
        EXPECT_EQ(c.activity.requestedVerdict(), c.requested);
        EXPECT_EQ(c.activity.verdict(true, QuietRule::requested), c.requested);
        EXPECT_EQ(c.activity.peekVerdict(), c.peek);
        EXPECT_EQ(c.activity.verdict(true, QuietRule::automatic), c.automatic);
        EXPECT_EQ(c.activity.verdict(false, QuietRule::requested), c.noMoves);
        EXPECT_EQ(c.activity.verdict(false, QuietRule::automatic), c.noMoves);
    }
}

// Between drags the mouse-up window is ignored even at 0 s, and the button and pointer reasons get
// a "between drags" suffix.
TEST(MenuBarActivityTest, BetweenDragsIgnoresTheMouseUp) {
    const struct {
        const char* name;
        MenuBarActivity activity;
        Verdict verdict;
    } cases[] = {
        {"quiet", quiet(), {}},
        {"the drag's own mouse-up", with([](auto& a) { a.secondsSinceLastMouseUp = 0; }), {}},
        {"button", with([](auto& a) { a.isMouseButtonDown = true; }), "a mouse button is down between drags"},
        {"pointer", with([](auto& a) { a.isPointerInMenuBar = true; }),
         "the pointer is in the menu bar between drags"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.activity.betweenDragsVerdict(), c.verdict);
    }
}

// The wait left is 0.3 s less the time since the last mouse-up: 0.1 s ago leaves 0.2. A stamp in
// the future, even minus infinity, waits the full 0.3 and no more. NaN, a quiet bar at 100 s, or
// another reason such as the pointer in the bar gives no wait.
TEST(MenuBarActivityTest, MouseUpWaitLeft) {
    const struct {
        const char* name;
        MenuBarActivity activity;
        std::optional<double> left;
    } cases[] = {
        {"quiet", quiet(), std::nullopt},
        {"only a mouse-up 0.1 s ago", with([](auto& a) { a.secondsSinceLastMouseUp = 0.1; }), 0.2},
        {"just now", with([](auto& a) { a.secondsSinceLastMouseUp = 0; }), 0.3},
        {"and the pointer in the bar", with([](auto& a) {
             a.secondsSinceLastMouseUp = 0.1;
             a.isPointerInMenuBar = true;
         }),
         std::nullopt},
        {"stamped in the future waits the threshold, no longer",
         with([](auto& a) { a.secondsSinceLastMouseUp = -5; }), 0.3},
        {"minus infinity", with([](auto& a) { a.secondsSinceLastMouseUp = -kInf; }), 0.3},
        {"not a number is no reason",
         with([](auto& a) { a.secondsSinceLastMouseUp = std::numeric_limits<double>::quiet_NaN(); }),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> left = c.activity.mouseUpWaitLeft();
        ASSERT_EQ(left.has_value(), c.left.has_value());
        if (left) {
            // EXPECT_DOUBLE_EQ allows for the rounding in 0.3 - 0.1.
            EXPECT_DOUBLE_EQ(*left, *c.left);
        }
    }
}

// Per row: whether moves are needed, seconds since the last full read of the bar (none if no read
// yet), whether the bar changed since, and seconds already waited; the rule is automatic
// throughout.
TEST(MenuBarActivityTest, ToleratesAHiddenBarOnlyAsTheOnlyReason) {
    const MenuBarActivity hidden = with([](auto& a) { a.isMenuBarShown = false; });
    const MenuBarActivity hiddenAndPointer = with([](auto& a) {
        a.isMenuBarShown = false;
        a.isPointerInMenuBar = true;
    });
    const struct {
        const char* name;
        MenuBarActivity activity;
        bool needsMoves;
        std::optional<double> sinceRead;
        bool changed;
        double waited;
        bool tolerates;
    } cases[] = {
        {"bar shown: nothing to tolerate", quiet(), true, 5, true, 10, false},
        {"another reason too", hiddenAndPointer, true, 5, true, 10, false},
        {"the pointer does not count without moves", hiddenAndPointer, false, 5, false, 10, true},
        {"the bar changed since the read", hidden, true, 0.5, true, 0, true},
        {"no full read yet", hidden, true, std::nullopt, false, 0, true},
        {"a read stamped in the future", hidden, true, -1, false, 0, true},
        {"read 1.9 s ago", hidden, true, 1.9, false, 0, false},
        {"read 2 s ago", hidden, true, 2, false, 29.9, true},
        {"read 5 s ago, waited 10 s", hidden, true, 5, false, 10, true},
        {"read 5 s ago, waited 30 s", hidden, true, 5, false, 30, false},
        {"read 5 s ago, waited 40 s", hidden, true, 5, false, 40, false},
        {"read 10 s ago, waited 40 s", hidden, true, 10, false, 40, true},
    };
    // A changed bar, no read, or a read stamped in the future is tolerated at once; a read 1.9 s
    // old is not, 2 s is. With a 5 s-old read, 10 s of waiting is tolerated but 30 and 40 s are
    // not, while a 10 s-old read is tolerated at 40 s. Without moves, the pointer is no reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.activity.toleratesHiddenBar(c.needsMoves, QuietRule::automatic, c.sinceRead, c.changed,
                                                c.waited),
                  c.tolerates);
    }
}

}  // namespace menu_bar_activity_test
}  // namespace
}  // namespace ombrix
