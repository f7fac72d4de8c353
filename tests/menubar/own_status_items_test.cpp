#include "menubar/own_status_items.h"

#include <gtest/gtest.h>

#include "own_status_items_reset.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::WorldBuilder;

class OwnStatusItemsTest : public testing::RuntimeTest {
protected:
    OwnStatusItemsReset reset;
};

TEST_F(OwnStatusItemsTest, ChevronScreenFrameLeavesOutProxyIcons) {
    auto world = WorldBuilder().build(runtime().home());
    auto chevron = world->platform().statusBar->statusItem(70);
    runUntilIdle();
    OwnStatusItems::setChevronItem(chevron);
    Rect full = *chevron->button()->windowFrame();
    EXPECT_EQ(OwnStatusItems::screenFrame(chevron->button()), full);
    OwnStatusItems::setChevronProxyWidth(40);
    EXPECT_EQ(OwnStatusItems::screenFrame(chevron->button()),
              Rect(full.minX() + 40, full.minY(), full.width() - 40, full.height()));
    // A frame no wider than the proxy icons is left whole.
    chevron->setLength(30);
    runUntilIdle();
    Rect narrow = *chevron->button()->windowFrame();
    OwnStatusItems::setChevronProxyWidth(narrow.width());
    EXPECT_EQ(OwnStatusItems::screenFrame(chevron->button()), narrow);
    EXPECT_FALSE(OwnStatusItems::screenFrame(nullptr));
}

}  // namespace
}  // namespace ombrix
