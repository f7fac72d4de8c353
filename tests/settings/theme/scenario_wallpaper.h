// The default scenario's Mac with its desktop picture read for the theme previews (Screen Recording off,
// so the picture comes from the file), and where the previews' pictures are kept.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "menubar/os_version_flags.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "settings/theme/theme_wallpaper.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace ombrix::testing {

struct ScenarioWallpaper {
    std::shared_ptr<SimWorld> world;
    std::shared_ptr<ThemeWallpaper> wallpaper;
};

// The world and its wallpaper, reloaded for the first display; the caller runs the main loop until idle
// before reading the picture.
inline std::optional<ScenarioWallpaper> loadScenarioWallpaper(const std::filesystem::path& home) {
    auto scenario = SimScenario::load(SimScenario::defaultScenarioPath());
    if (!std::holds_alternative<SimScenario>(scenario)) {
        ADD_FAILURE() << std::get<std::string>(scenario);
        return std::nullopt;
    }
    auto world = SimWorld::make(std::get<SimScenario>(scenario), home);
    world->setScreenCaptureAllowed(false);
    const Platform platform = world->platform();
    auto wallpaper =
        ThemeWallpaper::make({platform.workspace, platform.screens, platform.permissions,
                              platform.screenCapture, platform.windowList, platform.fileSystem,
                              platform.fileManager, platform.imageSources, platform.application, nullptr},
                             OSVersionFlags(world->version()));
    wallpaper->setScreen(world->screen().displays.front().displayID);
    wallpaper->reload();
    return ScenarioWallpaper{world, wallpaper};
}

// Kept beside the test binary.
inline void savePreviewPicture(const Image& picture, const char* file) {
    const std::optional<std::vector<uint8_t>> png = encodePng(picture);
    ASSERT_TRUE(png);
    ASSERT_TRUE(
        writeFileAtomically(std::filesystem::path(OMBRIX_SETTINGS_THEME_TEST_OUTPUT_DIR) / file, *png));
}

}  // namespace ombrix::testing
