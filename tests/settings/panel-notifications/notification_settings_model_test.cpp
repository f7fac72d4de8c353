// The Notifications tab's model: how a stored badge reads and what each choice writes to the saved
// document, which apps get a row and what each row says, the refused choice, the sign's colour against
// the system red of either appearance, and one rebuild for a burst of changes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notification_settings_fixture.h"

namespace ombrix {
namespace {
namespace notification_settings_model_test {

using Choice = NotificationSettingsModel::Choice;
using Signal = NotificationSettingsModel::Signal;

// choice and revealSeconds read an optional stored badge without any model. "dot off" wins over
// any reaction, the reaction wins over the dot, and the seconds default to 30 and clamp to 5
// through 60.
TEST(NotificationSettingsReadingTest, AStoredBadgeReadsAsAChoiceAndSeconds) {
    const auto badge = [](std::optional<bool> showsDot, std::optional<ReactionChoice> reaction,
                          std::optional<int64_t> seconds = std::nullopt) {
        // The badge's second field is left unset in every case.
        return std::optional(BadgeSetting{showsDot, std::nullopt, reaction, seconds});
    };
    const struct {
        const char* name;
        std::optional<BadgeSetting> stored;
        Choice choice;
        int64_t seconds;
    } cases[] = {
        {"no badge", std::nullopt, Choice::dot, 30},
        {"an empty badge", BadgeSetting{}, Choice::dot, 30},
        {"dot off", badge(false, std::nullopt), Choice::off, 30},
        {"dot off beats the reaction", badge(false, ReactionChoice::showInMenuBar), Choice::off, 30},
        {"the reaction", badge(std::nullopt, ReactionChoice::showInMenuBar), Choice::showInMenuBar, 30},
        {"the reaction with the dot on", badge(true, ReactionChoice::showInMenuBar), Choice::showInMenuBar,
         30},
        {"no reaction", badge(true, ReactionChoice::none), Choice::dot, 30},
        {"too few seconds", badge(std::nullopt, std::nullopt, 3), Choice::dot, 5},
        {"too many seconds", badge(std::nullopt, std::nullopt, 90), Choice::dot, 60},
        {"seconds in range", badge(std::nullopt, std::nullopt, 45), Choice::dot, 45},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotificationSettingsModel::choice(c.stored), c.choice) << c.name;
        EXPECT_EQ(NotificationSettingsModel::revealSeconds(c.stored), c.seconds) << c.name;
    }
}

class NotificationRowsTest : public NotificationSettingsTest {};

TEST_F(NotificationRowsTest, EachHiddenAppHasARowSortedByNameWithWhatTheMonitorSees) {
    makeThree();
    // Rows sort by name: Stopped, Tunewell, WeatherDrop.
    EXPECT_EQ(notificationRowIDs(), (Strings{kStopped, kTunewell, kWeatherDrop}));
    const struct {
        const char* id;
        const char* name;
        Signal signal;
        bool hasNotification;
    } cases[] = {
        {kTunewell, "Tunewell", Signal::dockIcon, true},
        {kWeatherDrop, "WeatherDrop", Signal::noDockIcon, false},
        {kStopped, "Stopped", Signal::notRunning, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const NotificationSettingsModel::Row* row = notificationRow(c.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name, c.name);
        EXPECT_EQ(row->signal, c.signal);
        EXPECT_EQ(row->hasNotification, c.hasNotification);
        EXPECT_EQ(row->choice, Choice::dot);
        EXPECT_EQ(row->revealSeconds, 30);
        EXPECT_TRUE(row->canShowAlone) << "below macOS 27 every icon can show by itself";
        ASSERT_TRUE(row->icon);
        // Every row's picture comes at kIconSide points wide.
        EXPECT_EQ(row->icon->pointWidth(), NotificationSettingsModel::kIconSide);
    }
    // The preview uses the picture of the hidden app with a Dock icon. Here that is Tunewell.
    EXPECT_EQ(notificationModel->previewAppIcon(), notificationRow(kTunewell)->icon);
    // The generic icon, for an app without a path, is sized like the others.
    EXPECT_EQ(notificationModel->appIcon("")->pointWidth(), NotificationSettingsModel::kIconSide);
    EXPECT_EQ(notificationModel->appIcon("")->pointHeight(), NotificationSettingsModel::kIconSide);

    // The badge goes: the row follows through the monitor's states.
    world->setDockBadge("/Applications/Tunewell.app", std::nullopt);
    advance(seconds(5));
    EXPECT_FALSE(notificationRow(kTunewell)->hasNotification);
}

TEST_F(NotificationRowsTest, NoHiddenAppNoRowAndNoDockAppNoPreviewIcon) {
    // Nothing is hidden at first, so there are no rows.
    makeNotifications({26, 4}, WorldBuilder().app(AppBuilder(kWeatherDrop, "WeatherDrop").agent().items(1)),
                      {}, [this] { return std::vector<MenuBarItem>{item(kWeatherDrop)}; });
    EXPECT_TRUE(notificationModel->rows().empty());
    // Hiding later adds the row through the model's observation, without making a new model.
    preferences->setHidden(kWeatherDrop, true);
    runUntilIdle();
    EXPECT_EQ(notificationRowIDs(), (Strings{kWeatherDrop}));
    // The only hidden app is an agent, so there is no preview icon.
    EXPECT_EQ(notificationModel->previewAppIcon(), nullptr);
}

TEST_F(NotificationRowsTest, TheFirstCatalogAppOfAnIdNamesItsRowAndEqualNamesStayInIdOrder) {
    const std::string twin = "com.example.twin";
    makeNotifications(
        {26, 4},
        WorldBuilder()
            .app(AppBuilder("com.example.b", "Same").agent().items(1))
            .app(AppBuilder("com.example.a", "Same").agent().items(1))
            .app(AppBuilder(twin, "Twin").agent().items(2)),
        {"com.example.b", "com.example.a", twin}, [&] {
            // The twin app has two catalog items. The row takes the name of the first one.
            MenuBarItem first = item(twin, 0);
            first.owner.name = "First";
            MenuBarItem second = item(twin, 1);
            second.owner.name = "Second";
            return std::vector<MenuBarItem>{item("com.example.b"), item("com.example.a"), first, second};
        });
    // "First" before the two named "Same", which keep the order of their ids.
    EXPECT_EQ(notificationRowIDs(), (Strings{twin, "com.example.a", "com.example.b"}));
    EXPECT_EQ(notificationRow(twin)->name, "First");
}

TEST_F(NotificationRowsTest, OnMacOS27WhileHidingHoldsAppsMacOSHidesWithThemGetRowsThatCannotShowAlone) {
    const std::string dispatch = "com.example.dispatch";
    const std::string shouting = "com.example.shouting";
    makeNotifications(
        {27, 0},
        WorldBuilder()
            .app(AppBuilder(kTunewell, "Tunewell").regular().items(1))
            .app(AppBuilder(dispatch, "Dispatch").agent().items(1))
            .app(AppBuilder(shouting, "Shouting").agent().items(1)),
        {kTunewell, "COM.EXAMPLE.SHOUTING"}, [&] {
            const auto outside = [&](const std::string& id) {
                MenuBarItem made =
                    catalogItem(id, *world->pidOf(id), 0, std::nullopt, InstallLocation::userApplications);
                made.owner.name = id == dispatch ? "Dispatch" : "Shouting";
                return made;
            };
            return std::vector<MenuBarItem>{item(kTunewell), outside(dispatch), outside(shouting)};
        });
    // Paused: only what the person hid.
    EXPECT_EQ(notificationRow(dispatch), nullptr);
    // Hiding only Tunewell starts the hiding that gives Dispatch its row.
    activate({kTunewell});
    runUntilIdle();
    const NotificationSettingsModel::Row* row = notificationRow(dispatch);
    ASSERT_TRUE(row) << "macOS hides an undrawn app outside the Applications folders along";
    EXPECT_FALSE(row->canShowAlone);
    EXPECT_TRUE(notificationRow(kTunewell)->canShowAlone);
    EXPECT_EQ(notificationRow(shouting), nullptr) << "hidden in another letter case: no row of its own";
}

TEST_F(NotificationRowsTest, AnIdTheCatalogDoesNotListIsNamedByItsAppAndCanShowAlone) {
    // Stopped has no catalog item on 27, yet its row takes the app's name and can still show
    // alone.
    makeThree({27, 0});
    const NotificationSettingsModel::Row* row = notificationRow(kStopped);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Stopped");
    EXPECT_EQ(row->signal, Signal::notRunning);
    EXPECT_TRUE(row->canShowAlone);
}

TEST_F(NotificationRowsTest, EachChoiceWritesItsBadgeAndKeepsTheColourAndSeconds) {
    makeThree();
    const RGBAColor blue{0, 0, 1, 1};
    const struct {
        Choice choice;
        std::optional<bool> showsDot;
        std::optional<ReactionChoice> reaction;
    } cases[] = {
        {Choice::off, false, std::nullopt},
        {Choice::showInMenuBar, std::nullopt, ReactionChoice::showInMenuBar},
        {Choice::dot, std::nullopt, std::nullopt},
    };
    // The colour and the seconds are set first, so each choice's write can be checked to leave
    // them alone.
    preferences->editBadge(kTunewell, [&](BadgeSetting& badge) {
        badge.color = blue;
        badge.revealSeconds = 45;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        notificationModel->setChoice(c.choice, kTunewell);
        runUntilIdle();
        const std::optional<BadgeSetting> saved = savedBadge(kTunewell);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->showsDot, c.showsDot);
        EXPECT_EQ(saved->reaction, c.reaction);
        EXPECT_EQ(saved->color, blue);
        EXPECT_EQ(saved->revealSeconds, 45);
        // Each choice changes only showsDot and reaction: off writes showsDot false, the icon
        // choice writes the reaction, and dot clears both.
        EXPECT_EQ(notificationRow(kTunewell)->choice, c.choice) << "the row follows the document";
    }

    // With nothing else in it, the default choice leaves no trace of the app in the document.
    notificationModel->setChoice(Choice::off, kWeatherDrop);
    runUntilIdle();
    ASSERT_TRUE(savedOverride(kWeatherDrop));
    notificationModel->setChoice(Choice::dot, kWeatherDrop);
    runUntilIdle();
    EXPECT_FALSE(savedOverride(kWeatherDrop));
}

TEST_F(NotificationRowsTest, ARowThatCannotShowAloneRefusesItsIconWithABeepButAnUnlistedAppIsWritten) {
    const std::string dispatch = "com.example.dispatch";
    makeNotifications(
        {27, 0}, WorldBuilder().app(AppBuilder(dispatch, "Dispatch").agent().items(1)), {dispatch}, [&] {
            return std::vector<MenuBarItem>{
                catalogItem(dispatch, *world->pidOf(dispatch), 0, 100.0, InstallLocation::userApplications)};
        });
    ASSERT_TRUE(notificationRow(dispatch));
    ASSERT_FALSE(notificationRow(dispatch)->canShowAlone);
    const int beeps = world->beepCount();
    // The refusal costs exactly one beep and writes nothing.
    notificationModel->setChoice(Choice::showInMenuBar, dispatch);
    runUntilIdle();
    EXPECT_EQ(world->beepCount(), beeps + 1);
    EXPECT_FALSE(savedOverride(dispatch));

    // An id with no row has nothing to refuse it, so it is written without a beep.
    notificationModel->setChoice(Choice::showInMenuBar, "com.example.elsewhere");
    runUntilIdle();
    EXPECT_EQ(world->beepCount(), beeps + 1);
    ASSERT_TRUE(savedBadge("com.example.elsewhere"));
    EXPECT_EQ(savedBadge("com.example.elsewhere")->reaction, ReactionChoice::showInMenuBar);
}

TEST_F(NotificationRowsTest, TheSystemRedOfEitherAppearanceIsStoredAsNoColour) {
    makeThree();
    const auto stored = [&] {
        const Preferences reread(world->platform().standardDefaults, *osVersion);
        return reread.panelConfig().notificationSettings().color;
    };
    const struct {
        const char* name;
        RGBAColor picked;
        bool converts;
        std::optional<RGBAColor> kept;
    } cases[] = {
        {"light red", {1, 59.0 / 255, 48.0 / 255, 1}, true, std::nullopt},
        {"dark red, nearly", {0.995, 69.0 / 255 + 0.009, 58.0 / 255, 1}, true, std::nullopt},
        {"red at half alpha", {1, 59.0 / 255, 48.0 / 255, 0.5}, true, std::nullopt},
        {"just too far",
         {1, 59.0 / 255 + 0.011, 48.0 / 255, 1},
         true,
         RGBAColor{1, 59.0 / 255 + 0.011, 48.0 / 255, 1}},
        {"blue", {0, 0, 1, 1}, true, RGBAColor{0, 0, 1, 1}},
        {"red that does not convert",
         {1, 59.0 / 255, 48.0 / 255, 1},
         false,
         RGBAColor{1, 59.0 / 255, 48.0 / 255, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Grey is stored first, so a case that stores nothing is seen to clear an earlier colour.
        notificationModel->setColor(RGBAColor{0.5, 0.5, 0.5, 1});
        // The conversion fails only around the one pick, and is reset before the next case.
        world->setSystemColorConversionFails(!c.converts);
        notificationModel->setColor(c.picked);
        world->setSystemColorConversionFails(false);
        EXPECT_EQ(stored(), c.kept);
    }
    // Clearing the colour also stores none.
    notificationModel->setColor(std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(NotificationRowsTest, TwoChangesBeforeTheRebuildCostOneRebuild) {
    makeThree();
    // Two changes go in before the queue runs: one through preferences and one through the model.
    const int64_t generation = notificationModel->observationGeneration();
    preferences->editBadge(kTunewell, [](BadgeSetting& badge) { badge.revealSeconds = 45; });
    notificationModel->setAttention(AttentionEffect::breathe);
    runUntilIdle();
    // The generation rises by one, not two, and the single rebuild already carries the 45 s edit.
    EXPECT_EQ(notificationModel->observationGeneration(), generation + 1);
    EXPECT_EQ(notificationRow(kTunewell)->revealSeconds, 45);
}

}  // namespace notification_settings_model_test
}  // namespace
}  // namespace ombrix
