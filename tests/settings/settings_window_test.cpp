// The Settings window on the simulated Mac: the tab it opens on, switching tabs, showing and closing,
// its keys, its geometry and toolbar; and the login item it refreshes.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "runtime/observation.h"
#include "settings/launch_at_login.h"
#include "settings/settings_root_view.h"
#include "settings/settings_window_controller.h"
#include "sim/compositor.h"
#include "sim/sim_window_chrome.h"
#include "sim/sim_world.h"
#include "sim/symbol_painter.h"
#include "support/world_builder.h"
#include "ui/form.h"
#include "ui/platform_environment.h"

namespace ombrix {
namespace {
namespace settings_window_test {

using Tab = SettingsWindowController::Tab;

// A tab that notes the environment its body was built in.
struct EnvironmentProbe {
    // Shared with the fixture, so the fixture can read what body() wrote even though the view
    // holds its own copy of the probe.
    std::shared_ptr<ui::EnvironmentValues> seen;

    // Each build overwrites the shared record, so it always holds the environment of the latest
    // build.
    ui::View body() const {
        *seen = ui::environment();
        return ui::form({});
    }
    // The defaulted equality compares only the shared pointer, so two probes over the same record
    // are equal.
    bool operator==(const EnvironmentProbe&) const = default;
};

// The application's side as the window sees it, recorded.
class RecordingOutside final : public SettingsOutside {
public:
    // Each watcher change is recorded as text, so tests can compare the order of calls.
    void setPermissionWatcher(bool active) override {
        calls.push_back(active ? "watcher on" : "watcher off");
    }
    void requestPermissionRead() override { calls.push_back("read"); }
    // Every key equivalent is recorded, but only "c" is reported as handled.
    bool editKeyEquivalent(const Event& event) override {
        calls.push_back("edit " + event.charactersIgnoringModifiers);
        return event.charactersIgnoringModifiers == "c";
    }
    bool isAllowedLocation() const override { return allowedLocation; }
    bool isImageChooserOpen() const override { return chooserOpen; }
    void cancelImageChooser() override {
        chooserOpen = false;
        calls.push_back("chooser cancelled");
    }

    std::vector<std::string> calls;
    bool chooserOpen = false;
    bool allowedLocation = true;
};

// SetUp builds macOS 26.1 with one 1440 by 900 display, then runs until idle so that startup work
// finishes before each test.
class SettingsWindowTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::WorldBuilder().version(26, 1).display(1440, 900));
        platform = world->platform();
        runUntilIdle();
    }

    // Every call makes a new LaunchAtLogin over the same login items, defaults and outside, so its
    // status is read fresh.
    std::shared_ptr<LaunchAtLogin> launchAtLogin() {
        return LaunchAtLogin::make(
            LaunchAtLogin::Services{platform.loginItems, platform.standardDefaults, outside});
    }

    // Every call makes a new controller over the same world. The Safety tab counts how often it is
    // built, and the About tab is an EnvironmentProbe.
    std::shared_ptr<SettingsWindowController> controller() {
        auto views = std::make_shared<SettingsTabViews>();
        // The Safety tab counts how often its view is made.
        views->set(Tab::safety, [this] {
            ++safetyViewsMade;
            return ui::form({});
        });
        // The shared pointer is copied into the closure, so the probe outlives this call and still
        // writes to the fixture's record.
        views->set(Tab::about, [seen = seen] { return ui::View(EnvironmentProbe{seen}); });
        SettingsWindowController::Services services;
        services.windows = platform.windows;
        services.application = platform.application;
        services.defaults = platform.standardDefaults;
        services.launchAtLogin = launchAtLogin();
        services.outside = outside;
        services.tabViews = views;
        services.hosting.appearance = platform.appearance;
        services.hosting.windows = platform.windows;
        // The haptics are placed in the hosting environment; the appearance test checks that the
        // tab's environment holds them.
        services.hosting.environment.set(ui::hapticsKey, platform.haptics);
        return SettingsWindowController::make(std::move(services));
    }

    std::optional<std::string> storedTab() {
        return platform.standardDefaults->string("ox.settings.lastTab");
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<RecordingOutside> outside = std::make_shared<RecordingOutside>();
    int safetyViewsMade = 0;
    // What the About tab's view last saw of its environment.
    std::shared_ptr<ui::EnvironmentValues> seen = std::make_shared<ui::EnvironmentValues>();
};

// Only a stored string that is a tab's exact raw value selects that tab. A capitalised title, an
// empty string, an unknown name, an integer and a missing key all fall back to General.
TEST_F(SettingsWindowTest, TheWindowOpensOnTheTabLastUsedWhenItNamesOne) {
    struct Case {
        std::optional<PropertyListValue> stored;
        Tab expected;
    };
    const std::vector<Case> cases{
        {PropertyListValue(std::string("safety")), Tab::safety},
        {PropertyListValue(std::string("Panel")), Tab::general},
        {PropertyListValue(std::string("")), Tab::general},
        {PropertyListValue(std::string("foo")), Tab::general},
        {PropertyListValue(int64_t{3}), Tab::general},
        {std::nullopt, Tab::general},
    };
    for (const Case& c : cases) {
        // Each case sets or removes the key before the controller is built, because the controller
        // reads it at show().
        if (c.stored) {
            platform.standardDefaults->set("ox.settings.lastTab", *c.stored);
        } else {
            platform.standardDefaults->remove("ox.settings.lastTab");
        }
        auto settings = controller();
        settings->show();
        runUntilIdle();
        SCOPED_TRACE(c.expected.rawValue());
        EXPECT_EQ(settings->selection()->tab(), c.expected);
        EXPECT_EQ(settings->window()->title(), c.expected.title());
        EXPECT_EQ(settings->window()->selectedToolbarItemIdentifier(), c.expected.rawValue());
        // Even when the stored value was ignored, showing writes back the raw value of the chosen
        // tab, for example "general" after "Panel".
        EXPECT_EQ(storedTab(), c.expected.rawValue());
        // Closed so that the next case's controller opens a fresh window.
        settings->window()->close();
    }
}

// An explicit tab wins over the stored "about" and is stored in its place.
TEST_F(SettingsWindowTest, ShowWithATabSelectsAndStoresIt) {
    platform.standardDefaults->set("ox.settings.lastTab", std::string("about"));
    auto settings = controller();
    settings->show(Tab::menuBarItems);
    runUntilIdle();
    EXPECT_EQ(settings->selection()->tab(), Tab::menuBarItems);
    EXPECT_EQ(settings->window()->title(), "Menu Bar Items");
    EXPECT_EQ(storedTab(), "menuBarItems");
}

TEST_F(SettingsWindowTest, SelectingStoresTheTabAndCancelsAnOpenImageChooserOnlyForAnotherTab) {
    auto settings = controller();
    settings->show(Tab::panel);
    runUntilIdle();

    // The same tab again: stored, titled and selected anew; the chooser stays open.
    platform.standardDefaults->remove("ox.settings.lastTab");
    // The stored key, the title and the toolbar selection are cleared first, so the checks below
    // prove that selecting the same tab sets all three again.
    settings->window()->setTitle("");
    settings->window()->setSelectedToolbarItemIdentifier(std::nullopt);
    outside->chooserOpen = true;
    settings->select(Tab::panel);
    EXPECT_EQ(storedTab(), "panel");
    EXPECT_EQ(settings->window()->title(), "Panel");
    EXPECT_EQ(settings->window()->selectedToolbarItemIdentifier(), "panel");
    // Selecting the tab that is already shown does not cancel the open chooser.
    EXPECT_TRUE(outside->chooserOpen);

    // Another tab cancels the chooser first.
    settings->select(Tab::notifications);
    EXPECT_FALSE(outside->chooserOpen);
    EXPECT_EQ(settings->selection()->tab(), Tab::notifications);

    // A toolbar identifier that is no tab yields no item and its click does nothing.
    EXPECT_EQ(settings->toolbarItem("Panel"), std::nullopt);
    settings->toolbarTabClicked("Panel");
    EXPECT_EQ(settings->selection()->tab(), Tab::notifications);
    settings->toolbarTabClicked("shortcuts");
    EXPECT_EQ(settings->selection()->tab(), Tab::shortcuts);
}

// Nine items: the seven tab identifiers between two flexible spaces. Index 4 is notifications,
// because index 0 is the leading space.
TEST_F(SettingsWindowTest, TheToolbarListsTheSevenTabsCentredBetweenTwoFlexibleSpaces) {
    auto settings = controller();
    const std::vector<std::string> expected{Toolbar::kFlexibleSpace, "general",   "menuBarItems", "panel",
                                            "notifications",         "shortcuts", "safety",       "about",
                                            Toolbar::kFlexibleSpace};
    EXPECT_EQ(settings->toolbarDefaultItemIdentifiers(), expected);
    EXPECT_EQ(settings->toolbarAllowedItemIdentifiers(), expected);
    const std::optional<Toolbar> toolbar = settings->window()->toolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->identifier, "OmbrixSettingsToolbar");
    ASSERT_EQ(toolbar->items.size(), 9u);
    EXPECT_EQ(toolbar->items[4], (ToolbarItem{"notifications", "Notifications", "app.badge"}));
    // The two spaces are not selectable, so seven selectable identifiers remain.
    EXPECT_EQ(toolbar->selectableIdentifiers.size(), 7u);
    EXPECT_EQ(settings->window()->toolbarStyle(), ToolbarStyle::preference);
    EXPECT_FALSE(toolbar->allowsUserCustomization);
    EXPECT_FALSE(toolbar->autosavesConfiguration);

    // The person's click on a toolbar item selects its tab.
    settings->show();
    runUntilIdle();
    // The toolbar item is pressed through its accessibility title. The selection and the stored
    // key then change as a click would change them.
    EXPECT_TRUE(world->performAccessibilityAction("Safety"));
    runUntilIdle();
    EXPECT_EQ(settings->selection()->tab(), Tab::safety);
    EXPECT_EQ(storedTab(), "safety");
}

// For each macOS version, the pixels under every toolbar symbol are compared with the placeholder
// box that an unknown name of the same first letter would draw.
TEST_F(SettingsWindowTest, EachTabsToolbarPictureIsItsSymbolNotThePlaceholderOfAnUnknownName) {
    constexpr double kSymbolSide = 20;  // as the window server draws a toolbar item's symbol
    for (const auto& [major, minor] : {std::pair{15, 4}, std::pair{26, 0}, std::pair{27, 0}}) {
        SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor));
        // The world is rebuilt per version, and the platform is taken from it again before the
        // controller is made.
        world = build(testing::WorldBuilder().version(major, minor).display(1440, 900));
        platform = world->platform();
        auto settings = controller();
        settings->show();
        runUntilIdle();
        const SimScreenState screen = world->screen();
        // The window with a toolbar is the Settings window.
        const auto window = std::find_if(screen.windows.begin(), screen.windows.end(),
                                         [](const SimWindowView& w) { return w.toolbar.has_value(); });
        ASSERT_NE(window, screen.windows.end());
        // Points are multiplied by the display scale to address image pixels.
        const double scale = screen.displays.front().scale;
        const Image image = Compositor().drawDisplay(screen, screen.displays.front().displayID);
        const Rect display = screen.displays.front().bounds;
        const SimWindowChrome::Layout chrome =
            SimWindowChrome::layout(window->bounds, window->styleMask, *window->toolbar);
        for (const SimWindowChrome::PlacedItem& placed : chrome.toolbarItems) {
            SCOPED_TRACE(placed.item.identifier);
            // The box an unknown name of the same first letter draws, against what the window shows:
            // the two hardly overlap unless the window shows that box.
            const Image unknown =
                SymbolPainter::symbolMask(placed.item.symbolName.substr(0, 1), kSymbolSide, 1);
            // The symbol box is centred on the item frame and starts 6 points below the frame's
            // top, measured from the display's origin.
            const double left = placed.frame.midX() - kSymbolSide / 2 - display.minX();
            const double top = placed.frame.minY() + 6 - display.minY();
            // Samples the centre of a point's pixel. With scale 2, left 100 and x 3, the x pixel
            // is (100 + 3 + 0.5) × 2 = 207.
            const auto shown = [&](int x, int y) {
                return image.pixel(static_cast<int>((left + x + 0.5) * scale),
                                   static_cast<int>((top + y + 0.5) * scale));
            };
            // The box's top-left point is taken as the toolbar background.
            const Rgba8 background = shown(0, 0);
            int both = 0;
            int either = 0;
            for (int y = 0; y < unknown.height(); ++y) {
                for (int x = 0; x < unknown.width(); ++x) {
                    const Rgba8 p = shown(x, y);
                    // A pixel counts as drawn when its red, green and blue differences from the
                    // background add up to more than 60.
                    const bool inked = std::abs(p.r - background.r) + std::abs(p.g - background.g) +
                                           std::abs(p.b - background.b) >
                                       60;
                    // The placeholder mask covers a pixel when its alpha is above half.
                    const bool boxed = unknown.pixel(x, y).a > 128;
                    both += inked && boxed ? 1 : 0;
                    either += inked || boxed ? 1 : 0;
                }
            }
            // The ratio below divides by this count, so it must not be zero.
            ASSERT_GT(either, 0);
            // The box itself overlaps by over 0.8, a ring round the letter i by about 0.55.
            EXPECT_LT(static_cast<double>(both) / either, 0.7);
        }
    }
}

// One show() makes one activation request, makes the window visible and key, starts the watcher
// and, on becoming key, asks for one fresh read.
TEST_F(SettingsWindowTest, ShowActivatesOpensWatchesAndBringsTheWindowBackFromTheDockAndAnotherSpace) {
    auto settings = controller();
    const int activations = world->ownActivationRequests();
    settings->show();
    runUntilIdle();
    const std::shared_ptr<Window> window = settings->window();
    EXPECT_EQ(world->ownActivationRequests(), activations + 1);
    EXPECT_TRUE(settings->selection()->isWindowOpen());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    // Watching starts at the show; becoming key asks one fresh read.
    EXPECT_EQ(outside->calls, (std::vector<std::string>{"watcher on", "read"}));

    // show() brings back a minimized window and makes it key again.
    window->miniaturize();
    EXPECT_FALSE(window->isVisible());
    settings->show();
    runUntilIdle();
    EXPECT_FALSE(window->isMiniaturized());
    EXPECT_TRUE(window->isKeyWindow());

    // Shown from another Space, the window moves to the active Space 2 instead of switching back.
    world->switchToSpace(2);
    settings->show();
    runUntilIdle();
    EXPECT_EQ(world->activeSpace(), 2);
    EXPECT_EQ(world->spaceOfOwnWindow(window->windowNumber()), 2);
    EXPECT_TRUE(window->isKeyWindow());
}

// Closing cancels the chooser before the watcher stops, and the tab selection outlives the close.
// The root view builds nothing while the window is closed, so reopening builds the Safety view a
// second time.
TEST_F(SettingsWindowTest, ClosingCancelsTheChooserStopsWatchingAndTheNextShowBuildsTheTabAfresh) {
    platform.standardDefaults->set("ox.settings.lastTab", std::string("safety"));
    auto settings = controller();
    settings->show();
    runUntilIdle();
    EXPECT_EQ(safetyViewsMade, 1);
    outside->chooserOpen = true;
    // The calls from show() are cleared, so only the calls made by closing are compared.
    outside->calls.clear();

    settings->window()->performClose();
    runUntilIdle();
    EXPECT_FALSE(outside->chooserOpen);
    EXPECT_FALSE(settings->selection()->isWindowOpen());
    EXPECT_EQ(outside->calls, (std::vector<std::string>{"chooser cancelled", "watcher off"}));
    // The tab survives the close.
    EXPECT_EQ(settings->selection()->tab(), Tab::safety);

    settings->show();
    runUntilIdle();
    EXPECT_EQ(safetyViewsMade, 2);
}

// Only the command modifier closes; Caps Lock is ignored. Adding shift, option or control, or
// pressing without command, leaves the window open.
TEST_F(SettingsWindowTest, CommandWClosesAndTheEditShortcutsGoToTheApplication) {
    struct Case {
        const char* what;
        uint64_t modifiers;
        bool closes;
    };
    const std::vector<Case> cases{
        {"⌘W", ModifierFlag::command, true},
        {"⌘W with Caps Lock", ModifierFlag::command | ModifierFlag::capsLock, true},
        {"⇧⌘W", ModifierFlag::command | ModifierFlag::shift, false},
        {"⌥⌘W", ModifierFlag::command | ModifierFlag::option, false},
        {"⌃⌘W", ModifierFlag::command | ModifierFlag::control, false},
        {"W", 0, false},
    };
    auto settings = controller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shown again on each case, because a case that closes leaves the window hidden.
        settings->show();
        runUntilIdle();
        world->keyDown(13, c.modifiers);
        runUntilIdle();
        EXPECT_EQ(settings->window()->isVisible(), !c.closes);
        EXPECT_EQ(settings->selection()->isWindowOpen(), !c.closes);
    }

    // A key-up of ⌘W is no key equivalent.
    AgentWindow agent(*platform.windows, Rect(0, 0, 100, 100), SettingsWindowController::kStyleMask, outside);
    agent.window()->orderFront();
    Event up;
    up.type = EventType::keyUp;
    up.modifierFlags = ModifierFlag::command;
    up.characters = up.charactersIgnoringModifiers = "w";
    EXPECT_FALSE(agent.performKeyEquivalent(up));
    EXPECT_TRUE(agent.window()->isVisible());

    // ⌘C copies although the app has no main menu.
    settings->show();
    runUntilIdle();
    // The watcher and read calls from show() are cleared, so the edit call is the only one left.
    outside->calls.clear();
    world->keyDown(8, ModifierFlag::command);  // c
    runUntilIdle();
    EXPECT_EQ(outside->calls, std::vector<std::string>{"edit c"});
}

// The content is 680 by 520 at least and is centred on the 1440-wide display, so its midX is 720.
// A saved frame wins over centring.
TEST_F(SettingsWindowTest, TheContentIs680By520AtLeastAndASavedFrameComesBackElseItIsCentred) {
    auto settings = controller();
    settings->show();
    runUntilIdle();
    const std::shared_ptr<Window> window = settings->window();
    EXPECT_EQ(window->frame().size, (Size{680, 520}));
    EXPECT_EQ(window->contentMinSize(), (Size{680, 520}));
    EXPECT_DOUBLE_EQ(window->frame().midX(), 720);
    EXPECT_EQ(window->collectionBehavior(), SettingsWindowController::kCollectionBehavior);

    // The resize request is answered with true, but the frame stays at the minimum size.
    EXPECT_TRUE(world->resizeOwnWindow(window->windowNumber(), Size{600, 400}));
    EXPECT_EQ(window->frame().size, (Size{680, 520}));
    window->setFrame(Rect(40, 60, 800, 600));
    runUntilIdle();

    // A new controller opens with the frame that the first window was given.
    auto again = controller();
    EXPECT_EQ(again->window()->frame(), Rect(40, 60, 800, 600));
}

// The probe records the environment of each build, so the first check shows that dark mode is read
// at the first show.
TEST_F(SettingsWindowTest, TheTabsDrawInTheSystemAppearanceAndFollowItsChangesWhileOpen) {
    world->setEffectiveAppearance(AppearanceName::darkAqua);
    runUntilIdle();
    auto settings = controller();
    settings->show(Tab::about);
    runUntilIdle();
    EXPECT_EQ(seen->colorScheme, ui::ColorScheme::dark);
    EXPECT_EQ((*seen)[ui::hapticsKey], platform.haptics) << "the sliders' taps reach the trackpad";

    // vibrantDark maps to the dark scheme too. Increased contrast sets the contrast to increased,
    // and reduce motion passes through unchanged.
    const struct {
        AppearanceName appearance;
        AccessibilityDisplayOptions options;
        ui::ColorScheme scheme;
        ui::ColorSchemeContrast contrast;
    } cases[] = {
        {AppearanceName::aqua, {}, ui::ColorScheme::light, ui::ColorSchemeContrast::standard},
        {AppearanceName::vibrantDark, {}, ui::ColorScheme::dark, ui::ColorSchemeContrast::standard},
        {AppearanceName::darkAqua,
         {.increaseContrast = true, .reduceMotion = true},
         ui::ColorScheme::dark,
         ui::ColorSchemeContrast::increased},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.appearance));
        world->setEffectiveAppearance(c.appearance);
        world->setAccessibilityDisplayOptions(c.options);
        runUntilIdle();
        EXPECT_EQ(seen->colorScheme, c.scheme);
        EXPECT_EQ(seen->colorSchemeContrast, c.contrast);
        EXPECT_EQ(seen->accessibilityReduceMotion, c.options.reduceMotion);
    }
    // Built afresh at the next opening, in the appearance of then.
    settings->window()->performClose();
    runUntilIdle();
    world->setEffectiveAppearance(AppearanceName::aqua);
    runUntilIdle();
    settings->show();
    runUntilIdle();
    EXPECT_EQ(seen->colorScheme, ui::ColorScheme::light);
}

// The root view asks for the tab's view only while the selection marks the window as open.
TEST_F(SettingsWindowTest, TheRootViewShowsNothingWhileTheWindowIsClosed) {
    auto selection = std::make_shared<SettingsSelection>(Tab::safety);
    auto views = std::make_shared<SettingsTabViews>();
    int made = 0;
    views->set(Tab::safety, [&made] {
        ++made;
        return ui::form({});
    });
    const SettingsRootView root{selection, views};
    root.body();
    EXPECT_EQ(made, 0);
    selection->setWindowOpen(true);
    root.body();
    EXPECT_EQ(made, 1);
}

// ---- the login item

class LaunchAtLoginTest : public SettingsWindowTest {};

// Statuses 0 to 3 each have their own sentence; any other value, such as 7, gets the unknown text.
TEST_F(LaunchAtLoginTest, TheStatusTextNamesEachStatusAndAnUnknownOne) {
    const std::vector<std::pair<int64_t, std::string>> cases{
        {0, "Ombrix does not open when you log in."},
        {1, "Ombrix opens when you log in."},
        {2, "Allow Ombrix in System Settings › General › Login Items to finish."},
        {3, "macOS cannot find this copy of Ombrix. Move it to the Applications folder and try again."},
        {7, "The login item status is unknown."},
    };
    auto login = launchAtLogin();
    for (const auto& [status, text] : cases) {
        world->setLoginItemStatus(status);
        login->reloadStatus();
        EXPECT_EQ(login->statusText(), text) << status;
    }
}

// setEnabled reads the status afresh and registers only when enabling from a status other than
// enabled, and unregisters only when disabling from enabled. Enabling while waiting for approval
// or while not found therefore still registers once. A refused registration returns the system's
// error, and the status stays 0.
TEST_F(LaunchAtLoginTest, ChangesAskTheSystemOnlyWhenTheFreshStatusDiffers) {
    struct Case {
        const char* what;
        int64_t status;
        bool enable;
        SimLoginItemSwitches switches;
        int registers;
        int unregisters;
        std::optional<std::string> error;
        int64_t after;
    };
    const std::vector<Case> cases{
        {"enable while enabled", 1, true, {}, 0, 0, std::nullopt, 1},
        {"enable while waiting for approval",
         2,
         true,
         {std::nullopt, std::nullopt, true},
         1,
         0,
         std::nullopt,
         2},
        {"enable while not found", 3, true, {}, 1, 0, std::nullopt, 1},
        {"disable while not registered", 0, false, {}, 0, 0, std::nullopt, 0},
        {"disable while enabled", 1, false, {}, 0, 1, std::nullopt, 0},
        {"a refused registration",
         0,
         true,
         {"Operation not permitted", std::nullopt, false},
         1,
         0,
         "Operation not permitted",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->setLoginItemStatus(c.status);
        world->setLoginItemSwitches(c.switches);
        auto login = launchAtLogin();
        const SimLoginItemRecord before = world->loginItemRecord();
        // A change made behind the program's back is read afresh before the call.
        world->setLoginItemStatus(c.status);
        EXPECT_EQ(login->setEnabled(c.enable), c.error);
        EXPECT_EQ(world->loginItemRecord().registers - before.registers, c.registers);
        EXPECT_EQ(world->loginItemRecord().unregisters - before.unregisters, c.unregisters);
        EXPECT_EQ(login->serviceStatus(), c.after);
    }
}

// Reloading the same status does not notify observers; only a changed status fires the tracked
// change once.
TEST_F(LaunchAtLoginTest, ObserversHearOfTheStatusOnlyWhenItChanged) {
    auto login = launchAtLogin();
    int changes = 0;
    const auto track = [&] { withObservationTracking([&] { login->serviceStatus(); }, [&] { ++changes; }); };
    track();
    login->reloadStatus();
    EXPECT_EQ(changes, 0);
    world->setLoginItemStatus(LoginItemStatus::enabled);
    login->reloadStatus();
    EXPECT_EQ(changes, 1);
}

// refresh reads on its queue, so the status stays notRegistered until the loop runs.
TEST_F(LaunchAtLoginTest, RefreshReadsOnItsQueueAndALateReadNeverUndoesANewerStatus) {
    auto login = launchAtLogin();
    world->setLoginItemStatus(LoginItemStatus::enabled);
    spawn(login->refresh());
    EXPECT_EQ(login->serviceStatus(), LoginItemStatus::notRegistered);
    runUntilIdle();
    EXPECT_EQ(login->serviceStatus(), LoginItemStatus::enabled);

    // The refresh starts; before its read comes back a newer status is read and applied; the system's
    // status then goes back, and the late read must not show it.
    spawn(login->refresh());
    // Posted to the main loop, so it runs before the refresh's read returns. The newer
    // requiresApproval is applied there, while the system goes back to enabled; the late read of
    // enabled must be dropped.
    Runtime::current().mainLoop().post([&] {
        world->setLoginItemStatus(LoginItemStatus::requiresApproval);
        login->reloadStatus();
        world->setLoginItemStatus(LoginItemStatus::enabled);
    });
    runUntilIdle();
    EXPECT_EQ(login->serviceStatus(), LoginItemStatus::requiresApproval);
}

// An enabled or approval-waiting item sets the register-after-move flag and is unregistered once.
// The flag stays set even when unregistering is refused. Items that are not registered or not
// found change nothing.
TEST_F(LaunchAtLoginTest, AMoveHandsAnActiveLoginItemToTheMovedCopy) {
    struct Case {
        const char* what;
        int64_t status;
        std::optional<std::string> unregisterError;
        bool flagged;
    };
    const std::vector<Case> cases{
        {"enabled", 1, std::nullopt, true},
        {"waiting for approval", 2, std::nullopt, true},
        {"enabled, unregistering refused", 1, "Operation not permitted", true},
        {"not registered", 0, std::nullopt, false},
        {"not found", 3, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The key is removed first, so every case starts without the flag.
        platform.standardDefaults->remove(LaunchAtLogin::kRegisterAfterMoveKey);
        world->setLoginItemStatus(c.status);
        world->setLoginItemSwitches(SimLoginItemSwitches{std::nullopt, c.unregisterError, false});
        const int unregisters = world->loginItemRecord().unregisters;
        launchAtLogin()->prepareForMove();
        EXPECT_EQ(platform.standardDefaults->boolValue(LaunchAtLogin::kRegisterAfterMoveKey),
                  c.flagged ? std::optional<bool>(true) : std::nullopt);
        EXPECT_EQ(world->loginItemRecord().unregisters - unregisters, c.flagged ? 1 : 0);
    }
}

// resumeAfterMove registers only when the outside reports an allowed location. The flag is cleared
// only when registration succeeds; it stays set outside the allowed folders and after a refused
// registration.
TEST_F(LaunchAtLoginTest, TheMovedCopyRegistersFromAnAllowedPlaceAndKeepsTheRequestUntilItTook) {
    struct Case {
        const char* what;
        bool allowed;
        std::optional<std::string> registerError;
        int registers;
        bool flagKept;
    };
    const std::vector<Case> cases{
        {"outside the allowed folders", false, std::nullopt, 0, true},
        {"from an allowed place", true, std::nullopt, 1, false},
        {"a refused registration", true, "Operation not permitted", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform.standardDefaults->set(LaunchAtLogin::kRegisterAfterMoveKey, true);
        world->setLoginItemStatus(LoginItemStatus::notRegistered);
        world->setLoginItemSwitches(SimLoginItemSwitches{c.registerError, std::nullopt, false});
        // This value answers QuietOutside-style isAllowedLocation for the LaunchAtLogin made on
        // the next line.
        outside->allowedLocation = c.allowed;
        const int registers = world->loginItemRecord().registers;
        launchAtLogin()->resumeAfterMove();
        EXPECT_EQ(world->loginItemRecord().registers - registers, c.registers);
        EXPECT_EQ(platform.standardDefaults->boolValue(LaunchAtLogin::kRegisterAfterMoveKey).has_value(),
                  c.flagKept);
    }
}

}  // namespace settings_window_test
}  // namespace
}  // namespace ombrix
