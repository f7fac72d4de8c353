// The line shown when the panel's filter matches nothing.
#include <gtest/gtest.h>

#include <string>

#include "panel/views/panel_no_match_view.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_no_match_view_test {

class PanelNoMatchViewTest : public testing::RuntimeTest {};

TEST_F(PanelNoMatchViewTest, ALongQueryTakesTwoLinesCutInTheMiddleAndVoiceOverReadsOneElement) {
    // At 300 characters the query cannot fit in the 200-point width, so the title has to wrap to
    // its line cap and then be cut.
    const std::string query(300, 'q');
    ui::ViewHarness harness(PanelNoMatchView{.query = query}, {.size = {200, 160}});
    harness.update();
    // The lookup uses the full query, while text() below returns the cut text as drawn, so the
    // node is matched by its whole string and not by what is shown.
    std::optional<ui::ViewNode> title = harness.findText("No matches for “" + query + "”");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("lines"), "2");
    EXPECT_EQ(title->property("truncated"), "true");
    // The cut is in the middle: both ends of the query stay.
    EXPECT_TRUE(title->text().starts_with("No matches for")) << title->text();
    EXPECT_TRUE(title->text().ends_with("q”")) << title->text();
    EXPECT_NE(title->text().find("q…q"), std::string::npos) << title->text();

    const ui::AccessibilityNode tree = harness.accessibility();
    // The label joins the whole title and the hint with a comma, and having no children means
    // VoiceOver reads the view as a single element.
    const ui::AccessibilityNode* element = tree.find("No matches for “" + query + "”, Esc clears the search");
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->children.empty());
}

TEST_F(PanelNoMatchViewTest, TheLinesAreCentredInAllTheRoomOffered) {
    ui::ViewHarness harness(PanelNoMatchView{.query = "zz"}, {.size = {240, 200}});
    harness.update();
    std::optional<ui::ViewNode> hint = harness.findText("Esc clears the search");
    ASSERT_TRUE(hint);
    // 120 is half of the 240-point width, so the hint is centred across.
    EXPECT_NEAR(hint->frame().midX(), 120, 0.5);
    // A top past 80 in a 200-point height shows the lines are not pinned to the top edge.
    EXPECT_GT(hint->frame().minY(), 80);
}

}  // namespace panel_no_match_view_test
}  // namespace
}  // namespace ombrix
