// Full Keyboard Access on every Settings tab, in headless runs of the whole program: with it on, Tab walks
// the tab's switches, pickers, segmented choices and buttons in reading order, each drawing its focus ring
// as it is reached, and Space acts on the one reached; with it off, Tab passes them by.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "runtime/json.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace display_settings_keyboard_test {

using settings_report::rectFrom;

// One tab of the default Mac: the controls Tab reaches from the top, by accessibility label, in order; how
// many texts besides take the focus on the way without a ring (selectable lines); and one control that
// Space then acts on, the keys pressed on it before Space, and what it shows afterwards.
struct TabLoop {
    const char* tab;
    std::vector<std::string> stops;
    int texts = 0;
    std::string acted;
    std::vector<std::string> keysBefore;
    std::string shownAfter;
    // The fields in the loop without Full Keyboard Access: they take typing.
    std::vector<std::string> fields{};
    // The Tab press that reaches `acted`, where texts come before it (else its place among the stops).
    int actedAtPress = 0;
};

// The roles of the controls a person reaches with the keyboard; a segmented or radio picker is a group of
// buttons under the picker's title.
bool isControl(const Json& element) {
    static const char* const kRoles[] = {"AXButton",    "AXCheckBox",    "AXPopUpButton",
                                         "AXTextField", "AXSlider",      "AXIncrementor",
                                         "AXColorWell", "AXSearchField", "AXRadioButton"};
    const std::string role = element["role"];
    if (std::find(std::begin(kRoles), std::end(kRoles), role) != std::end(kRoles)) {
        return true;
    }
    const Json children = element.value("children", Json::array());
    return role == "AXGroup" && !element["label"].get<std::string>().empty() && !children.empty() &&
           std::all_of(children.begin(), children.end(),
                       [](const Json& child) { return child["role"] == "AXButton"; });
}

// The controls of the tab's content (below the toolbar), in tree order, with their frames; a group of
// buttons and its buttons, since the group is one stop when it is a picker and each button is when it is
// a row of buttons.
void controls(const Json& element, double contentTop, std::vector<Json>& out) {
    if (isControl(element) && element["frame"]["y"].get<double>() >= contentTop) {
        out.push_back(element);
    }
    for (const Json& child : element.value("children", Json::array())) {
        controls(child, contentTop, out);
    }
}

std::optional<double> toolbarBottom(const Json& element) {
    if (element["role"] == "AXToolbar") {
        const Rect frame = rectFrom(element["frame"]);
        return frame.maxY();
    }
    for (const Json& child : element.value("children", Json::array())) {
        if (std::optional<double> bottom = toolbarBottom(child)) {
            return bottom;
        }
    }
    return std::nullopt;
}

std::vector<Json> settingsControls(const Json& report) {
    std::vector<Json> out;
    if (std::optional<Json> window = settings_report::settingsWindow(report)) {
        const Json& tree = (*window)["accessibility"];
        controls(tree, toolbarBottom(tree).value_or(0), out);
    }
    return out;
}

// The focus ring is the accent (the system blue here) at half strength over what lies behind it, drawn
// just outside the control's sides: there a probe is much bluer than a little further out.
int blueness(Rgba8 pixel) {
    return pixel.b - pixel.r;
}

bool ringAround(const Image& picture, double scale, const Rect& frame) {
    constexpr double kRingMiddle = 2;
    constexpr double kBeyondRing = 6;
    constexpr int kBluer = 40;
    const auto at = [&](double x, double y) -> std::optional<Rgba8> {
        const int px = static_cast<int>(x * scale);
        const int py = static_cast<int>(y * scale);
        if (px < 0 || py < 0 || px >= picture.width() || py >= picture.height()) {
            return std::nullopt;
        }
        return picture.pixel(px, py);
    };
    const std::pair<std::optional<Rgba8>, std::optional<Rgba8>> probes[] = {
        {at(frame.minX() - kRingMiddle, frame.midY()), at(frame.minX() - kBeyondRing, frame.midY())},
        {at(frame.maxX() + kRingMiddle, frame.midY()), at(frame.maxX() + kBeyondRing, frame.midY())},
        {at(frame.midX(), frame.minY() - kRingMiddle), at(frame.midX(), frame.minY() - kBeyondRing)},
        {at(frame.midX(), frame.maxY() + kRingMiddle), at(frame.midX(), frame.maxY() + kBeyondRing)}};
    int rung = 0;
    for (const auto& [ring, beyond] : probes) {
        rung += ring && beyond && blueness(*ring) > blueness(*beyond) + kBluer ? 1 : 0;
    }
    return rung >= 3;
}

// The controls that show a focus ring in the picture.
std::vector<Json> ringed(const Json& report, const Image& picture) {
    const double scale = picture.width() / report["displays"][0]["bounds"]["width"].get<double>();
    std::vector<Json> out;
    std::optional<Rect> ringedGroup;
    for (const Json& control : settingsControls(report)) {
        const Rect frame = rectFrom(control["frame"]);
        // A button of a picker that has the ring stands inside the ring's group.
        if (ringedGroup && ringedGroup->contains(Point{frame.midX(), frame.midY()})) {
            continue;
        }
        if (ringAround(picture, scale, frame)) {
            out.push_back(control);
            if (control["role"] == "AXGroup") {
                ringedGroup = frame;
            }
        }
    }
    return out;
}

// What a control shows: its value, or for a picker of segments the chosen one's title.
std::string shown(const Json& control) {
    for (const Json& child : control.value("children", Json::array())) {
        if (child.value("selected", false)) {
            return child["label"];
        }
    }
    return control["value"];
}

std::string step(int k) {
    return "step-" + std::to_string(k);
}

class KeyboardLoopTest : public ::testing::TestWithParam<TabLoop> {
protected:
    // The default Mac with Full Keyboard Access; Settings open on the tab; then Tab pressed `presses` times,
    // each followed by a picture and a report, and Space (after the row's keys) on the row's control once
    // Tab reached it.
    void play(const TabLoop& loop, int presses) {
        Json scenario = settings_report::readJsonFile(SimScenario::defaultScenarioPath());
        for (Json& entry : scenario["disk"]) {
            if (entry.contains("source")) {
                entry["source"] =
                    (SimScenario::defaultScenarioPath().parent_path() / entry["source"].get<std::string>())
                        .string();
            }
        }
        scenario["fullKeyboardAccess"] = true;
        // A picture a step: one pixel a point keeps them cheap.
        scenario["displays"][0]["scale"] = 1;
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = folder.path() / "scenario.json";
        std::ofstream(options.scenario) << scenario.dump();
        std::string actions =
            R"({"do": "advance", "seconds": 1},)" + settings_report::openSettingsTab(loop.tab);
        const auto actedAt = std::find(loop.stops.begin(), loop.stops.end(), loop.acted);
        const int actedPress = loop.actedAtPress > 0 ? loop.actedAtPress
                               : actedAt != loop.stops.end()
                                   ? static_cast<int>(actedAt - loop.stops.begin()) + 1
                                   : 0;
        for (int k = 1; k <= presses; ++k) {
            actions += R"(, {"do": "key", "key": "tab"}, {"do": "screenshot", "file": ")" + step(k) +
                       R"(.png"}, {"do": "report", "file": ")" + step(k) + R"(.json"})";
            if (k == actedPress) {
                for (const std::string& key : loop.keysBefore) {
                    actions += R"(, {"do": "key", "key": ")" + key + R"("})";
                }
                actions += R"(, {"do": "key", "key": "space"}, {"do": "advance", "seconds": 0.5},
                              {"do": "report", "file": "acted.json"})";
            }
        }
        // Full Keyboard Access off: Tab passes the controls by.
        actions +=
            R"(, {"do": "systemSettings", "fullKeyboardAccess": false}, {"do": "advance", "seconds": 0.5},
                       {"do": "key", "key": "tab"}, {"do": "key", "key": "tab"},
                       {"do": "screenshot", "file": "off.png"}, {"do": "report", "file": "off.json"})";
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << R"({"actions": [)" + actions + "]}";
        options.report = folder.path() / "report.json";
        const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;
    }

    // The controls ringed in the picture and report named `name`.
    std::vector<Json> ringedAt(const std::string& name) const {
        const std::optional<Image> picture = settings_report::readPicture(folder.path() / (name + ".png"));
        if (!picture) {
            ADD_FAILURE() << "no picture " << name;
            return {};
        }
        return ringed(settings_report::readJsonFile(folder.path() / (name + ".json")), *picture);
    }

    testing::TempDir folder;
};

std::string joined(const std::vector<std::string>& labels) {
    std::string out;
    for (const std::string& label : labels) {
        out += (out.empty() ? "" : " | ") + label;
    }
    return out;
}

TEST_P(KeyboardLoopTest, TabReachesEveryControlInReadingOrderWithItsRingAndSpaceActsOnIt) {
    const TabLoop& loop = GetParam();
    // Once round the loop and on to the first control again.
    const int presses = static_cast<int>(loop.stops.size()) + loop.texts + 1;
    play(loop, presses);
    if (HasFatalFailure()) {
        return;
    }
    std::vector<std::string> reached;
    for (int k = 1; k <= presses; ++k) {
        const std::vector<Json> rings = ringedAt(step(k));
        EXPECT_LE(rings.size(), 1u) << "after Tab " << k;
        if (!rings.empty()) {
            reached.push_back(rings.front()["label"]);
        }
    }
    std::vector<std::string> expected = loop.stops;
    expected.push_back(loop.stops.front());
    EXPECT_EQ(joined(reached), joined(expected));

    if (!loop.acted.empty()) {
        const std::optional<Json> window =
            settings_report::settingsWindow(settings_report::readJsonFile(folder.path() / "acted.json"));
        ASSERT_TRUE(window);
        const std::optional<Json> acted = settings_report::element((*window)["accessibility"], loop.acted);
        ASSERT_TRUE(acted) << loop.acted;
        EXPECT_EQ(shown(*acted), loop.shownAfter) << loop.acted;
    }

    // Without Full Keyboard Access only a field that takes typing may hold the focus.
    for (const Json& ring : ringedAt("off")) {
        EXPECT_NE(std::find(loop.fields.begin(), loop.fields.end(), ring["label"]), loop.fields.end())
            << ring["label"];
    }
}

// The search field, each app's pencil and switch, the System Settings button and, once the person hid an
// app, Refresh Icons; each app's detail line, and the line beside Refresh Icons, is a selectable text.
std::vector<std::string> menuBarItemsStops() {
    std::vector<std::string> stops{"Search apps and system items"};
    for (const char* app : {"Awaken", "ClipStack", "Dispatch", "Keymap", "Meterbar", "Nudge", "Peekshot",
                            "Syncline", "Tallytime", "Tunewell", "VaultKey", "WeatherDrop"}) {
        stops.push_back(std::string(app) + ", name and icon");
        stops.push_back(std::string(app) + ", show in menu bar");
    }
    stops.push_back("Open Menu Bar Settings…");
    stops.push_back("Refresh Icons");
    return stops;
}

const TabLoop kLoops[] = {
    {"General",
     {"Launch at login", "Pause Hiding", "When an app adds a new menu bar icon",
      "Click icons that only open from a click", "Chevron", "Arrow", "Stacked arrows", "Arrow, in colour",
      "Stacked arrows, in colour", "Stacked arrows, two-tone", "Check for updates automatically",
      "Check for Updates…"},
     0,
     "Click icons that only open from a click",
     {},
     "0"},
    {"Menu Bar Items",
     menuBarItemsStops(),
     13,
     "Awaken, show in menu bar",
     {},
     "0",
     {"Search apps and system items"},
     4},
    {"Panel",
     {"Show as", "Size", "When icons don't fit", "Icon size", "System", "Liquid Glass", "Frost", "Graphite",
      "Ombrix", "Custom", "Hide panel in preview", "Icons in the panel", "Sort by", "Choose Apps…",
      "Show the + button", "Type to filter", "Change the panel shortcut in Shortcuts…"},
     0,
     "Icon size",
     {"right"},
     "Large"},
    {"Notifications",
     {"When a hidden app has a notification", "On a new notification", "Show only briefly", "Dots on icons",
      "Pause reactions", "Quiet while a display is mirrored", "Choose Apps…", "Open Notification Settings…"},
     0,
     "Quiet while a display is mirrored",
     {},
     "0"},
    {"Shortcuts", {"Panel shortcut"}, 0, "Panel shortcut", {}, "Type a shortcut…", {"Panel shortcut"}},
    {"Safety",
     {"Pause hiding while the microphone or camera is in use"},
     0,
     "Pause hiding while the microphone or camera is in use",
     {},
     "1"},
    {"About",
     {"Update channel", "Save Diagnostics Report…", "Send Feedback…", "Acknowledgements"},
     0,
     "Update channel",
     {"right"},
     "Beta"},
};

INSTANTIATE_TEST_SUITE_P(Tabs, KeyboardLoopTest, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<TabLoop>& param) {
                             std::string name;
                             for (const char c : std::string(param.param.tab)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += c;
                                 }
                             }
                             return name;
                         });

}  // namespace display_settings_keyboard_test
}  // namespace
}  // namespace ombrix
