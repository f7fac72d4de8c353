// The simulated Mac's save panels, the program bundle's text resources and the log store's switch.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_save_panels_test {

class SimSavePanelsTest : public testing::RuntimeTest {
protected:
    std::shared_ptr<SimWorld> world = testing::WorldBuilder().build(runtime().home());
    std::vector<std::pair<int, std::optional<std::string>>> endings;

    // Opens a panel limited to plain text that may create folders, with `name` as the suggested
    // file name. The handler captures `this`, so it must not fire after the fixture is gone; each
    // ending appends to `endings` in the order panels finish.
    void begin(std::string name) {
        world->platform().savePanels->begin({.allowedContentTypes = {"public.plain-text"},
                                             .canCreateDirectories = true,
                                             .suggestedName = std::move(name)},
                                            [this](int response, std::optional<std::string> path) {
                                                endings.emplace_back(response, std::move(path));
                                            });
    }
};

TEST_F(SimSavePanelsTest, SavesTheSuggestedNameInTheChosenFolderOrCancels) {
    // With no panel open, saveFile has nothing to end and returns false.
    EXPECT_FALSE(world->saveFile("~/Documents"));
    begin("Report.txt");
    // A folder ending in a slash gets the suggested name appended, and "~" becomes the world's
    // home, giving home + "/Documents/Report.txt".
    ASSERT_TRUE(world->saveFile("~/Documents/"));
    begin("Other.txt");
    // Passing nullopt picks Cancel, which is recorded as the Cancel response with no path.
    ASSERT_TRUE(world->saveFile(std::nullopt));
    begin("Third.txt");
    begin("Fourth.txt");  // a new panel ends the one before with Cancel
    // An absolute folder is used as it stands, so the path is "/Volumes/Work/Fourth.txt" with no
    // home prefix.
    ASSERT_TRUE(world->saveFile("/Volumes/Work"));
    // All four panels are ended by now, so no open panel is left to save.
    EXPECT_FALSE(world->saveFile(std::nullopt));

    const std::string home = world->home().string();
    // Third.txt's Cancel comes from Fourth.txt's begin, before Fourth.txt is saved, so it is third
    // in the list.
    EXPECT_EQ(endings, (std::vector<std::pair<int, std::optional<std::string>>>{
                           {SavePanels::kResponseOK, home + "/Documents/Report.txt"},
                           {SavePanels::kResponseCancel, std::nullopt},
                           {SavePanels::kResponseCancel, std::nullopt},
                           {SavePanels::kResponseOK, "/Volumes/Work/Fourth.txt"},
                       }));
    // Every panel that was begun is listed in begin order, including those already ended.
    const auto panels = world->savePanels();
    ASSERT_EQ(panels.size(), 4u);
    EXPECT_TRUE(panels[0].options.canCreateDirectories);
    EXPECT_EQ(panels[0].savedPath, home + "/Documents/Report.txt");
    EXPECT_FALSE(panels[3].isOpen);
}

TEST_F(SimSavePanelsTest, TextResourcesOfTheProgramsBundle) {
    // This handle reads the world's current resources, so the later setBundleTextResource calls
    // show up through it.
    const auto bundles = world->platform().bundles;
    EXPECT_TRUE(bundles->textResource("fmt", "txt"));
    EXPECT_FALSE(bundles->textResource("nothing", "txt"));
    // A name that climbs out of the bundle folder with "../" finds nothing.
    EXPECT_FALSE(bundles->textResource("../strings", "json"));
    // Resources are keyed by name and extension joined with a dot; nullopt removes one.
    world->setBundleTextResource("fmt.txt", std::nullopt);
    EXPECT_FALSE(bundles->textResource("fmt", "txt"));
    world->setBundleTextResource("new.txt", std::string("words"));
    EXPECT_EQ(bundles->textResource("new", "txt"), "words");
}

TEST_F(SimSavePanelsTest, TheLogStoreOpensUnlessSwitchedOff) {
    // Taken before logging, so the one entry falls inside the window that entriesSince reads.
    const Instant start = runtime().clock().now();
    Logger("com.velmorn.ombrix", "test").notice("kept");
    // The result holds either the entries found or, when reading fails, a string reason.
    const auto read = world->platform().processLog->entriesSince(start, "com.velmorn.ombrix");
    ASSERT_TRUE(std::holds_alternative<std::vector<LogEntry>>(read));
    EXPECT_EQ(std::get<std::vector<LogEntry>>(read).size(), 1u);
    // After this, reads fail with the given text as their reason.
    world->setLogStoreFailure("closed");
    EXPECT_EQ(std::get<std::string>(world->platform().processLog->entriesSince(start, "com.velmorn.ombrix")),
              "closed");
}

}  // namespace sim_save_panels_test
}  // namespace
}  // namespace ombrix
