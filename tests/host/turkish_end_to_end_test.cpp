// The program on a Mac whose first language is Turkish, played once through its walkthrough, the panel,
// the chevron's menu and every Settings tab on each macOS: each moment is pictured, no text the catalog
// has in Turkish shows in English, and every text shows whole (the Turkish texts are longer): none is
// cut short with an ellipsis and none runs out of its window sideways.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "runtime/files.h"
#include "runtime/json.h"
#include "runtime/string_catalog.h"
#include "settings_report.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace turkish_end_to_end_test {

// Each moment the script pictures, with the report it writes beside the picture.
const char* const kMoments[] = {
    "onboarding-welcome",
    "onboarding-accessibility",
    "onboarding-screen-recording",
    "onboarding-choose-apps",
    "panel",
    "chevron-menu",
    "settings-general",
    "settings-menu-bar-items",
    "settings-panel",
    "settings-notifications",
    "settings-shortcuts",
    "settings-safety",
    "settings-about",
};
// How far a text may reach past its window's side: rounding of the frames.
constexpr double kEdgeTolerance = 1;

// The English texts of the catalog whose Turkish differs: whole ones, and ones with inserted values as a
// pattern those values fill, found by their longest fixed part first (a pattern is slow to try).
struct EnglishTexts {
    struct Filled {
        std::string english;
        std::string fixedPart;
        std::regex pattern;
    };
    std::set<std::string> whole;
    std::vector<Filled> filled;

    // The English text `shown` is, if any.
    std::optional<std::string> match(const std::string& shown) const {
        if (whole.contains(shown)) {
            return shown;
        }
        for (const Filled& text : filled) {
            if (shown.find(text.fixedPart) != std::string::npos && std::regex_match(shown, text.pattern)) {
                return text.english;
            }
        }
        return std::nullopt;
    }
};

EnglishTexts translatedEnglishTexts() {
    const Json catalog = settings_report::readJsonFile(settings_report::resourcesFolder() / "strings.json");
    EnglishTexts texts;
    for (const auto& [key, entry] : catalog.items()) {
        const std::string english = entry.value("en", key);
        if (entry.value("tr", english) == english) {
            continue;
        }
        std::string pattern;
        std::string part;
        std::string fixedPart;
        bool inserts = false;
        auto endPart = [&] {
            if (part.size() > fixedPart.size()) {
                fixedPart = part;
            }
            part.clear();
        };
        for (std::size_t i = 0; i < english.size(); ++i) {
            if (english.compare(i, 2, "%@") == 0 || english.compare(i, 4, "%lld") == 0) {
                pattern += ".+";
                i += english[i + 1] == '@' ? 1 : 3;
                inserts = true;
                endPart();
                continue;
            }
            const char c = english[i];
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
                pattern += '\\';
            }
            pattern += c;
            part += c;
        }
        endPart();
        if (!inserts) {
            texts.whole.insert(english);
        } else if (fixedPart.size() >= 3) {
            texts.filled.push_back({english, fixedPart, std::regex(pattern)});
        }
    }
    return texts;
}

struct ShownText {
    std::string text;
    Rect frame;
    Rect window;
    bool truncated = false;
};

Rect rectOf(const Json& frame) {
    return Rect(frame["x"].get<double>(), frame["y"].get<double>(), frame["width"].get<double>(),
                frame["height"].get<double>());
}

void collect(const Json& element, const Rect& window, std::vector<ShownText>& out) {
    for (const char* field : {"label", "value"}) {
        const std::string text = element.value(field, "");
        if (!text.empty()) {
            out.push_back({text, rectOf(element["frame"]), window, element.value("truncated", false)});
        }
    }
    for (const Json& child : element.value("children", Json::array())) {
        collect(child, window, out);
    }
}

// Every text of the program's own windows and menus at a moment.
std::vector<ShownText> programTexts(const Json& report) {
    std::vector<ShownText> texts;
    for (const Json& window : report["windows"]) {
        if (window["ownerPID"] != report["ownPID"]) {
            continue;
        }
        const Rect bounds = rectOf(window["bounds"]);
        for (const Json& entry : window.value("menuEntries", Json::array())) {
            texts.push_back({entry.get<std::string>(), bounds, bounds});
        }
        if (window.contains("accessibility")) {
            const Json& root = window["accessibility"];
            collect(root, root["role"] == "AXWindow" ? rectOf(root["frame"]) : bounds, texts);
        }
    }
    return texts;
}

// The names of the scenario's apps. The program may cut a long app name to its list row or panel cell
// with an ellipsis, as a Mac does with a name too long for its place, so an element that holds one may
// show cut short; every other text shows whole.
std::vector<std::string> appNames(const Json& scenario) {
    std::vector<std::string> names;
    for (const Json& app : scenario["apps"]) {
        names.push_back(app["name"]);
    }
    return names;
}

bool mayBeCut(const ShownText& shown, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return shown.text.find(name) != std::string::npos; });
}

// The Turkish play on the macOS version of the parameter: one play of the program per version.
class TurkishEndToEndTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TurkishEndToEndTest, EveryMomentIsInTurkishAndShowsItsTextsWhole) {
    testing::TempDir folder;
    Json scenario =
        settings_report::readJsonFile(settings_report::resourcesFolder() / "scenarios" / "turkish.json");
    scenario["version"] = GetParam();
    HostOptions options;
    options.mode = HostOptions::Mode::headless;
    options.scenario = folder.path() / "scenario.json";
    ASSERT_TRUE(writeFileAtomically(options.scenario, scenario.dump()).ok());
    options.script = settings_report::resourcesFolder() / "scripts" / "turkish.json";
    options.report = folder.path() / "report.json";
    const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.failure;

    const std::vector<std::string> names = appNames(scenario);
    const EnglishTexts english = translatedEnglishTexts();
    ASSERT_FALSE(english.whole.empty());
    for (const char* moment : kMoments) {
        SCOPED_TRACE(moment);
        const std::string name = std::string("tr-") + moment;
        EXPECT_TRUE(std::filesystem::exists(folder.path() / (name + ".png")));
        const std::vector<ShownText> texts =
            programTexts(settings_report::readJsonFile(folder.path() / (name + ".json")));
        EXPECT_FALSE(texts.empty());
        for (const ShownText& shown : texts) {
            const std::optional<std::string> left = english.match(shown.text);
            EXPECT_FALSE(left.has_value()) << "\"" << shown.text << "\" is the English \"" << *left << "\"";
            EXPECT_TRUE(!shown.truncated || mayBeCut(shown, names))
                << "\"" << shown.text << "\" shows cut short";
            EXPECT_GE(shown.frame.minX(), shown.window.minX() - kEdgeTolerance) << shown.text;
            EXPECT_LE(shown.frame.maxX(), shown.window.maxX() + kEdgeTolerance) << shown.text;
        }
    }
    // The Turkish texts themselves are there: the walkthrough's title and the menu's Settings item.
    const std::vector<ShownText> welcome =
        programTexts(settings_report::readJsonFile(folder.path() / "tr-onboarding-welcome.json"));
    EXPECT_TRUE(std::any_of(welcome.begin(), welcome.end(), [](const ShownText& shown) {
        return shown.text == StringCatalog::shared().text("Welcome to Ombrix", "tr");
    }));
    const std::vector<ShownText> menu =
        programTexts(settings_report::readJsonFile(folder.path() / "tr-chevron-menu.json"));
    EXPECT_TRUE(std::any_of(menu.begin(), menu.end(),
                            [](const ShownText& shown) { return shown.text == "Ayarlar…"; }));
    // The app the person switched off in the walkthrough waits in the panel, whatever hides it on this macOS.
    const std::vector<ShownText> panel =
        programTexts(settings_report::readJsonFile(folder.path() / "tr-panel.json"));
    EXPECT_TRUE(std::any_of(panel.begin(), panel.end(),
                            [](const ShownText& shown) { return shown.text == "Awaken"; }));
}

INSTANTIATE_TEST_SUITE_P(Versions, TurkishEndToEndTest, ::testing::Values("15.4", "26.1", "27.0"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = std::string("macOS") + param.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace turkish_end_to_end_test
}  // namespace
}  // namespace ombrix
