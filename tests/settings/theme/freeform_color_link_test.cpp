// The links between the shared colour panel and the controls that edit a colour with it, and the names
// VoiceOver reads colours by.
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/string_catalog.h"
#include "settings/theme/colour_names.h"
#include "settings/theme/freeform_color_link.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace freeform_color_link_test {

class FreeformColorLinkTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build();
        shared = SharedColorPanel{world->platform().colorPanel, std::make_shared<ColorPanelOwner>()};
    }
    // A link that records the colours it is handed.
    std::shared_ptr<FreeformColorLink> attached(std::vector<RGBAColor>& into) {
        std::shared_ptr<FreeformColorLink> link = FreeformColorLink::make();
        link->attach(shared, RGBAColor{1, 0, 0, 1},
                     [&into](const RGBAColor& colour) { into.push_back(colour); });
        return link;
    }

    std::shared_ptr<SimWorld> world;
    SharedColorPanel shared;
};

TEST_F(FreeformColorLinkTest, OnlyThePanelsOwnerLetsItGo) {
    std::vector<RGBAColor> a;
    std::vector<RGBAColor> b;
    const std::shared_ptr<FreeformColorLink> linkA = attached(a);
    const std::shared_ptr<FreeformColorLink> linkB = attached(b);
    EXPECT_EQ(world->colorPanelShownColor(), (SRGBComponents{1, 0, 0, 1}));
    EXPECT_TRUE(world->colorPanelShowsAlpha());

    // A lets go after B took the panel: B keeps it.
    linkA->detach();
    ASSERT_TRUE(world->pickColor({0.2, 0.6, 1, 1, PanelColorSpace::sRGB}));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b, (std::vector<RGBAColor>{{0.2, 0.6, 1, 1}}));
    EXPECT_TRUE(world->colorPanelShowsAlpha());

    // The owner lets go: the panel stays open, with no target and no opacity control.
    linkB->detach();
    EXPECT_TRUE(world->platform().colorPanel->isVisible());
    EXPECT_FALSE(world->colorPanelHasTarget());
    EXPECT_FALSE(world->colorPanelShowsAlpha());
    EXPECT_TRUE(world->pickColor({0, 0, 0, 1, PanelColorSpace::sRGB}));
    EXPECT_EQ(b.size(), 1u);
}

TEST_F(FreeformColorLinkTest, ColoursArriveInSRGBAndOnesThatDoNotConvertAreDropped) {
    std::vector<RGBAColor> received;
    const std::shared_ptr<FreeformColorLink> link = attached(received);
    ASSERT_TRUE(world->pickColor({1, 1, 1, 0.5, PanelColorSpace::displayP3}));
    ASSERT_TRUE(world->pickColor({1, 0, 0, 1, PanelColorSpace::other}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NEAR(received[0].red, 1, 1e-4);
    EXPECT_DOUBLE_EQ(received[0].alpha, 0.5);
}

TEST_F(FreeformColorLinkTest, ALinkThatIsGoneLeavesThePanelToNoOne) {
    std::vector<RGBAColor> received;
    attached(received);
    EXPECT_TRUE(world->pickColor({0, 1, 0, 1, PanelColorSpace::sRGB}));
    EXPECT_TRUE(received.empty());
    // A new link takes the panel as usual.
    const std::shared_ptr<FreeformColorLink> next = attached(received);
    EXPECT_TRUE(world->pickColor({0, 1, 0, 1, PanelColorSpace::sRGB}));
    EXPECT_EQ(received.size(), 1u);
}

TEST(ColourNamesTest, AColourIsNamedByTheNearestPlainColour) {
    struct Case {
        RGBAColor colour;
        const char* key;
    };
    const Case cases[] = {
        {{94 / 255.0, 7 / 255.0, 181 / 255.0, 1}, "theme.colour.name.purple"},
        {{30 / 255.0, 20 / 255.0, 70 / 255.0, 1}, "theme.colour.name.darkBlue"},
        {{0.2, 0.6, 1, 1}, "theme.colour.name.lightBlue"},
        {{0.98, 0.98, 0.98, 0.2}, "theme.colour.name.white"},
        {{0.1, 0.1, 0.1, 1}, "theme.colour.name.black"},
        {{0.9, 0.1, 0.1, 1}, "theme.colour.name.red"},
        {{1, 0.55, 0, 1}, "theme.colour.name.orange"},
        // Outside sRGB: held to its edge.
        {{1.3, -0.2, -0.1, 1}, "theme.colour.name.red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ColourNames::spokenName(c.colour), localized(c.key));
    }
}

}  // namespace freeform_color_link_test
}  // namespace
}  // namespace ombrix
