/*
 * Checks what building the chevron's status item sets up. It covers the stored preferred position,
 * the autosave name and accessibility label, each menu bar symbol's open and closed pictures with
 * their fallback, dimming while nothing is hidden, and notice to a started monitor when the panel
 * opens. Where only construction matters, rigs are built unconnected, and the world callback seeds
 * defaults or missing assets.
 */
#include <gtest/gtest.h>

#include "chevron_fixture.h"

namespace ombrix::testing {
namespace {
namespace chevron_construction_test {

TEST_F(ChevronTest, PreferredPositionIsStoredOnlyWhenAbsent) {
    struct Case {
        const char* name;
        std::optional<PropertyListValue> stored;
        bool gets200;
    };
    // A value of another kind is left to macOS, which places the item anew and records that place.
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"a number", PropertyListValue(612.5), false},
        {"another kind", PropertyListValue(std::string("left")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored value is seeded through the world callback, so it is in place when makeRig
        // builds the chevron.
        auto rig = makeRig(15, false, [&](SimWorld& world) {
            if (c.stored) {
                world.platform().standardDefaults->set(StatusItemController::kPreferredPositionKey,
                                                       *c.stored);
            }
        });
        const auto stored =
            rig->platform.standardDefaults->object(StatusItemController::kPreferredPositionKey);
        // Only the absent case ends up holding 200.0.
        EXPECT_EQ(stored == PropertyListValue(200.0), c.gets200);
        // Only the numeric case is checked for being left exactly as written.
        if (c.stored && c.stored->asReal()) {
            EXPECT_EQ(stored, c.stored);
        }
        EXPECT_EQ(rig->chevron->statusItem()->autosaveName(), "OmbrixChevron");
        EXPECT_EQ(rig->program->ownStatusItems().chevronItem(), rig->chevron->statusItem());
        EXPECT_EQ(rig->button().accessibilityLabel(), "Ombrix — hidden menu bar items");
    }
}

TEST_F(ChevronTest, AMissingAssetFallsBackToTheChevronSymbol) {
    auto withAsset = makeRig(15, false);
    auto missing = makeRig(15, false, [](SimWorld& world) { world.setAssetMissing("MenuBarSymbolStacked"); });
    // With the stacked asset missing, the button shows the closed chevron-symbol picture as a
    // template image.
    const std::optional<ChevronPicture> chevron =
        StatusItemController::symbolImages(MenuBarSymbol::chevron, false, missing->platform);
    ASSERT_TRUE(chevron);
    EXPECT_EQ(missing->button().image(), chevron->image);
    EXPECT_TRUE(missing->button().imageIsTemplate());
    // The stacked asset is drawn 8.2 pt high.
    EXPECT_NEAR(withAsset->button().image()->pointHeight(), 8.2, 0.5);
}

TEST_F(ChevronTest, SymbolPicturesOpenAndClosed) {
    auto rig = makeRig(15, false);
    for (MenuBarSymbol symbol : allCases<MenuBarSymbol>()) {
        SCOPED_TRACE(static_cast<int>(symbol));
        const auto closed = StatusItemController::symbolImages(symbol, false, rig->platform);
        const auto open = StatusItemController::symbolImages(symbol, true, rig->platform);
        ASSERT_TRUE(closed && open);
        // For every symbol the open picture differs from the closed one, and only the three
        // coloured symbols are not templates.
        EXPECT_NE(closed->image, open->image);
        const bool coloured = symbol == MenuBarSymbol::arrowColor || symbol == MenuBarSymbol::stackedColor ||
                              symbol == MenuBarSymbol::stackedTwoTone;
        EXPECT_EQ(closed->isTemplate, !coloured);
    }
}

TEST_F(ChevronTest, ChangingTheSymbolChangesThePictureAtOnce) {
    auto rig = makeRig(26);
    const std::optional<Image> stacked = rig->button().image();
    // The new symbol shows after one run to idle with no click; the click then opens the panel,
    // and the button switches to the arrow's open picture.
    rig->preferences->setMenuBarSymbol(MenuBarSymbol::arrowColor);
    runUntilIdle();
    const auto arrow = StatusItemController::symbolImages(MenuBarSymbol::arrowColor, false, rig->platform);
    EXPECT_EQ(rig->button().image(), arrow->image);
    EXPECT_FALSE(rig->button().imageIsTemplate());
    click(*rig);
    const auto arrowOpen = StatusItemController::symbolImages(MenuBarSymbol::arrowColor, true, rig->platform);
    EXPECT_EQ(rig->button().image(), arrowOpen->image);
}

TEST_F(ChevronTest, DimmedWhileNothingIsHidden) {
    auto rig = makeRig(15);
    EXPECT_FALSE(rig->button().appearsDisabled());
    // Zero hidden apps dims the button; one hidden unit undims it again, though the app count is
    // still zero.
    rig->hiding->hiddenApps.set(0);
    runUntilIdle();
    EXPECT_TRUE(rig->button().appearsDisabled());
    rig->hiding->hiddenUnits.set(1);
    runUntilIdle();
    EXPECT_FALSE(rig->button().appearsDisabled());
}

TEST_F(ChevronTest, ThePanelOpeningTellsAStartedMonitor) {
    auto rig = makeRig(15);
    // A started monitor is told once: one read request on opening, then not visible after the
    // closing click.
    rig->monitor->setStarted(true);
    click(*rig);
    EXPECT_TRUE(rig->monitor->isPanelVisible());
    EXPECT_EQ(rig->monitor->readRequests(), 1);
    click(*rig);
    EXPECT_FALSE(rig->monitor->isPanelVisible());
}

}  // namespace chevron_construction_test
}  // namespace
}  // namespace ombrix::testing
