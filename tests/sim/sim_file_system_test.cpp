/*
 * Checks path handling in the simulated file system: resolving symbolic links declared in a
 * scenario, standardising paths, display names, and mapping the home folder onto a real storage
 * folder. Scenarios are parsed from JSON and turned into a world by SimWorld::make. The home the
 * program sees is SimScenario::kHomeFolder, whatever storage folder make was given, while files of
 * that home are written under the storage folder. It also checks that every scenario field naming
 * a path accepts only an absolute path or one starting with "~/", and that the error names the
 * field's place.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_file_system_test {

class SimFileSystemTest : public testing::RuntimeTest {};

TEST_F(SimFileSystemTest, ResolvesLinksAndStandardises) {
    // The links are a folder link onto another volume, a relative link resolved against its own
    // folder, a two-link loop, and a link from the home.
    auto parsed = SimScenario::parse(R"({"symbolicLinks": {"/Applications/Tools": "/Volumes/Work/Tools",
                                         "/Volumes/Work/Tools/Latest.app": "Versions/B.app",
                                         "/loop/a": "/loop/b", "/loop/b": "/loop/a",
                                         "~/Apps": "/Applications"}})");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home());
    auto fs = world->platform().fileSystem;
    std::string home = fs->homeDirectory();
    EXPECT_EQ(home, SimScenario::kHomeFolder);
    // Each case pairs an input path with its resolved, standardised form.
    struct Case {
        std::string path;
        std::string resolved;
    } cases[] = {
        {"/Applications/Foo.app", "/Applications/Foo.app"},
        {"/Applications//Foo.app/", "/Applications/Foo.app"},
        {"/Applications/./Utilities/../Foo.app", "/Applications/Foo.app"},
        {"/Applications/Tools/X.app/Contents", "/Volumes/Work/Tools/X.app/Contents"},
        // A link inside a link's target, relative to its own folder.
        {"/Applications/Tools/Latest.app", "/Volumes/Work/Tools/Versions/B.app"},
        {home + "/Apps/Foo.app", "/Applications/Foo.app"},
        {"relative/./x", "relative/x"},
        {"/", "/"},
    };
    // Worked example: /Applications/Tools/Latest.app first becomes /Volumes/Work/Tools/Latest.app,
    // whose own link Versions/B.app is joined to /Volumes/Work/Tools. Relative inputs are
    // standardised but stay relative.
    for (const Case& c : cases) {
        EXPECT_EQ(fs->resolvingSymbolicLinks(c.path), c.resolved) << c.path;
    }
    // A loop of links ends instead of spinning.
    EXPECT_FALSE(fs->resolvingSymbolicLinks("/loop/a/x").empty());
    // displayName ignores a trailing slash, and the root has an empty name.
    EXPECT_EQ(fs->displayName("/Applications/Tool.app/"), "Tool.app");
    EXPECT_EQ(fs->displayName("/"), "");

    // A link whose target is not a string is refused.
    EXPECT_FALSE(std::holds_alternative<SimScenario>(SimScenario::parse(R"({"symbolicLinks": {"/a": 3}})")));
}

TEST_F(SimFileSystemTest, TheHomeIsOneFixedPathAndItsFilesLieInTheStorageFolder) {
    auto parsed =
        SimScenario::parse(R"({"apps": [{"name": "Dispatch", "path": "~/Applications/Dispatch.app"}]})");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    // The storage folder is a real directory under the runtime's home, separate from the home path
    // the program sees.
    const std::filesystem::path storage = runtime().home() / "storage";
    auto world = SimWorld::make(std::get<SimScenario>(parsed), storage);
    auto fs = world->platform().fileSystem;
    const std::string home = SimScenario::kHomeFolder;
    EXPECT_EQ(fs->homeDirectory(), home);

    // Nothing the system reads names the storage folder.
    bool listed = false;
    // The process list reports the app's bundle under the home, not under the storage folder.
    for (const SimProcessView& process : world->processes()) {
        listed = listed || process.bundlePath == home + "/Applications/Dispatch.app";
    }
    EXPECT_TRUE(listed);

    // Files of the home are real files in the storage folder, and only there.
    const std::string store = world->assessmentPolicyStorePath().string();
    ASSERT_TRUE(store.starts_with(home + "/"));
    // Turning the store on writes a real file, whose storage path is the store path with the home
    // prefix and its slash cut off; home + "/x/y" maps to storage / "x/y".
    world->setAssessmentPolicyStore(true);
    EXPECT_TRUE(std::filesystem::exists(storage / store.substr(home.size() + 1)));
    EXPECT_TRUE(fs->fileExists(store));
    EXPECT_EQ(fs->fileSystemRepresentation(store), (storage / store.substr(home.size() + 1)).string());
    // The home itself maps to the storage folder.
    EXPECT_EQ(fs->fileSystemRepresentation(home), storage.string());
    // A path beside the home only begins like it.
    EXPECT_EQ(fs->fileSystemRepresentation(home + "2/a"), home + "2/a");
    // Paths outside the home map to themselves.
    EXPECT_EQ(fs->fileSystemRepresentation("/Applications/Tool.app"), "/Applications/Tool.app");
}

// Every place a scenario names with "~/" lies in the home, as the program reads it: an app's bundle and
// executable there exist for the file system as the bundle does, the program's own bundle and a desktop
// picture are there too, and nothing the program sees keeps the "~".
TEST_F(SimFileSystemTest, EveryPlaceAScenarioNamesInTheHomeIsTheHomes) {
    // The scenario names the program's own bundle, a desktop picture, an app with its executable,
    // and a disk entry, all under "~/".
    auto parsed = SimScenario::parse(R"({
        "own": {"path": "~/Downloads/Ombrix.app"},
        "displays": [{"width": 1440, "height": 900, "desktopPicture": "~/Pictures/Sky.png"}],
        "apps": [{"name": "Dispatch", "path": "~/Applications/Dispatch.app",
                  "executable": "~/Applications/Dispatch.app/Contents/MacOS/Send"}],
        "disk": [{"path": "~/Applications/Tools/Helper.app", "kind": "app"}]})");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home() / "storage");
    const Platform platform = world->platform();
    const std::string home = SimScenario::kHomeFolder;

    // The ~/Applications folder exists because bundles were placed under it, while a bundle that
    // no scenario names does not exist.
    for (const std::string& path : {home + "/Applications/Dispatch.app", home + "/Applications",
                                    home + "/Applications/Tools/Helper.app"}) {
        EXPECT_TRUE(platform.fileSystem->fileExists(path)) << path;
    }
    EXPECT_FALSE(platform.fileSystem->fileExists(home + "/Applications/Elsewhere.app"));
    EXPECT_EQ(platform.bundles->mainBundle().bundlePath, home + "/Downloads/Ombrix.app");
    for (const SimProcessView& process : world->processes()) {
        if (process.name == "Dispatch") {
            EXPECT_EQ(process.executablePath, home + "/Applications/Dispatch.app/Contents/MacOS/Send");
        }
        if (process.isOwn) {
            EXPECT_EQ(process.bundlePath, home + "/Downloads/Ombrix.app");
        }
    }
    // The desktop image URL is a file URL built from the expanded home path.
    EXPECT_EQ(platform.workspace->desktopImageURL(1), "file://" + home + "/Pictures/Sky.png");
    EXPECT_TRUE(
        std::holds_alternative<std::string>(platform.fileManager->readFile(home + "/Pictures/Sky.png", 16)));

    // "~" alone, another person's home and a relative path name no place on the Mac.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"apps": [{"name": "A", "path": "~guest/Applications/A.app"}]})", "scenario.apps[0].path"},
        {R"({"apps": [{"name": "A", "path": "Applications/A.app"}]})", "scenario.apps[0].path"},
        {R"({"apps": [{"name": "A", "executable": "~"}]})", "scenario.apps[0].executable"},
        {R"({"own": {"path": "Ombrix.app"}})", "scenario.own.path"},
        {R"({"displays": [{"desktopPicture": "~Pictures/Sky.png"}]})", "scenario.displays[0].desktopPicture"},
        {R"({"symbolicLinks": {"Tools": "/Volumes/Work/Tools"}})", "scenario.symbolicLinks.Tools"},
    };
    // Every refusal names the JSON place of the bad field, using dotted keys and array indexes,
    // followed by one fixed message.
    for (const auto& [json, place] : refused) {
        auto refusal = SimScenario::parse(json);
        ASSERT_TRUE(std::holds_alternative<std::string>(refusal)) << json;
        EXPECT_EQ(std::get<std::string>(refusal),
                  std::string(place) + ": expected an absolute path or one in the home folder (\"~/\")");
    }
}

}  // namespace sim_file_system_test
}  // namespace
}  // namespace ombrix
