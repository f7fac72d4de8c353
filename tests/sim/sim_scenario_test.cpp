/*
 * Tests loading scenarios and building simulated worlds from them. SimScenario::parse and
 * SimScenario::load turn JSON into a SimScenario, or into a string reason that names the offending
 * key by its dotted path with array indexes. SimWorld::make then builds a simulated Mac from a
 * scenario inside a home folder, and its screen, files, defaults and Dock are checked here. Two
 * helpers support the tests: one writes a one-colour PNG, and the other joins JSON elements with
 * commas to reach the size limits. The tests cover the default scenario's menu-bar layout, every
 * field, refusals with their reasons, the boundary values that are accepted, pictures, disk files,
 * defaults files and Dock badges.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "runtime/files.h"
#include "runtime/image.h"
#include "runtime/png.h"
#include "runtime/user_defaults.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace sim_scenario_test {

// Adds nothing to the runtime fixture. runtime().home() gives each test a folder for its pictures
// and its world homes.
class SimScenarioTest : public testing::RuntimeTest {};

// A small PNG picture of one colour at `file`.
void writePicture(const std::filesystem::path& file, int width = 40, int height = 32) {
    // ASSERT_* inside a void helper returns only from the helper, so the calling test carries on
    // and fails at its own later checks.
    ImageResult made = Image::create(width, height, 1.0);
    ASSERT_TRUE(made.ok());
    made.image->fill(Rgba8{10, 20, 30, 255});
    // Encoding can fail, which is why the result is checked before the bytes are written.
    auto bytes = encodePng(*made.image);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(writeFileAtomically(file, std::span<const uint8_t>(*bytes)));
}

// `element` `count` times, separated by commas.
std::string repeated(const std::string& element, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The comma goes before every element except the first, so repeated("{}", 3) is "{},{},{}"
        // and a count of 0 gives "".
        text += (i == 0 ? "" : ",") + element;
    }
    return text;
}

// Four more apps with wide titles: beside the default Mac's, more icons than fit right of the menus.
constexpr const char* kCrowdingApps = R"({"apps": [
    {"bundleIdentifier": "com.example.moonphase", "name": "Moonphase", "kind": "agent",
     "items": [{"identifier": "moon", "title": "Waxing", "symbol": "moon"}]},
    {"bundleIdentifier": "com.example.pingboard", "name": "Pingboard", "kind": "agent",
     "items": [{"identifier": "latency", "title": "42 ms", "symbol": "network"}]},
    {"bundleIdentifier": "com.example.fanwise", "name": "Fanwise", "kind": "agent",
     "items": [{"identifier": "fan", "title": "1800 rpm", "symbol": "fan"}]},
    {"bundleIdentifier": "com.example.huedial", "name": "Hue Dial", "kind": "agent",
     "items": [{"identifier": "lights", "symbol": "lightbulb"}]}
]})";

// The default Mac is a typical one whose icons all fit beside the front app's menus, with room left for
// a new one (Ombrix's divider starts at the left end); crowded with more apps, the leftmost icons are cut
// off behind the menus and every icon still shown stays right of them.
TEST_F(SimScenarioTest, TheDefaultScenarioIsATypicalMacWithRoomAndCrowdedItCutsIconsOff) {
    // On failure the variant holds the reason, which the assertion prints.
    auto loaded = SimScenario::load(SimScenario::defaultScenarioPath());
    ASSERT_TRUE(std::holds_alternative<SimScenario>(loaded)) << std::get<std::string>(loaded);
    const SimScenario& typical = std::get<SimScenario>(loaded);
    EXPECT_GE(typical.apps.size(), 12u);
    ASSERT_EQ(typical.displays.size(), 1u);
    EXPECT_EQ(typical.displays[0].size, (Size{1440, 900}));

    // The crowded case copies the typical scenario and appends the four wide agents. "/" is passed
    // as the folder because none of them refers to a file.
    SimScenario crowded = typical;
    auto crowding = SimScenario::parse(kCrowdingApps, "/");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(crowding)) << std::get<std::string>(crowding);
    for (const SimAppSpec& app : std::get<SimScenario>(crowding).apps) {
        crowded.apps.push_back(app);
    }

    // Room for a new icon: wider than the divider is when it first appears.
    constexpr double kRoomForANewIcon = 24;
    // Each case holds a reference, so `typical` and `crowded` must outlive the loop, and they do.
    const struct {
        const char* name;
        const SimScenario& scenario;
        bool cutsOff;
    } cases[] = {{"typical", typical, false}, {"crowded", crowded, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own subfolder of the home, so the two worlds do not share files.
        auto world = SimWorld::make(c.scenario, runtime().home() / c.name);
        SimScreenState screen = world->screen();
        // Right edge of the last menu. Every icon still shown must start at or right of it.
        const double menusMaxX = screen.menus.back().frame.maxX();
        // Starts at the display's right edge and is lowered to the smallest left edge among the
        // icons shown.
        double leftmostShown = screen.displays.at(0).bounds.maxX();
        int shown = 0;
        int cutOff = 0;
        for (const SimStatusItemView& item : screen.items) {
            if (item.isOnScreen) {
                ++shown;
                leftmostShown = std::min(leftmostShown, item.frame.minX());
                EXPECT_GE(item.frame.minX(), menusMaxX) << item.ownerName;
            } else {
                ++cutOff;
            }
        }
        EXPECT_GT(shown, 10);
        // The typical case must cut off no icon, and the crowded case at least one.
        EXPECT_EQ(cutOff > 0, c.cutsOff);
        if (!c.cutsOff) {
            // For example, if the menus end at x 600 and the leftmost icon starts at 630, the gap
            // of 30 is at least 24 and passes.
            EXPECT_GE(leftmostShown - menusMaxX, kRoomForANewIcon);
        }
        // Both worlds show the same clock text, so crowding leaves the clock as it is.
        EXPECT_EQ(screen.clockText, "Thu 15 Jan 09:00");
    }
}

TEST_F(SimScenarioTest, ReadsEveryField) {
    // Nearly every key is set to a non-default value, so a key that is read wrongly or ignored
    // shows up in one of the checks below. The second app reuses pid 600, which is allowed because
    // the first app is not running.
    const char* json = R"({
        "version": "27.1.2", "separateSpaces": false, "frontApp": "Ink", "appearance": "dark",
        "permissions": {"accessibility": false, "screenCapture": false},
        "own": {"bundleIdentifier": null, "name": "Own", "path": "/tmp/Own.app", "pid": 700,
                "defaults": {"ox.onboarding.completedVersion": 1, "ox.settings.lastTab": "safety"}},
        "displays": [{"width": 1512, "height": 982, "scale": 2, "notch": 185},
                     {"width": 1920, "height": 1080, "scale": 1, "origin": [1512, 0], "id": 7}],
        "systemItems": [{"autosaveName": "WiFi", "identifier": "com.apple.menuextra.wifi", "symbol": "wifi"}],
        "apps": [{"bundleIdentifier": null, "name": "Pad", "kind": "regular", "menus": ["File"], "pid": 600,
                  "running": false, "accessibility": {"latency": 0.2, "hung": true, "extrasMenuBar": false,
                                                     "attributeLatency": {"AXTitle": 1.5},
                                                     "pressReturnsAfter": 3},
                  "items": [{"title": "T", "length": 30, "menu": ["A"], "group": "g", "actions": [],
                             "visible": false, "position": 12.5, "png": "pic@2x.png", "template": false,
                             "reportedFrameLag": 0.4, "reportedFrameOffset": [0, 30]}]},
                 {"name": "Ink", "pid": 600, "hotKeys": [{"keyCode": 2, "modifiers": 6400, "exclusive": false}]}],
        "domains": [{"domain": "com.apple.controlcenter", "key": "Sound", "value": 8, "currentHost": true},
                    {"domain": "com.example.inkpad", "key": "doc", "data": "{\"a\": 1}"}],
        "keyboardLayout": "turkish", "symbolicHotKeys": {"status": -50, "hotKeys": "not a list"}
    })";
    // The picture must exist before parsing, because parse reads the PNG at once. Its relative
    // name is resolved against the folder given as the second argument.
    writePicture(runtime().home() / "pic@2x.png");
    auto parsed = SimScenario::parse(json, runtime().home());
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    const SimScenario& s = std::get<SimScenario>(parsed);
    EXPECT_EQ(s.version, (OSVersion{27, 1, 2}));
    EXPECT_FALSE(s.screensHaveSeparateSpaces);
    // "accessibility" and "screenCapture" come from "permissions". The post-event permission is
    // not given, so it keeps its default of true.
    EXPECT_FALSE(s.accessibilityTrusted);
    EXPECT_FALSE(s.screenCaptureAllowed);
    EXPECT_TRUE(s.postEventAllowed);
    EXPECT_FALSE(s.own.bundleIdentifier.has_value());
    EXPECT_EQ(s.own.pid, 700);
    EXPECT_EQ(s.own.defaults, (PropertyListDictionary{{"ox.onboarding.completedVersion", int64_t{1}},
                                                      {"ox.settings.lastTab", std::string("safety")}}));
    EXPECT_EQ(s.frontApp, "Ink");
    // "dark" is read as the darkAqua appearance.
    EXPECT_EQ(s.appearance, AppearanceName::darkAqua);
    ASSERT_EQ(s.displays.size(), 2u);
    EXPECT_EQ(s.displays[0].notchWidth, 185);
    EXPECT_EQ(s.displays[1].origin, (Point{1512, 0}));
    EXPECT_EQ(s.displays[1].displayID, 7u);
    const SimAppSpec& app = s.apps.at(0);
    EXPECT_FALSE(app.bundleIdentifier.has_value());
    EXPECT_FALSE(app.running);
    EXPECT_TRUE(app.accessibility.hung);
    EXPECT_FALSE(app.accessibility.hasExtrasMenuBar);
    // Fractional JSON numbers become durations; for example, 0.2 becomes seconds(0.2).
    EXPECT_EQ(app.accessibility.latency, seconds(0.2));
    EXPECT_EQ(app.accessibility.attributeLatency.at("AXTitle"), seconds(1.5));
    EXPECT_EQ(app.accessibility.pressReturnsAfter, seconds(3));
    const SimItemSpec& item = app.items.at(0);
    EXPECT_EQ(item.length, 30);
    EXPECT_EQ(item.group, "g");
    EXPECT_TRUE(item.actions.empty());
    EXPECT_FALSE(item.visible);
    // The JSON key "position" is stored as preferredPosition.
    EXPECT_EQ(item.preferredPosition, 12.5);
    // A lag of 0.4 in the JSON is read as seconds, giving 400 ms.
    EXPECT_EQ(item.reportedFrameLag, milliseconds(400));
    EXPECT_EQ(item.reportedFrameOffset, (Point{0, 30}));
    EXPECT_EQ(item.picture.pngPath, runtime().home() / "pic@2x.png");
    ASSERT_TRUE(item.picture.png);
    // writePicture makes images at scale 1.0, so the scale of 2 here comes from the "@2x" in the
    // file name.
    EXPECT_EQ(item.picture.png->scale(), 2.0);
    EXPECT_FALSE(item.picture.isTemplate);
    EXPECT_EQ(s.domains.at(0).value, PropertyListValue(int64_t{8}));
    EXPECT_TRUE(s.domains.at(0).currentHost);
    const std::string document = R"({"a": 1})";
    // "data" keeps the raw bytes of its text without parsing them as JSON, whereas "value" 8
    // becomes an int64.
    EXPECT_EQ(s.domains.at(1).value, PropertyListValue(Data(document.begin(), document.end())));
    EXPECT_EQ(s.apps.at(1).hotKeys, (std::vector<SimHotKeySpec>{{2, 6400, false}}));
    EXPECT_EQ(s.keyboardLayout, "turkish");
    EXPECT_EQ(s.symbolicHotKeysStatus, -50);
    // A "hotKeys" value that is not a list is kept as it stands, alongside the given status.
    EXPECT_EQ(s.symbolicHotKeys, PropertyListValue("not a list"));
}

TEST_F(SimScenarioTest, MalformedScenariosGiveAReason) {
    // Each case must be refused with a reason that contains `mentions`. Reasons locate the problem
    // by path, for example "scenario.apps[0].items[0].length". The cases cover nesting deeper than
    // 512 levels, numbers out of range, unknown and repeated keys, pids outside 500 to 99998 or
    // reused, reused or out-of-range display ids, lengths and positions beyond a menu bar, and
    // counts above 2000 apps, 10000 items or 64 displays.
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
        {R"({"domains": [{"domain": "d", "key": "k", "value": 1, "data": "x"}]})",
         "scenario.domains[0].data: expected the text of a data value, instead of a \"value\""},
        {R"({"domains": [{"domain": "d", "key": "k", "data": 5}]})", "scenario.domains[0].data"},
        {R"({"version": "14.7"})", "scenario.version: expected macOS 15 or later"},
        {R"({"keyboardLayout": "klingon"})", "scenario.keyboardLayout"},
        {R"({"symbolicHotKeys": []})", "scenario.symbolicHotKeys: expected an object"},
        {R"({"symbolicHotKeys": {"status": 4294967296}})", "scenario.symbolicHotKeys.status"},
        {R"({"apps": [{"name": "A", "hotKeys": [{"keyCode": 200, "modifiers": 0}]}]})",
         "scenario.apps[0].hotKeys[0]"},
        {R"({"apps": [{"name": "A", "hotKeys": [{"keyCode": 2, "modifiers": 0, "name": "x"}]}]})",
         "scenario.apps[0].hotKeys[0].name: unknown key"},
        // Pids: within what macOS gives apps, and one per process running at the start.
        {R"({"own": {"defaults": [1]}})", "scenario.own.defaults: expected an object of values"},
        {R"({"own": {"defaults": {"k": null}}})", "scenario.own.defaults: expected an object of values"},
        {R"({"own": {"defaultsFile": 7}})", "scenario.own.defaultsFile: expected a string or null"},
        {R"({"own": {"defaultsFile": "{", "defaults": {"k": 1}}})",
         "scenario.own.defaultsFile: expected no \"defaults\" beside it: the file's bytes are its whole "
         "content"},
        // A value of the program's own domain would be written over the file given byte for byte.
        {R"({"own": {"defaultsFile": "{}"},
             "domains": [{"domain": "com.velmorn.ombrix", "key": "ox.panel.config", "data": "{}"}]})",
         "scenario.domains[0].domain: expected a domain other than the program's own "
         "(\"com.velmorn.ombrix\") beside scenario.own.defaultsFile: the file's bytes are its whole content"},
        {R"({"own": {"bundleIdentifier": "com.velmorn.ombrix.debug", "defaultsFile": "{"},
             "domains": [{"domain": "com.velmorn.ombrix", "key": "k", "value": 1},
                         {"domain": "com.velmorn.ombrix.debug", "key": "k", "value": 1}]})",
         "scenario.domains[1].domain: expected a domain other than the program's own "
         "(\"com.velmorn.ombrix.debug\")"},
        {R"({"own": {"bundleIdentifier": null, "defaultsFile": "{"},
             "domains": [{"domain": "com.velmorn.ombrix", "key": "k", "value": 1}]})",
         "scenario.domains[0].domain: expected a domain other than the program's own"},
        {R"({"own": {"pid": 4294967297}})", "scenario.own.pid: expected a pid from 500 to 99998"},
        {R"({"own": {"pid": -5}})", "scenario.own.pid: expected a pid from 500 to 99998"},
        {R"({"own": {"pid": 0}})", "scenario.own.pid: expected a pid from 500 to 99998"},
        {R"({"own": {"pid": 401}})", "scenario.own.pid: expected a pid from 500 to 99998"},
        {R"({"own": {"pid": 18446744073709551615}})", "scenario.own.pid: expected a pid from 500 to 99998"},
        {R"({"apps": [{"name": "A", "pid": 99999}]})",
         "scenario.apps[0].pid: expected a pid from 500 to 99998"},
        {R"({"own": {"pid": 600}, "apps": [{"name": "A", "pid": 600}]})",
         "scenario.apps[0].pid: expected a pid of its own, not 600 again (chosen by scenario.own)"},
        {R"({"apps": [{"name": "A", "pid": 600}, {"name": "B", "pid": 600}]})",
         "scenario.apps[1].pid: expected a pid of its own, not 600 again (chosen by scenario.apps[0])"},
        {R"({"own": "Ombrix"})", "scenario.own: expected an object"},
        // Displays: ids of their own, origins the compositor can place.
        {R"({"displays": [{"id": -1}]})",
         "scenario.displays[0].id: expected a display id from 1 to 2147483647"},
        {R"({"displays": [{"id": 4294967296}]})", "scenario.displays[0].id: expected a display id from 1 to"},
        {R"({"displays": [{"id": 3}, {"id": 3, "origin": [1440, 0]}]})",
         "scenario.displays[1].id: expected an id of its own, not 3 again (the id of scenario.displays[0])"},
        {R"({"displays": [{}, {"id": 1, "origin": [1440, 0]}]})",
         "scenario.displays[1].id: expected an id of its own"},
        {R"({"displays": [{}, {"origin": [2147483648, 0]}]})",
         "scenario.displays[1].origin: expected [x, y] within ±100000 points"},
        {R"({"displays": [{}, {"origin": [0, -1e308]}]})", "scenario.displays[1].origin"},
        {R"({"displays": [{}, {"origin": [0, "top"]}]})", "scenario.displays[1].origin"},
        // Items: lengths and positions a menu bar can hold.
        {R"({"apps": [{"name": "A", "items": [{"length": 1e308}]}]})",
         "scenario.apps[0].items[0].length: expected a length from 0 to 10000 points, or -1 for a variable "
         "length"},
        {R"({"systemItems": [{"position": 1e308}]})",
         "scenario.systemItems[0].position: expected a position from 0 to 100000 points"},
        {R"({"systemItems": [{"position": -3}]})", "scenario.systemItems[0].position"},
        {R"({"systemItems": [{"reportedFrameLag": 11}]})",
         "scenario.systemItems[0].reportedFrameLag: expected a lag from 0 to 10 seconds"},
        {R"({"systemItems": [{"reportedFrameOffset": [0]}]})",
         "scenario.systemItems[0].reportedFrameOffset: expected [dx, dy] within ±100000 points"},
        {R"({"apps": [{"name": "A", "accessibility": {"latency": 1e308}}]})",
         "scenario.apps[0].accessibility.latency: expected a duration from 0 to 3600 s"},
        {R"({"apps": [{"name": "A", "accessibility": {"attributeLatency": {"AXTitle": 1e10}}}]})",
         "scenario.apps[0].accessibility.attributeLatency.AXTitle: expected a duration from 0 to 3600 s"},
        {R"({"apps": [{"name": "A", "launchDate": 1e10}]})",
         "scenario.apps[0].launchDate: expected seconds since 1970 of a date from 1677 to 2262"},
        {R"({"appearance": "purple"})", "scenario.appearance: expected \"light\" or \"dark\""},
        // The front app must be one that can own the menu bar.
        {R"({"frontApp": "Nowhere"})",
         "scenario.frontApp: expected Finder or a running regular app of the scenario, by bundle identifier "
         "or "
         "name, not \"Nowhere\""},
        {R"({"frontApp": "A", "apps": [{"name": "A", "kind": "agent"}]})", "scenario.frontApp"},
        {R"({"frontApp": "A", "apps": [{"name": "A", "running": false}]})", "scenario.frontApp"},
        // Sizes far beyond a real Mac.
        {R"({"apps": [)" + repeated(R"({"name": "A"})", 2001) + "]}",
         "scenario.apps: expected at most 2000 apps, far more than a Mac runs (it has 2001)"},
        {R"({"systemItems": [)" + repeated("{}", 5001) + R"(], "apps": [{"name": "A", "items": [)" +
             repeated("{}", 5000) + "]}]}",
         "scenario: expected at most 10000 status items, far more than a menu bar holds (it has 10001)"},
        {R"({"displays": [)" + repeated("{}", 65) + "]}", "scenario.displays: expected at most 64 displays"},
        // A misspelt key would leave its value at the default; a key given twice keeps one of its values.
        {R"({"verison": "27.0"})", "scenario.verison: unknown key"},
        {R"({"apps": [{"name": "A"}, {"nmae": "B", "name": "B"}]})", "scenario.apps[1].nmae: unknown key"},
        {R"({"apps": [{"name": "A", "items": [{"titel": "x"}]}]})",
         "scenario.apps[0].items[0].titel: unknown key"},
        {R"({"apps": [{"name": "A", "accessibility": {"hang": true}}]})",
         "scenario.apps[0].accessibility.hang: unknown key"},
        {R"({"apps": [{"name": "A", "signature": {"valid": false, "teams": "T"}}]})",
         "scenario.apps[0].signature.teams: unknown key"},
        {R"({"own": {"pid": 700, "path": "/Applications/Ombrix.app", "pid": 701}})",
         "scenario.own.pid: the key is given twice"},
        {R"({"systemItems": [{}, {"title": "a", "symbol": "wifi", "title": "b"}]})",
         "scenario.systemItems[1].title: the key is given twice"},
        {R"({"domains": [{"domain": "d", "key": "k", "value": {"a": 1, "a": 2}}]})",
         "scenario.domains[0].value.a: the key is given twice"},
        {R"({"permissions": {"accessibility": true, "camera": true}})",
         "scenario.permissions.camera: unknown key"},
        {R"({"displays": [{"width": 1440, "height": 900, "notches": 185}]})",
         "scenario.displays[0].notches: unknown key"},
        {R"({"domains": [{"domain": "d", "key": "k", "value": 1, "host": true}]})",
         "scenario.domains[0].host: unknown key"},
        {R"({"disk": [{"path": "/A", "type": "app"}]})", "scenario.disk[0].type: unknown key"},
        {R"({"disk": [{"path": "~/a.png", "kind": "file", "source": "/nowhere/a.png"}]})",
         "scenario.disk[0].source: expected a file that can be read"},
        {R"({"disk": [{"path": "/Library/a.png", "kind": "file", "source": "a.png"}]})",
         "scenario.disk[0].source: expected given only for a file in the home folder"},
        // An app's icon and its Dock badge.
        {R"({"apps": [{"name": "A", "icon": "star"}]})",
         "scenario.apps[0].icon: expected an object with a \"symbol\" or a \"png\""},
        {R"({"apps": [{"name": "A", "icon": {"symbol": "star", "png": "/nowhere/a.png"}}]})",
         "scenario.apps[0].icon.png: expected a PNG picture that can be read"},
        {R"({"apps": [{"name": "A", "icon": {"sym": "star"}}]})", "scenario.apps[0].icon.sym: unknown key"},
        {R"({"apps": [{"name": "A", "kind": "agent", "dockBadge": "3"}]})",
         "scenario.apps[0].dockBadge: expected an app with a Dock tile (a \"regular\" app)"},
        {R"({"apps": [{"name": "A", "dockBadge": 3}]})", "scenario.apps[0].dockBadge: expected a string"},
    };
    for (const auto& c : cases) {
        // With no folder argument, parse uses its default base folder.
        auto parsed = SimScenario::parse(c.json);
        // Stops at the first case that is accepted and prints its JSON.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.json;
        // A substring match lets a reason carry more detail after the part being checked.
        EXPECT_NE(std::get<std::string>(parsed).find(c.mentions), std::string::npos)
            << c.json << " -> " << std::get<std::string>(parsed);
    }
    // A scenario file that cannot be read gives a reason rather than an empty scenario.
    auto missing = SimScenario::load(runtime().home() / "none.json");
    EXPECT_TRUE(std::holds_alternative<std::string>(missing));
}

TEST_F(SimScenarioTest, AFileInTheHomeTakesItsBytesFromTheSourceBesideTheScenario) {
    const std::filesystem::path folder = runtime().home() / "scenario";
    std::filesystem::create_directories(folder);
    // The source's bytes are not a picture, which shows that a disk file's contents are copied
    // without being decoded.
    ASSERT_TRUE(writeFileAtomically(folder / "badge.bin", std::string_view("the bytes")));
    // The relative "source" is looked up in `folder`, and "~/Pictures/Badge.png" is placed in the
    // world's home.
    auto parsed = SimScenario::parse(
        R"({"disk": [{"path": "~/Pictures/Badge.png", "kind": "file", "source": "badge.bin"}]})", folder);
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home() / "world");
    const Platform platform = world->platform();
    // The readFile call allows up to 100 bytes. On success the variant holds the file's bytes as a
    // string.
    const auto read =
        platform.fileManager->readFile(platform.fileSystem->homeDirectory() + "/Pictures/Badge.png", 100);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), "the bytes");
}

TEST_F(SimScenarioTest, ADamagedDefaultsFileIsKeptAsideAndTheProgramStartsFromNothing) {
    // The defaults file has no closing brace, so it is not valid JSON.
    auto parsed = SimScenario::parse(R"({"own": {"defaultsFile": "{\"ox.newAppPolicy\": \"hide\""}})");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home() / "world");
    // The program sees no keys at all rather than part of the damaged file.
    EXPECT_TRUE(world->platform().standardDefaults->keys().empty());
    const std::filesystem::path preferences = runtime().home() / "world" / "Library" / "Preferences";
    // The damaged bytes are moved aside under the world's Library/Preferences, next to where the
    // domain's .json file goes, with the suffix ".corrupt-1".
    const ReadFileResult aside = readFile(preferences / "com.velmorn.ombrix.json.corrupt-1", 100);
    ASSERT_TRUE(aside.ok()) << aside.reason;
    // The kept bytes are exactly those given in the scenario.
    EXPECT_EQ(*aside.bytes, "{\"ox.newAppPolicy\": \"hide\"");
}

// Beside a defaults file, values of other domains and of the program's domain kept for this Mac alone
// lie in files of their own: the given bytes reach the program as they stand.
TEST_F(SimScenarioTest, ADefaultsFileStaysByteForByteBesideTheValuesOfOtherFiles) {
    const std::string file = R"({"ox.panel.config": "not a document"})";
    // An own-domain value that is only for this Mac, and a value of another domain, are both
    // allowed beside the defaults file. The error cases refuse an own-domain value without
    // currentHost.
    auto parsed = SimScenario::parse(R"({"own": {"defaultsFile": "{\"ox.panel.config\": \"not a document\"}"},
        "domains": [{"domain": "com.velmorn.ombrix", "key": "k", "value": 1, "currentHost": true},
                    {"domain": "com.apple.controlcenter", "key": "Sound", "value": 8}]})");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home() / "world");
    const ReadFileResult placed =
        readFile(runtime().home() / "world" / "Library" / "Preferences" / "com.velmorn.ombrix.json", 100);
    ASSERT_TRUE(placed.ok()) << placed.reason;
    // "not a document" is not rewritten or validated, so the file matches the given text byte for
    // byte.
    EXPECT_EQ(*placed.bytes, file);
}

TEST_F(SimScenarioTest, ACopyOfAShippedScenarioFindsTheFilesShippedBesideIt) {
    const std::filesystem::path folder = runtime().home() / "elsewhere";
    std::filesystem::create_directories(folder);
    const std::string entry = R"({"disk": [{"path": "~/Pictures/Badge.png", "kind": "file", "source": ")";
    // Nothing was written into `folder`, so this source can only be found among the files shipped
    // with the program.
    auto shipped = SimScenario::parse(entry + R"(pictures/badge.png"}]})", folder);
    ASSERT_TRUE(std::holds_alternative<SimScenario>(shipped)) << std::get<std::string>(shipped);
    // Neither beside the scenario nor among the shipped files: refused with its place.
    auto missing = SimScenario::parse(entry + R"(pictures/none.png"}]})", folder);
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_NE(std::get<std::string>(missing).find("scenario.disk[0].source"), std::string::npos);
}

TEST_F(SimScenarioTest, TheLimitsThemselvesAreTaken) {
    // Every value here sits on an edge of its allowed range: version 15.0, pids 500 and 99998,
    // display id 2147483647, an origin at ±100000, latency 3600, and lengths and positions of 0,
    // 10000 and 100000. B may reuse pid 99998 only because it is not running, and Finder counts as
    // a valid front app when given by bundle identifier.
    const std::string json = R"({"version": "15.0", "frontApp": "com.apple.finder",
        "own": {"pid": 500},
        "displays": [{"id": 2147483647}, {"origin": [-100000, 100000]}],
        "apps": [{"name": "A", "pid": 99998, "accessibility": {"latency": 3600},
                  "items": [{"length": 10000, "position": 100000}, {"length": 0, "position": 0}]},
                 {"name": "B", "pid": 99998, "running": false}]})";
    auto parsed = SimScenario::parse(json);
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
}

TEST_F(SimScenarioTest, APictureThatIsMissingOrNoPngRefusesTheScenarioWithItsPlace) {
    const std::filesystem::path home = runtime().home();
    // The three failures are a missing file, a file that is not a PNG, and a folder with a PNG
    // name. Each is refused with the place in the scenario where it was named.
    ASSERT_TRUE(writeFileAtomically(home / "broken.png", std::string_view("not a picture")));
    std::filesystem::create_directories(home / "folder.png");
    writePicture(home / "good.png");
    const struct {
        std::string png;
        std::string says;
    } cases[] = {
        {"missing.png",
         "scenario.apps[0].items[1].png: expected a PNG picture that can be read (the picture " +
             (home / "missing.png").string() + " cannot be read"},
        {"broken.png",
         "scenario.apps[0].items[1].png: expected a PNG picture that can be read (the picture " +
             (home / "broken.png").string() + " is not a PNG picture"},
        {"folder.png", "scenario.apps[0].items[1].png: expected a PNG picture that can be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.png);
        const std::string json =
            R"({"apps": [{"name": "A", "items": [{"png": "good.png"}, {"png": ")" + c.png + R"("}]}]})";
        auto parsed = SimScenario::parse(json, home);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_NE(std::get<std::string>(parsed).find(c.says), std::string::npos)
            << std::get<std::string>(parsed);
    }
    // The same place for a system item's picture, and for an app's icon.
    auto system = SimScenario::parse(R"({"systemItems": [{"png": "broken.png"}]})", home);
    ASSERT_TRUE(std::holds_alternative<std::string>(system));
    EXPECT_NE(std::get<std::string>(system).find("scenario.systemItems[0].png: expected a PNG picture"),
              std::string::npos);
    auto icon = SimScenario::parse(R"({"apps": [{"name": "A", "icon": {"png": "broken.png"}}]})", home);
    ASSERT_TRUE(std::holds_alternative<std::string>(icon));
    EXPECT_NE(std::get<std::string>(icon).find("scenario.apps[0].icon.png: expected a PNG picture"),
              std::string::npos);
}

TEST_F(SimScenarioTest, ADockBadgeOfTheScenarioIsOnTheAppsTileFromTheStart) {
    auto parsed = SimScenario::parse(
        R"({"apps": [{"name": "Mail", "dockBadge": "2"}, {"name": "Notes", "kind": "regular"}]})");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home());
    // An app's tile is found by "/Applications/" + name + ".app". Notes has no badge, so its tile
    // has none.
    EXPECT_EQ(world->dockBadge("/Applications/Mail.app"), "2");
    EXPECT_EQ(world->dockBadge("/Applications/Notes.app"), std::nullopt);
}

TEST_F(SimScenarioTest, PngPicturesAreLoadedWithTheirScale) {
    std::filesystem::path file = runtime().home() / "icon@2x.png";
    writePicture(file);

    // Built directly in code rather than from JSON; every other field keeps its default.
    SimScenario scenario;
    SimAppSpec app;
    app.bundleIdentifier = "com.example.pic";
    app.name = "Pic";
    SimItemSpec item;
    item.picture.pngPath = file;
    app.items.push_back(item);
    scenario.apps.push_back(app);
    auto world = SimWorld::make(scenario, runtime().home());
    // If no item is owned by "Pic", the loop checks nothing.
    for (const auto& v : world->screen().items) {
        if (v.ownerName == "Pic") {
            ASSERT_TRUE(v.picture.image);
            EXPECT_EQ(v.picture.image->scale(), 2.0);
            // 20 pt of picture and 8 pt of padding on each side.
            EXPECT_DOUBLE_EQ(v.frame.width(), 36);
        }
    }
}

}  // namespace sim_scenario_test
}  // namespace
}  // namespace ombrix
