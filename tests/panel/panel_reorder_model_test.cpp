// Reordering owners: the drop-target rules as tables, steps and sorts on the panel model, the panel's
// drop geometry, and the live preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_reorder_fixture.h"

namespace ombrix {
namespace {
namespace panel_reorder_model_test {

using PanelDropTarget::SlotContent;
using PanelDropTarget::Target;
using Step = PanelReorderModel::Step;
using Strings = std::vector<std::string>;

// Each case reorders a, b, c with reordered, which takes the mover out and reinserts it beside the
// anchor; moving a after b gives b, a, c. A target the rules cannot place leaves the input order
// as it was, without dropping or duplicating an owner. This covers an unchanged target, a mover or
// anchor missing from the order, and the mover as its own anchor.
TEST(PanelDropTargetTest, ReorderingAnOwnerOrder) {
    const Strings order = {"a", "b", "c"};
    const struct {
        const char* name;
        std::string moving;
        Target target;
        Strings expected;
    } cases[] = {
        {"before an anchor", "c", Target::before("a"), {"c", "a", "b"}},
        {"after an anchor", "a", Target::after("b"), {"b", "a", "c"}},
        {"after the last", "a", Target::after("c"), {"b", "c", "a"}},
        {"unchanged", "a", Target::unchanged(), order},
        {"a mover not in the order", "x", Target::before("a"), order},
        {"an anchor not in the order", "a", Target::after("x"), order},
        {"the mover as its own anchor", "b", Target::before("b"), order},
    };
    // The case name goes into each failure so the failing row of the table can be told apart.
    for (const auto& c : cases) {
        EXPECT_EQ(PanelDropTarget::reordered(order, c.moving, c.target), c.expected) << c.name;
    }
}

// target maps a hovered slot, and which half of it the pointer is in, to a drop target for the
// dragged owner d. The last argument is returned whenever the drop would leave the order as it is,
// so those rows expect that value rather than Target::unchanged.
TEST(PanelDropTargetTest, TheTargetOverSlots) {
    const SlotContent x = SlotContent::app("x");
    const SlotContent y = SlotContent::app("y");
    const SlotContent d = SlotContent::app("d");
    // The dragged owner last: X has a run of three cells, then Y.
    const std::vector<SlotContent> draggedLast = {x, x, x, y, d};
    // The dragged owner first, then X's run, Y, a collateral cell and the add cell.
    const std::vector<SlotContent> draggedFirst = {
        d, x, x, x, y, SlotContent::collateral(), SlotContent::add()};
    // With d as the only owner, neither the collateral cell nor the add cell has another owner to
    // land after, so both give the fallback.
    const std::vector<SlotContent> alone = {d, SlotContent::collateral(), SlotContent::add()};
    // Its anchor names no owner in any slot list, so a result equal to it can only come from the
    // fallback argument.
    const Target kept = Target::before("kept");
    // For X's run of three cells, slot 0 means before x in either half, slot 1 splits at its
    // middle, and slot 2 means after x. Y's single cell splits too, but its trailing half gives
    // the fallback, because after y is where d already sits. Likewise, before x in draggedFirst is
    // d's own place.
    const struct {
        const char* name;
        const std::vector<SlotContent>& slots;
        std::optional<int64_t> slot;
        bool beforeMiddle;
        Target expected;
    } cases[] = {
        {"first cell of a run, leading half", draggedLast, 0, true, Target::before("x")},
        {"first cell of a run, trailing half", draggedLast, 0, false, Target::before("x")},
        {"second cell, leading half", draggedLast, 1, true, Target::before("x")},
        {"second cell, trailing half", draggedLast, 1, false, Target::after("x")},
        {"third cell", draggedLast, 2, true, Target::after("x")},
        {"a one-cell owner's leading half", draggedLast, 3, true, Target::before("y")},
        {"a one-cell owner's trailing half leaves the order as it is", draggedLast, 3, false, kept},
        {"the dragged owner's own cell", draggedLast, 4, true, kept},
        {"no slot", draggedLast, std::nullopt, true, kept},
        {"an index past the slots", draggedLast, 5, true, kept},
        {"a negative index", draggedLast, -1, true, kept},
        {"before the owner right behind changes nothing", draggedFirst, 1, true, kept},
        {"the trailing half of a run's middle", draggedFirst, 2, false, Target::after("x")},
        {"a collateral cell: after the last other owner", draggedFirst, 5, true, Target::after("y")},
        {"the add cell: after the last other owner", draggedFirst, 6, false, Target::after("y")},
        {"the add cell with no other owner", alone, 2, true, kept},
        {"a collateral cell with no other owner", alone, 1, true, kept},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelDropTarget::target(c.slot, c.beforeMiddle, c.slots, "d", kept), c.expected) << c.name;
    }
    // owners lists each owner once in order of first appearance, collapsing X's three cells and
    // skipping the collateral and add cells.
    EXPECT_EQ(PanelDropTarget::owners(draggedFirst), (Strings{"d", "x", "y"}));
}

// Each case rebuilds the panel with a, b, c, d under the alphabetical sort. A step that moves
// commits the new order to both the stored owners and the visible cells, switches the sort to
// custom, and makes one high-priority announcement of the name and its position counted from 1;
// Bravo moved later lands third of four. A step that cannot move beeps once and changes neither
// the order, the sort nor the announcements. That covers an owner already at that end and an
// unknown owner.
TEST_F(PanelReorderTest, StepsMoveOwnersAndBeepWhenTheyCannot) {
    const struct {
        const char* name;
        std::string owner;
        Step step;
        Strings expected;
        const char* announced;  // none: a beep
    } cases[] = {
        {"later",
         "com.example.b",
         Step::later,
         {"com.example.a", "com.example.c", "com.example.b", "com.example.d"},
         "Bravo, position 3 of 4"},
        {"to the start",
         "com.example.c",
         Step::toStart,
         {"com.example.c", "com.example.a", "com.example.b", "com.example.d"},
         "Charlie, position 1 of 4"},
        {"to the end, with all three cells",
         "com.example.a",
         Step::toEnd,
         {"com.example.b", "com.example.c", "com.example.d", "com.example.a"},
         "Alpha, position 4 of 4"},
        {"earlier on the first", "com.example.a", Step::earlier, {}, nullptr},
        {"later on the last", "com.example.d", Step::later, {}, nullptr},
        {"to the start on the first", "com.example.a", Step::toStart, {}, nullptr},
        {"to the end on the last", "com.example.d", Step::toEnd, {}, nullptr},
        {"an owner not in the panel", "com.example.none", Step::later, {}, nullptr},
    };
    for (const auto& c : cases) {
        makePanel();
        const Strings before = owners();
        ASSERT_EQ(before, (Strings{"com.example.a", "com.example.b", "com.example.c", "com.example.d"}));
        // The count is read before the move so only this step's beep is measured.
        const int beeps = world->beepCount();
        model->reorder().move(c.owner, c.step);
        // The move's effects are checked only after runUntilIdle has drained the pending work.
        runUntilIdle();
        if (!c.announced) {
            EXPECT_EQ(world->beepCount(), beeps + 1) << c.name;
            EXPECT_EQ(owners(), before) << c.name;
            EXPECT_TRUE(world->announcements().empty()) << c.name;
            EXPECT_EQ(model->config().ombrix("main")->sort, PanelSort::alphabetical) << c.name;
            continue;
        }
        EXPECT_EQ(world->beepCount(), beeps) << c.name;
        EXPECT_EQ(owners(), c.expected) << c.name;
        EXPECT_EQ(visibleOwners(), c.expected) << c.name;
        EXPECT_EQ(model->config().ombrix("main")->sort, PanelSort::custom) << c.name;
        ASSERT_EQ(world->announcements().size(), 1u) << c.name;
        EXPECT_EQ(world->announcements()[0].text, c.announced) << c.name;
        EXPECT_EQ(world->announcements()[0].priority, AnnouncementPriority::high) << c.name;
    }
}

// canMove refuses a move toward the end a cell is already at. It also refuses a collateral cell a
// move its owner's ordinary cell would be allowed.
TEST_F(PanelReorderTest, TheCellMenuOffersOnlyMovesThatMoveAndOptionArrowsMoveTheFocusedOwner) {
    makePanel();
    const PanelCell first = cellOf("com.example.a");
    const PanelCell last = cellOf("com.example.d");
    EXPECT_FALSE(model->reorder().canMove(first, Step::toStart));
    EXPECT_TRUE(model->reorder().canMove(first, Step::toEnd));
    EXPECT_FALSE(model->reorder().canMove(last, Step::toEnd));
    EXPECT_TRUE(model->reorder().canMove(last, Step::earlier));
    PanelCell collateral = first;
    collateral.isCollateral = true;
    EXPECT_FALSE(model->reorder().canMove(collateral, Step::toEnd));

    // Option-Right on Bravo's cell (slot 3, after Alpha's three).
    model->setFocusedIndex(3);
    EXPECT_TRUE(model->handleKeyDown(
        ui::KeyPress{ui::KeyCode::rightArrow, "\uF703", "\uF703", ModifierFlag::option, false, 0}));
    EXPECT_EQ(owners(), (Strings{"com.example.a", "com.example.c", "com.example.b", "com.example.d"}));

    // While the search filters nothing moves.
    model->search().setQuery("a");
    runUntilIdle();
    ASSERT_TRUE(model->search().isFiltering());
    // While the search filters, canMove refuses and move beeps instead of reordering.
    EXPECT_FALSE(model->reorder().canMove(cellOf("com.example.a"), Step::toEnd));
    const int beeps = world->beepCount();
    model->reorder().move("com.example.a", Step::toEnd);
    EXPECT_EQ(world->beepCount(), beeps + 1);
}

// Moving Bravo into a new group, work, takes it out of main's entries while the panel still shows
// it. Both a step and a drop then refuse it: the step beeps, and the drop commits nothing and
// flies the picture back.
TEST_F(PanelReorderTest, AnOwnerListedInAnotherGroupCannotBeMoved) {
    makePanel();
    // Bravo belongs to another group: this panel's record does not list it, so its order cannot place it.
    preferences->editPanelConfig([](PanelConfig& config) {
        Ombrix work;
        work.id = "work";
        work.entries = {"com.example.b"};
        for (Ombrix& group : config.ombrixs) {
            std::erase(group.entries, "com.example.b");
        }
        config.ombrixs.push_back(work);
    });
    // rebuild makes the model pick up the edited config before the owners are read.
    model->rebuild();
    ASSERT_FALSE(model->config().ombrix("main")->entries.empty());
    const Strings before = owners();
    ASSERT_NE(std::find(before.begin(), before.end(), "com.example.b"), before.end());
    const auto bravo = std::find(before.begin(), before.end(), "com.example.b") - before.begin();
    // The step points into the order from Bravo's position, so it would be a real move and the
    // beep can only come from Bravo being unlisted.
    const Step step = bravo == 0 ? Step::later : Step::earlier;

    const int beeps = world->beepCount();
    model->reorder().move("com.example.b", step);
    runUntilIdle();
    EXPECT_EQ(world->beepCount(), beeps + 1) << "a move that could not happen";
    EXPECT_EQ(owners(), before);
    EXPECT_TRUE(world->announcements().empty());

    // A drop of it commits nothing and its picture flies back.
    beginDrag("com.example.b");
    // The drop point is chosen the same way: the trailing part of the last cell when Bravo is
    // first, and the leading part of the first cell otherwise.
    const int64_t target = bravo == 0 ? static_cast<int64_t>(model->cells().size()) - 1 : 0;
    dragTo(slotPoint(target, bravo == 0 ? 0.75 : 0.25));
    // A target other than unchanged shows the refusal happens at mouse-up, not because the pointer
    // found no place.
    ASSERT_NE(model->reorder().drag()->target, Target::unchanged());
    world->mouseUp();
    runUntilIdle();
    EXPECT_EQ(owners(), before);
    EXPECT_TRUE(world->announcements().empty());
    // The picture was shown when the drag began and flew back at mouse-up, and no drag remains
    // afterward.
    EXPECT_EQ(picture->calls, (Strings{"show", "flyBack"}));
    EXPECT_FALSE(model->reorder().drag());
}

// setSort writes to preferences only what differs. Switching to custom stores the order the panel
// shows. Choosing custom again keeps whatever entries are stored. Switching to menuBar or
// alphabetical changes only the sort field and leaves the entries as they were.
TEST_F(PanelReorderTest, SortsWriteOnlyWhatChanges) {
    makePanel();
    const auto stored = [&] { return preferences->panelConfig().ombrix("main"); };
    // Custom from alphabetical stores the order the panel shows.
    model->reorder().setSort(PanelSort::custom);
    EXPECT_EQ(stored()->sort, PanelSort::custom);
    const Strings entries = stored()->entries;
    EXPECT_EQ(owners(), (Strings{"com.example.a", "com.example.b", "com.example.c", "com.example.d"}));
    // Custom again keeps the stored order even when the panel shows another one for the moment.
    preferences->editPanelConfig([](PanelConfig& config) { config.ombrixs.front().entries.clear(); });
    model->reorder().setSort(PanelSort::custom);
    EXPECT_TRUE(stored()->entries.empty());
    // The saved entries are restored first, so the last check can confirm the other sorts left
    // them intact.
    preferences->editPanelConfig([&](PanelConfig& config) { config.ombrixs.front().entries = entries; });
    model->reorder().setSort(PanelSort::menuBar);
    EXPECT_EQ(stored()->sort, PanelSort::menuBar);
    model->reorder().setSort(PanelSort::alphabetical);
    EXPECT_EQ(stored()->sort, PanelSort::alphabetical);
    EXPECT_EQ(stored()->entries, entries);
}

// dropLocation maps a screen point to a location. A point over the menu bar gives overMenuBar and
// one beside the panel gives outside. A point inside the panel gives a slot, plus an edge when it
// is within 16 points of the viewport's top or bottom.
TEST_F(PanelReorderTest, TheDropLocationOfAScreenPoint) {
    makeScrollingList();
    const PanelGridPlan& plan = model->plan();
    ASSERT_EQ(plan.overflow.kind, PanelGridPlan::Overflow::Kind::scrollVertical);
    const Rect frame = panelFrame();
    const double width = plan.list.width;
    // The viewport is the list column centered across the panel, never left of 0, starting below
    // the search band and as tall as the plan's rows.
    const Rect viewport(std::max((plan.size.width - width) / 2, 0.0), plan.searchBand, width,
                        plan.span(plan.shape.rows, plan.list.rowHeight));
    // A panel point (origin at the top left) on the screen.
    const auto at = [&](double x, double y) { return Point{frame.minX() + x, frame.maxY() - y}; };
    using Edge = PanelDropTarget::Edge;
    const double midX = viewport.midX();
    // The plan's slot for a content point, in the location's words.
    const auto slotAt = [&](Point content) -> std::optional<PanelDropLocation::Slot> {
        const std::optional<PanelGridPlan::DropSlot> slot = plan.dropSlot(content);
        return slot ? std::optional(PanelDropLocation::Slot{slot->index, slot->isBefore}) : std::nullopt;
    };
    const struct {
        const char* name;
        Point point;
        PanelDropLocation expected;
    } cases[] = {
        {"over the menu bar", Point{500, 790}, PanelDropLocation::overMenuBar()},
        {"beside the panel", Point{frame.minX() - 1, frame.midY()}, PanelDropLocation::outside()},
        {"within 16 points of the top", at(midX, viewport.minY() + 10),
         PanelDropLocation::inPanel(PanelDropLocation::Slot{0, true}, Edge::top)},
        {"16 points from the top", at(midX, viewport.minY() + 16),
         PanelDropLocation::inPanel(slotAt(Point{midX - viewport.minX(), 16}), std::nullopt)},
        {"within 16 points of the bottom", at(midX, viewport.maxY() - 5),
         PanelDropLocation::inPanel(slotAt(Point{midX - viewport.minX(), viewport.height() - 5}),
                                    Edge::bottom)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model->dropLocation(c.point), c.expected) << c.name;
    }
    // The content under the viewport is offset by the scroll.
    model->setScrollOffset(Point{0, 120});
    const PanelDropLocation scrolled = model->dropLocation(at(midX, viewport.minY() + 30));
    const std::optional<PanelGridPlan::DropSlot> expected =
        plan.dropSlot(Point{midX - viewport.minX(), 30 + 120});
    ASSERT_TRUE(scrolled.slot && expected);
    EXPECT_EQ(scrolled.slot->index, expected->index);
    EXPECT_GT(scrolled.slot->index, 0);

    // In the panel but above its cells, in the search band: no slot and no edge.
    model->search().reveal();
    runUntilIdle();
    ASSERT_GT(model->plan().searchBand, 0);
    EXPECT_EQ(model->dropLocation(Point{panelFrame().midX(), panelFrame().maxY() - 5}),
              PanelDropLocation::inPanel(std::nullopt, std::nullopt));

    // No drop while the panel shows the add picker, or without its frame.
    model->showPicker();
    // While the picker shows, and again once the frame provider returns none, every point is
    // outside.
    EXPECT_EQ(model->dropLocation(at(midX, viewport.minY() + 30)), PanelDropLocation::outside());
    model->leavePicker();
    model->setPanelFrameOnScreen([] { return std::optional<Rect>(); });
    EXPECT_EQ(model->dropLocation(at(midX, viewport.minY() + 30)), PanelDropLocation::outside());
}

// A drag previews its target without committing: the visible owners reorder while the stored ones
// do not. previewCells keeps all of one owner's cells together and places collateral cells last,
// even one inserted first.
TEST_F(PanelReorderTest, ThePreviewMovesOwnersTogetherAndKeepsCollateralCellsLast) {
    makePanel();
    beginDrag("com.example.d");
    // Over the leading half of Alpha's first cell: Delta before Alpha.
    dragTo(slotPoint(0, 0.25));
    ASSERT_EQ(model->reorder().drag()->target, Target::before("com.example.a"));
    EXPECT_EQ(visibleOwners(), (Strings{"com.example.d", "com.example.a", "com.example.b", "com.example.c"}));
    EXPECT_EQ(owners(), (Strings{"com.example.a", "com.example.b", "com.example.c", "com.example.d"}))
        << "nothing committed yet";

    std::vector<PanelCell> cells = model->orderedCells();
    // A collateral copy of Alpha's second cell gets its own id and is put at the front. The
    // preview must send it last, put Delta first, and place Alpha's three cells right after Delta.
    PanelCell collateral = cells[1];
    collateral.isCollateral = true;
    collateral.id = MenuBarItemKey{"com.example.collateral", "idx:0"};
    cells.insert(cells.begin(), collateral);
    const std::vector<PanelCell> preview = model->reorder().previewCells(cells);
    ASSERT_EQ(preview.size(), cells.size());
    EXPECT_EQ(preview.back().id, collateral.id);
    EXPECT_EQ(preview[0].ownerID, "com.example.d");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(preview[static_cast<std::size_t>(i)].ownerID, "com.example.a");
    }
}

}  // namespace panel_reorder_model_test
}  // namespace
}  // namespace ombrix
