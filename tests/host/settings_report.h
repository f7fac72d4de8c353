// What the headless runs' tests read back of the Settings window: the window in a run's report, an
// element of its accessibility tree by label, frames, status items, and the pictures a run kept.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/json.h"
#include "runtime/png.h"
#include "sim/sim_scenario.h"

namespace ombrix::settings_report {

// Script actions (without brackets) in which the person opens Settings from the chevron's menu and clicks
// the tab labelled `tab`.
inline std::string openSettingsTab(const std::string& tab) {
    return R"(
    {"do": "advance", "seconds": 1},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
    {"do": "choose", "item": "Settings…"},
    {"do": "advance", "seconds": 0.5},
    {"do": "click", "label": ")" +
           tab + R"("},
    {"do": "advance", "seconds": 0.5})";
}

// The folder of the shipped scenarios, scripts and string catalog.
inline std::filesystem::path resourcesFolder() {
    return SimScenario::defaultScenarioPath().parent_path().parent_path();
}

// A JSON file a run wrote; null when it is missing or no JSON.
inline Json readJsonFile(const std::filesystem::path& file) {
    const ReadFileResult read = readFile(file, 64 << 20);
    return parseJson(read.bytes.value_or("")).value_or(Json());
}

// The program's titled window on screen, when there is one.
inline std::optional<Json> settingsWindow(const Json& report) {
    for (const Json& window : report["windows"]) {
        if (window["kind"] == "own" && window["onScreen"].get<bool>() && window.contains("accessibility") &&
            window["accessibility"]["role"] == "AXWindow") {
            return window;
        }
    }
    return std::nullopt;
}

// The first element of an accessibility tree labelled `label`.
inline std::optional<Json> element(const Json& tree, const std::string& label) {
    if (tree.contains("label") && tree["label"] == label) {
        return tree;
    }
    if (tree.contains("children")) {
        for (const Json& child : tree["children"]) {
            if (std::optional<Json> found = element(child, label)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// A report's rectangle ("x", "y", "width", "height").
inline Rect rectFrom(const Json& json) {
    return Rect(json["x"].get<double>(), json["y"].get<double>(), json["width"].get<double>(),
                json["height"].get<double>());
}

// A picture a run kept, or none when it is missing or no PNG.
inline std::optional<Image> readPicture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ImageResult decoded = decodePng(bytes);
    if (!decoded.ok()) {
        return std::nullopt;
    }
    return *decoded.image;
}

// A report's status item of `owner` (a bundle identifier), the one of that autosave name when one is given.
inline const Json* statusItem(const Json& report, const std::string& owner,
                              const std::string& autosaveName = "") {
    for (const Json& item : report["statusItems"]) {
        if (item.value("ownerBundleIdentifier", Json()) == owner &&
            (autosaveName.empty() || item["autosaveName"] == autosaveName)) {
            return &item;
        }
    }
    return nullptr;
}

// How many pixels of `area` (points of pictures at `scale` pixels a point) differ between two pictures.
inline int pixelsDiffering(const Image& a, const Image& b, const Rect& area, double scale) {
    int count = 0;
    for (int y = static_cast<int>(area.minY() * scale); y < static_cast<int>(area.maxY() * scale); ++y) {
        for (int x = static_cast<int>(area.minX() * scale); x < static_cast<int>(area.maxX() * scale); ++x) {
            if (x < 0 || y < 0 || x >= a.width() || y >= a.height() || x >= b.width() || y >= b.height()) {
                continue;
            }
            const Rgba8 p = a.pixel(x, y);
            const Rgba8 q = b.pixel(x, y);
            count += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 48 ? 1 : 0;
        }
    }
    return count;
}

}  // namespace ombrix::settings_report
