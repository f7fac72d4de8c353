/*
 * Checks that AppIconImageProvider shows a helper nested in another app with the enclosing app's
 * icon, falls back to the generic application icon when an item has no bundle path, and sizes each
 * icon to the requested point size.
 */
#include <gtest/gtest.h>

#include "pictures/item_image_provider.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace item_image_provider_test {

using testing::WorldBuilder;

class AppIconImageProviderTest : public testing::WorldTest {};

TEST_F(AppIconImageProviderTest, TheEnclosingAppsIconWinsAndEveryIconIsSizedToThePointSize) {
    auto world = build(WorldBuilder());
    auto workspace = world->platform().workspace;
    AppIconImageProvider provider(workspace);
    MenuBarItem helper;
    helper.owner.bundlePath = "/Applications/Tool.app/Contents/Library/Helper.app";
    // parentPath names the enclosing app, and that app's icon wins over the helper's own.
    helper.owner.parentPath = "/Applications/Tool.app";
    const Image icon = provider.appIcon(helper, 22);
    EXPECT_DOUBLE_EQ(icon.pointWidth(), 22);
    EXPECT_TRUE(icon.hasSamePixels(workspace->iconForFile("/Applications/Tool.app")));
    // image() gives the same pixels as appIcon() for this item.
    EXPECT_TRUE(provider.image(helper, 22).hasSamePixels(icon));

    MenuBarItem pathless;
    const Image generic = provider.appIcon(pathless, 16);
    EXPECT_DOUBLE_EQ(generic.pointHeight(), 16);
    EXPECT_TRUE(generic.hasSamePixels(workspace->genericApplicationIcon()));
}

}  // namespace item_image_provider_test
}  // namespace
}  // namespace ombrix
