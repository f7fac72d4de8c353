/*
 * Plays host scripts through ScriptPlayer against a simulated world built for each test, with its
 * own Compositor. Each play returns nothing when every action succeeds, or an error whose message,
 * or whose text prefixed with the failing action's index, says why it stopped. The tests cover
 * refusals of quitting, activating, choosing, typing and clicking; Dock badges; choices in an open
 * menu; Command-drags of status items; clicks on elements scrolled out of their window; and
 * modifier holds meant for a relaunch.
 */
#include "host/script_player.h"

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/menus.h"
#include "platform/window.h"
#include "platform/windows.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace script_player_test {

class ScriptPlayerTest : public testing::RuntimeTest {};

// Each case is played as a one-action script and must fail with exactly the message shown.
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
        {HostScript::Click{HostScript::Target{std::nullopt, std::nullopt, false, "72°, WeatherDrop"}},
         "no element \"72°, WeatherDrop\" in the program's shown windows"},
    };
    for (const auto& c : cases) {
        const auto error = player.play(HostScript{{c.action}});
        ASSERT_TRUE(error.has_value()) << c.says;
        EXPECT_EQ(error->message, c.says);
    }
    // Activating Finder and quitting Dock in the same default world succeed, so the refusals above
    // come from the named targets, not from the actions themselves.
    EXPECT_FALSE(player.play(HostScript{{HostScript::Activate{"Finder"}, HostScript::Quit{"Dock"}}}));
}

TEST_F(ScriptPlayerTest, ADockBadgeGoesOnARunningAppsDockTileOnly) {
    auto world = testing::WorldBuilder()
                     .app(testing::AppBuilder("com.example.mail", "Mail").regular())
                     .app(testing::AppBuilder("com.example.agent", "Agent").items(1))
                     .build(runtime().home());
    Compositor compositor;
    ScriptPlayer player(*world, runtime(), compositor);
    // The badge is read back from the world by the app's bundle path, not by its identifier.
    auto badgeOfMail = [&] { return world->dockBadge("/Applications/Mail.app"); };
    ASSERT_FALSE(player.play(HostScript{{HostScript::DockBadge{"com.example.mail", "3"}}}));
    EXPECT_EQ(badgeOfMail(), "3");
    // A badge of none clears the one that was set before.
    ASSERT_FALSE(player.play(HostScript{{HostScript::DockBadge{"com.example.mail", std::nullopt}}}));
    EXPECT_EQ(badgeOfMail(), std::nullopt);

    // The agent has a status item but is not a regular app, and the Dock process itself has no
    // tile, so both are refused. An app that does not run is refused with the message used for
    // quitting and activating.
    const struct {
        std::string app;
        std::string says;
    } refused[] = {
        {"com.example.agent", "\"com.example.agent\" has no Dock tile to badge"},
        {"com.apple.dock", "\"com.apple.dock\" has no Dock tile to badge"},
        {"com.example.nowhere", "no app \"com.example.nowhere\" runs"},
    };
    for (const auto& c : refused) {
        const auto error = player.play(HostScript{{HostScript::DockBadge{c.app, "1"}}});
        ASSERT_TRUE(error.has_value()) << c.app;
        EXPECT_EQ(error->message, c.says);
    }
}

TEST_F(ScriptPlayerTest, ChoosingPicksAnItemOfTheProgramsOpenMenuOrDismissesIt) {
    auto world = testing::WorldBuilder().build(runtime().home());
    Compositor compositor;
    ScriptPlayer player(*world, runtime(), compositor);
    std::vector<std::string> returned;
    auto menu = Menu::make();
    menu->addItem(MenuItem::make("Rename"));
    // The pop-up's callback receives the chosen item, or null when the menu is dismissed; "-"
    // records a dismissal.
    auto record = [&](std::shared_ptr<MenuItem> chosen) { returned.push_back(chosen ? chosen->title : "-"); };
    ASSERT_TRUE(world->platform().menus->popUp(menu, Point{200, 400}, record));
    // Choosing by title picks the item from the menu the program has open.
    EXPECT_FALSE(player.play(HostScript{{HostScript::Choose{"Rename"}}}));
    ASSERT_TRUE(world->platform().menus->popUp(menu, Point{200, 400}, record));
    // Choosing with no title dismisses the open menu without picking anything.
    EXPECT_FALSE(player.play(HostScript{{HostScript::Choose{}}}));
    EXPECT_EQ(returned, (std::vector<std::string>{"Rename", "-"}));
}

TEST_F(ScriptPlayerTest, ADragBesideAnItemLandsTheIconOnItsLeftAndOneOntoItsCentreOnItsRight) {
    auto world =
        testing::WorldBuilder()
            .app(testing::AppBuilder("com.example.a", "a").item(testing::ItemBuilder().identifier("a")))
            .app(testing::AppBuilder("com.example.b", "b").item(testing::ItemBuilder().identifier("b")))
            .app(testing::AppBuilder("com.example.c", "c").item(testing::ItemBuilder().identifier("c")))
            .build(runtime().home());
    Compositor compositor;
    ScriptPlayer player(*world, runtime(), compositor);
    // One second passes in the simulated runtime before the status items on screen are read.
    runtime().advance(seconds(1));
    auto order = [&] {
        std::string owners;
        // Only the test apps' items count, read left to right, so with three one-letter owners the
        // order string is three characters long, for example "abc".
        for (const SimStatusItemView& item : world->screen().items) {
            if (item.ownerBundleIdentifier.value_or("").starts_with("com.example.")) {
                owners += item.ownerName;
            }
        }
        return owners;
    };
    const std::string before = order();
    ASSERT_EQ(before.size(), 3u);
    // Items are named "<owner name>/<identifier>", both the app's one letter here.
    const std::string middle = std::string{before[1], '/', before[1]};
    const std::string right = std::string{before[2], '/', before[2]};

    HostScript::Target onto{std::nullopt, middle};
    // The target without the beside flag is the middle item's centre; the item dropped there stays
    // on the middle item's right.
    ASSERT_FALSE(player.play(HostScript{{HostScript::CommandDrag{{std::nullopt, right}, onto}}}));
    EXPECT_EQ(order(), before);  // dropped on the middle item's centre: still right of it
    // With the beside flag set, the drop lands on the middle item's left, so the rightmost item
    // moves into the middle: "abc" becomes "acb".
    HostScript::Target beside{std::nullopt, middle, true};
    ASSERT_FALSE(player.play(HostScript{{HostScript::CommandDrag{{std::nullopt, right}, beside}}}));
    EXPECT_EQ(order(), (std::string{before[0], before[2], before[1]}));
}

TEST_F(ScriptPlayerTest, AClickByLabelRefusesAnElementScrolledOutOfItsWindow) {
    auto world = testing::WorldBuilder().display(1440, 900).build(runtime().home());
    Compositor compositor;
    ScriptPlayer player(*world, runtime(), compositor);
    // Window-server (20, 100) to (320, 300) on the 900-point-high screen.
    auto window = world->platform().windows->makeWindow(Rect(20, 600, 300, 200), WindowStyleMask::borderless);
    // Counts only the left mouse-down events that reach the window, one for each click delivered.
    int clicks = 0;
    window->setEventHandler(
        [&](const Event& event) { clicks += event.type == EventType::leftMouseDown ? 1 : 0; });
    WindowAccessibilityElement content{"AXGroup", "", "", "", Rect(0, 0, 300, 200), {}, {}};
    content.children = {
        {"AXButton", "Shown", "", "", Rect(10, 10, 80, 20), {"AXPress"}, {}},
        // Laid out past the end of a list the window shows only the top of.
        {"AXButton", "Below", "", "", Rect(10, 420, 80, 20), {"AXPress"}, {}},
    };
    window->setAccessibilityContent(content, nullptr);
    window->orderFront();
    runtime().runUntilIdle();

    auto clickOn = [](const char* label) {
        return HostScript::Click{HostScript::Target{std::nullopt, std::nullopt, false, label}};
    };
    // The element inside the window is clicked and its window receives exactly one mouse-down.
    EXPECT_FALSE(player.play(HostScript{{clickOn("Shown")}}));
    EXPECT_EQ(clicks, 1);
    // The Advance is action 0, so the refused click is reported as action 1. The point (70, 530)
    // is the button's centre in window-server coordinates: x is 20 + 10 + 80 / 2 = 70, and y is
    // 100 + 420 + 20 / 2 = 530. This lies below the window, which ends at 300.
    const auto refused = player.play(HostScript{{HostScript::Advance{seconds(1)}, clickOn("Below")}});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text(),
              "action 1: the element \"Below\" lies outside its window at (70, 530), scrolled out of view: "
              "scroll it into view first");
    // The refused click delivers no event, so the count stays at one.
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScriptPlayerTest, AHoldAfterTheStartWaitsForTheNextLaunchAndFailsWhenNoneComes) {
    auto world = testing::WorldBuilder().build(runtime().home());
    Compositor compositor;
    ScriptPlayer player(*world, runtime(), compositor);
    uint64_t heldAtRelaunch = 0;
    // The relaunch hook stands in for the launch itself: it takes the modifiers held for that
    // launch, which empties them, and reports no error.
    player.relaunch = [&]() -> std::optional<std::string> {
        heldAtRelaunch = player.takeLaunchModifiers();
        return std::nullopt;
    };
    // The program's own process is killed, so the script's Relaunch has a program to start again.
    world->sendSignal(world->ownPID(), SIGKILL);
    runtime().runUntilIdle();
    // The leading hold belongs to the launch at the start, which the run made before playing.
    EXPECT_FALSE(
        player.play(HostScript{{HostScript::HoldAtLaunch{SimModifier::shift}, HostScript::Advance{seconds(1)},
                                HostScript::HoldAtLaunch{SimModifier::option}, HostScript::Relaunch{}}}));
    // The shift hold belongs to the first launch, so only the option hold, made after it, reaches
    // the relaunch.
    EXPECT_EQ(heldAtRelaunch, SimModifier::option);
    // The held modifiers have already been taken, so a second take finds none left.
    EXPECT_EQ(player.takeLaunchModifiers(), 0u);  // one launch only

    // This option hold is followed by no relaunch before the script ends, so it is unused and the
    // play reports it as action 1.
    const auto unused = player.play(
        HostScript{{HostScript::Advance{seconds(1)}, HostScript::HoldAtLaunch{SimModifier::option},
                    HostScript::Advance{seconds(1)}}});
    ASSERT_TRUE(unused.has_value());
    EXPECT_EQ(unused->text(), "action 1: the program did not launch again after it, so nothing was held");
}

}  // namespace script_player_test
}  // namespace
}  // namespace ombrix
