// What assistive apps do with a graph's elements: presses, named actions, increment and decrement,
// representations and the accessibility cursor.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace accessibility_actions_test {

// Fixture with the test runtime, so runUntilIdle is available to the tests below.
class AccessibilityActionsTest : public testing::RuntimeTest {};

// Names come out in the element's own action order, which the cases compare against.
std::vector<std::string> actionNames(const AccessibilityNode& element) {
    std::vector<std::string> names;
    for (const AccessibilityAction& action : element.actions) {
        names.push_back(action.name);
    }
    return names;
}

// A level that increment and decrement move, shown as the element's value.
struct Volume {
    // Starts at 5, so two increments and a decrement leave it at 6.
    State<int> level{5};
    View body() const {
        // The handler captures this copy of the state, since body() is const; the test expects
        // each set to change the level the next body reads, 5 to 6 to 7 to 6.
        const State<int> state = level;
        return text("Volume")
            .accessibilityValue(std::to_string(level.get()))
            .accessibilityAdjustableAction([state](AccessibilityAdjustmentDirection direction) {
                // Increment adds 1; any other direction subtracts 1.
                state.set(state.get() + (direction == AccessibilityAdjustmentDirection::increment ? 1 : -1));
            });
    }
};

TEST_F(AccessibilityActionsTest, ElementsOfferTheirActionsAndRunThemOnce) {
    struct Case {
        const char* name;
        // The builder writes into the log it is given, so each case's actions land in that case's
        // own log.
        std::function<View(std::vector<std::string>& log)> view;
        const char* label;
        const char* role;
        std::vector<std::string> actions;
        const char* perform;
        // What performAction is expected to return: whether an action ran.
        bool acts;
        std::vector<std::string> log;
    };
    // The log is captured by reference and the entry by value, so each action appends its own
    // fixed entry to the case's log.
    auto logging = [](std::vector<std::string>& log, std::string entry) {
        return [&log, entry] { log.push_back(entry); };
    };
    // A disabled button and a hidden one offer no press; an added default action takes the press's
    // place rather than running alongside it; combined children pool their actions in child order.
    const Case cases[] = {
        {"a button's press is its default action",
         [&](auto& log) { return button("Open Settings", logging(log, "open")); },
         "Open Settings",
         "AXButton",
         {"AXPress"},
         "AXPress",
         true,
         {"open"}},
        {"a disabled button offers no press",
         [&](auto& log) { return button("Open Settings", logging(log, "open")).disabled(); },
         "Open Settings",
         "AXButton",
         {},
         "AXPress",
         false,
         {}},
        {"a named action of a view's own",
         [&](auto& log) {
             return text("Weather").accessibilityAction("Show in Finder", logging(log, "finder"));
         },
         "Weather",
         "AXStaticText",
         {"Show in Finder"},
         "Show in Finder",
         true,
         {"finder"}},
        {"a default action replaces the button's press",
         [&](auto& log) {
             return button("Weather", logging(log, "click")).accessibilityAction(logging(log, "default"));
         },
         "Weather",
         "AXButton",
         {"AXPress"},
         "AXPress",
         true,
         {"default"}},
        {"actions of combined children gather on the one element",
         [&](auto& log) {
             return hstack({text("Weather").accessibilityAction("Remove", logging(log, "remove")),
                            button("Open", logging(log, "open"))})
                 .accessibilityElement(AccessibilityChildBehavior::combine)
                 .accessibilityLabel("Weather item");
         },
         "Weather item",
         "AXButton",
         {"Remove", "AXPress"},
         "Remove",
         true,
         {"remove"}},
        {"an action the element lacks does nothing",
         [&](auto& log) { return button("Open", logging(log, "open")); },
         "Open",
         "AXButton",
         {"AXPress"},
         "AXIncrement",
         false,
         {}},
        {"a hidden control is out of reach",
         [&](auto& log) {
             return hstack({text("Shown"), button("Open", logging(log, "open")).accessibilityHidden()});
         },
         "Shown",
         "AXStaticText",
         {},
         "AXPress",
         false,
         {}},
        {"a role set on the element wins",
         [&](auto& log) {
             return text("Bar").accessibilityRole("AXMenuBarItem").accessibilityAction(logging(log, "bar"));
         },
         "Bar",
         "AXMenuBarItem",
         {"AXPress"},
         "AXPress",
         true,
         {"bar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        // A new harness and log per case, so one case's entries never reach the next.
        ViewHarness harness(c.view(log));
        const AccessibilityNode tree = harness.accessibility();
        const AccessibilityNode* element = tree.find(c.label);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->effectiveRole(), c.role);
        EXPECT_EQ(actionNames(*element), c.actions);
        // Looks the element up by label and runs the named action; an action the element doesn't
        // offer returns false and logs nothing.
        EXPECT_EQ(harness.performAction(c.label, c.perform), c.acts);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(AccessibilityActionsTest, IncrementAndDecrementAdjustTheValue) {
    ViewHarness harness{Volume{}};
    const AccessibilityNode tree = harness.accessibility();
    ASSERT_NE(tree.find("Volume"), nullptr);
    // The adjustable action gives text the slider role and the adjustable trait.
    EXPECT_EQ(tree.find("Volume")->effectiveRole(), "AXSlider");
    EXPECT_TRUE(tree.find("Volume")->traits.contains(AccessibilityTrait::adjustable));

    EXPECT_TRUE(harness.increment("Volume"));
    EXPECT_TRUE(harness.increment("Volume"));
    EXPECT_TRUE(harness.decrement("Volume"));
    // The tree is read again, since the earlier snapshot holds the value from before the
    // adjustments.
    EXPECT_EQ(harness.accessibility().find("Volume")->value, "6");
}

TEST_F(AccessibilityActionsTest, AnActionOfAViewThatHasGoneDoesNothing) {
    State<bool> shown{true};
    int presses = 0;
    struct Holder {
        Binding<bool> shown;
        int* presses;
        View body() const {
            // Copies the pointer so the button's closure doesn't capture the holder itself.
            int* count = presses;
            return shown.get() ? button("Open", [count] { ++*count; }) : text("Gone");
        }
    };
    ViewHarness harness(Holder{shown.binding(), &presses});
    // The snapshot is taken while the button is still shown.
    const AccessibilityNode before = harness.accessibility();
    shown.set(false);
    harness.update();
    const AccessibilityAction* press = before.find("Open")->action(kAccessibilityPressAction);
    ASSERT_NE(press, nullptr);
    // The press taken from the old snapshot fails once the button is gone, and the count stays 0.
    EXPECT_FALSE(press->perform());
    EXPECT_EQ(presses, 0);
}

TEST_F(AccessibilityActionsTest, ARepresentationStandsForTheViewButOnlyTheViewShows) {
    int plays = 0;
    // A tap adds 10 and the represented button adds 1, so the total shows which of them ran.
    const View custom = Shape::circle()
                            .fill(render::Color::black())
                            .frame(40, 40)
                            .onTapGesture([&plays] { plays += 10; })
                            .accessibilityRepresentation(button("Play", [&plays] { ++plays; }));
    ViewHarness::Options options;
    options.size = {40, 40};
    options.scale = 1;
    ViewHarness harness(custom, options);

    const AccessibilityNode tree = harness.accessibility();
    // The representation's button is the only element, standing in for the circle.
    ASSERT_EQ(tree.children.size(), 1u);
    EXPECT_EQ(tree.children[0].label, "Play");
    EXPECT_EQ(tree.children[0].effectiveRole(), "AXButton");
    EXPECT_TRUE(harness.find("Play"));

    // The person's click reaches the shape; the assistive press reaches the represented button.
    harness.click(Point{20, 20});
    EXPECT_EQ(plays, 10);
    // Pressing the element by label alone reaches the represented button, giving 11.
    EXPECT_TRUE(harness.performAction("Play"));
    EXPECT_EQ(plays, 11);
    // Only the circle draws: its corner stays clear, the button's bezel would not.
    const Image picture = harness.render();
    // Pixel (1, 1) is about 26 points from the centre, outside the circle's radius of 20, so it
    // stays transparent.
    EXPECT_EQ(picture.pixel(1, 1).a, 0);
    EXPECT_GT(picture.pixel(20, 20).a, 0);
}

TEST_F(AccessibilityActionsTest, ARepresentationsElementsStandWhereTheViewsShowOneForOne) {
    int played = 0;
    int chosen = 0;
    const auto square = [](int* count) {
        return Shape::rectangle()
            .fill(render::Color::black())
            .frame(40, 40)
            .onTapGesture([count] { ++*count; })
            .accessibilityLabel("square");
    };
    // Two squares side by side, represented by two buttons in a column: each button takes its square's
    // place, and the column covers both.
    const View pair =
        hstack(VerticalAlignment::center, 0, {square(&played), square(&chosen)})
            .accessibilityRepresentation(
                vstack(HorizontalAlignment::center, 0, {button("Play", [] {}), button("Choose", [] {})}));
    ViewHarness::Options options;
    options.size = {80, 40};
    options.scale = 1;
    ViewHarness harness(pair, options);
    const AccessibilityNode tree = harness.accessibility();
    const AccessibilityNode* play = tree.find("Play");
    const AccessibilityNode* choose = tree.find("Choose");
    ASSERT_TRUE(play && choose);
    // Each button's frame is its square's place, not where the column would lay it out.
    EXPECT_EQ(play->frame, Rect(0, 0, 40, 40));
    EXPECT_EQ(choose->frame, Rect(40, 0, 40, 40));
    // A click at the element's middle, as an assistive app or a script clicks, lands on its square.
    harness.click(choose->frame.center());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(played, 0);
}

TEST_F(AccessibilityActionsTest, TheCursorFollowsItsBindingBothWays) {
    enum class Item { weather, clock };
    FocusState<std::optional<Item>> cursor{std::nullopt};
    FocusState<bool> searchFocused{false};
    struct List {
        Binding<std::optional<Item>> cursor;
        Binding<bool> search;
        View body() const {
            return vstack({text("Weather").accessibilityFocused(cursor, Item::weather),
                           text("Clock").accessibilityFocused(cursor, Item::clock),
                           text("Search").accessibilityFocused(search), text("Plain")});
        }
    };
    ViewHarness harness(List{cursor.binding(), searchFocused.binding()});
    // Setting the binding moves the cursor once the loop runs.
    cursor.set(Item::clock);
    runUntilIdle();
    EXPECT_TRUE(harness.accessibility().find("Clock")->isFocused);
    EXPECT_FALSE(harness.accessibility().find("Weather")->isFocused);

    // The person moves the cursor: the old binding lets go, the new one takes it.
    EXPECT_TRUE(harness.moveAccessibilityFocus("Search"));
    runUntilIdle();
    EXPECT_TRUE(searchFocused.get());
    EXPECT_EQ(cursor.get(), std::nullopt);
    // Moving to Weather sets the enum binding and clears the Boolean one.
    EXPECT_TRUE(harness.moveAccessibilityFocus("Weather"));
    runUntilIdle();
    EXPECT_EQ(cursor.get(), Item::weather);
    EXPECT_FALSE(searchFocused.get());
    // Plain has no focus binding, so the move fails.
    EXPECT_FALSE(harness.moveAccessibilityFocus("Plain"));
}

}  // namespace accessibility_actions_test
}  // namespace
}  // namespace ombrix::ui
