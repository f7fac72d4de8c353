// Rows reordered by dragging: where a dragged row lands, the line that shows it, and drops that move
// nothing.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/reorderable_list.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace reorderable_list_test {

// Three rows of 20 points filling a 100 x 60 graph: row i spans y 20i to 20i + 20.
struct DropCase {
    std::string name;
    // Index of the pressed row; the press lands on its vertical centre, at 20 times the index plus
    // 10.
    std::size_t row;
    // The last pointer y, used both mid-drag and on release.
    double toY;
    // The (from, to) reported on drop, where to is a gap index from 0 above the first row to 3
    // below the last; empty when the row stays put.
    std::optional<std::pair<std::size_t, std::size_t>> expectedMove;
    double indicatorY;  // where the line shows mid-drag (its centre)
};

class ReorderableListTest : public testing::RuntimeTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ReorderableListTest, ARowDroppedInAGapMovesThere) {
    const DropCase& c = GetParam();
    std::vector<std::pair<std::size_t, std::size_t>> moves;
    std::vector<std::pair<ViewId, View>> rows;
    for (const char* title : {"Alpha", "Beta", "Gamma"}) {
        rows.emplace_back(ViewId(std::string(title)), text(title).frame(100, 20));
    }
    ViewHarness::Options options;
    options.size = {100, 60};
    // Scale 1 keeps frames in the same numbers as the cases.
    options.scale = 1;
    ViewHarness harness(
        reorderableList(std::move(rows),
                        [&](std::size_t from, std::size_t to) { moves.emplace_back(from, to); }),
        options);
    harness.update();
    const Point start{50, 20.0 * static_cast<double>(c.row) + 10};
    harness.pointerDown(start);
    // Moves halfway first; for row 0 dragged to y 45 that step is at y 27.5.
    harness.pointerDragged({50, (start.y + c.toY) / 2});
    harness.pointerDragged({50, c.toY});
    runUntilIdle();
    const std::vector<ViewNode> lines = harness.root().findAllKind("Shape");
    ASSERT_EQ(lines.size(), 1u);
    // The cases put the line at the gap boundary nearest the pointer: y 45 gives gap 2 at 40, y 58
    // gives gap 3 at 60, y 12 gives gap 1 at 20.
    EXPECT_DOUBLE_EQ(lines[0].frame().midY(), c.indicatorY);
    harness.pointerUp({50, c.toY});
    runUntilIdle();
    // Gaps 1 and 2 border row 1 on either side, so dropping it there reports no move, although the
    // line still showed mid-drag.
    if (c.expectedMove) {
        EXPECT_EQ(moves, (std::vector<std::pair<std::size_t, std::size_t>>{*c.expectedMove}));
    } else {
        EXPECT_TRUE(moves.empty());
    }
    // The line goes with the drag.
    EXPECT_TRUE(harness.root().findAllKind("Shape").empty());
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Drops, ReorderableListTest,
    ::testing::Values(DropCase{"downBetweenTheOthers", 0, 45, std::pair<std::size_t, std::size_t>{0, 2}, 40},
                      DropCase{"downPastTheEnd", 0, 58, std::pair<std::size_t, std::size_t>{0, 3}, 60},
                      DropCase{"upToTheTop", 2, 2, std::pair<std::size_t, std::size_t>{2, 0}, 0},
                      DropCase{"theGapBeforeItself", 1, 12, std::nullopt, 0 + 20},
                      DropCase{"theGapAfterItself", 1, 38, std::nullopt, 40}),
    [](const auto& p) { return p.param.name; });

TEST_F(ReorderableListTest, APressThatHardlyMovesIsNoDrag) {
    int moves = 0;
    std::vector<std::pair<ViewId, View>> rows;
    rows.emplace_back(ViewId(std::string("a")), text("a").frame(100, 20));
    rows.emplace_back(ViewId(std::string("b")), text("b").frame(100, 20));
    ViewHarness::Options options;
    options.size = {100, 40};
    options.scale = 1;
    ViewHarness harness(reorderableList(std::move(rows), [&](std::size_t, std::size_t) { ++moves; }),
                        options);
    // A press that moves only 2 points down must not start a drag.
    harness.drag({50, 10}, {50, 12});
    runUntilIdle();
    EXPECT_EQ(moves, 0);
}

}  // namespace reorderable_list_test
}  // namespace
}  // namespace ombrix::ui
