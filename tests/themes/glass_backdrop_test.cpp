// The glass backdrop of a window: system glass from macOS 26, the masked popover material before.
#include "themes/glass_backdrop.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/windows.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace glass_backdrop_test {

class GlassBackdropTest : public testing::WorldTest {
protected:
    // Each call builds a fresh default world and keeps it in the member, so the world outlives the
    // returned window for the rest of the test.
    std::shared_ptr<Window> window() {
        world = build(testing::WorldBuilder());
        return world->platform().windows->makeWindow(Rect(0, 0, 160, 24), WindowStyleMask::borderless);
    }
    std::shared_ptr<SimWorld> world;
};

TEST_F(GlassBackdropTest, TheMaterialDependsOnTheVersion) {
    struct Case {
        int major;
        WindowMaterial::Kind kind;
    };
    // Versions below 26 get the visual-effect material and 26 onwards glass; the radius, the
    // regular glass style and blending behind the window are the same for each.
    for (const Case& c :
         {Case{15, WindowMaterial::Kind::visualEffect}, Case{25, WindowMaterial::Kind::visualEffect},
          Case{26, WindowMaterial::Kind::glass}, Case{27, WindowMaterial::Kind::glass}}) {
        SCOPED_TRACE(c.major);
        const WindowMaterial material = GlassBackdrop::material(OSVersionFlags(OSVersion{c.major, 0, 0}), 12);
        EXPECT_EQ(material.kind, c.kind);
        EXPECT_EQ(material.cornerRadius, 12);
        EXPECT_EQ(material.glassStyle, WindowMaterial::GlassStyle::regular);
        EXPECT_TRUE(material.blendsBehindWindow);
    }
}

TEST_F(GlassBackdropTest, ANewRadiusReRoundsOnlyABackdrop) {
    auto plain = window();
    // A window without a backdrop gains no material from a new radius.
    GlassBackdrop::setCornerRadius(*plain, 8);
    EXPECT_EQ(plain->material(), std::nullopt);

    GlassBackdrop::make(*plain, OSVersionFlags(OSVersion{15, 0, 0}), 12);
    // A radius of 0 is kept as given, and the material's kind does not change.
    GlassBackdrop::setCornerRadius(*plain, 0);
    ASSERT_TRUE(plain->material());
    EXPECT_EQ(plain->material()->cornerRadius, 0);
    EXPECT_EQ(plain->material()->kind, WindowMaterial::Kind::visualEffect);
}

}  // namespace glass_backdrop_test
}  // namespace
}  // namespace ombrix
