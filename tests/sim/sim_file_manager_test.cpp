// The simulated disk: copies keep attributes, refuse an occupied destination, and the Trash numbers names.
#include <cerrno>

#include <gtest/gtest.h>

#include "sim/sim_file_manager_model.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_file_manager_test {

// Each test gets a world with Tool.app installed in /Applications but not running; files is the
// program's file manager over that world.
class SimFileManagerTest : public testing::RuntimeTest {
protected:
    std::shared_ptr<SimWorld> world = testing::WorldBuilder()
                                          .app(testing::AppBuilder("com.example.tool", "Tool").notRunning())
                                          .build(runtime().home());
    std::shared_ptr<FileManager> files = world->platform().fileManager;
};

TEST_F(SimFileManagerTest, ACopyOfABundleIsABundleWithItsAttributes) {
    // The copy keeps the extended attribute on the copied bundle and on the items inside it, six
    // in all. The copy is also a bundle with the same code signature.
    world->setExtendedAttribute("/Applications/Tool.app", "com.apple.quarantine");
    EXPECT_EQ(files->copyItem("/Applications/Tool.app", "/Users/Shared/Tool.app"), std::nullopt);
    EXPECT_EQ(world->itemsWithExtendedAttribute("/Users/Shared/Tool.app", "com.apple.quarantine").size(), 6u);
    EXPECT_TRUE(
        std::holds_alternative<BundleInfo>(world->platform().bundles->bundle("/Users/Shared/Tool.app")));
    EXPECT_EQ(world->platform().codeSignatures->signature("/Users/Shared/Tool.app"),
              world->platform().codeSignatures->signature("/Applications/Tool.app"));

    // Copying again to the same destination fails with EEXIST instead of overwriting, and a
    // missing source fails with ENOENT; a successful copy returns nullopt.
    EXPECT_EQ(files->copyItem("/Applications/Tool.app", "/Users/Shared/Tool.app")->code, EEXIST);
    EXPECT_EQ(files->copyItem("/Applications/Missing.app", "/Users/Shared/Missing.app")->code, ENOENT);
}

TEST_F(SimFileManagerTest, RemovingAnAttributeAnswersLikeRemovexattr) {
    world->setExtendedAttribute("/Applications/Tool.app", "com.apple.quarantine", true, false);
    // Removal returns 0 the first time, the model's no-attribute code once the attribute is gone,
    // and ENOENT for a missing path.
    EXPECT_EQ(files->removeExtendedAttribute("/Applications/Tool.app", "com.apple.quarantine", true), 0);
    EXPECT_EQ(files->removeExtendedAttribute("/Applications/Tool.app", "com.apple.quarantine", true),
              SimFileManagerModel::kNoAttribute);
    EXPECT_EQ(files->removeExtendedAttribute("/nowhere", "com.apple.quarantine", true), ENOENT);
    // contentsDeeply lists what lies below the given path, starting with Contents, not the path
    // itself.
    EXPECT_EQ(files->contentsDeeply("/Applications/Tool.app").front(), "/Applications/Tool.app/Contents");
}

TEST_F(SimFileManagerTest, TheTrashTakesItemsAndNumbersANameItAlreadyHolds) {
    // A second Tool.app elsewhere makes the second trash collide on name, so the Trash stores it
    // as "Tool 2.app", with the number placed before the extension.
    world->placeItem("/Users/Shared/Tool.app");
    const std::string trash = world->home().string() + "/.Trash/";
    EXPECT_EQ(std::get<std::string>(files->trashItem("/Applications/Tool.app")), trash + "Tool.app");
    EXPECT_EQ(std::get<std::string>(files->trashItem("/Users/Shared/Tool.app")), trash + "Tool 2.app");
    EXPECT_FALSE(world->fileExists("/Applications/Tool.app"));
    EXPECT_TRUE(world->fileExists(trash + "Tool 2.app"));
    // Trashing a path that has already been moved away fails with ENOENT.
    EXPECT_EQ(std::get<FileError>(files->trashItem("/Applications/Tool.app")).code, ENOENT);
}

}  // namespace sim_file_manager_test
}  // namespace
}  // namespace ombrix
