/*
 * Checks `HostScript::parse`, which reads a JSON object {"actions": [...]} into a list of `Action`
 * variants chosen by each entry's "do" key. Relative file paths are resolved against a base
 * folder. A fault comes back as an `Error` that has an optional `actionIndex` and a `text()` to
 * show. `launchModifiers` and `leadingHolds` are worked out from the `holdAtLaunch` actions that
 * open the script. `load` reads a script from a file and reports a missing one as an `Error`.
 */
#include "host/script/host_script.h"

#include <csignal>

#include <gtest/gtest.h>

#include "sim/sim_world.h"

namespace ombrix {
namespace {
namespace host_script_test {

// `base` defaults to an empty path. On an `Error` the helper records `text()` as a failure and
// returns an empty script, so the size check that follows fails instead of throwing.
HostScript scriptParsedOk(std::string_view json, const std::filesystem::path& base = {}) {
    auto parsed = HostScript::parse(json, base);
    if (auto* error = std::get_if<HostScript::Error>(&parsed)) {
        ADD_FAILURE() << error->text();
        return {};
    }
    return std::get<HostScript>(parsed);
}

TEST(HostScriptTest, EveryActionReadsIntoItsRecord) {
    // Base "/scripts" resolves "shots/one.png" to "/scripts/shots/one.png"; the absolute report
    // path is kept as given.
    const HostScript script = scriptParsedOk(R"({"actions": [
        {"do": "advance", "seconds": 1.5},
        {"do": "launch", "app": "com.example.weatherdrop"},
        {"do": "quit", "app": "Weather Drop"},
        {"do": "activate", "app": "Notepad"},
        {"do": "move", "to": [700, 11]},
        {"do": "click"},
        {"do": "click", "item": "com.example.weatherdrop/main", "button": "right", "modifiers": ["option"]},
        {"do": "commandDrag", "fromItem": "Weather Drop/main", "to": {"x": 900, "y": 11}},
        {"do": "commandDrag", "from": [900, 11], "toItem": "Ombrix/OmbrixSeparator", "side": "left"},
        {"do": "key", "key": "Escape", "modifiers": ["command", "shift"]},
        {"do": "key", "key": 4},
        {"do": "holdAtLaunch", "modifiers": ["option"]},
        {"do": "setDefault", "domain": "com.apple.controlcenter", "key": "Sound", "value": 8, "currentHost": true},
        {"do": "setDefault", "domain": "com.apple.controlcenter", "key": "Sound", "value": null},
        {"do": "signal"},
        {"do": "signal", "signal": "SIGHUP", "app": "Notepad"},
        {"do": "screenshot", "file": "shots/one.png"},
        {"do": "report", "file": "/elsewhere/now.json"},
        {"do": "choose", "item": "Rename"},
        {"do": "choose", "item": "Force Quit", "modifiers": ["option"]},
        {"do": "choose"},
        {"do": "type", "text": "Caf\u00e9"},
        {"do": "click", "label": "WeatherDrop", "button": "right"},
        {"do": "scroll", "at": [420, 300], "dy": -60},
        {"do": "scroll", "dx": 12.5},
        {"do": "dockBadge", "bundleIdentifier": "com.example.tunewell", "badge": "3"},
        {"do": "dockBadge", "bundleIdentifier": "com.example.tunewell", "badge": null},
        {"do": "chooseFile", "path": "~/Pictures/Badge.png"},
        {"do": "chooseFile"},
        {"do": "saveFile", "folder": "~/Documents"},
        {"do": "saveFile"},
        {"do": "updateFound", "version": "2.1"},
        {"do": "pickColor", "rgba": [0.2, 0.6, 1, 1]},
        {"do": "pickColor", "rgba": [1, 0, 0, 0.5], "space": "displayP3"},
        {"do": "answer", "button": "Open System Settings"},
        {"do": "quit"},
        {"do": "relaunch"},
        {"do": "reopen"},
        {"do": "systemSettings", "languages": ["tr-TR"], "accentColor": "pink", "fullKeyboardAccess": true}
    ]})",
                                             "/scripts");

    // The defaults these records show: a click with no keys is `Click{}`; "button": "right"
    // becomes true; modifier names are ORed into one mask; "to" as [x, y] or as {"x", "y"} gives
    // the same `Point`; "side": "left" sets the target's third field. A signal with no name is
    // `SIGTERM` with no app. A missing "dx" or "dy" is 0, and a color with no "space" is `sRGB`.
    const std::vector<HostScript::Action> expected{
        HostScript::Advance{seconds(1.5)},
        HostScript::Launch{"com.example.weatherdrop"},
        HostScript::Quit{"Weather Drop"},
        HostScript::Activate{"Notepad"},
        HostScript::Move{{Point{700, 11}, std::nullopt}},
        HostScript::Click{},
        HostScript::Click{HostScript::Target{std::nullopt, "com.example.weatherdrop/main"}, true,
                          SimModifier::option},
        HostScript::CommandDrag{{std::nullopt, "Weather Drop/main"}, {Point{900, 11}, std::nullopt}},
        HostScript::CommandDrag{{Point{900, 11}, std::nullopt},
                                {std::nullopt, "Ombrix/OmbrixSeparator", true}},
        HostScript::Key{SimKeyCode::escape, SimModifier::command | SimModifier::shift},
        HostScript::Key{4, 0},
        HostScript::HoldAtLaunch{SimModifier::option},
        HostScript::SetDefault{"com.apple.controlcenter", "Sound", PropertyListValue(int64_t{8}), true},
        HostScript::SetDefault{"com.apple.controlcenter", "Sound", std::nullopt, false},
        HostScript::Signal{SIGTERM, std::nullopt},
        HostScript::Signal{SIGHUP, "Notepad"},
        HostScript::Screenshot{"/scripts/shots/one.png"},
        HostScript::Report{"/elsewhere/now.json"},
        HostScript::Choose{"Rename"},
        HostScript::Choose{"Force Quit", SimModifier::option},
        HostScript::Choose{},
        HostScript::Type{"Caf\xC3\xA9"},
        HostScript::Click{HostScript::Target{std::nullopt, std::nullopt, false, "WeatherDrop"}, true, 0},
        HostScript::Scroll{HostScript::Target{Point{420, 300}, std::nullopt}, 0, -60},
        HostScript::Scroll{std::nullopt, 12.5, 0},
        HostScript::DockBadge{"com.example.tunewell", "3"},
        HostScript::DockBadge{"com.example.tunewell", std::nullopt},
        HostScript::ChooseFile{"~/Pictures/Badge.png"},
        HostScript::ChooseFile{},
        HostScript::SaveFile{"~/Documents"},
        HostScript::SaveFile{},
        HostScript::UpdateFound{"2.1"},
        HostScript::PickColor{{0.2, 0.6, 1, 1, PanelColorSpace::sRGB}},
        HostScript::PickColor{{1, 0, 0, 0.5, PanelColorSpace::displayP3}},
        HostScript::Answer{"Open System Settings"},
        HostScript::Quit{},
        HostScript::Relaunch{},
        HostScript::Reopen{},
        HostScript::SystemSettings{{.languages = std::vector<std::string>{"tr-TR"},
                                    .accentColor = "pink",
                                    .fullKeyboardAccess = true}},
    };
    // The ASSERT stops before the loop would index past the end of the shorter list. Each mismatch
    // is then reported with its index.
    ASSERT_EQ(script.actions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(script.actions[i] == expected[i]) << "action " << i;
    }
    // Held after other actions, it waits for the next launch: not the one at the start.
    EXPECT_EQ(script.launchModifiers(), 0u);
}

TEST(HostScriptTest, OnlyTheHoldsThatOpenTheScriptHoldAtTheFirstLaunch) {
    // `atStart` is the OR of the modifiers of the holds that open the script, and `leading` is how
    // many there are. Two opening holds give option | shift and 2, and the following advance ends
    // the run. A hold after "quit" counts for neither. An empty list gives 0 and 0.
    const struct {
        const char* json;
        uint64_t atStart;
        std::size_t leading;
    } cases[] = {
        {R"({"actions": [{"do": "holdAtLaunch", "modifiers": ["option"]},
                         {"do": "holdAtLaunch", "modifiers": ["shift"]}, {"do": "advance", "seconds": 1}]})",
         SimModifier::option | SimModifier::shift, 2},
        {R"({"actions": [{"do": "quit"}, {"do": "holdAtLaunch", "modifiers": ["option"]}, {"do": "relaunch"}]})",
         0, 0},
        {R"({"actions": []})", 0, 0},
    };
    for (const auto& c : cases) {
        const HostScript script = scriptParsedOk(c.json, "/scripts");
        EXPECT_EQ(script.launchModifiers(), c.atStart) << c.json;
        EXPECT_EQ(script.leadingHolds(), c.leading) << c.json;
    }
}

TEST(HostScriptTest, MalformedScriptsNameTheActionAtFault) {
    // `index` is `nullopt` when the fault is in the whole script: not JSON, a number overflowing a
    // double, nesting 600 deep against the 512 limit, a top level that is not an object, or an
    // unknown or repeated top-level key. Otherwise it is the position of the failing entry, so
    // "fly" is 1 because the advance before it parses. The bounds the cases fix: "seconds" -1 and
    // 1e12, key code 400 and "dx" 1e9 are refused, while 4 and 12.5 pass. A repeated key is caught
    // even inside a nested "value", and the message gives its path "value[1]".
    const struct {
        std::string json;
        std::optional<std::size_t> index;
        std::string says;
    } cases[] = {
        {"not json", std::nullopt, "the script is not valid JSON (parse error at line 1, column 2"},
        // A number JSON can write but no double holds: never an infinite point or duration.
        {R"({"actions": [{"do": "move", "to": [1e400, 11]}]})", std::nullopt,
         "the script holds a number out of range (number overflow parsing '1e400')"},
        {R"({"actions": )" + std::string(600, '[') + std::string(600, ']') + "}", std::nullopt,
         "the script nests arrays and objects deeper than 512 levels"},
        {R"([{"do": "advance", "seconds": 1}])", std::nullopt, "\"actions\" array"},
        {R"({"actions": [{"do": "advance", "seconds": 1}, {"do": "fly"}]})", 1, "unknown action \"fly\""},
        {R"({"actions": [{"seconds": 1}]})", 0, "needs \"do\""},
        {R"({"actions": [{"do": "advance", "seconds": -1}]})", 0, "\"seconds\""},
        {R"({"actions": [{"do": "advance", "seconds": 1e12}]})", 0, "\"seconds\""},
        {R"({"actions": [{"do": "launch"}]})", 0, "needs \"app\""},
        {R"({"actions": [{"do": "systemSettings"}]})", 0, "needs a setting to change"},
        {R"({"actions": [{"do": "systemSettings", "reduceMotion": 1}]})", 0,
         "\"reduceMotion\" must be true or false"},
        {R"({"actions": [{"do": "systemSettings", "voiceOver": true}]})", 0,
         "unknown key \"voiceOver\" for \"systemSettings\""},
        {R"({"actions": [{"do": "move", "to": [1]}]})", 0,
         "\"to\" must be [x, y] or {\"x\": x, \"y\": y} of finite numbers"},
        {R"({"actions": [{"do": "click", "at": {"x": 1, "y": null}}]})", 0, "\"at\" must be"},
        {R"({"actions": [{"do": "move"}]})", 0, "needs \"to\" or \"item\""},
        {R"({"actions": [{"do": "click", "at": [1, 2], "item": "a/b"}]})", 0, "gives both"},
        {R"({"actions": [{"do": "click", "item": "no-slash"}]})", 0, "\"item\" must read"},
        {R"({"actions": [{"do": "click", "item": "a/b", "label": "WeatherDrop"}]})", 0,
         "gives \"label\" with"},
        {R"({"actions": [{"do": "click", "label": ""}]})", 0, "\"label\" must be a text"},
        {R"({"actions": [{"do": "click", "button": "middle"}]})", 0, "\"button\""},
        {R"({"actions": [{"do": "commandDrag", "from": [1, 2], "toItem": "a/b", "side": "right"}]})", 0,
         "\"side\" must be \"left\""},
        {R"({"actions": [{"do": "commandDrag", "from": [1, 2], "to": [3, 4], "side": "left"}]})", 0,
         "beside \"toItem\""},
        {R"({"actions": [{"do": "key", "key": "hyper"}]})", 0, "\"key\""},
        {R"({"actions": [{"do": "key", "key": 400}]})", 0, "\"key\""},
        {R"({"actions": [{"do": "key", "key": "a", "modifiers": ["super"]}]})", 0, "unknown modifier"},
        {R"({"actions": [{"do": "setDefault", "domain": "d", "key": "k"}]})", 0, "needs \"value\""},
        {R"({"actions": [{"do": "setDefault", "domain": "d", "key": "k", "value": 1, "currentHost": 1}]})", 0,
         "\"currentHost\""},
        {R"({"actions": [{"do": "signal", "signal": "SIGSEGV"}]})", 0, "\"signal\""},
        {R"({"actions": [{"do": "screenshot"}]})", 0, "needs \"file\""},
        {R"({"actions": [{"do": "type", "text": 3}]})", 0, "needs \"text\""},
        {R"({"actions": [{"do": "scroll", "dy": "down"}]})", 0, "\"dy\" must be a number"},
        {R"({"actions": [{"do": "scroll", "dx": 1e9}]})", 0, "\"dx\" must be a number"},
        {R"({"actions": [{"do": "dockBadge", "badge": "3"}]})", 0, "needs \"bundleIdentifier\""},
        {R"({"actions": [{"do": "dockBadge", "bundleIdentifier": "a"}]})", 0,
         "\"badge\" must be the badge's text"},
        {R"({"actions": [{"do": "dockBadge", "bundleIdentifier": "a", "badge": 3}]})", 0,
         "\"badge\" must be"},
        {R"({"actions": [{"do": "dockBadge", "bundleIdentifier": "a", "badge": ""}]})", 0,
         "\"badge\" must be a text that is not empty"},
        {R"({"actions": [{"do": "saveFile", "folder": "Documents"}]})", 0,
         "\"folder\" must be an absolute path"},
        {R"({"actions": [{"do": "saveFile", "folder": 3}]})", 0, "\"folder\" must be"},
        {R"({"actions": [{"do": "pickColor", "rgba": [1, 0, 0]}]})", 0, "needs \"rgba\": four numbers"},
        {R"({"actions": [{"do": "answer", "button": ""}]})", 0, "needs \"button\""},
        {R"({"actions": [{"do": "pickColor", "rgba": [1, 0, 0, 1], "space": "cmyk"}]})", 0,
         "\"space\" must be"},
        {R"({"actions": [{"do": "dockBadge", "app": "a", "badge": "1"}]})", 0,
         "unknown key \"app\" for \"dockBadge\""},
        // A misspelt or stray key would leave the action doing something else than meant.
        {R"({"actions": [{"do": "commandDrag", "fromItem": "a/b", "toItem": "c/d", "sid": "left"}]})", 0,
         "unknown key \"sid\" for \"commandDrag\""},
        {R"({"actions": [{"do": "relaunch", "app": "Ombrix"}]})", 0, "unknown key \"app\" for \"relaunch\""},
        {R"({"actions": [{"do": "move", "to": {"x": 1, "y": 2, "z": 3}}]})", 0, "\"to\" must be"},
        {R"({"actions": [], "actoins": []})", std::nullopt, "the script has an unknown key \"actoins\""},
        // Of a key given twice only one value would be kept, wherever it stands.
        {R"({"actions": [], "actions": []})", std::nullopt, "the script gives the key \"actions\" twice"},
        {R"({"actions": [{"do": "advance", "seconds": 1},
                         {"do": "commandDrag", "from": [1, 2], "toItem": "a/b", "side": "left", "side": "left"}]})",
         1, "action 1: the key \"side\" is given twice"},
        {R"({"actions": [{"do": "setDefault", "domain": "d", "key": "k", "value": [0, {"a": 1, "a": 2}]}]})",
         0, "the key \"a\" is given twice in \"value[1]\""},
    };
    // `parse` is called without a base, so nothing here depends on path resolution. Each error
    // must carry both the expected index and the expected words.
    for (const auto& c : cases) {
        auto parsed = HostScript::parse(c.json);
        ASSERT_TRUE(std::holds_alternative<HostScript::Error>(parsed)) << c.json;
        const auto& error = std::get<HostScript::Error>(parsed);
        EXPECT_EQ(error.actionIndex, c.index) << c.json;
        EXPECT_NE(error.text().find(c.says), std::string::npos) << error.text();
    }
}

TEST(HostScriptTest, AMissingFileIsAnErrorNotACrash) {
    // Loading a path that does not exist gives an `Error` whose `message` names that path, rather
    // than an exception or a crash.
    auto loaded = HostScript::load("/nonexistent/script.json");
    ASSERT_TRUE(std::holds_alternative<HostScript::Error>(loaded));
    EXPECT_NE(std::get<HostScript::Error>(loaded).message.find("/nonexistent/script.json does not exist"),
              std::string::npos);
}

}  // namespace host_script_test
}  // namespace
}  // namespace ombrix
