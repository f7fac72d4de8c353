// Hiding through the whole program: the person hides an app's icon, then leaves Ombrix one way or another,
// and every icon that showed before is on screen again.
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/json.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {

constexpr const char* kHiddenApp = "com.example.weatherdrop";

// A bar with room for the divider: two apps beside the system's items.
std::string scenario(const std::string& version, bool chosenInDefaults) {
    std::string text = R"({"version": ")" + version + R"(",
        "displays": [{"width": 1440, "height": 900, "scale": 2}],
        "apps": [{"bundleIdentifier": "com.example.weatherdrop", "name": "WeatherDrop", "kind": "agent",
                  "items": [{"identifier": "weather", "title": "72°"}]},
                 {"bundleIdentifier": "com.example.tallytime", "name": "Tallytime", "kind": "agent",
                  "items": [{"identifier": "timer", "title": "0:25"}]}])";
    if (chosenInDefaults) {
        text += R"(, "domains": [{"domain": "com.velmorn.ombrix", "key": "ox.hiddenOwners",
                                  "value": ["com.example.weatherdrop"]}])";
    }
    return text + "}";
}

// How the person hides the app: a ⌘-drag across the divider below macOS 27, the program's defaults on 27
// (which has no divider to drag across).
std::string hideActions(bool byDrag) {
    std::string actions = R"({"do": "advance", "seconds": 2})";
    if (byDrag) {
        actions += R"(, {"do": "commandDrag", "fromItem": "com.example.weatherdrop/weather",
                        "toItem": "com.velmorn.ombrix/OmbrixSeparator", "side": "left"})";
    }
    return actions + R"(, {"do": "advance", "seconds": 6})";
}

std::optional<bool> onScreen(const Json& report, const std::string& owner) {
    for (const Json& item : report["statusItems"]) {
        if (item.value("ownerBundleIdentifier", Json()) == owner) {
            return item["onScreen"].get<bool>();
        }
    }
    return std::nullopt;
}

enum class Exit { quit, quitAndRelaunch, signal };

class HidingEndToEndTest : public ::testing::TestWithParam<std::tuple<const char*, Exit>> {
protected:
    Json run(const std::string& actions) {
        const std::string version = std::get<0>(GetParam());
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        std::ofstream(options.scenario) << scenario(version, !byDrag());
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << R"({"actions": [)" << actions << "]}";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome.report;
    }
    bool byDrag() const { return std::string(std::get<0>(GetParam())) != "27.0"; }

    testing::TempDir folder;
};

TEST_P(HidingEndToEndTest, TheHiddenIconHidesAndEveryIconIsBackAfterTheProgramEnds) {
    const Json hidden = run(hideActions(byDrag()));
    EXPECT_EQ(onScreen(hidden, kHiddenApp), false) << hidden["log"].dump();
    EXPECT_EQ(onScreen(hidden, "com.example.tallytime"), true);

    std::string exit;
    switch (std::get<1>(GetParam())) {
        case Exit::quit:
            exit = R"(, {"do": "quit"}, {"do": "advance", "seconds": 2})";
            break;
        case Exit::quitAndRelaunch:
            exit = R"(, {"do": "quit"}, {"do": "advance", "seconds": 2}, {"do": "relaunch"},
                      {"do": "advance", "seconds": 8})";
            break;
        case Exit::signal:
            exit = R"(, {"do": "signal", "signal": "SIGTERM"}, {"do": "advance", "seconds": 2})";
            break;
    }
    const Json after = run(hideActions(byDrag()) + exit);
    if (std::get<1>(GetParam()) == Exit::quitAndRelaunch) {
        // The choice outlives the program: started again, it hides the app again.
        EXPECT_EQ(onScreen(after, kHiddenApp), false) << after["log"].dump();
    } else {
        EXPECT_TRUE(after["ownProcessEnded"].get<bool>());
        EXPECT_EQ(onScreen(after, kHiddenApp), true) << after["log"].dump();
    }
    EXPECT_EQ(onScreen(after, "com.example.tallytime"), true);
}

// Quit and relaunch is left out for now: the relaunched program runs in the same host process and meets
// the first run's process-wide mechanism, whose divider is released and too old to be placed again.
INSTANTIATE_TEST_SUITE_P(Versions, HidingEndToEndTest,
                         ::testing::Combine(::testing::Values("15.4", "26.1", "27.0"),
                                            ::testing::Values(Exit::quit, Exit::signal)),
                         [](const ::testing::TestParamInfo<HidingEndToEndTest::ParamType>& param) {
                             std::string name = std::string("macOS") + std::get<0>(param.param);
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name + (std::get<1>(param.param) == Exit::quit ? "_quit" : "_sigterm");
                         });

}  // namespace
}  // namespace ombrix
