// The onboarding window's pages on the simulated Mac: a picture of each, the step dots, the footer's
// buttons and the Return key, and the texts that depend on the macOS, the screens and the keyboard.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accent_pixels.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "settings/launch_at_login.h"
#include "settings/onboarding_model.h"
#include "settings/onboarding_page.h"
#include "settings/onboarding_view.h"
#include "settings_fakes.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "ui/key_press.h"
#include "ui/platform_symbol_source.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace onboarding_view_test {

using Step = OnboardingModel::Step;

using testing::kAccent;
using testing::nearColour;

class OnboardingViewTest : public testing::WorldTest {
protected:
    // Rebuilds the world and everything taken from its platform, so it must run before makeModel,
    // pages or harness; the welcome-note and accessibility tests call it once per case to get a
    // fresh Mac with that case's macOS, screens or keyboard.
    void makeWorld(testing::WorldBuilder builder) {
        world = build(builder);
        platform = world->platform();
        symbols = std::make_unique<ui::PlatformSymbolSource>(platform.symbols);
        // Launch at login goes through the quiet outside fake, so toggling it in the choose-apps
        // test reaches only the simulated login items.
        launchAtLogin = LaunchAtLogin::make({platform.loginItems, platform.standardDefaults, outside});
    }

    // A model on `step` (stored, so it resumes there) for a copy that can hide or not.
    std::shared_ptr<OnboardingModel> makeModel(Step step, bool canHide = true) {
        // The step is written under kStepKey before the model is made, so the model reads it as
        // the step to resume; callers still assert model->step() afterwards instead of assuming
        // the stored value is the one kept.
        platform.standardDefaults->set(OnboardingModel::kStepKey, static_cast<int64_t>(step));
        // With canHide false the model also gets a location problem, whose text the move page test
        // looks for. moveToApplications and finish only bump the fixture's counters, which is how
        // the footer test tells what Return did.
        return OnboardingModel::make(
            {.permissions = permissions,
             .defaults = platform.standardDefaults,
             .launchAtLogin = launchAtLogin,
             .canHide = canHide,
             .locationProblem = canHide ? std::nullopt
                                        : std::optional<std::string>(
                                              "Ombrix must run from the Applications folder to hide icons."),
             .moveToApplications = [this]() { return move(this); },
             .makeAppList = {}},
            {.finish = [this] { ++finishes; }, .accessibilityGranted = {}});
    }

    // The count goes up at once, then the task sleeps a simulated minute before reporting no
    // error. The move page test relies on this: after runUntilIdle the move is still in progress,
    // so "Moving" shows and a second Return does not start another move.
    static Task<std::optional<std::string>> move(OnboardingViewTest* self) {
        ++self->moves;
        co_await sleepFor(seconds(60));
        co_return std::nullopt;
    }

    // Built fresh on each call, with flags taken from the current world's version, so it must
    // follow makeWorld. panelShortcut is read through a lambda each time it is asked for, while
    // chevronSymbol is copied here, so a test must set it before calling harness.
    OnboardingPageContext pages() {
        return std::make_shared<OnboardingPageServices>(OnboardingPageServices{
            .flags = OSVersionFlags(world->version()),
            .screens = platform.screens,
            .keyboardLayouts = platform.keyboardLayouts,
            .loginItems = platform.loginItems,
            .appIcon = Image(),
            .appName = "Ombrix",
            .moveExplanation = "Ombrix opens again from Applications, and this copy moves to the Trash.",
            .panelShortcut = [this] { return panelShortcut; },
            .chevronSymbol = chevronSymbol,
        });
    }

    // Renders the real OnboardingView at its own kSize with the accent fixed to kAccent, which is
    // what lets the dot test compare pixels with kAccent; the scheme defaults to light.
    std::unique_ptr<ui::ViewHarness> harness(const std::shared_ptr<OnboardingModel>& model,
                                             ui::ColorScheme scheme = ui::ColorScheme::light) {
        ui::ViewHarness::Options options;
        options.size = OnboardingView::kSize;
        options.symbols = symbols.get();
        options.environment.colorScheme = scheme;
        options.environment.accentColor = kAccent;
        return std::make_unique<ui::ViewHarness>(OnboardingView{model, pages()}, options);
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::unique_ptr<ui::PlatformSymbolSource> symbols;
    std::shared_ptr<testing::QuietOutside> outside = std::make_shared<testing::QuietOutside>();
    std::shared_ptr<testing::FakePermissions> permissions = std::make_shared<testing::FakePermissions>();
    std::shared_ptr<LaunchAtLogin> launchAtLogin;
    // Defaults to the standard panel combo; the choose-apps test replaces it before building the
    // view, and the page picks up the new value through the lambda in pages.
    KeyCombo panelShortcut = standardPanelCombo;
    // Left empty unless a test sets it; with no function the welcome page names "Stacked arrows",
    // as the chevron test expects.
    std::function<MenuBarSymbol()> chevronSymbol;
    int finishes = 0;
    int moves = 0;
};

// Each page's picture is also written as a PNG into the test output directory, so it can be looked
// at by hand.
TEST_F(OnboardingViewTest, EachPageDrawsWithItsDotInTheAccentColour) {
    makeWorld(testing::WorldBuilder().version(27, 0));
    // The copy lies outside Applications for the first two pages; the later ones come after the move.
    const struct {
        Step step;
        bool canHide;
        const char* file;
        const char* title;
        std::size_t position;
        // count is 5 while the copy cannot hide, since the location page is among the steps, and 4
        // once it can. Without that page, accessibility sits at position 1, screen recording at 2
        // and choose apps at 3.
        std::size_t count;
    } pages[] = {
        {Step::welcome, false, "onboarding-welcome.png", "Welcome to Ombrix", 0, 5},
        {Step::location, false, "onboarding-location.png", "Move to Applications", 1, 5},
        {Step::accessibility, true, "onboarding-accessibility.png", "Allow Accessibility Access", 1, 4},
        {Step::screenRecording, true, "onboarding-screen-recording.png", "Show Real Icons", 2, 4},
        {Step::chooseApps, true, "onboarding-choose-apps.png", "Choose Apps to Hide", 3, 4},
    };
    for (const auto& page : pages) {
        // Accessibility is missing on its own page, so the page shows its button and the wait.
        permissions->trusted.set(page.step != Step::accessibility);
        const std::shared_ptr<OnboardingModel> model = makeModel(page.step, page.canHide);
        ASSERT_EQ(model->step(), page.step) << page.file;
        auto view = harness(model);
        const Image picture = view->render();
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        ASSERT_TRUE(
            writeFileAtomically(std::filesystem::path(OMBRIX_SETTINGS_TEST_OUTPUT_DIR) / page.file, *png));
        EXPECT_TRUE(view->findText(page.title)) << page.file;

        // For example, the location page at position 1 of 5 looks for the element labelled "Step 2
        // of 5".
        const std::string label =
            "Step " + std::to_string(page.position + 1) + " of " + std::to_string(page.count);
        const auto dots = view->find(label);
        ASSERT_TRUE(dots) << label;
        const double pitch = OnboardingStepDots::kSide + OnboardingStepDots::kSpacing;
        // The row spans count dots and one less gap: with 5 dots that is 5 sides plus 4 spacings.
        EXPECT_EQ(dots->frame().width(), page.count * pitch - OnboardingStepDots::kSpacing);
        for (std::size_t dot = 0; dot < page.count; ++dot) {
            // The horizontal centre of dot number `dot`, which is one pitch further right than the
            // dot before it.
            const double x = dots->frame().minX() + dot * pitch + OnboardingStepDots::kSide / 2;
            const Rgba8 pixel =
                picture.pixel(static_cast<int>(x * 2), static_cast<int>(dots->frame().midY() * 2));
            // Only the dot at the page's position may be near the accent; every other dot must
            // differ from it.
            EXPECT_EQ(nearColour(pixel, kAccent), dot == page.position) << page.file << " dot " << dot;
        }
    }
}

TEST_F(OnboardingViewTest, TheFooterFollowsTheStep) {
    makeWorld(testing::WorldBuilder().version(27, 0));
    const struct {
        const char* what;
        Step step;
        bool canHide;
        bool trusted;
        bool screenCapture;
        const char* main;
        bool enabled;
        bool back;
        // What Return presses: the main button (advancing), or the page's own action.
        const char* returnPresses;
    } cases[] = {
        {"welcome", Step::welcome, true, false, false, "Continue", true, false, "main"},
        {"location", Step::location, false, false, false, "Continue", false, true, "move"},
        {"accessibility missing", Step::accessibility, true, false, false, "Continue", false, true,
         "request"},
        {"accessibility on", Step::accessibility, true, true, false, "Continue", true, true, "main"},
        {"screen recording missing", Step::screenRecording, true, true, false, "Skip", true, true, "request"},
        {"screen recording on", Step::screenRecording, true, true, true, "Continue", true, true, "main"},
        {"choose apps", Step::chooseApps, true, true, false, "Done", true, true, "finish"},
    };
    for (const auto& c : cases) {
        // Trust is on while the model is made and switched to the case's value only afterwards.
        // That way the step assertion is checked under the same trust for every case, and only the
        // view sees the case's permission.
        permissions->trusted.set(true);
        permissions->screenCapture.set(c.screenCapture);
        const std::shared_ptr<OnboardingModel> model = makeModel(c.step, c.canHide);
        ASSERT_EQ(model->step(), c.step) << c.what;
        permissions->trusted.set(c.trusted);
        // Requests, finishes and moves from earlier cases are cleared, so the Return check below
        // sees only what this case's press caused.
        permissions->calls.clear();
        finishes = 0;
        moves = 0;
        auto view = harness(model);
        const auto main = view->find(c.main);
        ASSERT_TRUE(main) << c.what;
        // For example, on the location page of a copy that cannot hide, Continue is disabled and
        // Return runs the move instead.
        EXPECT_EQ(main->environment()->isEnabled, c.enabled) << c.what;
        EXPECT_EQ(view->find("Back").has_value(), c.back) << c.what;

        view->key(ui::KeyCode::returnKey, "\r");
        runUntilIdle();
        // The checks run from the most specific effect to the least. A finish or a move may come
        // with other changes, so those are looked at first, and "main" is chosen only when nothing
        // else happened but the step changed.
        const std::string pressed = finishes > 0                  ? "finish"
                                    : moves > 0                   ? "move"
                                    : !permissions->calls.empty() ? "request"
                                    : model->step() != c.step     ? "main"
                                                                  : "nothing";
        EXPECT_EQ(pressed, c.returnPresses) << c.what;
    }
}

TEST_F(OnboardingViewTest, TheWelcomeNoteFollowsTheMacOSTheScreensAndTheKeyboard) {
    const struct {
        const char* what;
        int major;
        int screens;
        const char* layout;
        std::string opening;
        const char* shortcut;
    } cases[] = {
        {"27", 27, 1, "us", "macOS hides all icons of an app together. While icons are hidden", "⌃⌥⌘H"},
        {"26, two screens", 26, 2, "us", "Ombrix hides all icons of an app together and moves them straight",
         "⌃⌥⌘H"},
        {"15, one screen", 15, 1, "us", "Ombrix hides all icons of an app together and moves them straight",
         "⌃⌥⌘H"},
        {"15, two screens", 15, 2, "us", "Ombrix hides all icons of an app together. When you hide or show",
         "⌃⌥⌘H"},
        {"15, Dvorak", 15, 1, "dvorak", "Ombrix hides all icons of an app together and moves", "⌃⌥⌘D"},
    };
    for (const auto& c : cases) {
        // Every case starts with one 1440 by 900 screen. The two-screen cases add a second of the
        // same size at x = 1440, just to the right of the first.
        testing::WorldBuilder builder = testing::WorldBuilder().version(c.major, 0).display(1440, 900);
        if (c.screens == 2) {
            builder.display(1440, 900, 2, std::nullopt, Point{1440, 0});
        }
        makeWorld(builder);
        // The shortcut text follows the layout: with Dvorak the same combo is shown as ⌃⌥⌘D
        // instead of ⌃⌥⌘H.
        ASSERT_TRUE(world->setKeyboardLayout(c.layout));
        // The note comes straight from the welcome step view built on the page services, with no
        // model or harness involved.
        const std::string note = WelcomeStepView{pages()}.note();
        // rfind with position 0 can match only at the start, so this checks that the note begins
        // with the case's opening.
        EXPECT_EQ(note.rfind(c.opening, 0), 0u) << c.what << ": " << note;
        EXPECT_NE(note.find(std::string("Press ") + c.shortcut + " any time"), std::string::npos) << c.what;
    }
}

TEST_F(OnboardingViewTest, TheWelcomePageNamesThePictureTheChevronShows) {
    makeWorld(testing::WorldBuilder().version(26, 1));
    const struct {
        std::optional<MenuBarSymbol> chosen;  // none: the person never chose one
        const char* name;
    } cases[] = {
        {std::nullopt, "Stacked arrows"},
        {MenuBarSymbol::chevron, "Chevron"},
        {MenuBarSymbol::arrowColor, "Arrow, in colour"},
    };
    for (const auto& c : cases) {
        // Reset on each case so an earlier case's lambda does not carry over; a null function
        // stands for a person who never chose a symbol.
        chevronSymbol = nullptr;
        if (c.chosen) {
            chevronSymbol = [symbol = *c.chosen] { return symbol; };
        }
        // The harness is made after chevronSymbol is set, because pages() copies the function when
        // the view is built.
        auto view = harness(makeModel(Step::welcome));
        EXPECT_TRUE(
            view->findText(std::string("Choose menu bar apps to hide. Their icons move to a small panel "
                                       "under Ombrix’s “") +
                           c.name + "” icon in the menu bar, like the hidden-icons tray in Windows."))
            << c.name;
    }
}

TEST_F(OnboardingViewTest, TheAccessibilityPageSaysWhatTheAccessIsForAndWhenItIsOn) {
    for (const int major : {26, 27}) {
        makeWorld(testing::WorldBuilder().version(major, 0));
        // The fake permissions outlive makeWorld, so trust is turned off again on each pass.
        permissions->trusted.set(false);
        const std::shared_ptr<OnboardingModel> model = makeModel(Step::accessibility);
        auto view = harness(model);
        // Before macOS 27 the reason also says the access is used to move icons.
        EXPECT_TRUE(view->findText(
            major < 27
                ? "Ombrix needs Accessibility access to find menu bar icons, move them and open them from "
                  "the panel."
                : "Ombrix needs Accessibility access to find menu bar icons and open them from the panel."))
            << major;
        EXPECT_TRUE(view->findText("Waiting for access…"));
        EXPECT_TRUE(
            view->findText("Turn on “Ombrix” in Privacy & Security › Accessibility. If it is already on, "
                           "turn it off and on again."));

        // Granted in System Settings: the status line replaces the button, the text and the wait.
        permissions->trusted.set(true);
        // update redraws from the current permissions without any click or key, standing in for
        // the page noticing the grant.
        view->update();
        EXPECT_TRUE(view->findText("Accessibility access is on."));
        EXPECT_FALSE(view->find("Open System Settings"));
        EXPECT_FALSE(view->findText("Waiting for access…"));
        // The result of find is used without a check, so the test stops here if Continue
        // disappears.
        EXPECT_TRUE(view->find("Continue")->environment()->isEnabled);
    }
}

TEST_F(OnboardingViewTest, TheMovePageShowsTheSpinnerWhileMoving) {
    makeWorld(testing::WorldBuilder().version(27, 0));
    permissions->trusted.set(true);
    const std::shared_ptr<OnboardingModel> model = makeModel(Step::location, false);
    auto view = harness(model);
    EXPECT_TRUE(view->findText("Ombrix must run from the Applications folder to hide icons."));
    EXPECT_TRUE(view->findText("Ombrix opens again from Applications, and this copy moves to the Trash."));
    EXPECT_FALSE(view->find("Moving"));
    // Return presses "Move to Applications" while the copy cannot hide; a second press waits for the move.
    view->key(ui::KeyCode::returnKey, "\r");
    runUntilIdle();
    EXPECT_TRUE(view->find("Moving"));
    view->key(ui::KeyCode::returnKey, "\r");
    runUntilIdle();
    // Two presses of Return still give a single move while the first one is pending.
    EXPECT_EQ(moves, 1);
}

TEST_F(OnboardingViewTest, ChooseAppsNamesTheShortcutsInForceAndTheLoginItem) {
    makeWorld(testing::WorldBuilder().version(26, 1));
    permissions->trusted.set(true);
    panelShortcut = KeyCombo{35, 0x1800};  // ⌃⌥P
    const std::shared_ptr<OnboardingModel> model = makeModel(Step::chooseApps);
    auto view = harness(model);
    // The sentence uses the configured panel shortcut, while the show-every-icon shortcut stays
    // the standard one.
    EXPECT_TRUE(view->findText("⌃⌥P opens the panel, ⌃⌥⌘H shows every icon."));
    EXPECT_FALSE(view->find("Open Login Items Settings…"));

    // When registering needs approval, turning the switch on still counts as launching at login,
    // and the page adds a button to open Login Items.
    world->setLoginItemSwitches({.registrationNeedsApproval = true});
    ASSERT_TRUE(view->click("Launch Ombrix at login"));
    runUntilIdle();
    EXPECT_TRUE(model->launchesAtLogin());
    EXPECT_TRUE(view->find("Open Login Items Settings…"));
    EXPECT_TRUE(view->findText("Allow Ombrix in System Settings › General › Login Items to finish."));

    // Now turning the switch off fails to unregister: the error's text is shown, and the model
    // still reports launching at login.
    world->setLoginItemSwitches({.unregisterError = "Operation not permitted"});
    ASSERT_TRUE(view->click("Launch Ombrix at login"));
    runUntilIdle();
    EXPECT_TRUE(view->findText("Operation not permitted"));
    EXPECT_TRUE(model->launchesAtLogin());
}

}  // namespace onboarding_view_test
}  // namespace
}  // namespace ombrix
