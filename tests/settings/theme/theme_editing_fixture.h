// A theme settings model over a simulated Mac, with a theme or Custom values stored, and harnesses that show
// a view of it with the world's colour panel in reach, as the Settings window's views have it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "settings/theme/freeform_color_link.h"
#include "settings/theme/theme_settings_model.h"
#include "settings/theme/theme_tile_ring.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "themes/panel_theme_environment.h"
#include "ui/platform_environment.h"
#include "ui/view_harness.h"

namespace ombrix::testing {

class ThemeEditingTest : public WorldTest {
protected:
    static constexpr int kMostTabs = 8;

    void start(const PanelTheme::CustomValues& values, bool dark = false) {
        start(std::nullopt, dark);
        model->commit(values);
    }
    void start(std::optional<ThemeChoice> theme, bool dark = false) {
        world = build(WorldBuilder().version(26, 0));
        if (dark) {
            world->setEffectiveAppearance(AppearanceName::darkAqua);
        }
        const Platform platform = world->platform();
        preferences = std::make_shared<Preferences>(platform.standardDefaults,
                                                    OSVersionFlags::of(*platform.operatingSystem));
        preferences->setMainTheme(std::move(theme));
        environment = PanelThemeEnvironment::make(platform.appearance, OSVersionFlags(OSVersion{26, 0, 0}));
        model = ThemeSettingsModel::make({.preferences = preferences,
                                          .environment = environment,
                                          .wallpaper = nullptr,
                                          .announcements = platform.announcements,
                                          .preferencesDomains = nullptr,
                                          .makePreviewPanel = {}});
        shared = SharedColorPanel{platform.colorPanel, std::make_shared<ColorPanelOwner>()};
    }
    ui::ViewHarness::Options options(Size size) const {
        ui::ViewHarness::Options result;
        result.size = size;
        result.environment.set(sharedColorPanelKey, shared);
        result.environment.set(ui::menusKey, world->platform().menus);
        return result;
    }
    // Whether the control labelled `label` shows a tile ring.
    static bool ringed(ui::ViewHarness& harness, const std::string& label) {
        const std::optional<ui::ViewNode> tile = harness.find(label);
        return tile && tile->find<ThemeTileRing>().has_value();
    }
    // Tabs until the control labelled `label` holds the keyboard.
    static bool focus(ui::ViewHarness& harness, const std::string& label) {
        for (int i = 0; i < kMostTabs; ++i) {
            harness.tab();
            const std::optional<ui::ViewNode> focused = harness.focused();
            const std::optional<ui::ViewNode> wanted = harness.find(label);
            if (focused && wanted && focused->frame() == wanted->frame()) {
                return true;
            }
        }
        return false;
    }
    // Whether any of the controls labelled `labels` shows its ring once the keyboard went to `elsewhere`
    // (a control with the keyboard shows the ring whatever else marks it). The focus goes there with a
    // press let go far away, which does not click it.
    static bool ringedAwayFromFocus(ui::ViewHarness& harness, const std::string& elsewhere,
                                    const std::vector<std::string>& labels) {
        const std::optional<ui::ViewNode> target = harness.find(elsewhere);
        EXPECT_TRUE(target);
        if (target) {
            harness.pointerDown(target->frame().center());
            harness.pointerUp(Point{-100, -100});
        }
        for (const std::string& label : labels) {
            if (ringed(harness, label)) {
                return true;
            }
        }
        return false;
    }
    PanelTheme::CustomValues stored() const { return PanelTheme::customValues(model->storedTheme()); }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<PanelThemeEnvironment> environment;
    std::shared_ptr<ThemeSettingsModel> model;
    SharedColorPanel shared;
};

}  // namespace ombrix::testing
