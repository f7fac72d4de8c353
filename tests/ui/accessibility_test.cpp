// The accessibility tree a graph presents.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "ui/binding.h"
#include "ui/containers.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/view_harness.h"
#include "ui/window_accessibility_content.h"

namespace ombrix::ui {
namespace {
namespace accessibility_test {

// Empty fixture: every TEST_F in this file runs on the setup and teardown of testing::RuntimeTest
// and adds nothing of its own.
class AccessibilityTest : public testing::RuntimeTest {};

// Collects an element's action names in their order, so a test can compare the whole list at once;
// an element with no actions gives an empty vector.
std::vector<std::string> actionNames(const AccessibilityNode& element) {
    std::vector<std::string> names;
    for (const AccessibilityAction& action : element.actions) {
        names.push_back(action.name);
    }
    return names;
}

// Labels of sibling elements in tree order, so one comparison checks both which elements exist and
// their order, e.g. {"Weather", "Sunny"} for the two-text row.
std::vector<std::string> labels(const std::vector<AccessibilityNode>& elements) {
    std::vector<std::string> result;
    for (const AccessibilityNode& element : elements) {
        result.push_back(element.label);
    }
    return result;
}

TEST_F(AccessibilityTest, ElementsByTheRules) {
    // Views shared by several cases: a two-text row, and a pop-up picker bound to the constant 0,
    // so the value it shows is "Icon"; the expectations below depend on these strings.
    const View pair = hstack({text("Weather"), text("Sunny")});
    const View shownAs = picker("Show as", Binding<int>::constant(0), {{0, "Icon"}, {1, "Dot"}});
    // One table row: a name for the failure trace, the view under test, and a check run on the
    // top-level elements the harness reports for that view.
    struct Case {
        const char* name;
        View view;
        std::function<void(const std::vector<AccessibilityNode>&)> check;
    };
    const Case cases[] = {
        {"every text is an element", pair,
         [](const auto& tree) {
             // With no accessibility modifiers each text is its own element, in layout order.
             EXPECT_EQ(labels(tree), (std::vector<std::string>{"Weather", "Sunny"}));
         }},
        {"combining joins labels, values and traits",
         hstack({text("Weather").accessibilityValue("3 alerts"), text("Sunny")})
             .accessibilityElement(AccessibilityChildBehavior::combine)
             .accessibilityAddTraits(AccessibilityTrait::button),
         [](const auto& tree) {
             // Combining flattens the row into exactly one element.
             ASSERT_EQ(tree.size(), 1u);
             // The texts' labels are joined with ", " in child order; the value given to the first
             // text becomes the element's value, and the texts' staticText trait merges with the
             // added button trait.
             EXPECT_EQ(tree[0].label, "Weather, Sunny");
             EXPECT_EQ(tree[0].value, "3 alerts");
             EXPECT_TRUE(tree[0].traits.contains(AccessibilityTrait::button));
             EXPECT_TRUE(tree[0].traits.contains(AccessibilityTrait::staticText));
             // A combined element keeps no reachable children.
             EXPECT_TRUE(tree[0].children.empty());
         }},
        {"combining around one control is that control, read with the texts around it",
         hstack({text("Weather").accessibilityValue("3 alerts"), text("Sunny"), shownAs})
             .accessibilityElement(AccessibilityChildBehavior::combine),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             // With exactly one control among the children, the element takes that control's role,
             // its value ("Icon" for the bound 0) and its AXPress action. The texts, the "3
             // alerts" value included, are read into the label before the control's own title.
             EXPECT_EQ(tree[0].effectiveRole(), "AXPopUpButton");
             EXPECT_EQ(tree[0].label, "Weather, 3 alerts, Sunny, Show as");
             EXPECT_EQ(tree[0].value, "Icon");
             EXPECT_EQ(actionNames(tree[0]), std::vector<std::string>{"AXPress"});
             EXPECT_TRUE(tree[0].children.empty());
         }},
        {"combining around two controls joins them",
         hstack({text("Weather"), shownAs,
                 picker("Size", Binding<int>::constant(1), {{0, "Small"}, {1, "Large"}})})
             .accessibilityElement(AccessibilityChildBehavior::combine),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             // With two controls no single role is taken and the element reports AXButton; labels
             // join as before and the values join with ", ": "Icon" from the constant 0, "Large"
             // from the constant 1.
             EXPECT_EQ(tree[0].effectiveRole(), "AXButton");
             EXPECT_EQ(tree[0].label, "Weather, Show as, Size");
             EXPECT_EQ(tree[0].value, "Icon, Large");
         }},
        {"a disabled pop-up offers no press",
         hstack({text("Weather"), shownAs.disabled()})
             .accessibilityElement(AccessibilityChildBehavior::combine),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             // Disabling the one control keeps its role and value but leaves the element with no
             // actions.
             EXPECT_EQ(tree[0].effectiveRole(), "AXPopUpButton");
             EXPECT_EQ(tree[0].value, "Icon");
             EXPECT_TRUE(tree[0].actions.empty());
         }},
        {"ignoring keeps only what the element is given",
         pair.accessibilityElement(AccessibilityChildBehavior::ignore)
             .accessibilityLabel("Weather item")
             .accessibilityHint("Opens its menu.")
             .accessibilityAddTraits(AccessibilityTrait::button),
         [](const auto& tree) {
             // Ignoring drops the children's labels and traits: only what the modifiers give
             // remains, so the traits equal exactly {button}, without staticText.
             ASSERT_EQ(tree.size(), 1u);
             EXPECT_EQ(tree[0].label, "Weather item");
             EXPECT_EQ(tree[0].hint, "Opens its menu.");
             EXPECT_EQ(tree[0].traits, AccessibilityTraits(AccessibilityTrait::button));
         }},
        {"containing keeps the children reachable",
         pair.accessibilityElement(AccessibilityChildBehavior::contain).accessibilityLabel("Panel"),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             // Containing makes a container element with its own label while the two texts stay
             // reachable as its children.
             EXPECT_TRUE(tree[0].isContainer);
             EXPECT_EQ(tree[0].label, "Panel");
             EXPECT_EQ(labels(tree[0].children), (std::vector<std::string>{"Weather", "Sunny"}));
         }},
        {"a label lands on the one element inside",
         text("3").padding(4).accessibilityLabel("Three hidden items").accessibilityIdentifier("count"),
         [](const auto& tree) {
             // The padding produces no element of its own, so the label and identifier attach to
             // the single text element inside, replacing its "3".
             ASSERT_EQ(tree.size(), 1u);
             EXPECT_EQ(tree[0].label, "Three hidden items");
             EXPECT_EQ(tree[0].identifier, "count");
         }},
        {"a label on a view with no element makes one",
         Shape::circle().frame(10, 10).accessibilityLabel("Has notifications"),
         [](const auto& tree) {
             // A shape has no element; the label creates one, and its frame is the 10 by 10 frame
             // around the circle.
             ASSERT_EQ(tree.size(), 1u);
             EXPECT_EQ(tree[0].label, "Has notifications");
             EXPECT_EQ(tree[0].frame.size, (Size{10, 10}));
         }},
        {"traits can be removed",
         text("Title")
             .accessibilityRemoveTraits(AccessibilityTrait::staticText)
             .accessibilityAddTraits(AccessibilityTrait::header),
         [](const auto& tree) {
             // Removing staticText and then adding header leaves exactly {header}.
             EXPECT_EQ(tree[0].traits, AccessibilityTraits(AccessibilityTrait::header));
         }},
        {"hidden views are left out",
         hstack({text("Weather"),
                 symbol("exclamationmark.circle.fill").overlay(text("!")).accessibilityHidden()}),
         [](const auto& tree) { EXPECT_EQ(labels(tree), std::vector<std::string>{"Weather"}); }},
    };
    // Each case gets a fresh harness, and SCOPED_TRACE tags any failure with the case name. The
    // check receives the root's children, the top-level elements, not the root itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness harness(c.view);
        c.check(harness.accessibility().children);
    }
}

TEST_F(AccessibilityTest, ATextCutShortSaysSoAndSoDoesTheElementThatShowsIt) {
    // One line in 40 points cannot hold this string, so it is cut with an ellipsis.
    const View cut = text("Menu Bar Items and more").lineLimit(1).frame(40, 20);
    // No line limit: wrapped at 60 points the string needs more lines than 20 points of height
    // hold, so lines are dropped.
    const View dropped = text("Menu Bar Items and more").frame(60, 20);
    // "Items" on one line fits in 80 points, so nothing is cut.
    const View whole = text("Items").lineLimit(1).frame(80, 20);
    struct Case {
        const char* name;
        View view;
        // Expected truncated flag of the single top-level element.
        bool truncated;
        // The text inside, when the element shown is not the text itself.
        std::optional<bool> inner;
    };
    // Cases with inner left empty check only the top-level element; the container case expects the
    // container itself not truncated and its second child truncated.
    const Case cases[] = {
        {"a text that fits", whole, false, std::nullopt},
        {"a line cut with an ellipsis", cut, true, std::nullopt},
        {"lines left out for want of height", dropped, true, std::nullopt},
        {"a combined element holding a cut text",
         hstack({whole, cut}).accessibilityElement(AccessibilityChildBehavior::combine), true, std::nullopt},
        {"an element ignoring a cut text still shows it",
         hstack({whole, cut}).accessibilityElement().accessibilityLabel("Tab"), true, std::nullopt},
        {"a label on a cut text", cut.accessibilityLabel("Menu Bar Items"), true, std::nullopt},
        {"a container keeps the cut on its child",
         hstack({whole, cut}).accessibilityElement(AccessibilityChildBehavior::contain), false, true},
        {"whole texts combined",
         hstack({whole, whole}).accessibilityElement(AccessibilityChildBehavior::combine), false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness harness(c.view);
        const std::vector<AccessibilityNode> tree = harness.accessibility().children;
        // Every case, container included, yields exactly one top-level element.
        ASSERT_EQ(tree.size(), 1u);
        EXPECT_EQ(tree[0].truncated, c.truncated);
        // An assistive app reading the window learns the same.
        EXPECT_EQ(windowAccessibilityElement(tree[0]).truncated, c.truncated);
        // Only the container case keeps children: children[1] is the cut text and children[0] the
        // whole one, following the hstack's order.
        if (c.inner) {
            ASSERT_EQ(tree[0].children.size(), 2u);
            EXPECT_EQ(tree[0].children[1].truncated, *c.inner);
            EXPECT_FALSE(tree[0].children[0].truncated);
        }
    }
}

TEST_F(AccessibilityTest, TheHarnessFindsViewsByLabelAndIdentifier) {
    ViewHarness harness(vstack(
        HorizontalAlignment::leading, 0.0,
        {text("First").frame(100, 20, Alignment::leading()),
         Shape::rectangle().frame(30, 30).accessibilityLabel("Second").accessibilityIdentifier("box")}));
    // A plain text is found through its own string, with no accessibility label set.
    const std::optional<ViewNode> first = harness.find("First");
    ASSERT_TRUE(first);
    // The node found is the text view itself, of kind "Text".
    EXPECT_EQ(first->kind(), "Text");
    // The rectangle is found by its identifier, and its frame is the 30 by 30 frame given to it.
    const std::optional<ViewNode> second = harness.findIdentifier("box");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame().size, (Size{30, 30}));
    // The rectangle follows the text in the vertical stack, so its top lies below the text's
    // bottom.
    EXPECT_GT(second->frame().minY(), first->frame().maxY());
    // An unknown label gives an empty optional rather than failing.
    EXPECT_FALSE(harness.find("Third"));
}

}  // namespace accessibility_test
}  // namespace
}  // namespace ombrix::ui
