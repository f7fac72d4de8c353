// Hiding through the whole program: the person hides an app's icon, then leaves Ombrix one way or another,
// perhaps opening it again in between, and every icon that showed before is on screen again.
#include <algorithm>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/json.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace hiding_end_to_end_test {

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

// Runs the script's actions headless in a world of `version`, answering the report.
Json runScript(const testing::TempDir& folder, const std::string& version, const std::string& actions) {
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = folder.path() / "scenario.json";
    std::ofstream(options.scenario) << scenario(version, version == "27.0");
    options.script = folder.path() / "script.json";
    std::ofstream(*options.script) << R"({"actions": [)" << actions << "]}";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
    return outcome.report;
}

std::optional<bool> onScreen(const Json& report, const std::string& owner) {
    for (const Json& item : report["statusItems"]) {
        if (item.value("ownerBundleIdentifier", Json()) == owner) {
            return item["onScreen"].get<bool>();
        }
    }
    return std::nullopt;
}

// The icons left off screen; the program's own icons leave the bar with its process.
std::vector<std::string> offScreen(const Json& report) {
    std::vector<std::string> owners;
    for (const Json& item : report["statusItems"]) {
        if (!item["onScreen"].get<bool>()) {
            owners.push_back(item["owner"].get<std::string>());
        }
    }
    return owners;
}

// The newest apply that hid the app since the program last launched, or nothing.
std::string hidingApplySinceLaunch(const Json& report) {
    std::string line;
    for (const Json& entry : report["log"]) {
        const std::string message = entry.value("message", "");
        if (message.starts_with("launched as an agent app")) {
            line.clear();
        } else if (message.starts_with("applied ") &&
                   message.find(std::string("hiding ") + kHiddenApp) != std::string::npos) {
            line = message;
        }
    }
    return line;
}

// What the program logged after it ended: its termination's lines are its last.
std::vector<std::string> loggedAfterTheEnd(const Json& report) {
    std::optional<std::string> endedAt;
    std::vector<std::string> lines;
    for (const Json& entry : report["log"]) {
        const std::string message = entry.value("message", "");
        const std::string date = entry.value("date", "");
        if (message.starts_with("terminating: released")) {
            endedAt = date;
            lines.clear();
        } else if (endedAt && date > *endedAt) {
            lines.push_back(message);
        }
    }
    return lines;
}

// How the program ends: once, or once and then again after the person opens it anew.
struct Ending {
    const char* name;
    bool relaunches;
    const char* exit;  // the script's last actions
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

const Ending kEndings[] = {
    {"quit", false, R"({"do": "quit"})"},
    {"sigterm", false, R"({"do": "signal", "signal": "SIGTERM"})"},
    {"relaunch_quit", true, R"({"do": "quit"})"},
    {"relaunch_sigterm", true, R"({"do": "signal", "signal": "SIGTERM"})"},
};

class HidingEndToEndTest : public ::testing::TestWithParam<std::tuple<const char*, Ending>> {
protected:
    Json run(const std::string& actions) { return runScript(folder, std::get<0>(GetParam()), actions); }
    bool byDrag() const { return std::string(std::get<0>(GetParam())) != "27.0"; }

    testing::TempDir folder;
};

TEST_P(HidingEndToEndTest, TheHiddenIconHidesAndEveryIconIsBackAfterTheProgramEnds) {
    const Ending& ending = std::get<1>(GetParam());
    std::string actions = hideActions(byDrag());
    const Json hidden = run(actions);
    EXPECT_EQ(onScreen(hidden, kHiddenApp), false) << hidden["log"].dump();
    EXPECT_EQ(onScreen(hidden, "com.example.tallytime"), true);

    if (ending.relaunches) {
        actions += R"(, {"do": "quit"}, {"do": "advance", "seconds": 2}, {"do": "relaunch"},
                      {"do": "advance", "seconds": 8})";
        // The choice outlives the program: started again as a new process, it hides the app again at
        // its start.
        const Json relaunched = run(actions);
        EXPECT_FALSE(relaunched["ownProcessEnded"].get<bool>());
        EXPECT_NE(relaunched["ownPID"], hidden["ownPID"]);
        EXPECT_TRUE(hidingApplySinceLaunch(relaunched).ends_with("(start)")) << relaunched["log"].dump();
        EXPECT_EQ(onScreen(relaunched, kHiddenApp), false) << relaunched["log"].dump();
        EXPECT_EQ(onScreen(relaunched, "com.example.tallytime"), true);
    }
    actions += std::string(", ") + ending.exit + R"(, {"do": "advance", "seconds": 2})";
    const Json after = run(actions);
    EXPECT_TRUE(after["ownProcessEnded"].get<bool>());
    // The program that ended was hiding the app, so showing it again is the exit's doing.
    EXPECT_NE(hidingApplySinceLaunch(after), "") << after["log"].dump();
    EXPECT_EQ(onScreen(after, kHiddenApp), true) << after["log"].dump();
    EXPECT_EQ(offScreen(after), std::vector<std::string>{});
    // Nothing of the ended program runs on: no scan, no write to its defaults.
    EXPECT_EQ(loggedAfterTheEnd(after), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Versions, HidingEndToEndTest,
                         ::testing::Combine(::testing::Values("15.4", "26.1", "27.0"),
                                            ::testing::ValuesIn(kEndings)),
                         [](const ::testing::TestParamInfo<HidingEndToEndTest::ParamType>& param) {
                             std::string name = std::string("macOS") + std::get<0>(param.param);
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name + "_" + std::get<1>(param.param).name;
                         });

// A ⌘-drag the ended program saw but never took in is no drag of the program started after it: opened
// again at once, the program hides the app at its start instead of waiting for that drag to settle.
TEST(HidingRelaunchTest, ADragTheEndedProgramLeftHoldsNothingBack) {
    for (const char* version : {"15.4", "26.1"}) {
        SCOPED_TRACE(version);
        testing::TempDir folder;
        const Json report = runScript(folder, version, hideActions(true) + R"(,
            {"do": "commandDrag", "fromItem": "com.example.tallytime/timer",
             "toItem": "com.velmorn.ombrix/OmbrixChevron", "side": "left"},
            {"do": "advance", "seconds": 0.1}, {"do": "quit"}, {"do": "advance", "seconds": 0.2},
            {"do": "relaunch"}, {"do": "advance", "seconds": 3})");
        EXPECT_TRUE(hidingApplySinceLaunch(report).ends_with("(start)")) << report["log"].dump();
        EXPECT_EQ(onScreen(report, kHiddenApp), false);
    }
}

}  // namespace hiding_end_to_end_test
}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {
namespace hiding_end_to_end_test {

// Once an icon hides, the divider spans the bar's hidden side off screen: there is no place left of it to
// drop a second icon. The way the README gives works: ⌃⌥⌘H shows every icon with the divider drawn as
// ‖, the person drags the second icon left of it, and resuming hides both.
class SecondIconTest : public ::testing::TestWithParam<const char*> {
protected:
    testing::TempDir folder;
};

TEST_P(SecondIconTest, ShowAllThenDragAcrossTheMarkThenResumeHidesASecondIcon) {
    const std::string hideFirst = hideActions(true);
    const Json first = runScript(folder, GetParam(), hideFirst);
    ASSERT_EQ(onScreen(first, kHiddenApp), false) << first["log"].dump();

    const Json second = runScript(folder, GetParam(), hideFirst + R"(,
        {"do": "key", "key": "h", "modifiers": ["control", "option", "command"]},
        {"do": "advance", "seconds": 2},
        {"do": "commandDrag", "fromItem": "com.example.tallytime/timer",
         "toItem": "com.velmorn.ombrix/OmbrixSeparator", "side": "left"},
        {"do": "advance", "seconds": 2},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
        {"do": "advance", "seconds": 0.5}, {"do": "choose", "item": "Resume Hiding"},
        {"do": "move", "to": [700, 700]}, {"do": "advance", "seconds": 8})");
    EXPECT_EQ(onScreen(second, kHiddenApp), false) << second["log"].dump();
    EXPECT_EQ(onScreen(second, "com.example.tallytime"), false) << second["log"].dump();
}

INSTANTIATE_TEST_SUITE_P(Versions, SecondIconTest, ::testing::Values("15.4", "26.1"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = std::string("macOS") + param.param;
                             return name.replace(name.find('.'), 1, "_");
                         });

}  // namespace hiding_end_to_end_test
}  // namespace
}  // namespace ombrix
