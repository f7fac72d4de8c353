// A menu bar too full for the divider, through the whole program on a 2560-point display: what hiding
// does while the divider cannot be in the bar, and that it hides again once there is room.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/json.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {

constexpr const char* kHiddenApp = "com.example.weatherdrop";
constexpr const char* kSeparator = "OmbrixSeparator";
constexpr const char* kChevron = "OmbrixChevron";

// `apps` running apps of two icons each, WeatherDrop chosen to hide, and Crowd, not running, whose
// `crowdItems` icons sit at the bar's right end when it starts and push everything else left.
std::string scenario(const std::string& version, int apps, int crowdItems) {
    Json list = Json::array();
    for (int i = 0; i < apps; ++i) {
        Json items = Json::array();
        for (const char* identifier : {"a", "b"}) {
            items.push_back(Json{{"identifier", identifier}, {"symbol", "circle"}});
        }
        list.push_back(Json{{"bundleIdentifier", "com.example.app" + std::to_string(i)},
                            {"name", "App" + std::to_string(i)},
                            {"kind", "agent"},
                            {"items", items}});
    }
    list.push_back(Json{{"bundleIdentifier", kHiddenApp},
                        {"name", "WeatherDrop"},
                        {"kind", "agent"},
                        {"items", Json::array({Json{{"identifier", "weather"}, {"title", "72°"}}})}});
    Json crowd = Json::array();
    for (int i = 0; i < crowdItems; ++i) {
        crowd.push_back(
            Json{{"identifier", "c" + std::to_string(i)}, {"symbol", "circle"}, {"position", 5 + i * 0.01}});
    }
    list.push_back(Json{{"bundleIdentifier", "com.example.crowd"},
                        {"name", "Crowd"},
                        {"kind", "agent"},
                        {"running", false},
                        {"items", crowd}});
    Json world;
    world["version"] = version;
    world["displays"] = Json::array({Json{{"width", 2560}, {"height", 1440}, {"scale", 2}}});
    world["apps"] = list;
    world["domains"] = Json::array({Json{
        {"domain", "com.velmorn.ombrix"}, {"key", "ox.hiddenOwners"}, {"value", Json::array({kHiddenApp})}}});
    return world.dump();
}

Json run(const testing::TempDir& folder, const std::string& world, const std::string& actions) {
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = folder.path() / "scenario.json";
    std::ofstream(options.scenario) << world;
    options.script = folder.path() / "script.json";
    std::ofstream(*options.script) << R"({"actions": [)" << actions << "]}";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
    return outcome.report;
}

// Whether the icon is on screen: the program's own by autosave name, another app's by its owner.
std::optional<bool> onScreen(const Json& report, const std::string& ownOrOwner) {
    for (const Json& item : report["statusItems"]) {
        const bool own = item.value("own", false);
        if ((own && item.value("autosaveName", Json()) == ownOrOwner) ||
            (!own && item.value("ownerBundleIdentifier", Json()) == ownOrOwner)) {
            return item["onScreen"].get<bool>();
        }
    }
    return std::nullopt;
}

// How many log lines contain `text`, after the first line that contains `after` when one is given.
int logged(const Json& report, const std::string& text, const std::string& after = "") {
    bool counting = after.empty();
    int count = 0;
    for (const Json& entry : report["log"]) {
        const std::string message = entry.value("message", "");
        if (!counting) {
            counting = message.find(after) != std::string::npos;
            continue;
        }
        count += message.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Below macOS 27 the divider does the hiding; it must be in the bar to do it.
class FullBarTest : public ::testing::TestWithParam<const char*> {
protected:
    testing::TempDir folder;
};

// Started with 64 icons besides its own, the program finds no room for its divider: it waits the 5 s a new
// divider is given to be placed, then fails four times and stops hiding until the person resumes. Quitting
// apps makes room, which brings the divider into view but does not resume by itself; Resume hides again.
TEST_P(FullBarTest, ADividerThatNeverFoundRoomStopsHidingUntilTheFirstResume) {
    const std::string world = scenario(GetParam(), 32, 0);
    std::string actions = R"({"do": "advance", "seconds": 20})";
    const Json full = run(folder, world, actions);
    EXPECT_EQ(onScreen(full, kSeparator), false);
    EXPECT_GE(logged(full, "waiting: the separator is still being placed"), 1) << full["log"].dump();
    EXPECT_EQ(logged(full, "failed (unavailable(\"the separator is not in the menu bar\"))"), 4);
    EXPECT_EQ(logged(full,
                     "apply failed 4 times (unavailable: the separator is not in the menu bar): "
                     "released everything until you resume"),
              1);

    for (int i = 20; i < 32; ++i) {
        actions += R"(, {"do": "quit", "app": "com.example.app)" + std::to_string(i) + R"("})";
    }
    actions += R"(, {"do": "advance", "seconds": 20})";
    const Json roomy = run(folder, world, actions);
    EXPECT_EQ(onScreen(roomy, kSeparator), true);
    EXPECT_EQ(onScreen(roomy, kHiddenApp), true);
    EXPECT_EQ(logged(roomy, "apply ", "released everything until you resume"), 0);

    actions += R"(, {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
                  {"do": "advance", "seconds": 0.5}, {"do": "choose", "item": "Resume Hiding"},
                  {"do": "move", "to": [700, 700]}, {"do": "advance", "seconds": 10})";
    const Json resumed = run(folder, world, actions);
    EXPECT_EQ(onScreen(resumed, kHiddenApp), false) << resumed["log"].dump();
    EXPECT_EQ(logged(resumed, "state: active, hiding com.example.weatherdrop", "resumed"), 1);
}

// Hiding already, the program is crowded out when an app's 72 icons appear right of its own: the apply
// the launch asks for finds neither of its windows in the bar and waits for the bar to come back, keeping
// the app hidden, with no failure. When the crowd quits, it hides again without the person's help.
TEST_P(FullBarTest, AnAppThatCrowdsTheDividerOutPutsHidingOffUntilRoomReturns) {
    const std::string world = scenario(GetParam(), 8, 72);
    std::string actions = R"({"do": "advance", "seconds": 10}, {"do": "launch", "app": "com.example.crowd"},
                             {"do": "advance", "seconds": 20})";
    const Json crowded = run(folder, world, actions);
    EXPECT_EQ(onScreen(crowded, kChevron), false);
    EXPECT_EQ(onScreen(crowded, kSeparator), false);
    EXPECT_EQ(onScreen(crowded, kHiddenApp), false);
    EXPECT_GE(logged(crowded, "apply postponed", "reconcile (launch)"), 1);
    EXPECT_EQ(logged(crowded, "apply postponed", "reconcile (launch)"),
              logged(crowded, "waiting: the menu bar is hidden", "reconcile (launch)"))
        << crowded["log"].dump();
    EXPECT_EQ(logged(crowded, "apply failed"), 0);

    actions += R"(, {"do": "quit", "app": "com.example.crowd"}, {"do": "advance", "seconds": 10})";
    const Json roomy = run(folder, world, actions);
    EXPECT_EQ(onScreen(roomy, kChevron), true);
    EXPECT_EQ(onScreen(roomy, kHiddenApp), false);
    EXPECT_EQ(logged(roomy, "verification: verified", "reconcile (quit)"), 1) << roomy["log"].dump();
}

INSTANTIATE_TEST_SUITE_P(Versions, FullBarTest, ::testing::Values("15.4", "26.1"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = std::string("macOS") + param.param;
                             return name.replace(name.find('.'), 1, "_");
                         });

// macOS 27 hides through the system's restriction, with no divider in the bar: a full bar changes nothing.
TEST(FullBarRestrictionTest, AFullBarLeavesTheRestrictionInPlace) {
    testing::TempDir folder;
    const std::string world = scenario("27.0", 8, 72);
    const Json crowded = run(folder, world, R"({"do": "advance", "seconds": 10},
        {"do": "launch", "app": "com.example.crowd"}, {"do": "advance", "seconds": 20},
        {"do": "quit", "app": "com.example.crowd"}, {"do": "advance", "seconds": 10})");
    EXPECT_EQ(onScreen(crowded, kChevron), true);
    EXPECT_EQ(onScreen(crowded, kHiddenApp), false);
    EXPECT_EQ(logged(crowded, "state: active, hiding com.example.weatherdrop"), 1);
    EXPECT_EQ(logged(crowded, "apply failed"), 0);
}

}  // namespace
}  // namespace ombrix
