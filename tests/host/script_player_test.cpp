#include "host/script_player.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/menus.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

class ScriptPlayerTest : public testing::RuntimeTest {};

TEST_F(ScriptPlayerTest, QuittingOrActivatingSaysWhyNot) {
    auto world = testing::WorldBuilder().build(runtime().home());
    Compositor compositor;
    ScriptPlayer player(*world, runtime(), compositor);
    const struct {
        HostScript::Action action;
        std::string says;
    } cases[] = {
        // Listed among the processes, yet no application.
        {HostScript::Quit{"Window Server"}, "\"Window Server\" cannot be quit: it is a system process"},
        {HostScript::Activate{"Window Server"},
         "\"Window Server\" cannot be activated: it is a system process"},
        {HostScript::Quit{"com.example.nowhere"}, "no app \"com.example.nowhere\" runs"},
        {HostScript::Activate{"Nowhere"}, "no app \"Nowhere\" runs"},
        {HostScript::Choose{"Rename"}, "no open menu of the program has an item \"Rename\""},
        {HostScript::Choose{}, "no menu of the program is open"},
        {HostScript::Type{"hello"}, "the program has no key window to type into"},
    };
    for (const auto& c : cases) {
        const auto error = player.play(HostScript{{c.action}});
        ASSERT_TRUE(error.has_value()) << c.says;
        EXPECT_EQ(error->message, c.says);
    }
    EXPECT_FALSE(player.play(HostScript{{HostScript::Activate{"Finder"}, HostScript::Quit{"Dock"}}}));
}

TEST_F(ScriptPlayerTest, ChoosingPicksAnItemOfTheProgramsOpenMenuOrDismissesIt) {
    auto world = testing::WorldBuilder().build(runtime().home());
    Compositor compositor;
    ScriptPlayer player(*world, runtime(), compositor);
    std::vector<std::string> returned;
    auto menu = Menu::make();
    menu->addItem(MenuItem::make("Rename"));
    auto record = [&](std::shared_ptr<MenuItem> chosen) { returned.push_back(chosen ? chosen->title : "-"); };
    ASSERT_TRUE(world->platform().menus->popUp(menu, Point{200, 400}, record));
    EXPECT_FALSE(player.play(HostScript{{HostScript::Choose{"Rename"}}}));
    ASSERT_TRUE(world->platform().menus->popUp(menu, Point{200, 400}, record));
    EXPECT_FALSE(player.play(HostScript{{HostScript::Choose{}}}));
    EXPECT_EQ(returned, (std::vector<std::string>{"Rename", "-"}));
}

}  // namespace
}  // namespace ombrix
