#include <gtest/gtest.h>

#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

class SimFileSystemTest : public testing::RuntimeTest {};

TEST_F(SimFileSystemTest, ResolvesLinksAndStandardises) {
    auto parsed = SimScenario::parse(R"({"symbolicLinks": {"/Applications/Tools": "/Volumes/Work/Tools",
                                         "/Volumes/Work/Tools/Latest.app": "Versions/B.app",
                                         "/loop/a": "/loop/b", "/loop/b": "/loop/a",
                                         "~/Apps": "/Applications"}})");
    ASSERT_TRUE(std::holds_alternative<SimScenario>(parsed)) << std::get<std::string>(parsed);
    auto world = SimWorld::make(std::get<SimScenario>(parsed), runtime().home());
    auto fs = world->platform().fileSystem;
    std::string home = fs->homeDirectory();
    EXPECT_EQ(home, runtime().home().string());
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
    for (const Case& c : cases) {
        EXPECT_EQ(fs->resolvingSymbolicLinks(c.path), c.resolved) << c.path;
    }
    // A loop of links ends instead of spinning.
    EXPECT_FALSE(fs->resolvingSymbolicLinks("/loop/a/x").empty());
    EXPECT_EQ(fs->displayName("/Applications/Tool.app/"), "Tool.app");
    EXPECT_EQ(fs->displayName("/"), "");

    EXPECT_FALSE(std::holds_alternative<SimScenario>(SimScenario::parse(R"({"symbolicLinks": {"/a": 3}})")));
}

}  // namespace
}  // namespace ombrix
