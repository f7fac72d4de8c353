// What the person sets in System Settings, from a scenario and changed during a run: read with its
// refusals, applied to the world with the observers told, and the program's localization chosen from the
// preferred languages as macOS chooses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/sim_scenario.h"
#include "sim/sim_system_settings.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace sim_system_settings_test {

// Fixture for the tests that build a world from a scenario and change its settings while it runs.
class SimSystemSettingsTest : public testing::RuntimeTest {};

TEST(SimSystemSettingsRules, TheLocalizationIsTheFirstPreferredLanguageTheAppHasElseItsOwn) {
    // The program's own localizations for the table below; "en" is the answer whenever no
    // preferred language matches.
    const std::vector<std::string> ownLocalizations{"en", "tr"};
    const struct {
        std::vector<std::string> languages;
        const char* chosen;
    } cases[] = {
        {{"tr-TR", "en-US"}, "tr"},
        {{"de-DE", "tr"}, "tr"},     // the first one the app has, not the first one listed
        {{"en-GB", "tr-TR"}, "en"},  // English before Turkish
        {{"de-DE", "fr-FR"}, "en"},  // none it has: its development language
        {{"zh-Hans-CN"}, "en"},
    };
    for (const auto& c : cases) {
        // The first listed language labels a failing case.
        EXPECT_EQ(SimSystemSettings::chosenLocalization(c.languages, ownLocalizations), c.chosen)
            << c.languages.front();
    }
}

TEST(SimSystemSettingsRules, ALanguageIsALowerCaseCodeWithOptionalSubtags) {
    // The main code may have two or three letters, and later subtags may hold capitals, as in "US"
    // and "Hans".
    for (const char* good : {"tr", "en-US", "zh-Hans-CN", "fil"}) {
        EXPECT_TRUE(SimSystemSettings::isLanguage(good)) << good;
    }
    // These are refused: an empty string, a one-letter code, an upper-case code, a whole word, an
    // empty or doubled subtag, and any separator other than one hyphen.
    for (const char* bad : {"", "t", "TR", "turkish", "en-", "en--US", "en US", "en-US!", "en_US"}) {
        EXPECT_FALSE(SimSystemSettings::isLanguage(bad)) << bad;
    }
}

TEST_F(SimSystemSettingsTest, TheScenarioSetsEveryOneAndRefusesWhatSystemSettingsDoesNotOffer) {
    // Each setting that System Settings offers is given once, so one world checks them all through
    // the platform.
    auto parsed = SimScenario::parse(R"({"languages": ["tr-TR", "en-US"], "appearance": "dark",
        "accentColor": "orange", "increaseContrast": true, "reduceTransparency": true, "reduceMotion": true,
        "fullKeyboardAccess": true})");
    // parse yields either a scenario or an error message, and the message is printed when parsing
    // fails.
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home() / "world");
    const Platform platform = world->platform();
    EXPECT_EQ(platform.operatingSystem->preferredLanguages(), (std::vector<std::string>{"tr-TR", "en-US"}));
    // The localization comes from the first preferred language, tr-TR, matched to "tr".
    EXPECT_EQ(world->ownLocalization(), "tr");
    EXPECT_EQ(platform.appearance->effectiveAppearance(), AppearanceName::darkAqua);
    EXPECT_EQ(platform.appearance->displayOptions(),
              (AccessibilityDisplayOptions{.reduceTransparency = true,
                                           .increaseContrast = true,
                                           .reduceMotion = true,
                                           .fullKeyboardAccess = true}));
    // This reads the accent in the high-contrast dark appearance, which the dark appearance and
    // increaseContrast given above put in force.
    EXPECT_EQ(platform.appearance->accentColor(AccentAppearance::darkAquaHighContrast),
              (Rgba8{0xFF, 0xB3, 0x40, 0xFF}));

    const struct {
        const char* json;
        const char* says;
    } refused[] = {
        {R"({"languages": []})", "scenario.languages: expected a list of 1 to 64 languages"},
        {R"({"languages": ["Turkish"]})", "scenario.languages: expected a list of 1 to 64 languages"},
        {R"({"languages": "tr"})", "scenario.languages: expected a list of 1 to 64 languages"},
        {R"({"accentColor": "teal"})", "scenario.accentColor: expected one of \"blue\", \"purple\""},
        {R"({"reduceMotion": "yes"})", "scenario.reduceMotion: expected true or false"},
        {R"({"appearance": "purple"})", "scenario.appearance: expected \"light\" or \"dark\""},
    };
    for (const auto& c : refused) {
        auto read = SimScenario::parse(c.json);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.json;
        // Only the start of each message is compared, so the full list of accent colours after
        // "purple" goes unchecked.
        EXPECT_TRUE(std::get<std::string>(read).starts_with(c.says)) << std::get<std::string>(read);
    }
}

TEST_F(SimSystemSettingsTest, AChangeDuringARunTellsTheObserversAndLeavesWhatItDoesNotGive) {
    auto parsed = SimScenario::parse(R"({"reduceMotion": true})");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed));
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home() / "world");
    const Platform platform = world->platform();
    // Languages the scenario leaves out default to en-US, and with it the "en" localization.
    EXPECT_EQ(world->preferredLanguages(), std::vector<std::string>{"en-US"});
    EXPECT_EQ(world->ownLocalization(), "en");
    std::vector<AccessibilityDisplayOptions> told;
    int colourChanges = 0;
    Subscription options =
        platform.appearance->observeDisplayOptions([&](AccessibilityDisplayOptions o) { told.push_back(o); });
    Subscription colours = platform.appearance->observeSystemColors([&] { ++colourChanges; });

    // Only the fields set here change; reduceMotion stays as the scenario set it.
    SimSystemSettings change;
    change.languages = std::vector<std::string>{"tr"};
    change.increaseContrast = true;
    change.accentColor = "green";
    world->applySystemSettings(change);
    // The observers are counted only after runUntilIdle has let the change land.
    runtime().runUntilIdle();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].increaseContrast);
    EXPECT_TRUE(told[0].reduceMotion);  // not given: as it was
    // Two settings that affect colours changed, increaseContrast and the accent, yet the colour
    // observers hear once for the whole apply.
    EXPECT_EQ(colourChanges, 1);
    EXPECT_EQ(platform.appearance->accentColor(AccentAppearance::aqua), (Rgba8{0x28, 0xCD, 0x41, 0xFF}));
    EXPECT_EQ(platform.operatingSystem->preferredLanguages(), std::vector<std::string>{"tr"});
    // Changing the languages also chooses the localization again.
    EXPECT_EQ(world->ownLocalization(), "tr");
}

}  // namespace sim_system_settings_test
}  // namespace
}  // namespace ombrix
