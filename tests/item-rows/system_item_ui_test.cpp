/*
 * Tests how SystemItemUI turns a menu-bar item's owner identifier into a settings pane and menu
 * title, how it reads whether the machine has an internal battery, and which settings URL it
 * opens. The first test walks a table of owners. The second drives the simulated world's power
 * sources and shows that InternalBattery keeps its first answer. The third reads the world's
 * record of opened URLs to show the fallback to the menu bar settings pane.
 */
#include <gtest/gtest.h>

#include "item-rows/system_item_ui.h"
#include "platform/platform.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace system_item_ui_test {

using TitleKind = SystemItemUI::SettingsTitleKind;

class SystemItemSettingsLinkTest : public testing::WorldTest {};

// Owners match exactly and by case: "System:Sound", a system item with no pane and a non-system
// bundle identifier all get no pane.
TEST_F(SystemItemSettingsLinkTest, PanesAndTitlesFollowTheOwner) {
    const struct {
        const char* ownerID;
        std::optional<TitleKind> kind;
        const char* title;  // on a Mac without a battery
    } cases[] = {
        {"system:sound", TitleKind::item, "Sound Settings\u2026"},
        {"system:display", TitleKind::display, "Display Settings\u2026"},
        {"system:screen-mirroring", TitleKind::display, "Display Settings\u2026"},
        {"system:user", TitleKind::usersGroups, "Users & Groups Settings\u2026"},
        {"system:battery", TitleKind::battery, "Energy Settings\u2026"},
        {"system:now-playing", std::nullopt, ""},
        {"System:Sound", std::nullopt, ""},
        {"com.example.app", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<SystemItemUI::SettingsPane> pane = SystemItemUI::settingsPane(c.ownerID);
        ASSERT_EQ(pane.has_value(), c.kind.has_value()) << c.ownerID;
        if (pane) {
            EXPECT_EQ(pane->titleKind, *c.kind) << c.ownerID;
            // Only the sound row's title includes the item's name; the other titles follow the
            // kind alone, so "Battery" serves for all of them.
            const std::string name = std::string(c.ownerID) == "system:sound" ? "Sound" : "Battery";
            // The laptop predicate answers false here, so the battery row reads "Energy Settings…"
            // rather than "Battery Settings…".
            EXPECT_EQ(SystemItemUI::settingsMenuTitle(pane->titleKind, name, [] { return false; }), c.title)
                << c.ownerID;
        }
    }
    // Counts calls to the predicate, so the test can show which kinds consult it.
    int asked = 0;
    const auto laptop = [&] {
        ++asked;
        return true;
    };
    EXPECT_EQ(SystemItemUI::settingsMenuTitle(TitleKind::battery, "Battery", laptop),
              "Battery Settings\u2026");
    // A display title does not depend on the battery, so this call must leave asked at 1.
    EXPECT_EQ(SystemItemUI::settingsMenuTitle(TitleKind::display, "Display", laptop),
              "Display Settings\u2026");
    EXPECT_EQ(asked, 1) << "only the battery asks for the battery";
}

TEST_F(SystemItemSettingsLinkTest, TheBatteryIsReadOnceFromThePowerSources) {
    auto world = build();
    Platform platform = world->platform();
    // The freshly built world reports no internal battery.
    EXPECT_FALSE(SystemItemUI::hasInternalBattery(*platform.powerSources));
    // One source has no type, one has another type and one has kInternalBatteryType; a single
    // matching entry is enough, and entries without a type are passed over.
    world->setPowerSources(PowerSources::SourceTypes{std::nullopt, std::string("UPS Power"),
                                                     std::string(PowerSources::kInternalBatteryType)});
    EXPECT_TRUE(SystemItemUI::hasInternalBattery(*platform.powerSources));
    // An absent source list reads as no battery.
    world->setPowerSources(std::nullopt);
    EXPECT_FALSE(SystemItemUI::hasInternalBattery(*platform.powerSources));

    world->setHasInternalBattery(true);
    // InternalBattery reads the power sources on its first value() call and keeps that answer, so
    // the later change to false is not seen.
    SystemItemUI::InternalBattery once;
    EXPECT_TRUE(once.value(*platform.powerSources));
    world->setHasInternalBattery(false);
    EXPECT_TRUE(once.value(*platform.powerSources));
}

TEST_F(SystemItemSettingsLinkTest, OpeningSettingsFallsBackToTheMenuBarSettings) {
    auto world = build();
    Platform platform = world->platform();
    // Each call opens one URL: wifi gets its own pane, and now-playing, which has no pane, gets
    // the menu bar settings pane.
    SystemItemUI::openSettings("system:wifi", *platform.workspace, *platform.application);
    SystemItemUI::openSettings("system:now-playing", *platform.workspace, *platform.application);
    // When the battery pane's URL is refused, the attempt is still recorded and the menu bar
    // settings URL is opened as a second try.
    world->refuseURL("x-apple.systempreferences:com.apple.Battery-Settings.extension");
    SystemItemUI::openSettings("system:battery", *platform.workspace, *platform.application);
    EXPECT_EQ(
        world->openedURLs(),
        (std::vector<std::string>{"x-apple.systempreferences:com.apple.wifi-settings-extension",
                                  "x-apple.systempreferences:com.apple.ControlCenter-Settings.extension",
                                  "x-apple.systempreferences:com.apple.Battery-Settings.extension",
                                  "x-apple.systempreferences:com.apple.ControlCenter-Settings.extension"}));
}

}  // namespace system_item_ui_test
}  // namespace
}  // namespace ombrix
