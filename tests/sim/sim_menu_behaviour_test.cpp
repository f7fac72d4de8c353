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
namespace sim_menu_behaviour_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// Two apps, A with pid 501 and B with pid 502, each with one item that has a menu; item is A's
// item view as it was right after SetUp.
class SimMenuBehaviourTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        world = WorldBuilder()
                    .version(26)
                    .app(AppBuilder("com.example.a", "A").pid(501).item(ItemBuilder().menu({"Open", "Quit"})))
                    .app(AppBuilder("com.example.b", "B").pid(502).item(ItemBuilder().menu({"Open"})))
                    .build(runtime().home());
        // A has one item, so the loop leaves that one in item.
        for (const SimStatusItemView& v : world->screen().items) {
            if (v.ownerPID == 501) {
                item = v;
            }
        }
    }
    // Bounds of the first menu window in a fresh snapshot, or nullopt while no menu shows.
    std::optional<Rect> menuFrame() const {
        for (const SimWindowView& w : world->screen().windows) {
            if (w.kind == SimWindowKind::menu) {
                return w.bounds;
            }
        }
        return std::nullopt;
    }
    // The item's element: the app's extras menu bar's first child.
    std::optional<AXUIElement> itemElement() const {
        const std::shared_ptr<Accessibility> ax = world->platform().accessibility;
        // Returns nullopt if the app reports no extras menu bar or the bar has no children.
        const AXCopyResult bar = ax->copyAttributeValue(ax->createApplication(501), "AXExtrasMenuBar");
        if (!bar.value || !bar.value->asElement()) {
            return std::nullopt;
        }
        const AXCopyResult children = ax->copyAttributeValue(*bar.value->asElement(), "AXChildren");
        if (!children.value || !children.value->asArray() || children.value->asArray()->empty()) {
            return std::nullopt;
        }
        return children.value->asArray()->front().asElement();
    }
    // Key code 53 down then up, posted straight to pid from the hidSystemState source; whether
    // they arrive depends on setPostEventAllowed.
    void postEscape(pid_t pid) {
        const std::shared_ptr<QuartzEvents> events = world->platform().quartzEvents;
        events->postToPid(pid, *events->makeKeyboardEvent(QuartzEventSource::hidSystemState, 53, true));
        events->postToPid(pid, *events->makeKeyboardEvent(QuartzEventSource::hidSystemState, 53, false));
    }

    std::shared_ptr<SimWorld> world;
    SimStatusItemView item;
};

TEST_F(SimMenuBehaviourTest, AMenuOpensLateMovesAndClosesByItself) {
    // Both keep the item's left edge and a 120 x 54 size; far starts 200 pt down, near 24.
    const Rect far(item.frame.minX(), 200, 120, 54);
    const Rect near(item.frame.minX(), 24, 120, 54);
    // Trace: the click at 0 shows nothing until 700, far from 700, near from 800 (100 after
    // opening), and closed at 1000 (300 after opening); the checks fall at 690, 710, 810 and 1010.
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
    // An id that names no item is refused.
    EXPECT_FALSE(world->setMenuBehaviour(9999, {}));
}

TEST_F(SimMenuBehaviourTest, EscapePostedToTheMenusAppClosesIt) {
    struct Case {
        const char* name;
        pid_t to;
        bool allowed;
        bool closes;
    };
    // Only an Escape posted to the menu's own app, with posting allowed, closes it.
    for (const Case c : {Case{"its app", 501, true, true}, Case{"another app", 502, true, false},
                         Case{"posting refused", 501, false, false}}) {
        SCOPED_TRACE(c.name);
        // Posting is allowed and keyDown(53) clears any menu a previous case left open before the
        // click opens a new one.
        world->setPostEventAllowed(true);
        world->keyDown(53);
        world->click(item.frame.center());
        ASSERT_TRUE(menuFrame());
        // The case's permission is set only after the menu is open, so it applies just to the
        // posted Escape.
        world->setPostEventAllowed(c.allowed);
        postEscape(c.to);
        runUntilIdle();
        EXPECT_EQ(menuFrame().has_value(), !c.closes);
    }
}

TEST_F(SimMenuBehaviourTest, APressThatReturnsLateOpensTheMenuFirst) {
    SimAccessibilitySpec slow;
    // The press on A's item takes 3 s to return.
    slow.pressReturnsAfter = std::chrono::seconds(3);
    ASSERT_TRUE(world->setAccessibility(501, slow));
    const std::shared_ptr<Accessibility> ax = world->platform().accessibility;
    const std::optional<AXUIElement> element = itemElement();
    ASSERT_TRUE(element);
    const Instant start = now();
    // The press runs apart with its own clock: there it returns after 3 s, while the test's clock
    // stays at start, yet the menu is already open, so the menu opens before the press returns.
    runtime().runApart([&] {
        EXPECT_EQ(ax->performAction(*element, "AXPress"), AXError::success);
        EXPECT_EQ(Runtime::current().clock().now() - start, std::chrono::seconds(3));
    });
    EXPECT_EQ(now(), start);
    EXPECT_TRUE(menuFrame());
}

TEST_F(SimMenuBehaviourTest, AnAppThatOpensOnlyOnClickIgnoresPressesButNotPostedClicks) {
    // A's item ignores accessibility presses and opens only on a click.
    ASSERT_TRUE(world->setMenuBehaviour(item.id, {.opensOnlyOnClick = true}));
    const std::shared_ptr<Accessibility> ax = world->platform().accessibility;
    const std::optional<AXUIElement> element = itemElement();
    ASSERT_TRUE(element);
    for (const char* action : {"AXPress", "AXShowMenu"}) {
        // Both actions report success though no menu opens.
        EXPECT_EQ(ax->performAction(*element, action), AXError::success);
        runUntilIdle();
        EXPECT_EQ(menuFrame(), std::nullopt) << action;
    }
    // A right click posted at the HID tap opens it as the person's would.
    const std::shared_ptr<QuartzEvents> events = world->platform().quartzEvents;
    // A right button down then up at the item's centre, posted at the HID tap.
    for (uint32_t type : {HIDEventType::rightMouseDown, HIDEventType::rightMouseUp}) {
        events->post(QuartzEventTap::hid,
                     *events->makeMouseEvent(QuartzEventSource::hidSystemState, type, item.frame.center()));
    }
    runUntilIdle();
    EXPECT_TRUE(menuFrame());
}

TEST_F(SimMenuBehaviourTest, AHiddenOrFadedBarTakesNoClickOnItsIcons) {
    struct Case {
        const char* name;
        bool hidden;
        bool faded;
        bool opens;
    };
    // Both flags are set in every case, so a previous case's flags never carry over.
    for (const Case c : {Case{"shown", false, false, true}, Case{"hidden", true, false, false},
                         Case{"faded", false, true, false}}) {
        SCOPED_TRACE(c.name);
        world->setMenuBarHidden(c.hidden);
        world->setMenuBarFaded(c.faded);
        world->click(item.frame.center());
        runUntilIdle();
        EXPECT_EQ(menuFrame().has_value(), c.opens);
        // Closes the menu the shown case opened, so the next case starts with none.
        world->keyDown(53);
        runUntilIdle();
    }
}

}  // namespace sim_menu_behaviour_test
}  // namespace
}  // namespace ombrix
