// What one cell's change re-renders in the panel's root view over a live model: the bodies the view
// graph re-runs for a notification dot or a new name of one of three apps stay within that cell's own
// views, in the grid and in the list, and the change shows on that cell alone.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panel/item_cell_view.h"
#include "panel/overflow_panel_view.h"
#include "panel/panel_list_view.h"
#include "panel_model_fixture.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_cell_rerender_test {

// The cell that changes, the second of three.
constexpr const char* kChanged = "com.example.cell01";

// Each cell view of the grid or the list, with the cell it draws.
std::vector<std::pair<ui::ViewNode, PanelCell>> cellViews(const ui::ViewHarness& harness) {
    std::vector<std::pair<ui::ViewNode, PanelCell>> views;
    for (const ui::ViewNode& node : harness.findAll<ItemCellView>()) {
        views.emplace_back(node, node.value<ItemCellView>()->cell.peek());
    }
    for (const ui::ViewNode& node : harness.findAll<PanelListRow>()) {
        views.emplace_back(node, node.value<PanelListRow>()->cell.peek());
    }
    return views;
}

struct RerenderCase {
    const char* name;
    PanelStyle style;
    bool dot;  // else the app gets a new name
};

class PanelCellRerenderTest : public PanelModelTest, public ::testing::WithParamInterface<RerenderCase> {};

TEST_P(PanelCellRerenderTest, OneCellsChangeReRunsThatCellsViewsAlone) {
    const RerenderCase& c = GetParam();
    makeHiddenApps("cell", 3, [&c](LayoutChoice& layout) { layout.style = c.style; });
    const Size size = model->preferredSize();
    ui::ViewHarness harness(
        OverflowPanelView{.model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
        ui::ViewHarness::Options{.size = Size{size.width, size.height + 40}});
    harness.update();
    std::size_t own = 0;
    for (const auto& [node, cell] : cellViews(harness)) {
        own += cell.ownerID == kChanged ? node.bodyCount() : 0;
    }
    ASSERT_GT(own, 0u);
    const std::size_t before = harness.graph().statistics().bodiesRun;

    if (c.dot) {
        notifications->setState(kChanged, OwnerNotificationState{DockBadge{1, false}, Date(), std::nullopt});
    } else {
        std::vector<MenuBarItem> items{item("com.example.cell00"), item(kChanged),
                                       item("com.example.cell02")};
        // A name that keeps the cell in its place among the others.
        items[1].owner.name = "com.example.cell01 beta";
        publishLater(items);
    }
    runUntilIdle();
    harness.update();

    const std::size_t ran = harness.graph().statistics().bodiesRun - before;
    EXPECT_GE(ran, 1u);
    EXPECT_LE(ran, own) << "bodies of other views re-ran";
    const std::vector<std::pair<ui::ViewNode, PanelCell>> views = cellViews(harness);
    ASSERT_EQ(views.size(), 3u);
    for (const auto& [node, cell] : views) {
        const bool changed = cell.ownerID == kChanged;
        EXPECT_EQ(cell.showsNotificationDot, changed && c.dot) << cell.ownerID;
        EXPECT_EQ(cell.appName == "com.example.cell01 beta", changed && !c.dot) << cell.ownerID;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, PanelCellRerenderTest,
                         ::testing::Values(RerenderCase{"DotInTheGrid", PanelStyle::grid, true},
                                           RerenderCase{"DotInTheList", PanelStyle::list, true},
                                           RerenderCase{"NameInTheGrid", PanelStyle::grid, false},
                                           RerenderCase{"NameInTheList", PanelStyle::list, false}),
                         [](const ::testing::TestParamInfo<RerenderCase>& info) { return info.param.name; });

}  // namespace panel_cell_rerender_test
}  // namespace
}  // namespace ombrix
