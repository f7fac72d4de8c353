#include <gtest/gtest.h>

#include <functional>

#include "panel/panel_coordinator.h"
#include "support/observer_checks.h"
#include "support/test_runtime.h"

namespace ombrix::testing {
namespace {

using Reason = OverflowPanelController::CloseReason;
using Phase = OverflowPanelController::Phase;

class PanelCoordinatorTest : public RuntimeTest {};

TEST_F(PanelCoordinatorTest, OpenAndCloseTellVisibilityOncePerChange) {
    auto coordinator = PanelCoordinator::make(std::make_shared<ProgramContext>());
    std::vector<bool> visibility;
    Subscription observation =
        coordinator->addVisibilityObserver([&](bool open) { visibility.push_back(open); });
    coordinator->pendingFocusOwner = "com.example.chat";
    coordinator->open(nullptr, false);
    coordinator->open(nullptr, true);  // a re-show
    runUntilIdle();
    EXPECT_EQ(visibility, std::vector<bool>{true});
    // The first show consumed the owner; the re-show focused none.
    EXPECT_EQ(coordinator->lastShowFocusOwner(), std::nullopt);
    EXPECT_TRUE(coordinator->lastShowByKeyboard());

    coordinator->controller().close(Reason::chevron);
    coordinator->controller().close(Reason::escape);  // already closing: nothing
    runUntilIdle();
    EXPECT_EQ(visibility, (std::vector<bool>{true, false}));
    ASSERT_TRUE(coordinator->lastClose());
    EXPECT_EQ(coordinator->lastClose()->reason, Reason::chevron);
    EXPECT_EQ(coordinator->lastClose()->at, now());
}

TEST_F(PanelCoordinatorTest, EveryObserverHearsUntilItsSubscriptionIsDropped) {
    auto coordinator = PanelCoordinator::make(std::make_shared<ProgramContext>());
    const auto openAndClose = [&] {
        coordinator->open(nullptr, false);
        coordinator->controller().close(Reason::chevron);
        runUntilIdle();
    };
    struct Case {
        const char* what;
        std::function<Subscription(std::function<void()>)> add;
    };
    const Case cases[] = {
        {"visibility",
         [&](std::function<void()> heard) {
             return coordinator->addVisibilityObserver([heard](bool) { heard(); });
         }},
        {"opens", [&](std::function<void()> heard) { return coordinator->addOpenObserver(heard); }},
        {"closes", [&](std::function<void()> heard) { return coordinator->addCloseObserver(heard); }},
        {"the controller's shows",
         [&](std::function<void()> heard) {
             return coordinator->controller().addShowObserver([heard](bool) { heard(); });
         }},
        {"the controller's closes",
         [&](std::function<void()> heard) {
             return coordinator->controller().addCloseObserver([heard](Reason) { heard(); });
         }},
    };
    for (const Case& c : cases) {
        testing::expectObserversHearUntilDropped(c.what, c.add, openAndClose);
    }
    // The coordinator's own bookkeeping still hears the controller beside the observers above.
    EXPECT_EQ(coordinator->lastClose()->reason, Reason::chevron);
}

TEST_F(PanelCoordinatorTest, FadeOutEndsHiddenUnlessShownAgain) {
    auto coordinator = PanelCoordinator::make(std::make_shared<ProgramContext>());
    OverflowPanelController& controller = coordinator->controller();
    coordinator->open(nullptr, false);
    controller.close(Reason::programmatic);
    EXPECT_EQ(controller.phase(), Phase::closing);
    EXPECT_FALSE(controller.isOpen());
    advance(seconds(0.12));
    EXPECT_EQ(controller.phase(), Phase::hidden);

    coordinator->open(nullptr, false);
    controller.close(Reason::programmatic);
    coordinator->open(nullptr, false);
    advance(seconds(0.2));
    EXPECT_EQ(controller.phase(), Phase::open);
}

TEST_F(PanelCoordinatorTest, SettingsHandOffClosesAndShowsTheTab) {
    using Kind = PanelViewModel::SettingsDestination::Kind;
    struct Case {
        PanelViewModel::SettingsDestination destination;
        std::optional<std::string> tab;
    };
    const Case cases[] = {
        {PanelViewModel::SettingsDestination::changeIcon("com.example", "Example"), "menuBarItems"},
        {PanelViewModel::SettingsDestination::of(Kind::settings), std::nullopt},
        {PanelViewModel::SettingsDestination::of(Kind::chooseApps), "menuBarItems"},
        {PanelViewModel::SettingsDestination::of(Kind::accessibility), "safety"},
        {PanelViewModel::SettingsDestination::of(Kind::installLocation), "general"},
    };
    for (const Case& c : cases) {
        std::vector<std::optional<std::string>> shown;
        auto coordinator =
            PanelCoordinator::make(std::make_shared<ProgramContext>(),
                                   [&](std::optional<std::string> tab) { shown.push_back(tab); });
        coordinator->open(nullptr, false);
        coordinator->onOpenSettingsHandler(c.destination);
        EXPECT_FALSE(coordinator->controller().isOpen());
        EXPECT_EQ(coordinator->lastClose()->reason, Reason::programmatic);
        EXPECT_EQ(shown, std::vector<std::optional<std::string>>{c.tab});
    }
}

}  // namespace
}  // namespace ombrix::testing
