/*
 * Tests how the panel names the owners of menu bar icons and where a rectangle sits on screen.
 * `PanelOwners::appInfo` turns an owner ID into a name and an app path, asking the workspace and
 * keeping each answer in an `AppInfoCache`. `orderingOwners` picks the name each owner is sorted
 * by, from overrides, the catalog, the system and `appInfo`. `rectSitsInAnyArea` is pure geometry
 * and needs no world. The fixture's world is built fresh in `SetUp` for each test, with one cache
 * shared by every call within that test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "panel/panel_owners.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace panel_owners_test {

using PanelOwners::AppInfo;
using testing::AppBuilder;
using testing::WorldBuilder;

// The world holds Weather at its default path, Dots not running and installed at a path whose name
// contains a dot, and two copies of Twin with the same bundle ID in different folders.
class PanelOwnersTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(
            WorldBuilder()
                .app(AppBuilder("com.example.weather", "Weather"))
                .app(AppBuilder("com.example.dots", "Dots").path("/Applications/My.Tool.app").notRunning())
                .app(AppBuilder("com.example.twin", "Twin").path("/Applications/B/Twin.app"))
                .app(AppBuilder("com.example.twin", "Twin").path("/Applications/A/Twin.app")));
        workspace = world->platform().workspace;
    }

    // Every call goes through the fixture's one cache, so an answer found once is reused by later
    // calls in the same test.
    AppInfo appInfo(const std::string& id) { return PanelOwners::appInfo(id, *cache, *workspace); }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<PanelOwners::AppInfoCache> cache = std::make_shared<PanelOwners::AppInfoCache>();
};

// The bundle ID may be absent (`nullopt`) or empty, and the two are different cases for
// `orderingOwners`.
MenuBarCatalog::CatalogApp catalogApp(std::string id, std::optional<std::string> bundleID, std::string name,
                                      std::optional<std::string> parentName = std::nullopt) {
    MenuBarCatalog::CatalogApp app;
    app.id = std::move(id);
    app.identity.bundleID = std::move(bundleID);
    app.identity.name = std::move(name);
    app.identity.parentName = std::move(parentName);
    return app;
}

TEST_F(PanelOwnersTest, AppInfoNamesEveryKindOfOwner) {
    struct Case {
        const char* id;
        AppInfo expected;
    };
    // The cases set the rules: system IDs take a system name (Wi‑Fi with a non-breaking hyphen),
    // and unknown ones echo the ID. `path:` IDs use the last path component with its extension and
    // ignore a trailing slash. Bundle IDs match regardless of case. A non-running app is found by
    // its bundle and named from the file name, not its display name. Of two copies,
    // /Applications/A wins. An unknown ID echoes itself with an empty path.
    const Case cases[] = {
        {"system:wifi", {"Wi\u2011Fi", ""}},
        {"system:nonesuch", {"system:nonesuch", ""}},
        {"path:/Users/me/Tool.app", {"Tool.app", ""}},
        {"path:/Users/me/Tool.app/", {"Tool.app", ""}},
        {"path:Loose", {"Loose", ""}},
        {"com.example.weather", {"Weather", "/Applications/Weather.app"}},
        {"COM.EXAMPLE.WEATHER", {"Weather", "/Applications/Weather.app"}},
        {"com.example.dots", {"My.Tool", "/Applications/My.Tool.app"}},
        {"com.example.twin", {"Twin", "/Applications/A/Twin.app"}},
        {"com.example.missing", {"com.example.missing", ""}},
    };
    // The ID is streamed so a failure names its case.
    for (const Case& c : cases) {
        EXPECT_EQ(appInfo(c.id), c.expected) << c.id;
    }
}

TEST_F(PanelOwnersTest, AFirstAnswerStaysForTheRunOfTheProgram) {
    // The first lookup comes before the app exists, so the cache stores the echoed ID with an
    // empty path.
    EXPECT_EQ(appInfo("com.example.later"), (AppInfo{"com.example.later", ""}));
    ASSERT_TRUE(world->launch(AppBuilder("com.example.later", "Later").spec()));
    // Installed now, but the program keeps what it found first.
    EXPECT_EQ(appInfo("com.example.later"), (AppInfo{"com.example.later", ""}));
    // Another run of the program, with a cache of its own, asks afresh.
    PanelOwners::AppInfoCache relaunched;
    // A cache of its own has nothing stored, so this lookup sees the app launched above.
    EXPECT_EQ(PanelOwners::appInfo("com.example.later", relaunched, *workspace),
              (AppInfo{"Later", "/Applications/Later.app"}));
}

TEST_F(PanelOwnersTest, OrderingOwnersPreferLabelThenCatalogThenAppInfo) {
    std::map<std::string, MenuBarCatalog::CatalogApp> apps = {
        {"com.example.plain", catalogApp("com.example.plain", "com.example.plain", "Plain", std::nullopt)},
        {"com.example.suite", catalogApp("com.example.suite", "com.example.helper", "Helper", "Suite")},
        {"com.setapp.DesktopClient.SetappLauncher",
         catalogApp("com.setapp.DesktopClient.SetappLauncher", "COM.SETAPP.DESKTOPCLIENT.SETAPPLAUNCHER",
                    "Launcher", "Enclosing")},
        {"com.example.empty", catalogApp("com.example.empty", "", "Empty", "Parent")},
        {"path:/Users/me/Loose.app", catalogApp("path:/Users/me/Loose.app", std::nullopt, "Loose")},
        {"com.example.labelled", catalogApp("com.example.labelled", "com.example.labelled", "Catalog")},
        {"com.example.blank", catalogApp("com.example.blank", "com.example.blank", "Blank")},
    };
    PanelConfig config;
    // A label keeps its leading spaces, and a label of only white space counts as none. The label
    // for `system:sound` applies even though Sound is not in the catalog. Weather has only an icon
    // override, so its name still comes from the workspace.
    config.appOverrides["com.example.labelled"].label = "  Mine";
    config.appOverrides["com.example.blank"].label = " \t\n";
    config.appOverrides["system:sound"].label = "Loud";
    config.appOverrides["com.example.weather"].icon = IconChoice{IconChoice::Kind::emoji, "☀️"};

    // The result keeps the order of `ids`, not the alphabetical order of the names.
    const std::vector<std::string> ids = {"com.example.suite",
                                          "com.example.plain",
                                          "com.setapp.DesktopClient.SetappLauncher",
                                          "com.example.empty",
                                          "path:/Users/me/Loose.app",
                                          "com.example.labelled",
                                          "com.example.blank",
                                          "system:sound",
                                          "system:battery",
                                          "com.example.weather",
                                          "com.example.missing"};
    const std::vector<PanelOrdering::Owner> expected = {
        {"com.example.suite", "Suite"},  // the enclosing app
        {"com.example.plain", "Plain"},
        {"com.setapp.DesktopClient.SetappLauncher", "Setapp"},  // curated, over the enclosing app
        {"com.example.empty", "Parent"},
        {"path:/Users/me/Loose.app", "Loose"},
        {"com.example.labelled", "  Mine"},  // as the person wrote it
        {"com.example.blank", "Blank"},      // white space is no label
        {"system:sound", "Loud"},
        {"system:battery", "Battery"},       // not in the catalog: named by the system
        {"com.example.weather", "Weather"},  // by the workspace
        {"com.example.missing", "com.example.missing"},
    };
    EXPECT_EQ(PanelOwners::orderingOwners(ids, apps, config, *cache, *workspace), expected);
    // No IDs give no owners, whatever the catalog and config hold.
    EXPECT_TRUE(PanelOwners::orderingOwners({}, apps, config, *cache, *workspace).empty());
}

// By these cases, a rect sits in an area when its horizontal middle lies in the area's half-open
// span [minX, maxX) and its vertical span overlaps the area's by more than zero. For example, midX
// 100 is in the notch 100…150 but 150 is not, and y 30…40 only touches it.
TEST(PanelOwnersRectTest, RectSitsInAnyArea) {
    const std::vector<Rect> notch = {Rect(100, 0, 50, 30)};
    struct Case {
        const char* what;
        std::vector<Rect> areas;
        Rect rect;
        bool sits;
    };
    const Case cases[] = {
        {"no areas", {}, Rect(110, 0, 10, 10), false},
        {"inside", notch, Rect(110, 0, 10, 10), true},
        {"middle on the left edge", notch, Rect(90, 0, 20, 10), true},
        {"middle on the right edge", notch, Rect(140, 0, 20, 10), false},
        {"just below", notch, Rect(110, 30, 10, 10), false},
        {"just above", notch, Rect(110, -10, 10, 10), false},
        {"overlapping the top", notch, Rect(110, -5, 10, 10), true},
        {"in the second area", {Rect(0, 0, 10, 30), Rect(100, 0, 50, 30)}, Rect(120, 20, 4, 40), true},
    };
    // The `what` text names the failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(PanelOwners::rectSitsInAnyArea(c.areas, c.rect), c.sits) << c.what;
    }
}

}  // namespace panel_owners_test
}  // namespace
}  // namespace ombrix
