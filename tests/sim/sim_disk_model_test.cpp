/*
 * Checks the simulated disk that a WorldBuilder lays out and the platform file system reads back.
 * It covers folder listings with per-entry properties, property lists read through symbolic links,
 * and switches that make listings or entry properties fail. It also covers entries added or
 * removed while the world runs, the running-application list with ended apps and a process-id-zero
 * entry, and how a scenario's JSON describes disk entries and launch dates. Each test that needs a
 * world builds its own in the runtime's home, so no disk state crosses tests.
 */
#include <gtest/gtest.h>

#include "platform/workspace.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_disk_model_test {

using testing::AppBuilder;
using testing::WorldBuilder;

// Adds nothing to RuntimeTest; tests use it for runtime().home() as the world's storage and for
// runUntilIdle.
class SimDiskTest : public testing::RuntimeTest {};

// Renders an entry as its name followed by whichever of the directory, link and package flags are
// set, in that fixed order, so a whole listing compares as one string vector; for example a bundle
// folder gives "Weather.app dir package". An entry whose properties were not prefetched reads as
// the name plus " ?".
std::string describe(const DirectoryEntry& entry) {
    if (!entry.properties) {
        return entry.name + " ?";
    }
    std::string text = entry.name;
    text += entry.properties->isDirectory ? " dir" : "";
    text += entry.properties->isSymbolicLink ? " link" : "";
    text += entry.properties->isPackage ? " package" : "";
    return text;
}

// The listing also holds Ombrix.app, which no builder call here names, and a Tools folder that
// exists only because Helper.app was placed under it.
TEST_F(SimDiskTest, ListsFoldersWithTheirPrefetchedProperties) {
    auto world = WorldBuilder()
                     .app(AppBuilder("com.example.weather", "Weather"))
                     .appBundle("/Applications/Tools/Helper.app", "com.example.helper")
                     .package("/Applications/Kit")
                     .file("/Applications/notes.txt")
                     .folder("/Applications/.hidden")
                     .symbolicLink("/Applications/Linked.app", "/Users/Shared/Real.app")
                     .appBundle("/Users/Shared/Real.app", "com.example.real")
                     .build(runtime().home());
    auto fs = world->platform().fileSystem;
    std::vector<std::string> listed;
    std::optional<std::vector<DirectoryEntry>> applications = fs->contentsOfDirectory("/Applications");
    // Uppercase letters sort before lowercase in byte order, so "notes.txt" comes after
    // "Weather.app", and the leading dot puts ".hidden" first.
    ASSERT_TRUE(applications);
    for (const DirectoryEntry& entry : *applications) {
        listed.push_back(describe(entry));
        // Each entry's path is the listed folder joined with its name, with no link resolved.
        EXPECT_EQ(entry.path, "/Applications/" + entry.name);
    }
    // Byte order of the names; a link is described as itself.
    EXPECT_EQ(listed, (std::vector<std::string>{".hidden dir", "Kit dir package", "Linked.app link",
                                                "Ombrix.app dir package", "Tools dir",
                                                "Weather.app dir package", "notes.txt"}));
    // Through the link to the bundle it names.
    auto info = fs->propertyList("/Applications/Linked.app/Contents/Info.plist");
    // Reading through Linked.app follows the link to /Users/Shared/Real.app, so the identifier is
    // the real bundle's.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->asDictionary()->at("CFBundleIdentifier"), PropertyListValue("com.example.real"));
    ASSERT_TRUE(fs->contentsOfDirectory("/Applications/Linked.app/Contents"));
    // A listing made through the link still reports paths under the link, not under the resolved
    // target.
    EXPECT_EQ(fs->contentsOfDirectory("/Applications/Linked.app/Contents")->front().path,
              "/Applications/Linked.app/Contents/Info.plist");
    // This system folder exists in the world even though no builder call adds it.
    EXPECT_TRUE(fs->contentsOfDirectory("/System/Library/CoreServices"));
    // A plain file and an absent path both give no listing rather than an empty one, and a plain
    // file has no property list.
    EXPECT_FALSE(fs->contentsOfDirectory("/Applications/notes.txt"));
    EXPECT_FALSE(fs->contentsOfDirectory("/Nowhere"));
    EXPECT_FALSE(fs->propertyList("/Applications/notes.txt"));
}

// Info.plist states: unreadable makes the property-list read fail while the bundle still exists,
// and missing leaves Contents with no entries at all.
TEST_F(SimDiskTest, SwitchesFailListingsAndEntriesAndTheDiskChanges) {
    auto world = WorldBuilder()
                     .appBundle("/Applications/A.app", "a")
                     .appBundle("/Applications/Garbled.app", "g", SimInfoListState::unreadable)
                     .appBundle("/Applications/NoInfo.app", "n", SimInfoListState::missing)
                     .build(runtime().home());
    auto fs = world->platform().fileSystem;
    EXPECT_FALSE(fs->propertyList("/Applications/Garbled.app/Contents/Info.plist"));
    EXPECT_TRUE(fs->contentsOfDirectory("/Applications/NoInfo.app/Contents")->empty());

    // Only A.app's properties stop being readable; it is still listed, first in byte order, with
    // empty properties.
    world->setEntryPropertiesUnreadable("/Applications/A.app", true);
    EXPECT_FALSE(fs->contentsOfDirectory("/Applications")->front().properties);
    // The listing switch fails the whole folder, and turning it off restores the listing.
    world->setFolderListingFails("/Applications", true);
    EXPECT_FALSE(fs->contentsOfDirectory("/Applications"));
    world->setFolderListingFails("/Applications", false);
    EXPECT_TRUE(fs->contentsOfDirectory("/Applications"));

    // After the bundle is removed, its Info.plist cannot be read either.
    EXPECT_TRUE(world->removeDiskEntry("/Applications/A.app"));
    EXPECT_FALSE(fs->propertyList("/Applications/A.app/Contents/Info.plist"));
    // Adding an entry under a folder that does not exist yet gives a /Applications/Deep folder
    // that lists just B.app.
    world->addDiskEntry(
        {"/Applications/Deep/B.app", SimDiskEntryKind::app, "b", SimInfoListState::present, {}});
    EXPECT_EQ(fs->contentsOfDirectory("/Applications/Deep")->size(), 1u);
}

// One app reports the given launch date and the other reports none. Renames then notify observers,
// and the list switches show ended apps and a pid-0 entry.
TEST_F(SimDiskTest, RunningListSwitches) {
    const Date launched = Date::fromTimeIntervalSince1970(1'700'000'000);
    auto world = WorldBuilder()
                     .app(AppBuilder("com.example.dated", "Dated").launchDate(launched))
                     .app(AppBuilder("com.example.undated", "Undated").noLaunchDate())
                     .build(runtime().home());
    auto workspace = world->platform().workspace;
    const pid_t dated = *world->pidOf("Dated");
    EXPECT_EQ(workspace->runningApplication(dated)->launchDate(), launched);
    EXPECT_FALSE(workspace->runningApplication(*world->pidOf("Undated"))->launchDate());

    // The observer runs only after runUntilIdle, and a single rename is counted once.
    int changes = 0;
    Subscription observing = workspace->observeRunningApplications([&] { ++changes; });
    EXPECT_TRUE(world->setLocalizedName(dated, "Datiert"));
    runUntilIdle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(workspace->runningApplication(dated)->localizedName(), "Datiert");

    // With ended apps listed, the quit app stays in runningApplications marked terminated, yet a
    // lookup by its pid finds nothing.
    world->setListsEndedApps(true);
    world->quit(dated);
    world->listPIDZeroEntry("com.example.zero", "Zero");
    int terminated = 0;
    int zero = 0;
    // Each boolean adds as 0 or 1, so each counter tallies the matching entries.
    for (const RunningApplicationRef& app : workspace->runningApplications()) {
        terminated += app->processIdentifier() == dated && app->isTerminated();
        zero += app->processIdentifier() == 0;
    }
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(zero, 1);
    EXPECT_FALSE(workspace->runningApplication(dated));
}

// The launch date is read as seconds since 1970. The app entry's infoList defaults to present, and
// an entry given only a "~/" path defaults to a folder.
TEST_F(SimDiskTest, ScenarioFilesDescribeTheDiskAndLaunchDates) {
    auto parsed = SimScenario::parse(R"({"apps": [{"bundleIdentifier": "com.example.a", "name": "A",
                                                   "launchDate": 1700000000, "reportsLaunchDate": false}],
                                         "disk": [{"path": "/Applications/Tools/H.app", "kind": "app",
                                                   "bundleIdentifier": "com.example.h"},
                                                  {"path": "~/Stuff"}]})");
    // parse returns either the scenario or an error string; the string is printed when parsing
    // fails.
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    const SimScenario& scenario = std::get<SimScenario>(parsed);
    EXPECT_EQ(scenario.apps.at(0).launchDate, Date::fromTimeIntervalSince1970(1'700'000'000));
    EXPECT_FALSE(scenario.apps.at(0).reportsLaunchDate);
    ASSERT_EQ(scenario.disk.size(), 2u);
    EXPECT_EQ(scenario.disk[0], (SimDiskEntrySpec{"/Applications/Tools/H.app",
                                                  SimDiskEntryKind::app,
                                                  "com.example.h",
                                                  SimInfoListState::present,
                                                  {}}));
    EXPECT_EQ(scenario.disk[1].kind, SimDiskEntryKind::folder);

    // Each input is refused with an error string: disk is not an array, the kind is unknown, the
    // path is relative, or the infoList state is unknown.
    const char* refused[] = {
        R"({"disk": {}})",
        R"({"disk": [{"path": "/x", "kind": "socket"}]})",
        R"({"disk": [{"path": "relative"}]})",
        R"({"disk": [{"path": "/x.app", "kind": "app", "infoList": "lost"}]})",
    };
    for (const char* json : refused) {
        EXPECT_TRUE(std::holds_alternative<std::string>(SimScenario::parse(json))) << json;
    }
}

}  // namespace sim_disk_model_test
}  // namespace
}  // namespace ombrix
