#include <gtest/gtest.h>

#include "menubar/app_identity.h"
#include "menubar/app_identity_cache.h"
#include "menubar/install_location.h"
#include "runtime/unicode.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {

void PrintTo(InstallLocation location, std::ostream* os) {
    *os << rawValue(location);
}

namespace {

using testing::AppBuilder;
using testing::WorldBuilder;

class AppIdentityTest : public testing::RuntimeTest {
protected:
    void build(WorldBuilder builder) {
        world = builder.build(runtime().home());
        platform = world->platform();
    }
    std::string home() const { return platform.fileSystem->homeDirectory(); }
    InstallLocation classify(const std::optional<std::string>& path) const {
        return classifyInstallLocation(path, *platform.fileSystem);
    }
    AppIdentity make(std::optional<std::string> bundlePath, std::optional<std::string> executablePath,
                     std::optional<std::string> bundleID, std::optional<std::string> name) const {
        return AppIdentity::make(*platform.bundles, *platform.fileSystem, bundlePath, executablePath,
                                 bundleID, name);
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
};

TEST_F(AppIdentityTest, InstallLocationOfEachPlace) {
    build(WorldBuilder()
              .symbolicLink("/Applications/Tools", "/Volumes/Work/Tools")
              .symbolicLink("/opt/apps", "/Applications")
              .symbolicLink("/Applications/Latest.app", "Versions/Current.app"));
    struct Case {
        std::optional<std::string> path;
        InstallLocation expected;
    } cases[] = {
        {std::nullopt, InstallLocation::unknown},
        {"/Applications/Foo.app", InstallLocation::applications},
        {"/Applications/Foo.app/", InstallLocation::applications},
        {"/applications/Foo.app", InstallLocation::applications},
        {"/System/Volumes/Data/Applications/Foo.app", InstallLocation::applications},
        {"/system/volumes/data/Applications/Foo.app", InstallLocation::applications},
        {"/Applications/Utilities/Foo.app", InstallLocation::applicationsSubfolder},
        {"/Applications/Foo.app/Contents/Library/LoginItems/Bar.app", InstallLocation::applications},
        {"/Applications/Foo.app/Contents/MacOS/Foo", InstallLocation::applications},
        {"/Applications/./Utilities/../Foo.app", InstallLocation::applications},
        {"/System/Library/CoreServices/ControlCenter.app", InstallLocation::system},
        {"/usr/libexec/x", InstallLocation::system},
        {"/usr/local/bin/x", InstallLocation::outside},
        {"/bin/x", InstallLocation::system},
        {"/sbin/x", InstallLocation::system},
        {"/Library/Apple/x", InstallLocation::system},
        {"/Library/Other/x", InstallLocation::outside},
        {"/usrx/y", InstallLocation::outside},
        {"/Users/someone/Downloads/Foo.app", InstallLocation::outside},
        {"/private/var/folders/zz/T/AppTranslocation/4F2A/d/Foo.app", InstallLocation::translocated},
        // Translocation wins even under /Applications.
        {"/Applications/AppTranslocation/4F2A/d/Foo.app", InstallLocation::translocated},
        {"/System/Volumes/Data/", InstallLocation::system},
        // Symbolic links are resolved first.
        {"/Applications/Tools/Foo.app", InstallLocation::outside},
        {"/opt/apps/Foo.app", InstallLocation::applications},
        {"/Applications/Latest.app", InstallLocation::applicationsSubfolder},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify(c.path), c.expected) << c.path.value_or("(none)");
    }
    EXPECT_EQ(classify(home() + "/Applications/Foo.app"), InstallLocation::userApplications);
    EXPECT_EQ(classify(unicode::uppercased(home()) + "/APPLICATIONS/Foo.app"),
              InstallLocation::userApplications);
    EXPECT_EQ(classify(home() + "/ApplicationsX/Foo.app"), InstallLocation::outside);
}

TEST_F(AppIdentityTest, UserApplicationsFolderBehindALink) {
    build(WorldBuilder().symbolicLink("~/Applications", "/Volumes/Apps"));
    EXPECT_EQ(userApplicationsPath(*platform.fileSystem), "/Volumes/Apps");
    EXPECT_EQ(classify("/Volumes/Apps/Foo.app"), InstallLocation::userApplications);
    EXPECT_EQ(classify(home() + "/Applications/Foo.app"), InstallLocation::userApplications);
}

TEST_F(AppIdentityTest, InstallLocationRawValues) {
    for (int i = 0; i <= static_cast<int>(InstallLocation::unknown); ++i) {
        auto location = static_cast<InstallLocation>(i);
        EXPECT_EQ(parseInstallLocation(rawValue(location)), location);
    }
    EXPECT_EQ(rawValue(InstallLocation::applicationsSubfolder), "applicationsSubfolder");
    EXPECT_FALSE(parseInstallLocation("Applications").has_value());
    EXPECT_FALSE(parseInstallLocation("").has_value());
}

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

    AppIdentity tool = make("/Applications/Tool.app/", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(tool.bundleID, "com.example.tool");
    EXPECT_FALSE(tool.parentBundleID || tool.parentName || tool.parentPath);
    EXPECT_EQ(tool.ownerID(), "com.example.tool");

    // An enclosing app that cannot be opened still names the parent after its folder.
    AppIdentity orphan =
        make("/Applications/Gone.app/Contents/Helpers/Agent.app", std::nullopt, "com.x.agent", "Agent");
    EXPECT_FALSE(orphan.parentBundleID.has_value());
    EXPECT_EQ(orphan.parentName, "Gone");
    EXPECT_EQ(orphan.ownerID(), "com.x.agent");
}

TEST_F(AppIdentityTest, NameFallbacksAndMissingInformationLists) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.noinfo", "NoInfo").infoList(SimInfoListState::missing))
              .app(AppBuilder("com.example.bad", "BadInfo").infoList(SimInfoListState::unreadable))
              .app(AppBuilder("com.example.fine", "Fine Display")));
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
    for (const Case& c : cases) {
        AppIdentity identity = make(c.bundlePath, c.executablePath, c.bundleID, c.name);
        EXPECT_EQ(identity.bundleID, c.expectedID) << c.expectedName;
        EXPECT_EQ(identity.name, c.expectedName);
        EXPECT_EQ(identity.location, c.expectedLocation) << c.expectedName;
        EXPECT_EQ(identity.bundlePath, c.bundlePath);
    }
}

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

TEST(AppIdentityValueTest, OutermostAppPath) {
    EXPECT_EQ(AppIdentity::outermostAppPath("/Applications/Tool.app/Contents/Library/LoginItems/Agent.app"),
              "/Applications/Tool.app");
    EXPECT_EQ(AppIdentity::outermostAppPath("Applications//Tool.APP/x"), "/Applications/Tool.APP");
    EXPECT_FALSE(AppIdentity::outermostAppPath("/usr/local/bin/tool").has_value());
    EXPECT_FALSE(AppIdentity::outermostAppPath("/Applications/.apps/x").has_value());
}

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

TEST_F(AppIdentityTest, CacheKeepsIdentitiesOfLivingProcesses) {
    build(WorldBuilder().app(AppBuilder("com.example.a", "A")).app(AppBuilder("com.example.b", "B")));
    AppIdentityCache cache(platform.workspace, platform.processes, platform.bundles, platform.fileSystem);
    pid_t a = *world->pidOf("A");
    pid_t b = *world->pidOf("B");
    std::optional<std::string> pathA = "/Applications/A.app";

    EXPECT_FALSE(cache.identity(0, std::nullopt).has_value());
    EXPECT_FALSE(cache.identity(-4, std::nullopt).has_value());
    EXPECT_FALSE(cache.identity(99999, std::nullopt).has_value());
    EXPECT_EQ(cache.count(), 0u);

    std::optional<AppIdentity> first = cache.identity(a, pathA);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bundleID, "com.example.a");
    EXPECT_EQ(cache.identity(a, pathA), first);
    // Another bundle path makes the entry stale: it is built again for the process.
    EXPECT_EQ(cache.identity(a, "/elsewhere/A.app"), first);
    ASSERT_TRUE(cache.identity(b, std::nullopt));
    EXPECT_EQ(cache.count(), 2u);

    cache.prune({a});
    EXPECT_EQ(cache.count(), 1u);

    ASSERT_TRUE(world->quit(a));
    runUntilIdle();
    EXPECT_FALSE(cache.identity(a, pathA).has_value());
    EXPECT_EQ(cache.count(), 0u);
}

}  // namespace
}  // namespace ombrix
