/*
 * Tests AppIdentity::make, which resolves a bundle path, executable path, identifier and name into
 * an identity with an enclosing parent app and an install location. It also tests the value-level
 * helpers ownerID, outermostAppPath and JSON coding. The fixture's make passes the built world's
 * bundles and file system, so each case reads the simulated info lists. The table cases fix which
 * input wins when several are present, empty or missing.
 */
#include "menubar/app_identity.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "install_location_printer.h"
#include "world_test.h"

namespace ombrix {
namespace {
namespace app_identity_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class AppIdentityTest : public WorldTest {
protected:
    // Forwards to AppIdentity::make with the world's bundle and file-system services; each test
    // calls build first, so these services describe that test's world.
    AppIdentity make(std::optional<std::string> bundlePath, std::optional<std::string> executablePath,
                     std::optional<std::string> bundleID, std::optional<std::string> name) const {
        return AppIdentity::make(*platform.bundles, *platform.fileSystem, bundlePath, executablePath,
                                 bundleID, name);
    }
};

// A helper nested inside another .app takes its parent fields from the outermost app, and ownerID
// then names that parent.
TEST_F(AppIdentityTest, ProgramInsideAnotherAppIsOwnedByTheEnclosingApp) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.tool", "Tool"))
              .app(AppBuilder("com.example.tool.helper", "Helper")
                       .path("/Applications/Tool.app/Contents/Library/LoginItems/Helper.app")));
    AppIdentity helper = make("/Applications/Tool.app/Contents/Library/LoginItems/Helper.app", std::nullopt,
                              "com.example.tool.helper", std::nullopt);
    EXPECT_EQ(helper.bundleID, "com.example.tool.helper");
    EXPECT_EQ(helper.name, "Helper");
    EXPECT_EQ(helper.parentBundleID, "com.example.tool");
    EXPECT_EQ(helper.parentName, "Tool");
    EXPECT_EQ(helper.parentPath, "/Applications/Tool.app");
    EXPECT_EQ(helper.location, InstallLocation::applications);
    EXPECT_EQ(helper.ownerID(), "com.example.tool");

    // The trailing slash is trimmed, and the identifier is read from the bundle when none is
    // given; an outermost app has no parent fields.
    AppIdentity tool = make("/Applications/Tool.app/", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(tool.bundleID, "com.example.tool");
    EXPECT_FALSE(tool.parentBundleID || tool.parentName || tool.parentPath);
    EXPECT_EQ(tool.ownerID(), "com.example.tool");

    // An enclosing app that cannot be opened still names the parent after its folder.
    AppIdentity orphan =
        make("/Applications/Gone.app/Contents/Helpers/Agent.app", std::nullopt, "com.x.agent", "Agent");
    EXPECT_FALSE(orphan.parentBundleID.has_value());
    EXPECT_EQ(orphan.parentName, "Gone");
    // With no parent identifier, ownerID falls back to the app's own identifier.
    EXPECT_EQ(orphan.ownerID(), "com.x.agent");
}

TEST_F(AppIdentityTest, NameFallbacksAndMissingInformationLists) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.noinfo", "NoInfo").infoList(SimInfoListState::missing))
              .app(AppBuilder("com.example.bad", "BadInfo").infoList(SimInfoListState::unreadable))
              .app(AppBuilder("com.example.fine", "Fine Display")));
    // Each case gives the four inputs, then the expected identifier, name and location. A given
    // name wins over the info list. Empty identifier and name strings count as missing, so both
    // come from the bundle. An uppercase ".APP" suffix is still stripped from the name. An
    // executable alone gives its file name and an outside location. An identifier alone serves as
    // the name. With nothing at all the name is "Unknown App".
    struct Case {
        std::optional<std::string> bundlePath, executablePath, bundleID, name;
        std::optional<std::string> expectedID;
        std::string expectedName;
        InstallLocation expectedLocation;
    } cases[] = {
        {"/Applications/Fine Display.app", std::nullopt, std::nullopt, "Given", "com.example.fine", "Given",
         InstallLocation::applications},
        {"/Applications/Fine Display.app", std::nullopt, "", "", "com.example.fine", "Fine Display",
         InstallLocation::applications},
        // No readable information list: the identifier stays absent and the name comes from the path.
        {"/Applications/NoInfo.app", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "NoInfo",
         InstallLocation::applications},
        {"/Applications/BadInfo.APP", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "BadInfo",
         InstallLocation::applications},
        {std::nullopt, "/usr/local/bin/tool", std::nullopt, std::nullopt, std::nullopt, "tool",
         InstallLocation::outside},
        {std::nullopt, std::nullopt, "com.example.bare", std::nullopt, "com.example.bare", "com.example.bare",
         InstallLocation::unknown},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Unknown App",
         InstallLocation::unknown},
    };
    // bundlePath comes through unchanged because no case here ends in "/".
    for (const Case& c : cases) {
        AppIdentity identity = make(c.bundlePath, c.executablePath, c.bundleID, c.name);
        EXPECT_EQ(identity.bundleID, c.expectedID) << c.expectedName;
        EXPECT_EQ(identity.name, c.expectedName);
        EXPECT_EQ(identity.location, c.expectedLocation) << c.expectedName;
        EXPECT_EQ(identity.bundlePath, c.bundlePath);
    }
}

// A trailing slash is dropped, so both spellings give one identity and one "path:" owner ID; "/"
// itself is kept.
TEST_F(AppIdentityTest, BundlePathIsTheURLPathSoAnOwnerHasOnePathIdentifier) {
    build(WorldBuilder());
    const AppIdentity plain = make("/opt/Tool.app", std::nullopt, std::nullopt, std::nullopt);
    const AppIdentity slashed = make("/opt/Tool.app/", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(slashed.bundlePath, "/opt/Tool.app");
    EXPECT_EQ(slashed.ownerID(), "path:/opt/Tool.app");
    EXPECT_EQ(slashed, plain);
    EXPECT_EQ(make("/", std::nullopt, std::nullopt, "Root").bundlePath, "/");
}

// ownerID prefers the parent identifier, then the app's own identifier, then "path:" plus the
// bundle path, then "path:" plus the name.
TEST(AppIdentityValueTest, OwnerIdentifiers) {
    auto identity = [](std::optional<std::string> id, std::string name, std::optional<std::string> path,
                       std::optional<std::string> parent) {
        AppIdentity a;
        a.bundleID = std::move(id);
        a.name = std::move(name);
        a.bundlePath = std::move(path);
        a.parentBundleID = std::move(parent);
        return a;
    };
    struct Case {
        AppIdentity identity;
        std::string ownerID;
    } cases[] = {
        {identity("com.x.helper", "H", "/Applications/X.app/Contents/H.app", "com.x"), "com.x"},
        {identity("com.x", "X", "/Applications/X.app", std::nullopt), "com.x"},
        {identity(std::nullopt, "Tool", "/opt/Tool.app", std::nullopt), "path:/opt/Tool.app"},
        {identity(std::nullopt, "Tool", std::nullopt, std::nullopt), "path:Tool"},
        // An empty string is present.
        {identity("", "X", "/Applications/X.app", std::nullopt), ""},
        {identity("com.x", "X", std::nullopt, ""), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.identity.ownerID(), c.ownerID) << c.identity.name;
    }
}

// The path is cut after the first component ending in ".app" in any case, and an absolute path is
// rebuilt from those components, which collapses "//" and adds a leading "/". A path with no such
// component gives nothing, and ".apps" does not count.
TEST(AppIdentityValueTest, OutermostAppPath) {
    EXPECT_EQ(AppIdentity::outermostAppPath("/Applications/Tool.app/Contents/Library/LoginItems/Agent.app"),
              "/Applications/Tool.app");
    EXPECT_EQ(AppIdentity::outermostAppPath("Applications//Tool.APP/x"), "/Applications/Tool.APP");
    EXPECT_FALSE(AppIdentity::outermostAppPath("/usr/local/bin/tool").has_value());
    EXPECT_FALSE(AppIdentity::outermostAppPath("/Applications/.apps/x").has_value());
}

// Absent optional fields are left out of the JSON, and location is written as its case name.
// Decoding needs both a name and a known location, and it ignores unknown keys.
TEST(AppIdentityValueTest, JsonCoding) {
    AppIdentity a;
    a.bundleID = "com.x";
    a.name = "X";
    a.parentPath = "/Applications/P.app";
    a.location = InstallLocation::applicationsSubfolder;
    Json json = a.toJson();
    EXPECT_FALSE(json.contains("bundlePath"));
    EXPECT_EQ(json["location"], "applicationsSubfolder");
    EXPECT_EQ(AppIdentity::fromJson(json), a);
    EXPECT_FALSE(AppIdentity::fromJson(Json{{"name", "X"}}).has_value());
    EXPECT_FALSE(AppIdentity::fromJson(Json{{"location", "outside"}}).has_value());
    EXPECT_FALSE(AppIdentity::fromJson(Json{{"name", "X"}, {"location", "elsewhere"}}).has_value());
    EXPECT_EQ(AppIdentity::fromJson(Json{{"name", "X"}, {"location", "outside"}, {"other", true}})->name,
              "X");
}

}  // namespace app_identity_test
}  // namespace
}  // namespace ombrix
