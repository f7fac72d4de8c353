// One page of the panel's grid: its size by the number of slots and where each slot goes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "panel/views/panel_page_layout.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_page_layout_test {

TEST(PanelPageLayoutTest, TheBlockIsAsLargeAsItsSlotsAndNeverSmallerThanOne) {
    const PanelPageLayout layout(3, 36, 4, 8);
    struct Case {
        int64_t count;
        Size size;
    };
    const Case cases[] = {
        {0, {52, 52}},                  // 8 + 36 + 8 both ways
        {1, {52, 52}},  {2, {92, 52}},  // fewer slots than columns: only as wide as they are
        {3, {132, 52}}, {4, {132, 92}}, {7, {132, 132}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(layout.size(c.count), c.size);
    }
    // Columns below 1 count as 1.
    EXPECT_EQ(PanelPageLayout(0, 36, 4, 8).size(2), (Size{52, 92}));
}

class PanelPageLayoutPlacementTest : public testing::RuntimeTest {};

TEST_F(PanelPageLayoutPlacementTest, SlotsGoRowByRowFromTheTopLeadingCornerWhateverTheRoomOffered) {
    std::vector<ui::View> slots;
    for (int i = 0; i < 5; ++i) {
        slots.push_back(
            ui::color(ui::ShapeStyle::primary()).accessibilityIdentifier(fmt::format("slot {}", i)));
    }
    ui::ViewHarness harness(ui::customLayout(std::make_shared<PanelPageLayout>(2, 30, 4, 8), std::move(slots))
                                .frame(200, 200, ui::Alignment::topLeading()),
                            {.size = {200, 200}});
    harness.update();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::optional<ui::ViewNode> slot = harness.findIdentifier(fmt::format("slot {}", i));
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->frame(), Rect(8 + 34.0 * (i % 2), 8 + 34.0 * (i / 2), 30, 30));
    }
}

}  // namespace panel_page_layout_test
}  // namespace
}  // namespace ombrix
