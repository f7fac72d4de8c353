// The demo the README points to, played as the person plays it on both worlds: the two chosen apps' icons
// hide, the person renames WeatherDrop in the panel (below 27 also gives it an imported picture through
// Change Icon… and the editor in Settings), opens its menu from the panel and closes it, opens Settings
// from the chevron's menu (below 27 also records a panel shortcut, saves a diagnostics report and hides
// ClipStack from Menu Bar Items), chooses a theme in Settings › Panel (Ombrix, which the next panel wears,
// below 27; Liquid Glass on 27), and once Ombrix quits every icon is back. A change to the scenarios, the
// scripts or the program that stops the demo from showing this fails here instead of going unseen.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "report_menus.h"
#include "runtime/files.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/json.h"
#include "runtime/png.h"
#include "runtime/uuid.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace demo_end_to_end_test {

using settings_report::pixelsDiffering;
using settings_report::statusItem;

const std::vector<std::string> kHiddenApps{"com.example.weatherdrop", "com.example.nudge",
                                           "com.example.tunewell"};
// The pictures taken while the chevron shows the Dock badge of a hidden app, and while the app is shown
// for its notification as the scenario's defaults choose.
constexpr const char* kBadgePicture = "notification-badge.png";
constexpr const char* kRevealPicture = "notification-reveal.png";
// The hidden app whose menu the person opens from the panel, and the picture taken while it is open.
constexpr const char* kOpenedApp = "com.example.weatherdrop";
constexpr const char* kOpenedPicture = "opened-from-panel.png";
// A menu hangs from the bar under its icon: its left edge within this many points of the icon's.
constexpr double kMenuReach = 40;
// The person renames the app they open from the panel, in the panel, and pictures the panel then.
constexpr const char* kRenamedPicture = "renamed-in-panel.png";
constexpr const char* kRenamedTo = "Forecast";
// An app the demo leaves alone: its icon shows throughout.
constexpr const char* kShownApp = "com.example.tallytime";
// Wider than the display: the divider is long enough to push the icons left of it off the screen.
constexpr double kLongDivider = 1440;

// Below 27 the demo pictures General, Shortcuts once ⌃⌥⌘J is the panel shortcut, Safety at its top and
// scrolled to what it has learned, and About once the report is saved.
const std::vector<std::string> kSettingsPictures{"settings-general.png", "settings-shortcuts.png",
                                                 "settings-safety.png", "settings-safety-learned.png",
                                                 "settings-about.png"};

// "Choose Apps…" pictures the Menu Bar Items tab; below 27 with "clip" searched and ClipStack's switch
// off, then the bar without ClipStack's icon.
constexpr const char* kMenuBarItemsPicture = "settings-menu-bar-items.png";
constexpr const char* kHiddenFromSettingsPicture = "hidden-from-settings.png";
constexpr const char* kHiddenFromSettings = "com.example.clipstack";

// Every picture the demo takes below 27, in order.
const std::vector<std::string> kBelow27Pictures{"before-hiding.png",
                                                "after-hiding.png",
                                                kRenamedPicture,
                                                "editor-from-panel.png",
                                                "custom-icon-in-panel.png",
                                                kOpenedPicture,
                                                kBadgePicture,
                                                kRevealPicture,
                                                "settings-general.png",
                                                "settings-shortcuts.png",
                                                "settings-safety.png",
                                                "settings-safety-learned.png",
                                                "settings-about.png",
                                                kMenuBarItemsPicture,
                                                kHiddenFromSettingsPicture,
                                                "settings-panel.png",
                                                "settings-notifications.png",
                                                "settings-theme.png",
                                                "panel-themed.png",
                                                "panel-list.png",
                                                "after-quit.png"};

struct World {
    const char* name;
    const char* scenario;
    const char* script;
    // Below macOS 27 the icons hide behind the divider; on 27 the restriction service withholds them.
    bool byDivider;
    // The strategy the open from the panel is credited to.
    const char* openedBy;
    std::vector<std::string> pictures;
    // The picture of the bar with the chosen icons hidden and no notification yet.
    const char* hiddenPicture;
    // The pictures of Settings, in order, the window's title in the last one and the tab it stored.
    std::vector<std::string> settingsPictures;
    const char* lastSettingsTitle;
    const char* lastSettingsTab;
    // Whether the demo saves a diagnostics report from the About tab.
    bool savesReport;
    // Whether the demo hides ClipStack from the Menu Bar Items tab; else the tab shows Dispatch's notice.
    bool hidesFromSettings;
    // The preset the demo chooses in the Theme section of Settings › Panel.
    const char* themePreset;
    // Whether the demo gives the renamed app a picture through Change Icon…, else it only renames it.
    bool changesIcon;
};

const World kWorlds[] = {
    {"macOS15", "macos15.json", "demo.json", true, "revealThenClick", kBelow27Pictures, "after-hiding.png",
     kSettingsPictures, "About", "about", true, true, "ombrix", true},
    {"macOS26", "default.json", "demo.json", true, "revealThenClick", kBelow27Pictures, "after-hiding.png",
     kSettingsPictures, "About", "about", true, true, "ombrix", true},
    {"macOS27",
     "macos27.json",
     "demo27.json",
     false,
     "pressHidden",
     {"hidden.png", kRenamedPicture, kOpenedPicture, kBadgePicture, kRevealPicture, "settings-general-27.png",
      kMenuBarItemsPicture, "settings-theme-27.png", "panel-list.png", "after-quit.png"},
     "hidden.png",
     {"settings-general-27.png"},
     "General",
     "general",
     false,
     false,
     "clear",
     false},
};

std::filesystem::path resources() {
    return SimScenario::defaultScenarioPath().parent_path().parent_path();
}

Json readJson(const std::filesystem::path& file) {
    const ReadFileResult read = readFile(file, 64 << 20);
    EXPECT_TRUE(read.ok()) << file;
    return parseJson(read.bytes.value_or("")).value_or(Json());
}

Image readPicture(const std::filesystem::path& file) {
    const ReadFileResult read = readFile(file, 64 << 20);
    EXPECT_TRUE(read.ok()) << file;
    const std::string bytes = read.bytes.value_or("");
    ImageResult decoded =
        decodePng(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 1);
    EXPECT_TRUE(decoded.ok()) << file << ": " << decoded.error;
    return decoded.image.value_or(Image());
}

Rect frameOf(const Json& item) {
    const Json& frame = item["frame"];
    return Rect(frame["x"].get<double>(), frame["y"].get<double>(), frame["width"].get<double>(),
                frame["height"].get<double>());
}

std::string demoOpenLines(const Json& report) {
    std::string lines;
    for (const Json& line : report["log"]) {
        if (line["category"] == "open") {
            lines += line["message"].get<std::string>() + "\n";
        }
    }
    return lines;
}

// A moment of the demo at which the test looks at the world: just before or just after the first action
// that `at` picks.
struct Moment {
    std::string name;
    std::function<bool(const Json&)> at;
    bool after;
};

// The script with a `report` action at each moment, written as "<name>.json" beside the run's report, so
// one play of the demo shows every moment; fails the test when a moment is not in the demo.
Json withReports(const Json& actions, const std::vector<Moment>& moments) {
    std::vector<std::vector<std::string>> before(actions.size() + 1);
    for (const Moment& moment : moments) {
        std::size_t index = 0;
        while (index < actions.size() && !moment.at(actions[index])) {
            ++index;
        }
        EXPECT_LT(index, actions.size()) << "the demo has no moment " << moment.name;
        before[std::min(index + (moment.after ? 1 : 0), actions.size())].push_back(moment.name);
    }
    Json script = Json::array();
    for (std::size_t i = 0; i <= actions.size(); ++i) {
        for (const std::string& name : before[i]) {
            script.push_back(Json{{"do", "report"}, {"file", name + ".json"}});
        }
        if (i < actions.size()) {
            script.push_back(actions[i]);
        }
    }
    return script;
}

bool takesPicture(const Json& action, const std::string& picture) {
    return action.value("file", Json()) == picture;
}

// The world as the demo pictures the Menu Bar Items tab: below 27 the search holds "clip" and ClipStack's
// switch is off; on 27 Dispatch, in the Applications folder of the home, says why macOS hides it.
void checkMenuBarItemsTab(const World& world, const Json& report, const std::filesystem::path& pictures) {
    std::optional<Json> tab;
    for (const Json& window : report["windows"]) {
        if (window["kind"] == "own" && window["onScreen"].get<bool>() && window["name"] == "Menu Bar Items") {
            tab = window;
        }
    }
    ASSERT_TRUE(tab) << report["windows"].dump();
    EXPECT_EQ(report["defaults"]["ox.settings.lastTab"], "menuBarItems");
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures / kMenuBarItemsPicture));
    std::vector<Json> elements;
    const std::function<void(const Json&)> walk = [&](const Json& element) {
        elements.push_back(element);
        for (const Json& child : element.value("children", Json::array())) {
            walk(child);
        }
    };
    walk((*tab)["accessibility"]);
    auto valueOf = [&elements](const std::string& label) {
        for (const Json& element : elements) {
            if (element["label"] == label) {
                return element["value"].get<std::string>();
            }
        }
        return std::string("(none)");
    };
    if (world.hidesFromSettings) {
        EXPECT_EQ(valueOf("Search apps and system items"), "clip");
        EXPECT_EQ(valueOf("ClipStack, show in menu bar"), "0");
        EXPECT_EQ(valueOf("Tallytime, show in menu bar"), "(none)") << "the search leaves it out";
    } else {
        EXPECT_NE(std::find_if(elements.begin(), elements.end(),
                               [](const Json& element) {
                                   return element["label"].get<std::string>().find(
                                              "runs from the Applications folder in your home folder") !=
                                          std::string::npos;
                               }),
                  elements.end())
            << "Dispatch's notice";
    }
}

// The world just before the person's quit: below 27 ClipStack, switched off in Settings, is among the
// hidden owners and its icon left the bar; Settings is closed again; Tallytime shows throughout.
void checkHiddenFromSettings(const World& world, const Json& report, const std::filesystem::path& pictures) {
    for (const Json& window : report["windows"]) {
        EXPECT_FALSE(window["kind"] == "own" && window["onScreen"].get<bool>() &&
                     window.contains("accessibility") && window["accessibility"]["role"] == "AXWindow")
            << window["name"];
    }
    const Json* shown = statusItem(report, kShownApp);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE((*shown)["onScreen"].get<bool>());
    if (!world.hidesFromSettings) {
        return;
    }
    const std::vector<std::string> owners =
        report["defaults"]["ox.hiddenOwners"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(owners.begin(), owners.end(), kHiddenFromSettings), owners.end());
    const Json* clip = statusItem(report, kHiddenFromSettings);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE((*clip)["onScreen"].get<bool>());
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures / kHiddenFromSettingsPicture));
}

// The world just before the person's quit: the main group wears the preset the demo chose in
// Settings › Panel (the group's own theme, else the document's).
void checkThemeChosen(const World& world, const Json& report) {
    const Json& config = report["defaults"]["ox.panel.config"];
    Json theme = config.value("theme", Json::object());
    for (const Json& group : config.value("ombrixs", Json::array())) {
        if (group["id"] == "main" && group.contains("theme")) {
            theme = group["theme"];
        }
    }
    EXPECT_EQ(theme.value("preset", ""), world.themePreset) << config.dump();
}

class DemoEndToEndTest : public ::testing::TestWithParam<World> {
protected:
    // The world's scenario played with `actions` in a folder of its own, where the report and the
    // pictures land.
    HeadlessRun::Outcome play(const Json& actions, const std::string& name) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = resources() / "scenarios" / GetParam().scenario;
        options.script = folder.path() / (name + ".json");
        std::ofstream(*options.script) << Json{{"actions", actions}}.dump();
        options.report = folder.path() / name / "report.json";
        HeadlessRun::Outcome outcome = HeadlessRun::run(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.failure;
        return outcome;
    }

    void checkTheBarAndThePanel(const HeadlessRun::Outcome& whole);
    void checkSettings();

    testing::TempDir folder;
};

// The demo played once per world, looked at as the picture of the menu opened from the panel is taken,
// just before the chevron's menu where Settings opens (or else the person's quit), as the last picture
// of Settings is taken while the window still shows, as the Menu Bar Items tab is pictured, and just
// before the person's quit.
TEST_P(DemoEndToEndTest, TheChosenIconsHideOneOpensFromThePanelSettingsKeepsWhatThePersonChoseAndAllAreBack) {
    const World& world = GetParam();
    const Json actions = readJson(resources() / "scripts" / world.script)["actions"];
    ASSERT_TRUE(actions.is_array());
    const std::string last = world.settingsPictures.back();
    const HeadlessRun::Outcome whole = play(
        withReports(
            actions,
            {{"opening", [](const Json& action) { return takesPicture(action, kOpenedPicture); }, true},
             {"hiding",
              [](const Json& action) {
                  return action["do"] == "quit" ||
                         (action["do"] == "click" && action.value("button", "") == "right" &&
                          action.value("item", "") == "com.velmorn.ombrix/OmbrixChevron");
              },
              false},
             {"settings", [&last](const Json& action) { return takesPicture(action, last); }, true},
             {"choosing", [](const Json& action) { return takesPicture(action, kMenuBarItemsPicture); },
              true},
             {"closed", [](const Json& action) { return action["do"] == "quit" && !action.contains("app"); },
              false}}),
        "whole");
    checkTheBarAndThePanel(whole);
    checkSettings();
}

// The bar and the panel: the chosen icons hide, WeatherDrop's menu opens from the panel, Tunewell's
// notification shows it for a while, the name and picture the person gave WeatherDrop are the panel's,
// and after the quit every icon is back.
void DemoEndToEndTest::checkTheBarAndThePanel(const HeadlessRun::Outcome& whole) {
    const World& world = GetParam();
    // WeatherDrop's menu is open under its icon, which below 27 shows beside the chevron.
    const Json opened = readJson(folder.path() / "whole" / "opening.json");
    const std::optional<pid_t> pid = testing::reportPIDOf(opened, kOpenedApp);
    ASSERT_TRUE(pid);
    const std::vector<Json> menus = testing::reportShownMenus(opened, *pid);
    ASSERT_EQ(menus.size(), 1u) << demoOpenLines(opened);
    const Json* icon = statusItem(opened, kOpenedApp);
    ASSERT_NE(icon, nullptr);
    EXPECT_LE(menus[0]["bounds"]["y"].get<double>(), kMenuReach);
    EXPECT_NEAR(menus[0]["bounds"]["x"].get<double>(), (*icon)["frame"]["x"].get<double>(), kMenuReach);
    if (world.byDivider) {
        EXPECT_TRUE((*icon)["onScreen"].get<bool>());
        const Json* chevron = statusItem(opened, "com.velmorn.ombrix", "OmbrixChevron");
        ASSERT_NE(chevron, nullptr);
        EXPECT_NEAR((*icon)["frame"]["x"].get<double>() + (*icon)["frame"]["width"].get<double>(),
                    (*chevron)["frame"]["x"].get<double>(), kMenuReach);
    }
    EXPECT_NE(demoOpenLines(opened).find(std::string("opened by ") + world.openedBy), std::string::npos)
        << demoOpenLines(opened);

    // The click elsewhere has closed the menu, and the chosen icons are hidden as the picture after hiding
    // shows them.
    const Json hidden = readJson(folder.path() / "whole" / "hiding.json");
    EXPECT_TRUE(testing::reportShownMenus(hidden, *pid).empty()) << demoOpenLines(hidden);
    // Nothing of Ombrix's own is left on screen: the panel closed, and the tooltip its cell had on the way
    // when it was clicked never came.
    for (const Json& window : hidden["windows"]) {
        EXPECT_FALSE(window["kind"] == "own" && window["onScreen"].get<bool>() &&
                     window["alpha"].get<double>() > 0.01)
            << window.dump();
    }
    for (const std::string& app : kHiddenApps) {
        const Json* item = statusItem(hidden, app);
        ASSERT_NE(item, nullptr) << app;
        EXPECT_FALSE((*item)["onScreen"].get<bool>()) << app << " " << hidden["log"].dump();
    }
    const Json* shown = statusItem(hidden, kShownApp);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE((*shown)["onScreen"].get<bool>());
    if (world.byDivider) {
        const Json* divider = statusItem(hidden, "com.velmorn.ombrix", "OmbrixSeparator");
        ASSERT_NE(divider, nullptr);
        EXPECT_GE((*divider)["frame"]["width"].get<double>(), kLongDivider);
    }

    // Tunewell's Dock badge rose while it was hidden: the chevron shows the badge, then Tunewell is shown
    // for its notification (its own icon on 27, a picture of it beside the chevron below) and hidden again.
    const double scale = hidden["displays"][0]["scale"].get<double>();
    const Image quiet = readPicture(folder.path() / "whole" / world.hiddenPicture);
    const Image badged = readPicture(folder.path() / "whole" / kBadgePicture);
    const Image revealed = readPicture(folder.path() / "whole" / kRevealPicture);
    const Json* chevron = statusItem(hidden, "com.velmorn.ombrix", "OmbrixChevron");
    ASSERT_NE(chevron, nullptr);
    EXPECT_GT(pixelsDiffering(quiet, badged, frameOf(*chevron), scale), 4) << "the chevron shows the badge";
    const Rect bar(0, 0, hidden["displays"][0]["bounds"]["width"].get<double>(),
                   hidden["displays"][0]["menuBarHeight"].get<double>());
    EXPECT_GT(pixelsDiffering(badged, revealed, bar, scale), 100) << "the notifying app shows";
    std::string notificationLines;
    for (const Json& line : hidden["log"]) {
        if (line["category"] == "notifications") {
            notificationLines += line["message"].get<std::string>() + "\n";
        }
    }
    EXPECT_NE(notificationLines.find("notification #1: shown"), std::string::npos) << notificationLines;
    EXPECT_NE(notificationLines.find("notification #1: ended, its time is over"), std::string::npos)
        << notificationLines;

    // The whole demo: Ombrix has ended, every icon is on screen again, and every picture was written.
    const Json& after = whole.report;
    EXPECT_TRUE(after["ownProcessEnded"].get<bool>());
    for (const Json& item : after["statusItems"]) {
        EXPECT_TRUE(item["onScreen"].get<bool>()) << item.dump();
    }
    for (const std::string& app : kHiddenApps) {
        EXPECT_NE(statusItem(after, app), nullptr) << app;
    }
    Json pictures = Json::array();
    for (const std::string& picture : world.pictures) {
        const std::filesystem::path file = folder.path() / "whole" / picture;
        pictures.push_back(file.string());
        EXPECT_TRUE(std::filesystem::is_regular_file(file) && std::filesystem::file_size(file) > 0) << file;
    }
    EXPECT_EQ(after["screenshots"], pictures);

    // The name given in the panel, and below 27 the picture chosen in the editor that Change Icon… opened,
    // are the app's in the panel document; the picture is a template copy in the program's folder, named by
    // a UUID.
    const Json entry = after["defaults"]["ox.panel.config"]["appOverrides"][kOpenedApp];
    EXPECT_EQ(entry.value("label", ""), kRenamedTo) << entry.dump();
    std::vector<std::string> handoffs;
    for (const Json& line : after["log"]) {
        if (line["category"] == "settings" && line["message"].get<std::string>().starts_with("handoff: ")) {
            handoffs.push_back(line["message"]);
        }
    }
    if (!world.changesIcon) {
        EXPECT_TRUE(handoffs.empty());
        EXPECT_TRUE(after["iconCopies"].empty());
        return;
    }
    ASSERT_EQ(after["iconCopies"].size(), 1u);
    const std::string copy = after["iconCopies"][0];
    EXPECT_TRUE(copy.ends_with("-t.png") && UUID::fromString(copy.substr(0, copy.size() - 6))) << copy;
    EXPECT_EQ(entry.value("icon", Json()), (Json{{"kind", "image"}, {"value", copy}}));
    ASSERT_EQ(handoffs.size(), 1u);
    EXPECT_TRUE(handoffs[0].starts_with("handoff: editor opened after ") &&
                handoffs[0].ends_with("Settings key: yes"))
        << handoffs[0];
}

// Settings: the tabs the person went through, the app hidden from Menu Bar Items, the theme chosen, and
// below 27 the report saved where the person chose.
void DemoEndToEndTest::checkSettings() {
    const World& world = GetParam();
    checkMenuBarItemsTab(world, readJson(folder.path() / "whole" / "choosing.json"), folder.path() / "whole");
    checkHiddenFromSettings(world, readJson(folder.path() / "whole" / "closed.json"),
                            folder.path() / "whole");
    checkThemeChosen(world, readJson(folder.path() / "whole" / "closed.json"));
    const Json report = readJson(folder.path() / "whole" / "settings.json");

    std::vector<std::string> shown;
    for (const Json& window : report["windows"]) {
        if (window["kind"] == "own" && window["onScreen"].get<bool>()) {
            shown.push_back(window["name"]);
        }
    }
    EXPECT_EQ(shown, std::vector<std::string>{world.lastSettingsTitle});
    EXPECT_EQ(report["defaults"]["ox.settings.lastTab"], world.lastSettingsTab);
    for (const std::string& picture : world.settingsPictures) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "whole" / picture)) << picture;
    }

    if (!world.savesReport) {
        EXPECT_TRUE(report["savedFiles"].empty());
        return;
    }
    // The report lies in Documents under its dated name, without the person's home folder, and shows in
    // Finder.
    const std::string saved =
        "~/Documents/Ombrix Diagnostics " + report["date"].get<std::string>().substr(0, 10) + ".txt";
    ASSERT_EQ(report["savedFiles"].size(), 1u);
    EXPECT_EQ(report["savedFiles"][0]["path"], saved);
    const std::string text = report["savedFiles"][0]["text"].get<std::string>();
    EXPECT_TRUE(text.starts_with("Ombrix — Diagnostics Report\n")) << text.substr(0, 80);
    EXPECT_NE(text.find("[Log since launch ("), std::string::npos);
    EXPECT_EQ(text.find("/Users/person/"), std::string::npos);
    EXPECT_EQ(report["revealedInFinder"], Json::array({Json::array({saved})}));
}

INSTANTIATE_TEST_SUITE_P(Worlds, DemoEndToEndTest, ::testing::ValuesIn(kWorlds),
                         [](const ::testing::TestParamInfo<World>& param) { return param.param.name; });

}  // namespace demo_end_to_end_test
}  // namespace
}  // namespace ombrix
