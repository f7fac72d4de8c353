/*
 * Drives InstalledAppsIndex against a simulated world. Each test builds a disk with WorldBuilder,
 * makes an index over the world's file system and OS version flags, runs a refresh, and then
 * checks the returned identifier set, the stored set and the summary line in the log. The refresh
 * helper rebuilds the world and the index on every call, so one test can compare two worlds or two
 * OS versions. The cases cover walk depth, which entries the walk enters or skips, the location
 * rule from version 27, file-system failures, the identifier cap, and whether a refresh swaps the
 * set whole.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>

#include "catalog/installed_apps_index.h"
#include "menubar/os_version_flags.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace installed_apps_index_test {

using testing::WorldBuilder;

class InstalledAppsIndexTest : public testing::RuntimeTest {
protected:
    // Copies the builder so that setting the version here does not change the caller's builder.
    // Defaults to 26.4, which is before the version 27 location rule.
    std::set<std::string> refresh(const WorldBuilder& builder, OSVersion version = {26, 4}) {
        WorldBuilder onVersion = builder;
        onVersion.version(static_cast<int>(version.major), static_cast<int>(version.minor));
        world = onVersion.build(runtime().home());
        index = std::make_unique<InstalledAppsIndex>(world->platform().fileSystem,
                                                     OSVersionFlags::of(*world->platform().operatingSystem));
        std::set<std::string> result;
        // spawn only starts the refresh task, and runUntilIdle must follow. Without it, result
        // would still be empty when the helper returns.
        spawn(index->refresh(), [&](std::set<std::string> ids) { result = std::move(ids); });
        runUntilIdle();
        return result;
    }
    // Finds the first refresh summary, which has the form "installed apps: N ids from M apps in T
    // ms, K outside allowlistable locations". The tests compare or parse it.
    std::string summary() const {
        for (const std::string& line : log.lines()) {
            if (line.starts_with("installed apps: ") && line.find(" ids from ") != std::string::npos) {
                return line;
            }
        }
        return "(no summary)";
    }

    testing::LogCapture log{true};
    std::shared_ptr<SimWorld> world;
    std::unique_ptr<InstalledAppsIndex> index;
};

TEST_F(InstalledAppsIndexTest, TheWalkFindsWhatLiesWithinItsDepths) {
    WorldBuilder builder;
    builder.appBundle("/Applications/Top.app", "top")
        .appBundle("/Applications/A/B/C/Deep3.app", "deep3")
        .appBundle("/Applications/A/B/C/D/Deep4.app", "deep4")
        .appBundle("/System/Applications/Utilities/Util.app", "util")
        .appBundle("/System/Applications/Utilities/More/Util2.app", "util2")
        .appBundle("/System/Library/CoreServices/Core.app", "core")
        .appBundle("/System/Library/CoreServices/Core.app/Contents/Helpers/CoreHelper.app", "core-helper")
        .appBundle("/System/Library/CoreServices/Folder/InFolder.app", "core-folder")
        .appBundle("/Applications/Host.app", "host")
        .appBundle("/Applications/Host.app/Contents/Library/LoginItems/Login.app", "login")
        .appBundle("/Applications/Host.app/Contents/Library/LoginItems/Login.app/Contents/Helpers/Second.app",
                   "second")
        .appBundle(
            "/Applications/Host.app/Contents/Library/LoginItems/Login.app/Contents/Helpers/Second.app/"
            "Contents/MacOS/"
            "Third.app",
            "third")
        .appBundle("/Applications/Host.app/Contents/Library/Sub/InPlainFolder.app", "in-bundle-folder")
        .appBundle("/Applications/Upper.APP", "upper")
        .appBundle("/Applications/.Hidden.app", "hidden")
        .appBundle("/Applications/.folder/InHidden.app", "in-hidden")
        .appBundle("/Users/Shared/Real.app", "linked")
        .symbolicLink("/Applications/Linked.app", "/Users/Shared/Real.app")
        .appBundle("/Users/Shared/Folder/Behind.app", "behind-link")
        .symbolicLink("/Applications/LinkedFolder", "/Users/Shared/Folder")
        .package("/Applications/Kit")
        .appBundle("/Applications/Kit/InPackage.app", "in-package")
        .appBundle("/Applications/Plugins.bundle/InBundle.app", "in-dot-bundle")
        .file("/Applications/readme.app")
        .appBundle("/Applications/Empty.app", "")
        .appBundle("/Applications/Empty.app/Contents/Helpers/FromEmpty.app", "from-empty")
        .appBundle("/Applications/NoInfo.app", "no-info", SimInfoListState::missing)
        .appBundle("/Applications/NoInfo.app/Contents/Resources/FromNoInfo.app", "from-no-info")
        .appBundle("/Applications/Garbled.app", "garbled", SimInfoListState::unreadable);
    // The world's own bundled apps are present as well, which is why the last two rows expect
    // them.
    std::set<std::string> ids = refresh(builder);
    struct Case {
        const char* id;
        bool found;
    };
    // Under /Applications an app three folders down is found but four down is not, and Utilities'
    // subfolder More is not entered. In CoreServices neither subfolders nor Core.app's helper are
    // found. Inside Host.app, LoginItems/Login.app and its Contents/Helpers/Second.app are found,
    // but Third.app one level further and Contents/Library/Sub are not. Extensions match in any
    // case. Hidden names, links to folders, packages, .bundle folders and plain .app files are
    // skipped. Bundles with an empty identifier or a missing list are not recorded, though apps
    // inside them are.
    const Case cases[] = {
        {"top", true},
        {"deep3", true},
        {"deep4", false},
        {"util", true},
        {"util2", false},
        {"core", true},
        {"core-helper", false},
        {"core-folder", false},
        {"host", true},
        {"login", true},
        {"second", true},
        {"third", false},
        {"in-bundle-folder", false},
        {"upper", true},
        {"hidden", false},
        {"in-hidden", false},
        {"linked", true},
        {"behind-link", false},
        {"in-package", false},
        {"in-dot-bundle", false},
        {"", false},
        {"from-empty", true},
        {"no-info", false},
        {"from-no-info", true},
        {"garbled", false},
        // The world's own apps lie on its disk too.
        {"com.apple.finder", true},
        {"com.velmorn.ombrix", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids.contains(c.id), c.found) << c.id;
    }
    // The stored set equals the returned one, and lastRefresh is stamped with the runtime's
    // current date.
    EXPECT_EQ(index->bundleIDs(), ids);
    EXPECT_EQ(index->lastRefresh(), runtime().date());
}

TEST_F(InstalledAppsIndexTest, CountsAppsAndReportsThemInTheSummary) {
    // Beside the system's own apps: two recorded, one without an identifier, one whose list is missing.
    std::set<std::string> baseline = refresh(WorldBuilder());
    const std::string baselineSummary = summary();
    log.clear();
    // Takes M, the app count after " from " (6 characters), so the expectation does not depend on
    // how many apps the world ships. For "... 40 ids from 52 apps ...", stoll reads 52 and stops
    // at the space.
    int64_t baselineApps = std::stoll(baselineSummary.substr(baselineSummary.find(" from ") + 6));

    std::set<std::string> ids =
        refresh(WorldBuilder()
                    .appBundle("/Applications/One.app", "one")
                    .appBundle("/Applications/Two.app", "two")
                    .appBundle("/Applications/Empty.app", "")
                    .appBundle("/Applications/NoInfo.app", "x", SimInfoListState::missing));
    // Only One and Two add identifiers. The empty-identifier and missing-list bundles still count
    // as apps, so the app count rises by four while the ids rise by two.
    EXPECT_EQ(ids.size(), baseline.size() + 2);
    EXPECT_EQ(summary(), "installed apps: " + std::to_string(ids.size()) + " ids from " +
                             std::to_string(baselineApps + 4) +
                             " apps in 0 ms, 0 outside allowlistable locations");
    EXPECT_FALSE(log.contains("stopped at the cap"));
}

// Two apps are reached through links that point outside /Applications, one of them into the home
// folder's Applications.
TEST_F(InstalledAppsIndexTest, FromMacOS27OnlyAllowlistableLocationsEnter) {
    auto builder = [] {
        return WorldBuilder()
            .appBundle("/Applications/Here.app", "here")
            .appBundle("/Users/Shared/Elsewhere.app", "elsewhere")
            .symbolicLink("/Applications/Elsewhere.app", "/Users/Shared/Elsewhere.app")
            .appBundle("~/Applications/Mine.app", "mine")
            .symbolicLink("/Applications/Mine.app", "~/Applications/Mine.app");
    };
    // From 27 on, both linked apps are left out and counted in the summary's outside figure. On
    // 26.4 both enter and the figure is 0.
    std::set<std::string> on27 = refresh(builder(), {27, 0});
    EXPECT_TRUE(on27.contains("here"));
    EXPECT_FALSE(on27.contains("elsewhere"));
    EXPECT_FALSE(on27.contains("mine"));
    EXPECT_TRUE(summary().ends_with(", 2 outside allowlistable locations")) << summary();
    log.clear();

    std::set<std::string> on26 = refresh(builder(), {26, 4});
    EXPECT_TRUE(on26.contains("elsewhere"));
    EXPECT_TRUE(on26.contains("mine"));
    EXPECT_TRUE(summary().ends_with(", 0 outside allowlistable locations")) << summary();
}

// A folder whose listing fails loses only its own contents, and an app whose properties cannot be
// read is skipped. Their siblings are still found, and no failure reaches the caller.
TEST_F(InstalledAppsIndexTest, FileSystemFailuresAreSilentAndLocal) {
    WorldBuilder builder;
    builder.appBundle("/Applications/Broken/Inside.app", "inside-broken")
        .appBundle("/Applications/Fine/Inside.app", "inside-fine")
        .appBundle("/Applications/Unreadable.app", "unreadable")
        .appBundle("/Applications/Readable.app", "readable");
    world = builder.build(runtime().home());
    world->setFolderListingFails("/Applications/Broken", true);
    world->setEntryPropertiesUnreadable("/Applications/Unreadable.app", true);
    index = std::make_unique<InstalledAppsIndex>(world->platform().fileSystem,
                                                 OSVersionFlags::of(*world->platform().operatingSystem));
    // refreshNow returns the set directly, with no spawn or runtime draining.
    std::set<std::string> ids = index->refreshNow();
    EXPECT_FALSE(ids.contains("inside-broken"));
    EXPECT_FALSE(ids.contains("unreadable"));
    EXPECT_TRUE(ids.contains("inside-fine"));
    EXPECT_TRUE(ids.contains("readable"));
}

TEST_F(InstalledAppsIndexTest, TheWalkStopsAtTheCapAndSaysSoAfterTheSummary) {
    // The world's own apps lie behind "Many": they would make the set larger than the cap.
    std::set<std::string> ids =
        refresh(WorldBuilder().appBundles("/Applications/Many", 5000, "App", "com.example.many."));
    // 5000 apps plus the world's own exceed kMaxIdentifiers, so the set stops exactly at the cap.
    EXPECT_EQ(ids.size(), InstalledAppsIndex::kMaxIdentifiers);
    std::vector<std::string> lines = log.lines();
    auto summaryLine = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(" ids from ") != std::string::npos;
    });
    // The cap notice quotes 5000, the same value as kMaxIdentifiers.
    auto capLine = std::find(lines.begin(), lines.end(), "installed apps: stopped at the cap of 5000 ids");
    ASSERT_NE(summaryLine, lines.end());
    ASSERT_NE(capLine, lines.end());
    // Comparing iterators into the same vector checks order: the summary must be logged before the
    // cap notice.
    EXPECT_LT(summaryLine, capLine);
    EXPECT_TRUE(summaryLine->starts_with("installed apps: 5000 ids from ")) << *summaryLine;
}

TEST_F(InstalledAppsIndexTest, ARefreshReplacesTheWholeSet) {
    world = WorldBuilder().appBundle("/Applications/Gone.app", "gone").build(runtime().home());
    index = std::make_unique<InstalledAppsIndex>(world->platform().fileSystem,
                                                 OSVersionFlags::of(*world->platform().operatingSystem));
    // Before any refresh the set is empty and lastRefresh holds no date.
    EXPECT_TRUE(index->bundleIDs().empty());
    EXPECT_FALSE(index->lastRefresh());
    index->refreshNow();
    EXPECT_TRUE(index->bundleIDs().contains("gone"));

    // The disk changes without a refresh, so the index keeps the old set until refreshNow runs.
    ASSERT_TRUE(world->removeDiskEntry("/Applications/Gone.app"));
    world->addDiskEntry(
        {"/Applications/New.app", SimDiskEntryKind::app, "new", SimInfoListState::present, {}});
    // A reader on another thread sees the old set or the new one, never a mixture.
    std::set<std::string> before = index->bundleIDs();
    std::thread reader([&] {
        for (int i = 0; i < 100; ++i) {
            std::set<std::string> seen = index->bundleIDs();
            // Exactly one of the two must be present in every read: both would be a mixture, and
            // neither would be a half-built set.
            EXPECT_NE(seen.contains("gone"), seen.contains("new"));
        }
    });
    index->refreshNow();
    reader.join();
    EXPECT_FALSE(index->bundleIDs().contains("gone"));
    EXPECT_TRUE(index->bundleIDs().contains("new"));
    // Same size as before: one app removed, one added, nothing else touched.
    EXPECT_EQ(index->bundleIDs().size(), before.size());
}

}  // namespace installed_apps_index_test
}  // namespace
}  // namespace ombrix
