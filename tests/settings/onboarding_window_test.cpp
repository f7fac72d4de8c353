// The onboarding window on the simulated Mac: its size and style, a show while it is on screen, closing
// with Command-W or "Done", the content released after a close, the model of the next showing, and its
// pages' pictures in the system's appearance.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accent_pixels.h"
#include "settings/launch_at_login.h"
#include "settings/onboarding_window_controller.h"
#include "settings_fakes.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "ui/platform_symbol_source.h"

namespace ombrix {
namespace {
namespace onboarding_window_test {

using Step = OnboardingModel::Step;

// Every test gets macOS 26.1 on one 1440 by 900 screen, with Accessibility already trusted and a
// single controller built from the platform's services.
class OnboardingWindowTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::WorldBuilder().version(26, 1).display(1440, 900));
        platform = world->platform();
        symbols = std::make_unique<ui::PlatformSymbolSource>(platform.symbols);
        outside->shared = permissions;
        permissions->trusted.set(true);
        OnboardingWindowController::Services services;
        services.windows = platform.windows;
        services.application = platform.application;
        services.defaults = platform.standardDefaults;
        services.launchAtLogin =
            LaunchAtLogin::make({platform.loginItems, platform.standardDefaults, outside});
        services.outside = outside;
        services.appearance = platform.appearance;
        services.hosting.windows = platform.windows;
        services.hosting.symbols = symbols.get();
        // Only the flags, screens, keyboard layouts and login items are given; the other page
        // services keep their defaults.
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
    std::unique_ptr<ui::PlatformSymbolSource> symbols;
};

// The pixels of the shown onboarding window's picture inside `area` (window-server points).
std::vector<Rgba8> pixelsIn(const SimWorld& world, const Window& window, Rect area) {
    std::vector<Rgba8> pixels;
    for (const SimWindowView& view : world.screen().windows) {
        if (view.number != window.windowNumber() || !view.picture) {
            continue;
        }
        const Image& picture = *view.picture;
        const double scale = picture.scale();
        // Window-server points become picture pixels by subtracting the view's origin and
        // multiplying by its scale. For example, area.minX 100 with bounds.minX 40 at scale 2
        // gives column 120. The edges are clamped to the picture, and views without a picture add
        // nothing.
        const int left = std::max(0, static_cast<int>((area.minX() - view.bounds.minX()) * scale));
        const int top = std::max(0, static_cast<int>((area.minY() - view.bounds.minY()) * scale));
        const int right =
            std::min(picture.width(), static_cast<int>((area.maxX() - view.bounds.minX()) * scale));
        const int bottom =
            std::min(picture.height(), static_cast<int>((area.maxY() - view.bounds.minY()) * scale));
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                pixels.push_back(picture.pixel(x, y));
            }
        }
    }
    return pixels;
}

// The frame of the window's element labelled `label`, in window-server points.
std::optional<Rect> frameOf(const SimWorld& world, const Window& window, const std::string& label) {
    for (const SimWindowView& view : world.screen().windows) {
        if (view.number != window.windowNumber() || !view.accessibility) {
            continue;
        }
        // A depth-first search with an explicit stack; the first element found with the label is
        // returned. The result is nullopt when the window has no shown accessibility tree or no
        // such label.
        std::vector<const WindowAccessibilityElement*> pending{&*view.accessibility};
        while (!pending.empty()) {
            const WindowAccessibilityElement* element = pending.back();
            pending.pop_back();
            if (element->label == label) {
                return element->frame;
            }
            for (const WindowAccessibilityElement& child : element->children) {
                pending.push_back(&child);
            }
        }
    }
    return std::nullopt;
}

int brightness(const Rgba8& pixel) {
    // The integer mean of the three colour channels, 0 to 255; alpha is ignored.
    return (pixel.r + pixel.g + pixel.b) / 3;
}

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
    // 720 is the horizontal centre of the 1440-point screen.
    EXPECT_DOUBLE_EQ(window->frame().midX(), 720);
    // The title bar adds to the content's 420 points.
    EXPECT_EQ(window->frame().width(), 520);
    EXPECT_GE(window->frame().height(), 420);
    // Showing starts the permission watcher once and makes no other permission call.
    EXPECT_EQ(permissions->calls, (std::vector<std::string>{"watcher on"}));
}

TEST_F(OnboardingWindowTest, AShowWhileOnScreenKeepsTheModelAndItsStep) {
    controller->show();
    runUntilIdle();
    const std::shared_ptr<OnboardingModel> model = controller->model();
    ASSERT_TRUE(model);
    // One advance from the welcome page lands on accessibility, as checked below, so the same
    // model and its step survive the second show.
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
    // Key code 13 with Command is ⌘W. Closing drops the model, stops the watcher as the last
    // permission call and releases the content, while the step stays stored.
    world->keyDown(13, ModifierFlag::command);  // ⌘W
    runUntilIdle();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(controller->model());
    EXPECT_EQ(permissions->calls.back(), "watcher off");
    EXPECT_FALSE(controller->hasContent());

    // The step was stored as the window closed, so after two advances the new model resumes on
    // screen recording.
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
    // There is no runUntilIdle between the close and the show, so whatever the close does later
    // must not undo the new showing.
    controller->show();
    runUntilIdle();
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(controller->hasContent());
    ASSERT_TRUE(controller->model());
    EXPECT_TRUE(controller->model()->isActive());
}

TEST_F(OnboardingWindowTest, DoneClosesTheWindowAndRecordsCompletion) {
    // The stored step value 4 is the one from which a single advance finishes.
    platform.standardDefaults->set(OnboardingModel::kStepKey, int64_t{4});
    controller->show();
    runUntilIdle();
    controller->model()->advance();
    runUntilIdle();
    EXPECT_FALSE(controller->window()->isVisible());
    // Finishing records completed version 1 in the defaults and releases the window's content.
    EXPECT_EQ(platform.standardDefaults->integer(OnboardingWindowController::kCompletedVersionKey), 1);
    EXPECT_FALSE(controller->hasContent());
}

TEST_F(OnboardingWindowTest, ThePagesDrawInTheSystemAppearanceWithTheirSymbolsAndFollowItsChanges) {
    // The dark appearance is set before the window exists, so the first picture is already drawn
    // dark.
    world->setEffectiveAppearance(AppearanceName::darkAqua);
    runUntilIdle();
    controller->show();
    controller->model()->advance();
    runUntilIdle();
    const std::shared_ptr<Window> window = controller->window();
    const std::optional<Rect> title = frameOf(*world, *window, "Allow Accessibility Access");
    ASSERT_TRUE(title);
    // Both lambdas read the pixels again on each call, so after the appearance changes they see
    // the redrawn picture.
    const auto brightest = [&] {
        const std::vector<Rgba8> pixels = pixelsIn(*world, *window, *title);
        int most = 0;
        for (const Rgba8& pixel : pixels) {
            most = std::max(most, brightness(pixel));
        }
        return most;
    };
    const auto darkest = [&] {
        const std::vector<Rgba8> pixels = pixelsIn(*world, *window, *title);
        int least = 255;
        for (const Rgba8& pixel : pixels) {
            least = std::min(least, brightness(pixel));
        }
        return least;
    };
    EXPECT_GT(brightest(), 200) << "light text on the dark window";

    // The page's symbol stands in its 56-point frame 12 points above the title, in the accent colour.
    const Rect symbolFrame(title->midX() - 28, title->minY() - 12 - 56, 56, 56);
    const std::vector<Rgba8> symbol = pixelsIn(*world, *window, symbolFrame);
    EXPECT_TRUE(std::any_of(symbol.begin(), symbol.end(),
                            [](const Rgba8& pixel) { return testing::nearColour(pixel, testing::kAccent); }));

    world->setEffectiveAppearance(AppearanceName::aqua);
    runUntilIdle();
    // Only a redraw in the light appearance while the window is open can bring near-black pixels
    // into the title's frame.
    EXPECT_LT(darkest(), 60) << "dark text once the Mac turns light, while the window is open";
}

}  // namespace onboarding_window_test
}  // namespace
}  // namespace ombrix
