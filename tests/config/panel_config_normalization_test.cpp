/*
 * Checks normalized, which rewrites a panel document into one canonical form, and reconciled,
 * which fits the groups' entries to a set of hidden owners. The tests build documents from groups
 * and compare them as id and entry pairs. They cover merging into main, dropping repeats,
 * clamping, cleaning themes and overrides, and that normalising twice changes nothing.
 */
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/panel_config.h"
#include "panel_document_fixtures.h"

namespace ombrix {
namespace {
namespace panel_config_normalization_test {

using testing::group;
using testing::richDocument;

using Entries = std::vector<std::string>;

PanelConfig withGroups(std::vector<Ombrix> groups) {
    PanelConfig config;
    config.ombrixs = std::move(groups);
    return config;
}

// The groups of a document as (id, entries) pairs, for compact expectations.
std::vector<std::pair<std::string, Entries>> groupsOf(const PanelConfig& config) {
    std::vector<std::pair<std::string, Entries>> result;
    for (const Ombrix& g : config.ombrixs) {
        result.emplace_back(g.id, g.entries);
    }
    return result;
}

using Groups = std::vector<std::pair<std::string, Entries>>;

TEST(PanelConfigNormalizationTest, FirstOccurrenceWinsAcrossGroupsBeforeMergingIntoMain) {
    PanelConfig config = withGroups({group("work", {"x"}), group("main", {"x", "y"})});
    // x is kept where it first appears, in work, so main loses it, and main is still moved first.
    EXPECT_EQ(groupsOf(config.normalized()), (Groups{{"main", {"y"}}, {"work", {"x"}}}));
}

TEST(PanelConfigNormalizationTest, GroupsWithoutAnIdOfTheirOwnMergeIntoMain) {
    Ombrix mergedWork = group("work", {"w"});
    mergedWork.name = "Second work";
    mergedWork.sort = PanelSort::custom;
    Ombrix keptWork = group("work");
    keptWork.name = "Work";
    PanelConfig config =
        withGroups({group("main", {"m"}), group("", {"z"}), keptWork, mergedWork, group("main", {"v"})});

    // Groups with an empty id, and repeats of an id already used, pour their entries into main in
    // document order, m, z, w, v; the first work group stays as it was.
    PanelConfig normalized = config.normalized();
    EXPECT_EQ(groupsOf(normalized), (Groups{{"main", {"m", "z", "w", "v"}}, {"work", {}}}));
    EXPECT_EQ(normalized.ombrixs[1], keptWork) << "a merged group's own settings are discarded";
}

TEST(PanelConfigNormalizationTest, DocumentWithoutAMainGroupGetsOne) {
    EXPECT_EQ(groupsOf(withGroups({}).normalized()), (Groups{{"main", {}}}));
    // Groups without ids merge into one main group with repeats dropped.
    EXPECT_EQ(groupsOf(withGroups({group("", {"b", "a"}), group("", {"a", "c"})}).normalized()),
              (Groups{{"main", {"b", "a", "c"}}}));
    // A main group is added before the remaining groups.
    EXPECT_EQ(groupsOf(withGroups({group("work", {"a"})}).normalized()),
              (Groups{{"main", {}}, {"work", {"a"}}}));
}

TEST(PanelConfigNormalizationTest, EmptyAndRepeatedEntriesAreDropped) {
    EXPECT_EQ(groupsOf(withGroups({group("main", {"a", "", "a", "b"})}).normalized()),
              (Groups{{"main", {"a", "b"}}}));
}

TEST(PanelConfigNormalizationTest, FixedGridsAreClampedToOneToEight) {
    PanelConfig config;
    // Both the document layout and a group's own layout are clamped up to 1 and down to 8, even
    // from the largest int64.
    config.layout.fixedGrid = GridShape{0, 12};
    LayoutChoice own;
    own.fixedGrid = GridShape{-5, std::numeric_limits<int64_t>::max()};
    config.ombrixs.front().layout = own;

    PanelConfig normalized = config.normalized();
    EXPECT_EQ(normalized.layout.fixedGrid, (GridShape{1, 8}));
    EXPECT_EQ(normalized.ombrixs.front().layout->fixedGrid, (GridShape{1, 8}));
}

TEST(PanelConfigNormalizationTest, NeutralAndNonFiniteAdjustmentsAreRemoved) {
    ThemeAdjustment clearTint0;
    clearTint0.tint = 0.0;
    ThemeAdjustment frostTinted;
    frostTinted.glassStyle = "tinted";
    ThemeAdjustment graphiteNaN;
    graphiteNaN.frost = std::numeric_limits<double>::quiet_NaN();

    ThemeChoice theme;
    theme.preset = "frost";
    theme.adjustments = std::map<std::string, ThemeAdjustment>{
        {"clear", clearTint0}, {"frost", frostTinted}, {"graphite", graphiteNaN}};
    PanelConfig config;
    config.theme = theme;
    config.ombrixs.front().theme = theme;

    // A zero tint counts as neutral and is dropped, and the NaN frost leaves graphite empty, so it
    // goes too; only frost's glass style remains.
    PanelConfig normalized = config.normalized();
    const std::map<std::string, ThemeAdjustment> onlyFrost{{"frost", frostTinted}};
    EXPECT_EQ(normalized.theme->adjustments, onlyFrost);
    EXPECT_EQ(normalized.ombrixs.front().theme->adjustments, onlyFrost);

    theme.adjustments->erase("frost");
    config.theme = theme;
    // When no adjustment remains, the map itself becomes absent.
    EXPECT_FALSE(config.normalized().theme->adjustments.has_value());
}

TEST(PanelConfigNormalizationTest, OverridesAreCleanedOrRemoved) {
    AppOverride empty;
    empty.label = "   ";
    empty.icon = IconChoice{IconChoice::Kind::automatic, "star"};
    empty.badge = BadgeSetting{};
    AppOverride spaced;
    spaced.label = "  Mail \t  Client  ";
    AppOverride longName;
    longName.label = std::string(45, 'a');
    longName.icon = IconChoice{IconChoice::Kind::automatic, std::nullopt};
    longName.badge = BadgeSetting{};

    PanelConfig config;
    config.appOverrides = {{"empty", empty}, {"spaced", spaced}, {"long", longName}};
    // Labels are trimmed, inner whitespace runs become one space and labels are cut to 40
    // characters; an automatic icon and an empty badge count as nothing, so the all-blank override
    // is removed.
    PanelConfig normalized = config.normalized();

    AppOverride spacedClean;
    spacedClean.label = "Mail Client";
    AppOverride longClean;
    longClean.label = std::string(40, 'a');
    EXPECT_EQ(normalized.appOverrides,
              (std::map<std::string, AppOverride>{{"spaced", spacedClean}, {"long", longClean}}));
}

TEST(PanelConfigNormalizationTest, DefaultNotificationSettingsAreNotStored) {
    PanelConfig config;
    config.notifications = NotificationSettings{};
    // Settings equal to the defaults are not stored, and one changed field keeps them.
    EXPECT_FALSE(config.normalized().notifications.has_value());

    config.notifications->quietWhileMirroring = false;
    EXPECT_TRUE(config.normalized().notifications.has_value());
}

TEST(PanelConfigNormalizationTest, NormalisingTwiceChangesNothing) {
    PanelConfig messy = richDocument();
    messy.ombrixs.push_back(group("", {"com.example.mail", "late"}));
    messy.ombrixs.insert(messy.ombrixs.begin(), group("work", {"", "first"}));
    messy.layout.fixedGrid = GridShape{20, -1};
    messy.appOverrides["blank"].label = " \n ";
    messy.theme->tint->red = std::numeric_limits<double>::quiet_NaN();

    for (const PanelConfig& config : {PanelConfig::defaultDocument(), richDocument(), messy}) {
        const PanelConfig once = config.normalized();
        // One pass must already reach the canonical form, even with repeats, an out-of-range grid,
        // a blank label and a NaN.
        EXPECT_EQ(once.normalized(), once);
    }
    EXPECT_EQ(PanelConfig::defaultDocument().normalized(), PanelConfig::defaultDocument());
}

TEST(PanelConfigReconciliationTest, EntriesFollowTheHiddenOwners) {
    const std::set<std::string> hidden{"a", "c", "d", "e"};
    struct Case {
        std::optional<std::string> newAppsOmbrixID;
        Groups expected;
    };
    // Entries not hidden go, and hidden owners stay where they first appear. Hidden owners not yet
    // listed, d and e, join the new-apps group if it exists, otherwise main.
    const Case cases[] = {
        {std::nullopt, {{"main", {"a", "d", "e"}}, {"work", {"c"}}}},
        {"work", {{"main", {"a"}}, {"work", {"c", "d", "e"}}}},
        {"gone", {{"main", {"a", "d", "e"}}, {"work", {"c"}}}},
    };
    for (const Case& c : cases) {
        PanelConfig config = withGroups({group("main", {"a", "b"}), group("work", {"c", "a"})});
        config.newAppsOmbrixID = c.newAppsOmbrixID;
        EXPECT_EQ(groupsOf(config.reconciled(hidden)), c.expected) << c.newAppsOmbrixID.value_or("(none)");
    }
}

TEST(PanelConfigReconciliationTest, NothingHiddenEmptiesEveryGroupAndKeepsThem) {
    PanelConfig config = withGroups({group("main", {"a", "b"}), group("work", {"c"})});
    // Every group is kept even when emptied.
    EXPECT_EQ(groupsOf(config.reconciled({})), (Groups{{"main", {}}, {"work", {}}}));
}

TEST(PanelConfigReconciliationTest, DocumentWithoutGroupsGetsAMainGroupForTheHiddenOwners) {
    // The new owners are added in the set's sorted order.
    EXPECT_EQ(groupsOf(withGroups({}).reconciled({"b", "a"})), (Groups{{"main", {"a", "b"}}}));
}

}  // namespace panel_config_normalization_test
}  // namespace
}  // namespace ombrix
