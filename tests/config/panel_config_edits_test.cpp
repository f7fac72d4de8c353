/*
 * Checks the in-place edits of a panel document, its lookups and its one-line diagnostics summary.
 * Most tests start from mainAndWork, apply an edit, and compare each group's entries. A named
 * group that does not exist makes an edit fall back to main or do nothing, depending on the edit.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/notification_settings.h"
#include "config/panel_config.h"
#include "panel_document_fixtures.h"

namespace ombrix {
namespace {
namespace panel_config_edits_test {

using testing::group;

using Entries = std::vector<std::string>;

// Group 0 is main and group 1 is work, the indices the tests below read.
PanelConfig mainAndWork(Entries main, Entries work) {
    PanelConfig config;
    config.ombrixs = {group("main", std::move(main)), group("work", std::move(work))};
    return config;
}

TEST(PanelConfigEditsTest, AddOwnerLandsInTheReceivingGroup) {
    struct Case {
        const char* name;
        std::optional<std::string> newAppsOmbrixID;
        std::optional<std::string> asked;
        Entries main;
        Entries work;
    };
    // The new owner goes to the asked group if it exists. If nothing was asked it goes to the
    // new-apps group, and failing that to main. An unknown asked group does not fall through to
    // the new-apps group.
    const Case cases[] = {
        {"no group asked, no new-apps group", std::nullopt, std::nullopt, {"a", "new"}, {"b"}},
        {"no group asked, new apps go to work", "work", std::nullopt, {"a"}, {"b", "new"}},
        {"asked for work", std::nullopt, "work", {"a"}, {"b", "new"}},
        {"an unknown group goes to main, not to the new-apps group", "work", "gone", {"a", "new"}, {"b"}},
        {"an unknown new-apps group goes to main", "gone", std::nullopt, {"a", "new"}, {"b"}},
    };
    for (const Case& c : cases) {
        PanelConfig config = mainAndWork({"a"}, {"b"});
        config.newAppsOmbrixID = c.newAppsOmbrixID;
        config.addOwner("new", c.asked);
        EXPECT_EQ(config.ombrixs[0].entries, c.main) << c.name;
        EXPECT_EQ(config.ombrixs[1].entries, c.work) << c.name;
    }
}

TEST(PanelConfigEditsTest, AddOwnerLeavesAListedOwnerWhereItIs) {
    PanelConfig config = mainAndWork({"a"}, {"b"});
    const PanelConfig before = config;
    // An owner already in any group stays there even when another group is asked for.
    config.addOwner("b", std::string("main"));
    EXPECT_EQ(config, before);
}

TEST(PanelConfigEditsTest, AddOwnerCreatesTheMainGroupWhenThereIsNone) {
    PanelConfig config;
    // With every group gone, addOwner must build a group equal to Ombrix::makeMain holding the
    // owner.
    config.ombrixs.clear();
    config.addOwner("a");
    ASSERT_EQ(config.ombrixs.size(), 1u);
    Ombrix expected = Ombrix::makeMain();
    expected.entries = {"a"};
    EXPECT_EQ(config.ombrixs[0], expected);
}

TEST(PanelConfigEditsTest, RemoveOwnerKeepsEmptiedGroups) {
    PanelConfig config = mainAndWork({"a", "x"}, {"x"});
    // x goes from both groups, and work stays though it is left empty.
    config.removeOwner("x");
    EXPECT_EQ(config.ombrixs[0].entries, (Entries{"a"}));
    EXPECT_EQ(config.ombrixs[1].entries, Entries{});
}

TEST(PanelConfigEditsTest, ReplaceEntryTakesThePlaceOrMerges) {
    PanelConfig config = mainAndWork({"a", "c"}, {});
    // When the new id is not listed yet, it takes the old one's place.
    config.replaceEntry("a", "b");
    EXPECT_EQ(config.ombrixs[0].entries, (Entries{"b", "c"}));

    config = mainAndWork({"a", "c"}, {"b"});
    // When it is already listed elsewhere, the old entry is only removed and b keeps its place in
    // work.
    config.replaceEntry("a", "b");
    EXPECT_EQ(config.ombrixs[0].entries, (Entries{"c"}));
    EXPECT_EQ(config.ombrixs[1].entries, (Entries{"b"}));
}

TEST(PanelConfigEditsTest, SetEntryOrderOrdersTheNamedOwnersAndMakesTheSortCustom) {
    PanelConfig config = mainAndWork({"a", "b", "c", "d"}, {});
    // The named owners come first in the given order, skipping the unknown x and the repeated c,
    // and the rest keep their order after them.
    config.setEntryOrder({"c", "x", "a", "c"}, "main");
    EXPECT_EQ(config.ombrixs[0].entries, (Entries{"c", "a", "b", "d"}));
    EXPECT_EQ(config.ombrixs[0].sort, PanelSort::custom);

    PanelConfig unknown = mainAndWork({"a", "b"}, {});
    const PanelConfig before = unknown;
    // An unknown group changes nothing, its sort included.
    unknown.setEntryOrder({"b", "a"}, "gone");
    EXPECT_EQ(unknown, before);
}

TEST(PanelConfigEditsTest, SetSortChangesOnlyTheNamedGroup) {
    PanelConfig config = mainAndWork({}, {});
    config.setSort(PanelSort::menuBar, "work");
    // An unknown group is ignored, not redirected to main.
    config.setSort(PanelSort::custom, "gone");
    EXPECT_EQ(config.ombrixs[0].sort, PanelSort::alphabetical);
    EXPECT_EQ(config.ombrixs[1].sort, PanelSort::menuBar);
}

TEST(PanelConfigEditsTest, SetShowsNotificationsSwitchesTheDotAndLeavesNothingBehind) {
    PanelConfig config;
    // Turning the dot off creates an override holding only showsDot false.
    config.setShowsNotifications(false, "a");
    AppOverride off;
    off.badge = BadgeSetting{false, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(config.appOverrides.at("a"), off);

    // Turning it back on leaves an empty badge, which normalising removes along with the override.
    config.setShowsNotifications(true, "a");
    AppOverride emptied;
    emptied.badge = BadgeSetting{};
    EXPECT_EQ(config.appOverrides.at("a"), emptied);
    EXPECT_TRUE(config.normalized().appOverrides.empty());

    AppOverride labelled;
    labelled.label = "Mail";
    labelled.badge = BadgeSetting{std::nullopt, std::nullopt, ReactionChoice::showInMenuBar, 5};
    config.appOverrides["m"] = labelled;
    // Only showsDot changes; the label and the other badge fields stay.
    config.setShowsNotifications(false, "m");
    labelled.badge->showsDot = false;
    EXPECT_EQ(config.appOverrides.at("m"), labelled);
}

TEST(PanelConfigEditsTest, SetMainThemeKeepsTheMainGroupsOwnTheme) {
    ThemeChoice frost;
    frost.preset = "frost";
    ThemeChoice system;
    system.preset = "system";

    PanelConfig owning;
    owning.ombrixs.front().theme = frost;
    owning.theme = frost;
    // When the main group has its own theme, clearing sets that group to the system preset and
    // leaves the document theme alone.
    owning.setMainTheme(std::nullopt);
    EXPECT_EQ(owning.ombrixs.front().theme, system);
    EXPECT_EQ(owning.theme, frost);

    PanelConfig plain;
    plain.theme = frost;
    // Without a theme on main, clearing removes the document theme and gives main none.
    plain.setMainTheme(std::nullopt);
    EXPECT_FALSE(plain.theme.has_value());
    EXPECT_FALSE(plain.ombrixs.front().theme.has_value());
    plain.setMainTheme(frost);
    EXPECT_EQ(plain.theme, frost);
}

TEST(PanelConfigLookupsTest, GroupsAndEntries) {
    PanelConfig config = mainAndWork({"a", "b"}, {"c"});
    config.ombrixs.push_back(group("work", {"d"}));
    // Ids match case-sensitively, and of the two work groups the first, at index 1, is found.
    EXPECT_EQ(config.ombrix("work")->entries, (Entries{"c"}));
    EXPECT_FALSE(config.ombrix("Work").has_value());
    EXPECT_EQ(config.ombrixIndex(std::string("work")), 1u);
    // No id asks for index 0.
    EXPECT_EQ(config.ombrixIndex(std::nullopt), 0u);
    EXPECT_EQ(config.allEntries(), (Entries{"a", "b", "c", "d"}));
    // ombrixID names the group holding the owner.
    EXPECT_EQ(config.ombrixID("d"), "work");
    EXPECT_FALSE(config.ombrixID("z").has_value());

    PanelConfig noMain;
    noMain.ombrixs = {group("x"), group("y")};
    // An unknown id still gives 0, even without a main group or with no groups at all.
    EXPECT_EQ(noMain.ombrixIndex(std::string("gone")), 0u);
    noMain.ombrixs.clear();
    EXPECT_EQ(noMain.ombrixIndex(std::nullopt), 0u);
}

TEST(PanelConfigLookupsTest, NotificationSettingsInForce) {
    PanelConfig config;
    // With nothing stored the defaults are in force.
    EXPECT_EQ(config.notificationSettings(), NotificationSettings{});
    NotificationSettings chosen;
    chosen.indicator = ChevronIndicator::appIcon;
    config.notifications = chosen;
    EXPECT_EQ(config.notificationSettings(), chosen);
    // inForce returns the document itself.
    EXPECT_EQ(&config.inForce(), &config);
}

// Stands in for the panel themes' text, naming the stored preset so a test sees which theme is in force.
std::string presetName(const std::optional<ThemeChoice>& theme) {
    return "theme " + (theme && theme->preset ? *theme->preset : std::string("none"));
}

TEST(PanelConfigDiagnosticsTest, DefaultDocumentSummary) {
    // Every part of this summary comes from the default document, from the layout through the
    // override counts to the theme text.
    EXPECT_EQ(PanelConfig::defaultDocument().diagnosticsSummary(presetName),
              "Panel: grid automatic, scroll down, medium, alphabetical order, 1 ombrix, 0 apps, + on, "
              "filter on, shortcut standard, names 0, icons 0, theme none");
}

TEST(PanelConfigDiagnosticsTest, LayoutTexts) {
    struct Case {
        PanelStyle style;
        std::optional<GridShape> grid;
        PanelOverflow overflow;
        PanelAxis axis;
        const char* expected;
    };
    const Case cases[] = {
        {PanelStyle::grid, GridShape{4, 3}, PanelOverflow::pages, PanelAxis::vertical,
         "grid 4×3, pages up and down"},
        {PanelStyle::grid, std::nullopt, PanelOverflow::pages, PanelAxis::horizontal,
         "grid automatic, pages"},
        {PanelStyle::grid, GridShape{3, 2}, PanelOverflow::scrollHorizontal, PanelAxis::horizontal,
         "grid 3×2, scroll sideways"},
        {PanelStyle::list, GridShape{3, 2}, PanelOverflow::pages, PanelAxis::vertical, "list"},
    };
    for (const Case& c : cases) {
        PanelConfig config;
        config.layout = LayoutChoice{c.style, c.grid, c.overflow, c.axis, PanelCellSize::large};
        const std::string summary = config.diagnosticsSummary(presetName);
        // rfind from position 0 checks only that the summary starts with the layout text and the
        // large cell size.
        EXPECT_EQ(summary.rfind(std::string("Panel: ") + c.expected + ", large, ", 0), 0u) << summary;
    }
}

TEST(PanelConfigDiagnosticsTest, FirstGroupsOwnSettingsAndCounts) {
    PanelConfig config = mainAndWork({"a", "b", "c"}, {"d", "e"});
    LayoutChoice own;
    own.style = PanelStyle::list;
    config.ombrixs[0].layout = own;
    config.ombrixs[0].sort = PanelSort::menuBar;
    config.ombrixs[0].shortcut = ShortcutChoice::none();
    ThemeChoice frost;
    frost.preset = "frost";
    config.ombrixs[0].theme = frost;
    config.showsAddCell = false;
    AppOverride named;
    named.label = "A";
    AppOverride both = named;
    both.icon = IconChoice{IconChoice::Kind::emoji, "🙂"};
    AppOverride badgeOnly;
    badgeOnly.badge = BadgeSetting{false, std::nullopt, std::nullopt, std::nullopt};
    config.appOverrides = {{"a", named}, {"b", both}, {"c", badgeOnly}};

    ThemeChoice clear;
    clear.preset = "clear";
    config.theme = clear;
    // The main group's own layout, sort, shortcut and theme are shown over the document's. Apps
    // count entries in every group, names count labelled overrides and icons count overrides with
    // an icon, so the badge-only one counts for neither.
    EXPECT_EQ(config.diagnosticsSummary(presetName),
              "Panel: list, medium, menu bar order, 2 ombrixs, 5 apps, + off, filter on, shortcut none, "
              "names 2, icons 1, theme frost");

    // Without a main group the document's own theme is in force.
    config.ombrixs.clear();
    // The add cell setting and the override counts still come from the document.
    EXPECT_EQ(config.diagnosticsSummary(presetName),
              "Panel: grid automatic, scroll down, medium, alphabetical order, 0 ombrixs, 0 apps, + off, "
              "filter on, shortcut standard, names 2, icons 1, theme clear");
}

}  // namespace panel_config_edits_test
}  // namespace
}  // namespace ombrix
