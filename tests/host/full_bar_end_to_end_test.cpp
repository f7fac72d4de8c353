// A menu bar too full for the divider, through the whole program on a 2560-point display: what hiding
// does while the divider cannot be in the bar, and that it hides again once there is room.
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "full_bar_world.h"
#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/files.h"
#include "runtime/json.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace full_bar_end_to_end_test {

constexpr const char* kHiddenApp = testing::kFullBarHiddenApp;
constexpr const char* kSeparator = "OmbrixSeparator";
constexpr const char* kChevron = "OmbrixChevron";

std::string scenario(const std::string& version, int apps, int crowdItems) {
    return testing::fullBarScenario(version, apps, crowdItems);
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

// The default Mac with `extra` more agent apps of one icon each and WeatherDrop chosen to hide: from 25
// on, the new divider lands left of every icon, under the front app's menus, and is never drawn.
std::string crowdedDefault(int extra) {
    const ReadFileResult read = readFile(SimScenario::defaultScenarioPath(), 1 << 20);
    Json world = parseJson(read.bytes.value_or("")).value_or(Json());
    world["domains"].push_back(Json{
        {"domain", "com.velmorn.ombrix"}, {"key", "ox.hiddenOwners"}, {"value", Json::array({kHiddenApp})}});
    for (int i = 0; i < extra; ++i) {
        world["apps"].push_back(
            Json{{"bundleIdentifier", "com.example.extra" + std::to_string(i)},
                 {"name", "Extra" + std::to_string(i)},
                 {"kind", "agent"},
                 {"items", Json::array({Json{{"identifier", "x"}, {"symbol", "circle"}}})}});
    }
    return world.dump();
}

// Every label and value in a window's accessibility tree, depth first.
void collectTexts(const Json& element, std::vector<std::string>& texts) {
    for (const char* key : {"label", "value"}) {
        if (element.contains(key) && element[key].is_string() && !element[key].get<std::string>().empty()) {
            texts.push_back(element[key].get<std::string>());
        }
    }
    if (element.contains("children")) {
        for (const Json& child : element["children"]) {
            collectTexts(child, texts);
        }
    }
}

class CrowdedDefaultTest : public ::testing::TestWithParam<int> {
protected:
    testing::TempDir folder;
};

// What the person is told and offered once the divider could not be placed: the chevron's menu says
// hiding is paused because it failed, with the failure under it, and offers to resume; the panel says
// hiding is paused and why, and offers nothing more, since no setting mends a bar without room.
TEST_P(CrowdedDefaultTest, ADividerWithoutRoomIsToldAsAFailureThatResumingRetries) {
    const std::string world = crowdedDefault(GetParam());
    const Json report = run(folder, world, R"({"do": "advance", "seconds": 20},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
        {"do": "advance", "seconds": 0.5})");
    EXPECT_EQ(onScreen(report, kSeparator), false);
    EXPECT_EQ(logged(report,
                     "apply failed 4 times (unavailable: the separator is not in the menu bar): "
                     "released everything until you resume"),
              1)
        << report["log"].dump();
    std::vector<std::string> entries;
    for (const Json& window : report["windows"]) {
        if (window.contains("menuEntries")) {
            entries = window["menuEntries"].get<std::vector<std::string>>();
        }
    }
    ASSERT_GE(entries.size(), 3u) << report["windows"].dump();
    EXPECT_EQ(entries[0], "Hiding paused — hiding failed");
    EXPECT_EQ(entries[1],
              "The macOS menu bar service is not available (the separator is not in the menu bar).");
    EXPECT_EQ(entries[2], "Resume Hiding");
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "Fix…"), entries.end());

    const Json panel = run(folder, world, R"({"do": "advance", "seconds": 20},
        {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"}, {"do": "advance", "seconds": 0.5})");
    std::vector<std::string> texts;
    for (const Json& window : panel["windows"]) {
        if (window["kind"] == "own" && window.contains("accessibility")) {
            collectTexts(window["accessibility"], texts);
        }
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Hiding is paused"), texts.end()) << Json(texts).dump();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Hiding failed."), texts.end()) << Json(texts).dump();
}

// One suite each, so each runs as a process of its own.
INSTANTIATE_TEST_SUITE_P(TwentyFiveApps, CrowdedDefaultTest, ::testing::Values(25));
INSTANTIATE_TEST_SUITE_P(SixtyApps, CrowdedDefaultTest, ::testing::Values(60));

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

}  // namespace full_bar_end_to_end_test
}  // namespace
}  // namespace ombrix
