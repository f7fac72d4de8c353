#include "menubar/own_status_items.h"

#include <gtest/gtest.h>

#include "menubar/program_context.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace own_status_items_test {

using testing::WorldBuilder;

class OwnStatusItemsTest : public testing::RuntimeTest {};

TEST_F(OwnStatusItemsTest, ChevronScreenFrameLeavesOutProxyIcons) {
    auto world = WorldBuilder().build(runtime().home());
    auto chevron = world->platform().statusBar->statusItem(70);
    runUntilIdle();
    OwnStatusItems own;
    own.setChevronItem(chevron);
    Rect full = *chevron->button()->windowFrame();
    EXPECT_EQ(own.screenFrame(chevron->button()), full);
    own.setChevronProxyWidth(40);
    EXPECT_EQ(own.screenFrame(chevron->button()),
              Rect(full.minX() + 40, full.minY(), full.width() - 40, full.height()));
    // A frame no wider than the proxy icons is left whole.
    chevron->setLength(30);
    runUntilIdle();
    Rect narrow = *chevron->button()->windowFrame();
    own.setChevronProxyWidth(narrow.width());
    EXPECT_EQ(own.screenFrame(chevron->button()), narrow);
    EXPECT_FALSE(own.screenFrame(nullptr));
}

// A program started again, or another world in the same process, begins with a context of its own:
// nothing the ended program recorded reaches it.
TEST_F(OwnStatusItemsTest, EachProgramContextKeepsItsOwnRecords) {
    auto world = WorldBuilder().build(runtime().home());
    auto chevron = world->platform().statusBar->statusItem(70);
    runUntilIdle();
    ProgramContext ended;
    ended.ownStatusItems().setChevronItem(chevron);
    ended.ownStatusItems().setChevronProxyWidth(40);
    ended.ownChange().note();
    ended.ownPress().note(Point{10, 5}, now());
    ended.barDrag().update([](BarDragRecord::State& state) { state.isDragging = true; });
    const std::string launch = ended.launchID();

    ProgramContext relaunched;
    EXPECT_FALSE(relaunched.ownStatusItems().chevronItem());
    EXPECT_EQ(relaunched.ownStatusItems().chevronProxyWidth(), 0);
    EXPECT_FALSE(relaunched.ownChange().last());
    EXPECT_FALSE(relaunched.ownPress().last());
    EXPECT_EQ(relaunched.barDrag().state(), BarDragRecord::State{});
    // Each run has an identifier of its own, the same for as long as it runs.
    EXPECT_EQ(launch.size(), 36u);
    EXPECT_NE(relaunched.launchID(), launch);
    EXPECT_EQ(ended.launchID(), launch);
}

}  // namespace own_status_items_test
}  // namespace
}  // namespace ombrix
