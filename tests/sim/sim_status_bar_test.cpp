#include <gtest/gtest.h>

#include "runtime/user_defaults.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimStatusBarTest : public testing::WorldTest {};

TEST_F(SimStatusBarTest, OwnStatusItemsTakeTheirPlaceFromTheProgramsDefaults) {
    auto world = build(
        WorldBuilder().version(26, 1).display(1440, 900).app(AppBuilder("com.example.a", "A").items(3)));
    Platform platform = world->platform();
    const std::string key = "NSStatusItem Preferred Position OmbrixChevron";
    // The program writes its default place before it names the item, as the chevron does. A's items
    // sit 174, 206 and 238 pt from the right end (their right edges): 190 goes between the first two.
    platform.standardDefaults->set(key, 190.0);

    auto item = platform.statusBar->statusItem(StatusItem::kVariableLength);
    ASSERT_TRUE(item && item->button());
    // A new unnamed item goes to the left end and gets a stored place under its default name.
    EXPECT_TRUE(platform.standardDefaults->real("NSStatusItem Preferred Position Item-0").has_value());
    item->setAutosaveName("OmbrixChevron");
    item->button()->setTitle("\u2016");

    SimStatusItemView view;
    for (const auto& v : world->screen().items) {
        if (v.isOwn) {
            view = v;
        }
    }
    EXPECT_TRUE(view.isOnScreen);
    EXPECT_EQ(view.autosaveName, "OmbrixChevron");
    // Left of the inset, the clock's 136 pt, Control Center's 32 pt and A's first item.
    EXPECT_DOUBLE_EQ(view.frame.maxX(), 1440 - 6 - 136 - 32 - 32);

    // The button's window frame is in Cocoa coordinates.
    auto frame = item->button()->windowFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, flippedRect(view.frame, 900));
    EXPECT_EQ(item->button()->windowNumber(), view.windowNumber);

    // A length change keeps the right edge.
    item->setLength(100);
    EXPECT_DOUBLE_EQ(item->button()->windowFrame()->maxX(), frame->maxX());
    EXPECT_DOUBLE_EQ(item->button()->windowFrame()->width(), 116);

    item->setVisible(false);
    EXPECT_FALSE(item->button()->windowFrame().has_value());
    platform.statusBar->removeStatusItem(item);
    EXPECT_EQ(item->button(), nullptr);
}

}  // namespace
}  // namespace ombrix
