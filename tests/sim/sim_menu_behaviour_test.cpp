// How other apps' status item menus open on the simulated Mac: late, elsewhere, moving, closing by
// themselves, closed by an Escape posted to their app; and a press that returns late.
#include <gtest/gtest.h>

#include <optional>

#include "platform/hid_state.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class SimMenuBehaviourTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        world = WorldBuilder()
                    .version(26)
                    .app(AppBuilder("com.example.a", "A").pid(501).item(ItemBuilder().menu({"Open", "Quit"})))
                    .app(AppBuilder("com.example.b", "B").pid(502).item(ItemBuilder().menu({"Open"})))
                    .build(runtime().home());
        for (const SimStatusItemView& v : world->screen().items) {
            if (v.ownerPID == 501) {
                item = v;
            }
        }
    }
    std::optional<Rect> menuFrame() const {
        for (const SimWindowView& w : world->screen().windows) {
            if (w.kind == SimWindowKind::menu) {
                return w.bounds;
            }
        }
        return std::nullopt;
    }
    void postEscape(pid_t pid) {
        const std::shared_ptr<QuartzEvents> events = world->platform().quartzEvents;
        events->postToPid(pid, *events->makeKeyboardEvent(QuartzEventSource::hidSystemState, 53, true));
        events->postToPid(pid, *events->makeKeyboardEvent(QuartzEventSource::hidSystemState, 53, false));
    }

    std::shared_ptr<SimWorld> world;
    SimStatusItemView item;
};

TEST_F(SimMenuBehaviourTest, AMenuOpensLateMovesAndClosesByItself) {
    const Rect far(item.frame.minX(), 200, 120, 54);
    const Rect near(item.frame.minX(), 24, 120, 54);
    ASSERT_TRUE(world->setMenuBehaviour(item.id, {.delay = milliseconds(700),
                                                  .frame = far,
                                                  .moves = {{milliseconds(100), near}},
                                                  .closesAfter = milliseconds(300)}));
    world->click(item.frame.center());
    advance(milliseconds(690));
    EXPECT_EQ(menuFrame(), std::nullopt);
    advance(milliseconds(20));
    EXPECT_EQ(menuFrame(), far);
    advance(milliseconds(100));
    EXPECT_EQ(menuFrame(), near);
    advance(milliseconds(200));
    EXPECT_EQ(menuFrame(), std::nullopt);
    EXPECT_FALSE(world->setMenuBehaviour(9999, {}));
}

TEST_F(SimMenuBehaviourTest, EscapePostedToTheMenusAppClosesIt) {
    struct Case {
        const char* name;
        pid_t to;
        bool allowed;
        bool closes;
    };
    for (const Case c : {Case{"its app", 501, true, true}, Case{"another app", 502, true, false},
                         Case{"posting refused", 501, false, false}}) {
        SCOPED_TRACE(c.name);
        world->setPostEventAllowed(true);
        world->keyDown(53);
        world->click(item.frame.center());
        ASSERT_TRUE(menuFrame());
        world->setPostEventAllowed(c.allowed);
        postEscape(c.to);
        runUntilIdle();
        EXPECT_EQ(menuFrame().has_value(), !c.closes);
    }
}

TEST_F(SimMenuBehaviourTest, APressThatReturnsLateOpensTheMenuFirst) {
    SimAccessibilitySpec slow;
    slow.pressReturnsAfter = std::chrono::seconds(3);
    ASSERT_TRUE(world->setAccessibility(501, slow));
    const std::shared_ptr<Accessibility> ax = world->platform().accessibility;
    // The item's element: the app's extras menu bar's first child.
    const AXCopyResult bar = ax->copyAttributeValue(ax->createApplication(501), "AXExtrasMenuBar");
    ASSERT_TRUE(bar.value && bar.value->asElement());
    const AXCopyResult children = ax->copyAttributeValue(*bar.value->asElement(), "AXChildren");
    ASSERT_TRUE(children.value && children.value->asArray() && !children.value->asArray()->empty());
    const std::optional<AXUIElement> element = children.value->asArray()->front().asElement();
    ASSERT_TRUE(element);
    const Instant start = now();
    runtime().runApart([&] {
        EXPECT_EQ(ax->performAction(*element, "AXPress"), AXError::success);
        EXPECT_EQ(Runtime::current().clock().now() - start, std::chrono::seconds(3));
    });
    EXPECT_EQ(now(), start);
    EXPECT_TRUE(menuFrame());
}

}  // namespace
}  // namespace ombrix
