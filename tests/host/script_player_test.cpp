#include "host/script_player.h"

#include <gtest/gtest.h>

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
    };
    for (const auto& c : cases) {
        const auto error = player.play(HostScript{{c.action}});
        ASSERT_TRUE(error.has_value()) << c.says;
        EXPECT_EQ(error->message, c.says);
    }
    EXPECT_FALSE(player.play(HostScript{{HostScript::Activate{"Finder"}, HostScript::Quit{"Dock"}}}));
}

}  // namespace
}  // namespace ombrix
