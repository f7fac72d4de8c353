// Opening a hidden icon's menu from the panel, through the whole program, in headless runs on macOS 15,
// 26 and 27: the person hides an app, clicks the chevron and clicks the app's cell; its menu opens where
// a person sees it, and once a click elsewhere closes it the icon hides again. An app that answers slowly
// still opens, by whichever path reaches it.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "report_menus.h"
#include "runtime/json.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace opening_end_to_end_test {

constexpr const char* kOpenedApp = "com.example.weatherdrop";
// A menu belongs to an icon it reaches within this many points, and hangs from the bar within as many.
constexpr double kMenuReach = 40;

struct OpeningWorld {
    const char* version;
    // The app's menu shows this long after a press or click.
    double menuDelay;
    // The strategy the open is credited to.
    const char* openedBy;
};

// WeatherDrop and a neighbour beside the system's items; on macOS 27 the program's defaults hide
// WeatherDrop, which has no divider to drag across.
std::string openingScenario(const OpeningWorld& world) {
    std::string text = R"({"version": ")" + std::string(world.version) + R"(",
        "displays": [{"width": 1440, "height": 900, "scale": 2}],
        "apps": [{"bundleIdentifier": "com.example.weatherdrop", "name": "WeatherDrop", "kind": "agent",
                  "items": [{"identifier": "weather", "title": "72°", "menu": ["Today", "Tomorrow"],
                             "menuDelay": )" +
                       std::to_string(world.menuDelay) + R"(}]},
                 {"bundleIdentifier": "com.example.tallytime", "name": "Tallytime", "kind": "agent",
                  "items": [{"identifier": "timer", "title": "0:25"}]}])";
    if (std::string(world.version) == "27.0") {
        text += R"(, "domains": [{"domain": "com.velmorn.ombrix", "key": "ox.hiddenOwners",
                                  "value": ["com.example.weatherdrop"]}])";
    }
    return text + "}";
}

// Hide the app, open the panel, click the app's cell (labelled by the icon's title and the app's name),
// and give the open time to finish.
std::string openFromPanel(const OpeningWorld& world) {
    std::string actions = R"({"do": "advance", "seconds": 2})";
    if (std::string(world.version) != "27.0") {
        actions += R"(, {"do": "commandDrag", "fromItem": "com.example.weatherdrop/weather",
                        "toItem": "com.velmorn.ombrix/OmbrixSeparator", "side": "left"})";
    }
    return actions + R"(, {"do": "advance", "seconds": 6},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"}, {"do": "advance", "seconds": 1},
        {"do": "click", "label": "72°, WeatherDrop"}, {"do": "advance", "seconds": 5})";
}

class OpeningEndToEndTest : public ::testing::TestWithParam<OpeningWorld> {
protected:
    Json run(const std::string& actions) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        std::ofstream(options.scenario) << openingScenario(GetParam());
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << R"({"actions": [)" << actions << "]}";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome.report;
    }

    static std::optional<Json> item(const Json& report, const std::string& owner) {
        for (const Json& entry : report["statusItems"]) {
            if (entry.value("ownerBundleIdentifier", Json()) == owner) {
                return entry;
            }
        }
        return std::nullopt;
    }
    static std::optional<Json> ownItem(const Json& report, const std::string& autosaveName) {
        for (const Json& entry : report["statusItems"]) {
            if (entry["own"].get<bool>() && entry["autosaveName"] == autosaveName) {
                return entry;
            }
        }
        return std::nullopt;
    }
    static std::vector<std::string> openLines(const Json& report) {
        std::vector<std::string> lines;
        for (const Json& line : report["log"]) {
            if (line["category"] == "open") {
                lines.push_back(line["message"].get<std::string>());
            }
        }
        return lines;
    }
    static bool hasLine(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        return text;
    }

    testing::TempDir folder;
};

TEST_P(OpeningEndToEndTest, AClickOnTheCellOpensTheHiddenIconsMenuUntilAClickElsewhere) {
    const Json opened = run(openFromPanel(GetParam()));
    const std::optional<pid_t> pid = testing::reportPIDOf(opened, kOpenedApp);
    ASSERT_TRUE(pid);
    const std::vector<std::string> lines = openLines(opened);
    const std::vector<Json> shown = testing::reportShownMenus(opened, *pid);
    ASSERT_EQ(shown.size(), 1u) << joined(lines);
    EXPECT_EQ(shown[0]["menuEntries"], Json::array({"Today", "Tomorrow"}));
    // Under the icon, which shows while its menu is open; below 27 beside the chevron.
    const std::optional<Json> icon = item(opened, kOpenedApp);
    ASSERT_TRUE(icon);
    EXPECT_TRUE((*icon)["onScreen"].get<bool>());
    const Json& iconFrame = (*icon)["frame"];
    const Json& menuFrame = shown[0]["bounds"];
    const double iconLeft = iconFrame["x"].get<double>();
    const double iconRight = iconLeft + iconFrame["width"].get<double>();
    const double menuLeft = menuFrame["x"].get<double>();
    EXPECT_LE(menuFrame["y"].get<double>(), kMenuReach);
    EXPECT_LT(menuLeft, iconRight + kMenuReach);
    EXPECT_GT(menuLeft + menuFrame["width"].get<double>(), iconLeft - kMenuReach);
    if (std::string(GetParam().version) != "27.0") {
        const std::optional<Json> chevron = ownItem(opened, "OmbrixChevron");
        ASSERT_TRUE(chevron);
        EXPECT_NEAR(iconRight, (*chevron)["frame"]["x"].get<double>(), kMenuReach);
    }
    EXPECT_TRUE(hasLine(lines, "open com.example.weatherdrop")) << joined(lines);
    EXPECT_TRUE(hasLine(lines, ": order ")) << joined(lines);
    // The path it took: below 27 the press beside the chevron; on 27 the press of the hidden icon, whose
    // slow menu the late look finds.
    EXPECT_TRUE(hasLine(lines, std::string("opened by ") + GetParam().openedBy)) << joined(lines);

    const Json closed = run(openFromPanel(GetParam()) +
                            R"(, {"do": "click", "at": [700, 500]}, {"do": "advance", "seconds": 10})");
    const std::vector<std::string> after = openLines(closed);
    EXPECT_TRUE(testing::reportShownMenus(closed, *testing::reportPIDOf(closed, kOpenedApp)).empty())
        << joined(after);
    const std::optional<Json> hidden = item(closed, kOpenedApp);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE((*hidden)["onScreen"].get<bool>()) << joined(after);
    EXPECT_TRUE(hasLine(after, "the menu closed after ")) << joined(after);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, OpeningEndToEndTest,
    ::testing::Values(OpeningWorld{"15.0", 0, "revealThenClick"}, OpeningWorld{"26.1", 0, "revealThenClick"},
                      OpeningWorld{"27.0", 0, "pressHidden"}, OpeningWorld{"15.0", 0.9, "revealThenClick"},
                      OpeningWorld{"26.1", 0.9, "revealThenClick"}, OpeningWorld{"27.0", 0.9, "pressHidden"}),
    [](const ::testing::TestParamInfo<OpeningWorld>& info) {
        std::string name = std::string("macOS") + info.param.version;
        for (char& c : name) {
            c = c == '.' ? '_' : c;
        }
        return name + (info.param.menuDelay > 0 ? "_slowApp" : "_typicalApp");
    });

}  // namespace opening_end_to_end_test
}  // namespace
}  // namespace ombrix
