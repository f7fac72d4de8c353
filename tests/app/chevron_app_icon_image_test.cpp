/*
 * Tests how the chevron finds an icon for a menu bar item's owner. chevronAppIconPath takes a
 * bundle path from the catalog apps first, then the known owners table, then a panel lookup,
 * giving each entry's parent path precedence over its own. makeChevronAppIconImage turns that path
 * into the workspace icon. Two helpers build catalog and known-owner entries with only the
 * identity paths filled. The image test runs on a catalog fixture whose simulated workspace gives
 * the weather app its own icon.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/chevron_app_icon_image.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace chevron_app_icon_image_test {

using testing::AppBuilder;
using testing::WorldBuilder;

// Only id and the two identity paths are set; every other CatalogApp field keeps its default.
MenuBarCatalog::CatalogApp catalogApp(std::string id, std::optional<std::string> bundlePath,
                                      std::optional<std::string> parentPath = std::nullopt) {
    MenuBarCatalog::CatalogApp app;
    app.id = std::move(id);
    app.identity.bundlePath = std::move(bundlePath);
    app.identity.parentPath = std::move(parentPath);
    return app;
}

KnownOwnersStore::KnownOwner knownOwner(std::optional<std::string> bundlePath,
                                        std::optional<std::string> parentPath = std::nullopt) {
    KnownOwnersStore::KnownOwner owner;
    owner.bundlePath = std::move(bundlePath);
    owner.parentPath = std::move(parentPath);
    return owner;
}

TEST(ChevronAppIconPathTest, SourcesInOrder) {
    const std::vector<MenuBarCatalog::CatalogApp> apps = {
        catalogApp("com.example.helper", "/Applications/Suite.app/Contents/Helper.app",
                   "/Applications/Suite.app"),
        catalogApp("com.example.Weather", "/Applications/Weather.app"),
        catalogApp("com.example.bare", std::nullopt),
        catalogApp("com.example.both", "/Applications/Catalog.app"),
    };
    // com.example.both is in both the catalog and this table, to show that the catalog wins. Quit
    // is stored with capitals but asked for in lower case.
    const KnownOwnersStore::Table known = {
        {"com.example.both", knownOwner("/Applications/Known.app")},
        {"com.example.Quit", knownOwner("/Applications/Quit.app")},
        {"com.example.agent", knownOwner("/Library/Agent.app", "/Applications/Host.app")},
    };
    std::vector<std::string> asked;
    // Records each identifier the panel is asked for, so a case can check whether the search
    // reached the last source. It returns an empty string for anything except one exact
    // identifier.
    const OwnerPathLookup panel = [&asked](const std::string& id) {
        asked.push_back(id);
        return id == "Com.Example.Panel" ? std::string("/Applications/Panel.app") : std::string();
    };
    struct Case {
        const char* ownerID;
        const char* path;
        bool asksPanel = false;
    };
    const Case cases[] = {
        {"com.example.helper", "/Applications/Suite.app"},
        // Letter case is ignored on both sides.
        {"COM.EXAMPLE.WEATHER", "/Applications/Weather.app"},
        // The catalog has the app but no path: its answer stands, the later sources are not asked.
        {"com.example.bare", ""},
        {"com.example.both", "/Applications/Catalog.app"},
        {"com.example.quit", "/Applications/Quit.app"},
        {"com.example.agent", "/Applications/Host.app"},
        // The panel is asked with the identifier as given.
        {"Com.Example.Panel", "/Applications/Panel.app", true},
        {"com.example.unknown", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownerID);
        asked.clear();
        EXPECT_EQ(chevronAppIconPath(c.ownerID, apps, known, panel), c.path);
        // The panel is asked once, with the identifier unchanged, and only when neither the
        // catalog nor the known table has the owner.
        EXPECT_EQ(asked, c.asksPanel ? std::vector<std::string>{c.ownerID} : std::vector<std::string>{});
    }
    // An empty lookup function is accepted and yields an empty path once the other sources fail.
    EXPECT_EQ(chevronAppIconPath("com.example.unknown", apps, known, OwnerPathLookup()), "");
}

class ChevronAppIconImageTest : public testing::CatalogTest {};

TEST_F(ChevronAppIconImageTest, ExistingBundleGivesItsIconElseTheGenericAppIcon) {
    build(WorldBuilder().app(AppBuilder("com.example.weather", "Weather")));
    const Platform platform = world->platform();
    const Image weather = platform.workspace->iconForFile("/Applications/Weather.app");
    const Image generic = platform.workspace->genericApplicationIcon();
    // The cases below prove nothing unless the weather icon and the generic one differ in their
    // pixels.
    ASSERT_FALSE(weather.hasSamePixels(generic));
    const OwnerPathLookup panel = [](const std::string& id) {
        if (id == "com.example.weather") {
            return std::string("/Applications/Weather.app");
        }
        // Deleted since the panel learnt its path.
        return id == "com.example.deleted" ? std::string("/Applications/Deleted.app") : std::string();
    };
    struct Case {
        const char* ownerID;
        bool ownIcon;
    };
    // A path the panel still reports, but whose bundle is absent from the simulated world, falls
    // back to the generic icon, as does an owner no source knows.
    for (const Case& c : {Case{"com.example.weather", true}, Case{"com.example.deleted", false},
                          Case{"com.example.unknown", false}}) {
        SCOPED_TRACE(c.ownerID);
        const Image icon = makeChevronAppIconImage(c.ownerID, *catalog, *known, *platform.workspace,
                                                   *platform.fileManager, panel);
        // Icons are compared by their pixels, not by object identity.
        EXPECT_TRUE(icon.hasSamePixels(c.ownIcon ? weather : generic));
    }
}

}  // namespace chevron_app_icon_image_test
}  // namespace
}  // namespace ombrix
