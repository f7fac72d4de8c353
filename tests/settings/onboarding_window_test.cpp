// The onboarding window on the simulated Mac: its size and style, a show while it is on screen, closing
// with Command-W or "Done", the content released after a close, and the model of the next showing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/launch_at_login.h"
#include "settings/onboarding_window_controller.h"
#include "settings_fakes.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace onboarding_window_test {

using Step = OnboardingModel::Step;

class OnboardingWindowTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::WorldBuilder().version(26, 1).display(1440, 900));
        platform = world->platform();
        outside->shared = permissions;
        permissions->trusted.set(true);
        OnboardingWindowController::Services services;
        services.windows = platform.windows;
        services.application = platform.application;
        services.defaults = platform.standardDefaults;
        services.launchAtLogin =
            LaunchAtLogin::make({platform.loginItems, platform.standardDefaults, outside});
        services.outside = outside;
        services.hosting.windows = platform.windows;
        services.pages = std::make_shared<OnboardingPageServices>(OnboardingPageServices{
            .flags = OSVersionFlags(world->version()),
            .screens = platform.screens,
            .keyboardLayouts = platform.keyboardLayouts,
            .loginItems = platform.loginItems,
        });
        controller = OnboardingWindowController::make(std::move(services));
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<testing::QuietOutside> outside = std::make_shared<testing::QuietOutside>();
    std::shared_ptr<testing::FakePermissions> permissions = std::make_shared<testing::FakePermissions>();
    std::shared_ptr<OnboardingWindowController> controller;
};

TEST_F(OnboardingWindowTest, A520By420WindowTitledAndClosableOnlyCentredAndKey) {
    controller->show();
    runUntilIdle();
    const std::shared_ptr<Window> window = controller->window();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->styleMask(), WindowStyleMask::titled | WindowStyleMask::closable);
    EXPECT_EQ(window->title(), "Welcome to Ombrix");
    EXPECT_NE(window->collectionBehavior() & WindowCollectionBehavior::moveToActiveSpace, 0u);
    EXPECT_EQ(platform.windows->ownWindow(window->windowNumber())->styleMask,
              OnboardingWindowController::kStyleMask);
    EXPECT_DOUBLE_EQ(window->frame().midX(), 720);
    // The title bar adds to the content's 420 points.
    EXPECT_EQ(window->frame().width(), 520);
    EXPECT_GE(window->frame().height(), 420);
    EXPECT_EQ(permissions->calls, (std::vector<std::string>{"watcher on"}));
}

TEST_F(OnboardingWindowTest, AShowWhileOnScreenKeepsTheModelAndItsStep) {
    controller->show();
    runUntilIdle();
    const std::shared_ptr<OnboardingModel> model = controller->model();
    ASSERT_TRUE(model);
    model->advance();
    controller->show();
    runUntilIdle();
    EXPECT_EQ(controller->model(), model);
    EXPECT_EQ(model->step(), Step::accessibility);
    EXPECT_EQ(controller->timesShown(), 2);
}

TEST_F(OnboardingWindowTest, ACloseStopsTheModelAndTheNextShowResumes) {
    controller->show();
    runUntilIdle();
    controller->model()->advance();
    controller->model()->advance();
    world->keyDown(13, ModifierFlag::command);  // ⌘W
    runUntilIdle();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(controller->model());
    EXPECT_EQ(permissions->calls.back(), "watcher off");
    EXPECT_FALSE(controller->hasContent());

    controller->show();
    runUntilIdle();
    ASSERT_TRUE(controller->model());
    EXPECT_EQ(controller->model()->step(), Step::screenRecording);
    EXPECT_TRUE(controller->hasContent());
}

TEST_F(OnboardingWindowTest, AShowRightAfterACloseKeepsTheNewShowing) {
    controller->show();
    runUntilIdle();
    controller->window()->close();
    controller->show();
    runUntilIdle();
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(controller->hasContent());
    ASSERT_TRUE(controller->model());
    EXPECT_TRUE(controller->model()->isActive());
}

TEST_F(OnboardingWindowTest, DoneClosesTheWindowAndRecordsCompletion) {
    platform.standardDefaults->set(OnboardingModel::kStepKey, int64_t{4});
    controller->show();
    runUntilIdle();
    controller->model()->advance();
    runUntilIdle();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(platform.standardDefaults->integer(OnboardingWindowController::kCompletedVersionKey), 1);
    EXPECT_FALSE(controller->hasContent());
}

}  // namespace onboarding_window_test
}  // namespace
}  // namespace ombrix
