// The accessibility tree a graph presents.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace accessibility_test {

class AccessibilityTest : public testing::RuntimeTest {};

std::vector<std::string> labels(const std::vector<AccessibilityNode>& elements) {
    std::vector<std::string> result;
    for (const AccessibilityNode& element : elements) {
        result.push_back(element.label);
    }
    return result;
}

TEST_F(AccessibilityTest, ElementsByTheRules) {
    const View pair = hstack({text("Weather"), text("Sunny")});
    struct Case {
        const char* name;
        View view;
        std::function<void(const std::vector<AccessibilityNode>&)> check;
    };
    const Case cases[] = {
        {"every text is an element", pair,
         [](const auto& tree) {
             EXPECT_EQ(labels(tree), (std::vector<std::string>{"Weather", "Sunny"}));
         }},
        {"combining joins labels, values and traits",
         hstack({text("Weather").accessibilityValue("3 alerts"), text("Sunny")})
             .accessibilityElement(AccessibilityChildBehavior::combine)
             .accessibilityAddTraits(AccessibilityTrait::button),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             EXPECT_EQ(tree[0].label, "Weather, Sunny");
             EXPECT_EQ(tree[0].value, "3 alerts");
             EXPECT_TRUE(tree[0].traits.contains(AccessibilityTrait::button));
             EXPECT_TRUE(tree[0].traits.contains(AccessibilityTrait::staticText));
             EXPECT_TRUE(tree[0].children.empty());
         }},
        {"ignoring keeps only what the element is given",
         pair.accessibilityElement(AccessibilityChildBehavior::ignore)
             .accessibilityLabel("Weather item")
             .accessibilityHint("Opens its menu.")
             .accessibilityAddTraits(AccessibilityTrait::button),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             EXPECT_EQ(tree[0].label, "Weather item");
             EXPECT_EQ(tree[0].hint, "Opens its menu.");
             EXPECT_EQ(tree[0].traits, AccessibilityTraits(AccessibilityTrait::button));
         }},
        {"containing keeps the children reachable",
         pair.accessibilityElement(AccessibilityChildBehavior::contain).accessibilityLabel("Panel"),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             EXPECT_TRUE(tree[0].isContainer);
             EXPECT_EQ(tree[0].label, "Panel");
             EXPECT_EQ(labels(tree[0].children), (std::vector<std::string>{"Weather", "Sunny"}));
         }},
        {"a label lands on the one element inside",
         text("3").padding(4).accessibilityLabel("Three hidden items").accessibilityIdentifier("count"),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             EXPECT_EQ(tree[0].label, "Three hidden items");
             EXPECT_EQ(tree[0].identifier, "count");
         }},
        {"a label on a view with no element makes one",
         Shape::circle().frame(10, 10).accessibilityLabel("Has notifications"),
         [](const auto& tree) {
             ASSERT_EQ(tree.size(), 1u);
             EXPECT_EQ(tree[0].label, "Has notifications");
             EXPECT_EQ(tree[0].frame.size, (Size{10, 10}));
         }},
        {"traits can be removed",
         text("Title")
             .accessibilityRemoveTraits(AccessibilityTrait::staticText)
             .accessibilityAddTraits(AccessibilityTrait::header),
         [](const auto& tree) {
             EXPECT_EQ(tree[0].traits, AccessibilityTraits(AccessibilityTrait::header));
         }},
        {"hidden views are left out",
         hstack({text("Weather"),
                 symbol("exclamationmark.circle.fill").overlay(text("!")).accessibilityHidden()}),
         [](const auto& tree) { EXPECT_EQ(labels(tree), std::vector<std::string>{"Weather"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness harness(c.view);
        c.check(harness.accessibility().children);
    }
}

TEST_F(AccessibilityTest, TheHarnessFindsViewsByLabelAndIdentifier) {
    ViewHarness harness(vstack(
        HorizontalAlignment::leading, 0.0,
        {text("First").frame(100, 20, Alignment::leading()),
         Shape::rectangle().frame(30, 30).accessibilityLabel("Second").accessibilityIdentifier("box")}));
    const std::optional<ViewNode> first = harness.find("First");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind(), "Text");
    const std::optional<ViewNode> second = harness.findIdentifier("box");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame().size, (Size{30, 30}));
    EXPECT_GT(second->frame().minY(), first->frame().maxY());
    EXPECT_FALSE(harness.find("Third"));
}

}  // namespace accessibility_test
}  // namespace
}  // namespace ombrix::ui
