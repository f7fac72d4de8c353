#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "catalog/known_owners_document.h"
#include "config/panel_unlisted_owners.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace menu_bar_catalog_apps_test {

using testing::AppBuilder;
using testing::catalogItem;
using testing::reading;
using testing::WorldBuilder;
using NotDrawnReason = MenuBarCatalog::NotDrawnReason;

// The app lists that do not depend on the version are built as on macOS 26.
const OSVersionFlags kFlags(OSVersion{26, 0, 0});

KnownOwnersStore::KnownOwner knownOwner(const std::string& id, const std::string& name,
                                        std::set<std::string> ownerBundleIDs = {}) {
    KnownOwnersStore::KnownOwner owner;
    owner.groupingID = id;
    owner.bundleID = id;
    owner.name = name;
    owner.ownerBundleIDs = std::move(ownerBundleIDs);
    owner.lastSeen = Date::fromTimeIntervalSince1970(100);
    return owner;
}

std::vector<std::string> ids(const std::vector<MenuBarCatalog::CatalogApp>& apps) {
    std::vector<std::string> result;
    for (const auto& app : apps) {
        result.push_back(app.id);
    }
    return result;
}

TEST(MenuBarCatalogAppsTest, NotDrawnReasonsHaveTheirCaseNamesAsRawValues) {
    for (NotDrawnReason reason :
         {NotDrawnReason::notRunning, NotDrawnReason::outsideApplications, NotDrawnReason::notDrawn}) {
        EXPECT_EQ(MenuBarCatalog::notDrawnReason(MenuBarCatalog::rawValue(reason)), reason);
    }
    EXPECT_FALSE(MenuBarCatalog::notDrawnReason("NotDrawn"));
    EXPECT_FALSE(MenuBarCatalog::notDrawnReason(""));
}

class MenuBarCatalogAppListTest : public testing::RuntimeTest {};

TEST_F(MenuBarCatalogAppListTest, DrawnOwnersComeByPositionThenRunningThenOthersByName) {
    MenuBarCatalog::AppListInputs inputs;
    // a: two items, leftmost at 300; b at 400; c and d tie at 600 (c's id first); e runs undrawn.
    inputs.items = {catalogItem("com.example.a", 501, 0, 500.0), catalogItem("com.example.b", 502, 0, 400.0),
                    catalogItem("com.example.a", 501, 1, 300.0), catalogItem("com.example.d", 504, 0, 600.0),
                    catalogItem("com.example.c", 503, 0, 600.0), catalogItem("com.example.e", 505, 0)};
    inputs.takenAt = Date::fromTimeIntervalSince1970(5000);
    KnownOwnersStore::Table table;
    // Known only: two running ones whose names compare equal (the id decides), one running through a
    // helper's identifier, and two that do not run, ordered by the Finder's numeric order.
    table["com.example.z"] = knownOwner("com.example.z", "Same");
    table["com.example.y"] = knownOwner("com.example.y", "Same");
    table["com.example.helped"] = knownOwner("com.example.helped", "Alpha", {"com.example.helper"});
    table["com.example.n10"] = knownOwner("com.example.n10", "Tool 10");
    table["com.example.n9"] = knownOwner("com.example.n9", "Tool 9");
    table["com.example.a"] = knownOwner("com.example.a", "Known A");
    inputs.knownOwners = &table;
    inputs.runningBundleIDs = {"com.example.z", "com.example.y", "com.example.helper"};

    const auto apps = MenuBarCatalog::buildApps(inputs, kFlags);
    EXPECT_EQ(ids(apps),
              (std::vector<std::string>{"com.example.a", "com.example.b", "com.example.c", "com.example.d",
                                        "com.example.helped", "com.example.e", "com.example.y",
                                        "com.example.z", "com.example.n9", "com.example.n10"}));
    // The owner with items is listed once, from the snapshot.
    EXPECT_EQ(apps[0].items.size(), 2u);
    EXPECT_EQ(apps[0].drawnCount, 2);
    EXPECT_EQ(apps[0].lastSeen, inputs.takenAt);
    EXPECT_EQ(apps[0].notDrawnReason, std::nullopt);
    EXPECT_TRUE(apps[4].isRunning);
    EXPECT_EQ(apps[4].notDrawnReason, NotDrawnReason::notDrawn);
    EXPECT_EQ(apps[4].lastSeen, Date::fromTimeIntervalSince1970(100));
    EXPECT_EQ(apps[5].notDrawnReason, NotDrawnReason::notDrawn);
    EXPECT_EQ(apps[5].drawnCount, 0);
    EXPECT_FALSE(apps[8].isRunning);
    EXPECT_EQ(apps[8].notDrawnReason, NotDrawnReason::notRunning);
}

TEST_F(MenuBarCatalogAppListTest, TheIdentityIsTheAppItselfRatherThanAProgramInsideIt) {
    MenuBarItem embedded = catalogItem("com.example.app.helper", 601, 0, 100.0);
    embedded.owner.parentBundleID = "com.example.app";
    MenuBarItem own = catalogItem("com.example.app", 602, 0, 200.0);
    MenuBarCatalog::AppListInputs inputs;
    inputs.items = {embedded, own};
    const auto apps = MenuBarCatalog::buildApps(inputs, kFlags);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].id, "com.example.app");
    EXPECT_EQ(apps[0].identity.bundleID, "com.example.app");
    EXPECT_EQ(apps[0].items.size(), 2u);
}

TEST_F(MenuBarCatalogAppListTest, OutsideApplicationsOnlyOn27WhileHidingIsEngaged) {
    struct Case {
        OSVersion version;
        bool engaged;
        InstallLocation location;
        NotDrawnReason reason;
    };
    const std::vector<Case> cases = {
        {{27, 0}, true, InstallLocation::userApplications, NotDrawnReason::outsideApplications},
        {{27, 0}, true, InstallLocation::applicationsSubfolder, NotDrawnReason::notDrawn},
        {{27, 0}, false, InstallLocation::userApplications, NotDrawnReason::notDrawn},
        {{26, 4}, true, InstallLocation::userApplications, NotDrawnReason::notDrawn},
    };
    for (const Case& c : cases) {
        MenuBarCatalog::AppListInputs inputs;
        inputs.items = {catalogItem("com.example.a", 501, 0, std::nullopt, c.location)};
        inputs.isHidingEngaged = c.engaged;
        const auto apps = MenuBarCatalog::buildApps(inputs, OSVersionFlags(c.version));
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps[0].notDrawnReason, c.reason) << c.version.major << " engaged " << c.engaged;
    }
}

class MenuBarCatalogQueriesTest : public testing::CatalogTest {
protected:
    void publish(MenuBarSnapshot snapshot) {
        readings->script.push_back(std::move(snapshot));
        catalog->requestScan("test", false);
        advance(seconds(1));
    }
};

TEST_F(MenuBarCatalogQueriesTest, ARebuildThatChangesNothingIsNotAnnouncedAndAQuitRebuilds) {
    build(WorldBuilder().app(AppBuilder("com.example.a", "A")).app(AppBuilder("com.example.b", "B")));
    publish(reading({catalogItem("com.example.b", *world->pidOf("com.example.b"), 0, 100.0)}));
    // The store now knows b; a quit of a (no item) rebuilds without announcing an equal list.
    int changes = 0;
    Subscription loop = observeContinuously([this] { (void)catalog->apps(); }, [&] { ++changes; });
    world->quit("com.example.a");
    advance(seconds(1));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(readings->reads, 1);
}

TEST_F(MenuBarCatalogQueriesTest, ItemCountPrefersDrawnItemsThenTheRememberedCount) {
    build(WorldBuilder());
    // Five remembered drawn items of a, and one of b.
    std::vector<MenuBarItem> remembered;
    for (int i = 0; i < 5; ++i) {
        remembered.push_back(catalogItem("com.example.a", 501, i, 100.0 + 30 * i));
    }
    publish(reading(remembered));
    const MenuBarItem undrawn = catalogItem("com.example.a", 501, 0);
    publish(reading({undrawn, catalogItem("com.example.a", 501, 1), catalogItem("com.example.a", 501, 2)}));
    EXPECT_EQ(catalog->itemCount(undrawn), 5);
    publish(reading({catalogItem("com.example.a", 501, 0, 100.0), catalogItem("com.example.a", 501, 1),
                     catalogItem("com.example.a", 501, 2)}));
    EXPECT_EQ(catalog->itemCount(undrawn), 3);
    EXPECT_EQ(catalog->itemCount(catalogItem("com.example.nobody", 999)), 1);
}

TEST_F(MenuBarCatalogQueriesTest, OwnerStatesOfferHiddenRunningUndrawnOwnersOn27Only) {
    for (int major : {26, 27}) {
        SCOPED_TRACE(major);
        build(WorldBuilder().app(AppBuilder("com.example.a", "A")).app(AppBuilder("com.example.b", "B")),
              {major, 0});
        catalog->start();
        advance(seconds(1));
        const pid_t a = *world->pidOf("com.example.a");
        const pid_t b = *world->pidOf("com.example.b");
        // a was seen drawn with an identified item at 0 and another at 1; b was never seen drawn.
        MenuBarItem identified = catalogItem("com.example.a", a, 0, 100.0);
        identified.axIdentifier = "clock";
        publish(reading(
            {identified, catalogItem("com.example.a", a, 1, 130.0), catalogItem("com.example.b", b, 0)}));
        publish(reading({catalogItem("com.example.b", b, 0)}));
        const auto offered = catalog->ownerStates({"com.example.a", "com.example.b"});
        if (major == 26) {
            EXPECT_TRUE(offered.empty());
            continue;
        }
        std::vector<std::string> keys;
        for (const MenuBarItem& item : offered) {
            keys.push_back(item.id.description());
            EXPECT_FALSE(item.drawnFrame);
            EXPECT_FALSE(item.appFrame);
            EXPECT_TRUE(item.actions.empty());
        }
        // b is listed at index 0 already, so only its placeholder's duplicate is left out.
        EXPECT_EQ(keys, (std::vector<std::string>{"com.example.a/id:clock", "com.example.a/idx:1"}));
        ASSERT_FALSE(offered.empty());
        EXPECT_EQ(offered[0].pid, a);
        catalog->noteUndrawnUnlisted(a);
        EXPECT_TRUE(catalog->ownerStates({"com.example.a"}).empty());
        world->quit("com.example.a");
        advance(seconds(1));
        EXPECT_FALSE(catalog->undrawnUnlistedPIDs().contains(a));
    }
}

TEST_F(MenuBarCatalogQueriesTest, AnOfferCarriesThePidItWasFilteredOn) {
    // Two processes carry the identifier in different letter cases; the lower pid is the other case's.
    build(WorldBuilder().app(AppBuilder("com.Example.A", "A")).app(AppBuilder("com.example.a", "A")),
          {27, 0});
    const pid_t lower = *world->pidOf("com.Example.A");
    const pid_t exact = *world->pidOf("com.example.a");
    ASSERT_LT(lower, exact);
    publish(reading({catalogItem("com.example.a", exact, 0, 100.0)}));
    publish(reading({}));
    const auto offered = catalog->ownerStates({"com.example.a"});
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].pid, lower);
    // Noting the offered pid as undrawn silences the offer.
    catalog->noteUndrawnUnlisted(offered[0].pid);
    EXPECT_TRUE(catalog->ownerStates({"com.example.a"}).empty());
}

TEST_F(MenuBarCatalogQueriesTest, AnOwnerWithNothingRememberedIsOfferedIndexZeroOnlyWhileItListsNoItem) {
    using Remembered = std::optional<std::vector<PanelUnlistedOwners::Item>>;
    // Nothing remembered: never seen drawn, or an empty list in the document.
    for (const Remembered& remembered : {Remembered(), Remembered(std::in_place)}) {
        SCOPED_TRACE(remembered ? "empty list" : "no list");
        KnownOwnersStore::KnownOwner owner = knownOwner("com.example.a", "A");
        owner.location = InstallLocation::applications;
        owner.lastItems = remembered;
        const std::string document = std::get<std::string>(KnownOwnersDocument::encode({owner}));
        build(WorldBuilder()
                  .app(AppBuilder("com.example.a", "A"))
                  .ownDefault(KnownOwnersStore::kDefaultsKey, Data(document.begin(), document.end())),
              {27, 0});
        ASSERT_EQ(known->owners().at("com.example.a").lastItems, remembered);
        const pid_t a = *world->pidOf("com.example.a");
        // A second process of the app, started later: the offer goes to the lower pid.
        ASSERT_GT(world->launch(AppBuilder("com.example.a", "A").spec()).value_or(0), a);
        // Listing an item now, the app has that item's cell: no stand-in beside it.
        publish(reading({catalogItem("com.example.a", a, 3)}));
        EXPECT_TRUE(catalog->ownerStates({"com.example.a"}).empty());
        // Listing nothing, it is offered one item at index 0, so the person can still open it.
        publish(reading({}));
        const auto offered = catalog->ownerStates({"com.example.a"});
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].id.description(), "com.example.a/idx:0");
        EXPECT_EQ(offered[0].index, 0);
        EXPECT_EQ(offered[0].pid, a);
        EXPECT_FALSE(offered[0].axIdentifier);
        EXPECT_FALSE(offered[0].drawnFrame);
        EXPECT_TRUE(offered[0].actions.empty());
    }
}

}  // namespace menu_bar_catalog_apps_test
}  // namespace
}  // namespace ombrix
