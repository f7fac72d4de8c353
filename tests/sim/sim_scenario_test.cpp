#include <gtest/gtest.h>

#include "runtime/files.h"
#include "runtime/image.h"
#include "runtime/png.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {

class SimScenarioTest : public testing::RuntimeTest {};

TEST_F(SimScenarioTest, TheDefaultScenarioIsATypicalMacWithMoreItemsThanFit) {
    auto loaded = SimScenario::load(SimScenario::defaultScenarioPath());
    ASSERT_TRUE(std::holds_alternative<SimScenario>(loaded)) << std::get<std::string>(loaded);
    const SimScenario& scenario = std::get<SimScenario>(loaded);
    EXPECT_GE(scenario.apps.size(), 12u);
    ASSERT_EQ(scenario.displays.size(), 1u);
    EXPECT_EQ(scenario.displays[0].size, (Size{1440, 900}));

    auto world = SimWorld::make(scenario, runtime().home());
    SimScreenState screen = world->screen();
    double menusMaxX = screen.menus.back().frame.maxX();
    int shown = 0;
    int cutOff = 0;
    for (const SimStatusItemView& item : screen.items) {
        if (item.isOnScreen) {
            ++shown;
            EXPECT_GE(item.frame.minX(), menusMaxX) << item.ownerName;
        } else {
            ++cutOff;
        }
    }
    EXPECT_GT(shown, 10);
    EXPECT_GT(cutOff, 0);
    EXPECT_EQ(screen.clockText, "Thu 15 Jan 09:00");
}

TEST_F(SimScenarioTest, ReadsEveryField) {
    const char* json = R"({
        "version": "27.1.2", "separateSpaces": false, "frontApp": "Pad",
        "permissions": {"accessibility": false, "screenCapture": false},
        "own": {"bundleIdentifier": null, "name": "Own", "path": "/tmp/Own.app", "pid": 90},
        "displays": [{"width": 1512, "height": 982, "scale": 2, "notch": 185},
                     {"width": 1920, "height": 1080, "scale": 1, "origin": [1512, 0], "id": 7}],
        "systemItems": [{"autosaveName": "WiFi", "identifier": "com.apple.menuextra.wifi", "symbol": "wifi"}],
        "apps": [{"bundleIdentifier": null, "name": "Pad", "kind": "regular", "menus": ["File"], "pid": 600,
                  "running": false, "accessibility": {"latency": 0.2, "hung": true, "extrasMenuBar": false,
                                                     "attributeLatency": {"AXTitle": 1.5}},
                  "items": [{"title": "T", "length": 30, "menu": ["A"], "group": "g", "actions": [],
                             "visible": false, "position": 12.5, "png": "pic@2x.png", "template": false}]}],
        "domains": [{"domain": "com.apple.controlcenter", "key": "Sound", "value": 8, "currentHost": true}]
    })";
    auto parsed = SimScenario::parse(json, "/base");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    const SimScenario& s = std::get<SimScenario>(parsed);
    EXPECT_EQ(s.version, (OSVersion{27, 1, 2}));
    EXPECT_FALSE(s.screensHaveSeparateSpaces);
    EXPECT_FALSE(s.accessibilityTrusted);
    EXPECT_FALSE(s.screenCaptureAllowed);
    EXPECT_TRUE(s.postEventAllowed);
    EXPECT_FALSE(s.own.bundleIdentifier.has_value());
    EXPECT_EQ(s.own.pid, 90);
    ASSERT_EQ(s.displays.size(), 2u);
    EXPECT_EQ(s.displays[0].notchWidth, 185);
    EXPECT_EQ(s.displays[1].origin, (Point{1512, 0}));
    EXPECT_EQ(s.displays[1].displayID, 7u);
    const SimAppSpec& app = s.apps.at(0);
    EXPECT_FALSE(app.bundleIdentifier.has_value());
    EXPECT_FALSE(app.running);
    EXPECT_TRUE(app.accessibility.hung);
    EXPECT_FALSE(app.accessibility.hasExtrasMenuBar);
    EXPECT_EQ(app.accessibility.latency, seconds(0.2));
    EXPECT_EQ(app.accessibility.attributeLatency.at("AXTitle"), seconds(1.5));
    const SimItemSpec& item = app.items.at(0);
    EXPECT_EQ(item.length, 30);
    EXPECT_EQ(item.group, "g");
    EXPECT_TRUE(item.actions.empty());
    EXPECT_FALSE(item.visible);
    EXPECT_EQ(item.preferredPosition, 12.5);
    EXPECT_EQ(item.picture.pngPath, std::filesystem::path("/base/pic@2x.png"));
    EXPECT_FALSE(item.picture.isTemplate);
    EXPECT_EQ(s.domains.at(0).value, PropertyListValue(int64_t{8}));
    EXPECT_TRUE(s.domains.at(0).currentHost);
}

TEST_F(SimScenarioTest, MalformedScenariosGiveAReason) {
    const struct {
        std::string json;
        std::string mentions;
    } cases[] = {
        {"{", "the scenario is not valid JSON (parse error at line 1, column 2"},
        {R"({"apps": )" + std::string(600, '[') + std::string(600, ']') + "}",
         "the scenario nests arrays and objects deeper than 512 levels"},
        {R"({"displays": [{"width": 1e400}]})", "the scenario holds a number out of range"},
        {"[]", "not a JSON object"},
        {R"({"version": "twenty"})", "scenario.version"},
        {R"({"displays": []})", "scenario.displays"},
        {R"({"displays": [{"width": 10, "height": 900}]})", "scenario.displays[0].width"},
        {R"({"displays": [{"width": 1440, "height": 900, "scale": 1.5}]})", "scale"},
        {R"({"apps": [{"bundleIdentifier": "a"}]})", "scenario.apps[0].name"},
        {R"({"apps": [{"name": "A", "kind": "daemon"}]})", "scenario.apps[0].kind"},
        {R"({"apps": [{"name": "A", "pid": "12"}]})", "scenario.apps[0].pid"},
        {R"({"apps": [{"name": "A", "items": [{"length": -5}]}]})", "scenario.apps[0].items[0].length"},
        {R"({"apps": [{"name": "A", "accessibility": {"latency": -1}}]})", "latency"},
        {R"({"domains": [{"domain": "d", "key": "k"}]})", "scenario.domains[0]"},
    };
    for (const auto& c : cases) {
        auto parsed = SimScenario::parse(c.json);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.json;
        EXPECT_NE(std::get<std::string>(parsed).find(c.mentions), std::string::npos)
            << c.json << " -> " << std::get<std::string>(parsed);
    }
    auto missing = SimScenario::load(runtime().home() / "none.json");
    EXPECT_TRUE(std::holds_alternative<std::string>(missing));
}

TEST_F(SimScenarioTest, PngPicturesAreLoadedWithTheirScale) {
    ImageResult made = Image::create(40, 32, 1.0);
    ASSERT_TRUE(made.ok());
    made.image->fill(Rgba8{10, 20, 30, 255});
    auto bytes = encodePng(*made.image);
    ASSERT_TRUE(bytes.has_value());
    std::filesystem::path file = runtime().home() / "icon@2x.png";
    ASSERT_TRUE(writeFileAtomically(file, std::span<const uint8_t>(*bytes)));

    SimScenario scenario;
    SimAppSpec app;
    app.bundleIdentifier = "com.example.pic";
    app.name = "Pic";
    SimItemSpec item;
    item.picture.pngPath = file;
    app.items.push_back(item);
    scenario.apps.push_back(app);
    auto world = SimWorld::make(scenario, runtime().home());
    for (const auto& v : world->screen().items) {
        if (v.ownerName == "Pic") {
            ASSERT_TRUE(v.picture.image);
            EXPECT_EQ(v.picture.image->scale(), 2.0);
            // 20 pt of picture and 8 pt of padding on each side.
            EXPECT_DOUBLE_EQ(v.frame.width(), 36);
        }
    }
}

}  // namespace
}  // namespace ombrix
