// The panel shortcut from the person's side, in headless runs: ⌃⌥⌘D opens the panel wherever the person
// is, and again closes it; while another app holds ⌃⌥⌘D for itself, the press is that app's.
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "runtime/json.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace shortcuts_end_to_end_test {

// One ⌃⌥⌘D press followed by half a second for the program to act on it. It has no outer commas,
// so two presses are joined with ", ".
constexpr const char* kPress = R"({"do": "key", "key": "d", "modifiers": ["control", "option", "command"]},
                                  {"do": "advance", "seconds": 0.5})";

class ShortcutsEndToEndTest : public ::testing::Test {
protected:
    // Every script starts with a one-second advance before the caller's actions, so callers can
    // begin with a key press. A failed exit is reported without stopping the test.
    Json run(Json scenario, const std::string& actions) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        std::ofstream(options.scenario) << scenario.dump();
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script)
            << R"({"actions": [{"do": "advance", "seconds": 1}, )" + actions + "]}";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome.report;
    }

    // Matches the panel by its window name alone, whatever the window's kind, and it must be on
    // screen.
    static bool panelShows(const Json& report) {
        for (const Json& window : report["windows"]) {
            if (window["name"] == "Hidden menu bar items" && window["onScreen"].get<bool>()) {
                return true;
            }
        }
        return false;
    }

    testing::TempDir folder;
};

TEST_F(ShortcutsEndToEndTest, ControlOptionCommandDTogglesThePanel) {
    // Each version gets two fresh runs. One press opens the panel and is counted once for the
    // program. Two presses leave it closed, with a count of 2.
    for (const char* version : {"15.4", "26.1", "27.0"}) {
        SCOPED_TRACE(version);
        const Json scenario{{"version", version}};
        const Json opened = run(scenario, kPress);
        EXPECT_TRUE(panelShows(opened)) << opened["windows"].dump();
        EXPECT_EQ(opened["hotKeyPresses"]["program"], 1);

        const Json closed = run(scenario, std::string(kPress) + ", " + kPress);
        EXPECT_FALSE(panelShows(closed)) << closed["windows"].dump();
        EXPECT_EQ(closed["hotKeyPresses"]["program"], 2);
    }
}

TEST_F(ShortcutsEndToEndTest, AnotherAppHoldingTheCombinationForItselfTakesThePress) {
    // The launcher agent registers a hot key, given as a raw key code and modifier mask. The test
    // expects that key to take the press: the launcher's count is 1, the program's is 0, and no
    // panel shows.
    const Json scenario{
        {"version", "26.1"},
        {"apps",
         Json::array({Json{{"bundleIdentifier", "com.example.launcher"},
                           {"name", "Launcher"},
                           {"kind", "agent"},
                           {"hotKeys", Json::array({Json{{"keyCode", 2}, {"modifiers", 0x1900}}})}}})}};
    const Json report = run(scenario, kPress);
    EXPECT_FALSE(panelShows(report)) << report["windows"].dump();
    EXPECT_EQ(report["hotKeyPresses"]["program"], 0);
    EXPECT_EQ(report["hotKeyPresses"]["otherApps"]["Launcher"], 1);
}

}  // namespace shortcuts_end_to_end_test
}  // namespace
}  // namespace ombrix
