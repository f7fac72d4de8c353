// A cell drag driven through the simulated Mac's mouse: how each drag ends, how long the session and
// its monitor live, and edge auto-scrolling on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_reorder_fixture.h"

namespace ombrix {
namespace {
namespace panel_drag_session_test {

using Strings = std::vector<std::string>;

// The owner order the panel starts in; every case that ends with the picture flying back expects
// it unchanged, so a drop that changes nothing must not reorder.
const Strings kAlphabetical = {"com.example.a", "com.example.b", "com.example.c", "com.example.d"};

// Each case drags Delta from its cell, moves the pointer, ends the drag one way, then checks the
// picture's calls, the owner order, Delta's hidden flag, the announcement, and that the session
// and its monitor are gone.
TEST_F(PanelReorderTest, HowADragEnds) {
    // A primary-button release drops; in the table, a press of the right button or of another
    // button ends the drag with a fly-back and no change.
    enum class Finish { release, rightPress, otherPress };
    const struct {
        const char* name;
        // Where the pointer goes: a visible slot and how far along it, or a screen point.
        std::optional<std::pair<int64_t, double>> slot;
        // Read only when slot is empty, and handed to dragTo and compared with the picture's
        // centre as it is.
        Point elsewhere;
        Finish finish;
        // The picture's calls in order; each list ends with "dismiss" when the drop was taken, or
        // with "flyBack".
        Strings calls;
        Strings owners;
        // The one announcement expected, or nullptr when the case allows none.
        const char* announced;
        // Whether preferences still hide Delta afterwards; in the table only the menu-bar drop
        // clears it, since Delta then leaves the panel.
        bool stillHidden;
    } cases[] = {
        {"dropped before Alpha",
         std::pair<int64_t, double>{0, 0.25},
         {},
         Finish::release,
         {"show", "dismiss"},
         {"com.example.d", "com.example.a", "com.example.b", "com.example.c"},
         "Delta, position 1 of 4",
         true},
        {"dropped on its own place",
         std::pair<int64_t, double>{5, 0.5},
         {},
         Finish::release,
         {"show", "flyBack"},
         kAlphabetical,
         nullptr,
         true},
        {"dropped outside the panel",
         std::nullopt,
         Point{900, 100},
         Finish::release,
         {"show", "flyBack"},
         kAlphabetical,
         nullptr,
         true},
        {"dropped on the menu bar: shown there, it leaves the panel",
         std::nullopt,
         Point{500, 790},
         Finish::release,
         {"show", "dismiss"},
         {"com.example.a", "com.example.b", "com.example.c"},
         nullptr,
         false},
        {"a right press over the panel",
         std::pair<int64_t, double>{0, 0.25},
         {},
         Finish::rightPress,
         {"show", "flyBack"},
         kAlphabetical,
         nullptr,
         true},
        {"another button's press",
         std::pair<int64_t, double>{0, 0.25},
         {},
         Finish::otherPress,
         {"show", "flyBack"},
         kAlphabetical,
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        // Built anew for every case, so each starts from the alphabetical order even after the
        // first case moved Delta.
        makePanel();
        // Read before the drag so the later checks count only the monitor this drag's session adds
        // and removes.
        const size_t monitors = world->eventMonitorCount();
        beginDrag("com.example.d");
        // Alpha has three cells (see the next test), so after them and Bravo and Charlie, Delta's
        // one cell is visible slot 5; this point is where a fly-back must aim.
        const Point origin = slotPoint(5);
        ASSERT_TRUE(model->isDragging()) << c.name;
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests[0].count, 1) << c.name;
        EXPECT_EQ(world->eventMonitorCount(), monitors + 1) << c.name;
        // A fraction of 0.25 puts the pointer before slot 0's middle, so the drop lands before
        // Alpha and Delta becomes 1 of 4; 0.5 of slot 5 is Delta's own place, which changes
        // nothing.
        dragTo(c.slot ? slotPoint(c.slot->first, c.slot->second) : c.elsewhere);
        // The picture follows the pointer, centred on it.
        EXPECT_EQ(picture->frame().center(), c.slot ? slotPoint(c.slot->first, c.slot->second) : c.elsewhere)
            << c.name;
        switch (c.finish) {
            case Finish::release:
                world->mouseUp();
                break;
            case Finish::rightPress:
                world->mouseDown(SimMouseButton::right);
                break;
            case Finish::otherPress:
                world->mouseDown(SimMouseButton::other);
                break;
        }
        // Lets the work queued by the ending run before anything is checked.
        runUntilIdle();
        EXPECT_EQ(picture->calls, c.calls) << c.name;
        // A fly-back goes to Delta's starting slot, not to where the pointer was let go.
        if (c.calls.back() == "flyBack") {
            EXPECT_EQ(picture->flewTo, origin) << c.name;
        }
        EXPECT_EQ(owners(), c.owners) << c.name;
        EXPECT_EQ(preferences->isHidden("com.example.d"), c.stillHidden) << c.name;
        if (c.announced) {
            ASSERT_EQ(world->announcements().size(), 1u) << c.name;
            EXPECT_EQ(world->announcements()[0].text, c.announced) << c.name;
        } else {
            EXPECT_TRUE(world->announcements().empty()) << c.name;
        }
        EXPECT_FALSE(model->isDragging()) << c.name;
        EXPECT_FALSE(model->reorder().session()) << c.name;
        EXPECT_EQ(world->eventMonitorCount(), monitors) << c.name << ": the monitor went with the session";
        EXPECT_EQ(visibleOwners(), owners()) << c.name << ": no preview is left";

        // Nothing more happens through the ended session.
        world->mouseUp(SimMouseButton::right);
        world->mouseUp(SimMouseButton::other);
        world->mouseUp();
        world->movePointer(global(slotPoint(0)));
        world->mouseDown();
        world->mouseUp();
        runUntilIdle();
        // With the session gone, the releases, the move and the click on slot 0 add no picture
        // call; an extra one would show an event still reaching the ended session.
        EXPECT_EQ(picture->calls, c.calls) << c.name;
    }
}

// Alpha's three cells make a request of count 3 at 22 by 22. Beginning Bravo's drag through
// handleDrag while Alpha's is live ends the first with a fly-back, and the drag then describes
// Bravo's one cell.
TEST_F(PanelReorderTest, ADragOfAnOwnerWithSeveralCellsCountsThemAndANewDragCancelsTheOldOne) {
    makePanel();
    beginDrag("com.example.a");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].count, 3);
    EXPECT_EQ(requests[0].size, (Size{22, 22}));
    // Kept so the first drag's picture can still be checked after the second drag starts.
    const std::shared_ptr<RecordingPicture> first = picture;
    const PanelCell bravo = cellOf("com.example.b");
    model->reorder().handleDrag(bravo, bravo.image, slotPoint(3), Size{22, 22});
    runUntilIdle();
    EXPECT_EQ(first->calls, (Strings{"show", "flyBack"}));
    EXPECT_EQ(model->reorder().drag()->ownerID, "com.example.b");
    EXPECT_EQ(model->reorder().drag()->cellCount, 1);
}

// endDrag ends the drag with no drop: the picture is ordered out instead of flown back, and the
// session and its monitor go with it.
TEST_F(PanelReorderTest, ASessionLetGoOfBeforeItEndedTakesItsPictureAndMonitorAway) {
    makePanel();
    const size_t monitors = world->eventMonitorCount();
    beginDrag("com.example.d");
    // A weak_ptr does not keep the session alive, so its expiry after endDrag shows nothing else
    // held it.
    const std::weak_ptr<PanelDragSession> session = model->reorder().session();
    model->reorder().endDrag();
    EXPECT_TRUE(session.expired());
    EXPECT_EQ(picture->calls, (Strings{"show", "orderOut"}));
    EXPECT_EQ(world->eventMonitorCount(), monitors);
    EXPECT_FALSE(model->isDragging());
}

// The query "alp" leaves Delta's cell out, so the drag cannot go on and ends with its picture
// flying back.
TEST_F(PanelReorderTest, TheDragEndsWhenTheSearchFiltersItsCellAway) {
    makePanel();
    beginDrag("com.example.d");
    model->search().setQuery("alp");
    runUntilIdle();
    EXPECT_FALSE(model->isDragging());
    EXPECT_EQ(picture->calls, (Strings{"show", "flyBack"}));
}

TEST_F(PanelReorderTest, AScrollingPanelStepsEveryTwelveHundredthsOfASecondAtItsEdge) {
    makeScrollingList();
    ASSERT_EQ(model->plan().overflow.kind, PanelGridPlan::Overflow::Kind::scrollVertical);
    // The scroll request's serial counts steps, with 0 for no request yet, so counts compare even
    // when nothing has scrolled.
    const auto steps = [&] { return model->scrollRequest() ? model->scrollRequest()->serial : 0; };
    beginDrag("com.example.b");
    const int64_t before = steps();
    // 5 points above the bottom of the viewport.
    const Rect frame = panelFrame();
    dragTo(Point{frame.midX(), frame.minY() + 5});
    ASSERT_EQ(model->reorder().session()->scrollingEdge(), PanelDropTarget::Edge::bottom);
    // No step at 119 ms and one at 120 ms: the first step waits a full period instead of firing
    // when the edge is reached, and each further 120 ms adds one.
    advance(milliseconds(119));
    EXPECT_EQ(steps(), before);
    advance(milliseconds(1));
    EXPECT_EQ(steps(), before + 1);
    advance(milliseconds(120));
    EXPECT_EQ(steps(), before + 2);
    // 16 points away the scrolling stops at once.
    dragTo(Point{frame.midX(), frame.minY() + 16});
    // 16 points from the bottom is outside the edge, so scrollingEdge is empty and a whole second
    // adds no step.
    EXPECT_FALSE(model->reorder().session()->scrollingEdge());
    advance(seconds(1));
    EXPECT_EQ(steps(), before + 2);

    // A drag that cannot reorder never scrolls.
    world->mouseUp();
    // Once the release has ended the first drag, the search starts and the next beginDrag opens a
    // new session.
    runUntilIdle();
    model->search().setQuery("zulu");
    runUntilIdle();
    ASSERT_TRUE(model->search().isFiltering());
    beginDrag("com.example.z05");
    const int64_t filtered = steps();
    // The same 5 points above the bottom that scrolled before, read from the panel's frame as it
    // is while filtering.
    dragTo(Point{panelFrame().midX(), panelFrame().minY() + 5});
    EXPECT_FALSE(model->reorder().session()->scrollingEdge());
    advance(seconds(1));
    EXPECT_EQ(steps(), filtered);
}

TEST_F(PanelReorderTest, APagedPanelTurnsAfterHalfASecondThenEveryEightTenthsAndTheDropTakesTheFocus) {
    LayoutChoice paged;
    paged.fixedGrid = GridShape{2, 2};
    paged.overflow = PanelOverflow::pages;
    makePanel(4, paged);
    ASSERT_EQ(model->plan().overflow.kind, PanelGridPlan::Overflow::Kind::pages);
    ASSERT_EQ(model->plan().pageCount, 3);
    // The focus starts on slot 0 so the end of the test can show it moving with Alpha instead of
    // staying at index 0.
    model->setFocusedIndex(0);
    beginDrag("com.example.a");
    // At the trailing edge, 5 points inside the viewport, halfway down.
    const Point right = slotPoint(1, 1.0);
    // Slot 1 is the second column of the page's first row; at fraction 1.0 the point is on its
    // trailing side, and 5 points back keeps it inside.
    const Point edge{right.x - 5, right.y};
    dragTo(edge);
    ASSERT_EQ(model->reorder().session()->scrollingEdge(), PanelDropTarget::Edge::trailing);
    // The first turn comes at 500 ms and the next 800 ms later; on page 2 of 3, two more seconds
    // turn nothing, so turning stops at the last page.
    advance(milliseconds(499));
    EXPECT_EQ(model->currentPage(), 0);
    advance(milliseconds(1));
    EXPECT_EQ(model->currentPage(), 1);
    advance(milliseconds(799));
    EXPECT_EQ(model->currentPage(), 1);
    advance(milliseconds(1));
    EXPECT_EQ(model->currentPage(), 2);
    advance(seconds(2));
    EXPECT_EQ(model->currentPage(), 2) << "the last page";

    // Dropped on the last page, after the last owner: Alpha goes last and the focus follows it.
    const int64_t last = static_cast<int64_t>(model->cells().size()) - 1;
    // The last visible slot; 0.75 of it is past its middle, so the drop lands after its owner.
    dragTo(slotPoint(last, 0.75));
    world->mouseUp();
    runUntilIdle();
    EXPECT_EQ(owners().back(), "com.example.a");
    ASSERT_TRUE(model->focusedIndex());
    // The focused index now holds Alpha's cell, so the focus moved with the owner instead of
    // keeping index 0.
    EXPECT_EQ(model->cells()[static_cast<std::size_t>(*model->focusedIndex())].ownerID, "com.example.a");
}

}  // namespace panel_drag_session_test
}  // namespace
}  // namespace ombrix
