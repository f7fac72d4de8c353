// The links between the program's subsystems, one row each, through the composed program on the simulated
// Mac: every row launches the program on macOS 15, 26 or 27, drives one subsystem as the person or the
// Mac around the program would, and looks for the effect in the other one. A unit test against a stand-in
// shows that each side keeps its half of a link; only these rows show that the program made the link.
//
// The Mac: Badger, a Dock app with one icon, and Tallytime, an agent with one icon that opens a menu; the
// person hides both (unless a row says otherwise) and allows Screen Recording.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "app/privacy_guard.h"
#include "config/ombrix.h"
#include "config/panel_config.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "host/script/host_script.h"
#include "host/script_player.h"
#include "menubar/os_version_flags.h"
#include "notifications/chevron_badge.h"
#include "notifications/notification_monitor.h"
#include "notifications/notification_refresher.h"
#include "notifications/notification_revealer.h"
#include "opening/clock_assist.h"
#include "opening/open_strategy_store.h"
#include "opening/opener_texts.h"
#include "panel/chevron/status_item_controller.h"
#include "panel/panel_add_model.h"
#include "panel/panel_cell.h"
#include "panel/panel_coordinator.h"
#include "panel/panel_view_model.h"
#include "personalise/app_editor_popover.h"
#include "personalise/icons/custom_icon_store.h"
#include "pictures/item_image_cache.h"
#include "platform/window_accessibility.h"
#include "runtime/files.h"
#include "runtime/string_catalog.h"
#include "settings/app_updater.h"
#include "settings/settings_window_controller.h"
#include "sim/compositor.h"
#include "sim/sim_restriction_switches.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "themes/panel_theme.h"

namespace ombrix {
namespace {
namespace subsystem_links_test {

constexpr const char* kBadger = "com.example.badger";
constexpr const char* kBadgerPath = "/Applications/Badger.app";
constexpr const char* kTallytime = "com.example.tallytime";
constexpr const char* kTallytimeCell = "0:25, Tallytime";
constexpr const char* kOpenPanel = R"({"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"},
                                      {"do": "advance", "seconds": 1})";

// What a row changes in the Mac before the program launches.
struct LaunchSetup {
    bool tallytimeHidden = true;
    // Badger shows itself in the menu bar for 10 s on a notification.
    bool badgerShowsOnBadge = false;
    // The Notification Center shortcut the person chose before.
    std::optional<StoredShortcut> notificationCenterShortcut;
    // Two stored picture copies from the day before, the document using only `kUsedCopy`.
    bool storedCopies = false;
    // The program's bundle carries an update address and key, so its updater starts.
    bool updates = false;
    // Where the program's bundle lies (none: /Applications).
    std::optional<std::string> ownBundlePath;
    // macOS 27 never draws Tallytime's icon, even with every icon allowed.
    bool tallytimeNeverDrawn = false;
};

constexpr const char* kUsedCopy = "11111111-1111-4111-8111-111111111111.png";
constexpr const char* kUnusedCopy = "22222222-2222-4222-8222-222222222222.png";

class SubsystemLinksTest;

struct Link {
    // The row's name: which subsystem reaches which, and how.
    const char* name;
    // The rows that run together in one process: hiding and the shell, the panel and opening, the
    // pictures and the notifications, the panel's themes.
    const char* group;
    std::vector<int> versions;
    LaunchSetup setup;
    std::function<void(SubsystemLinksTest&)> drive;
    std::function<::testing::AssertionResult(SubsystemLinksTest&)> effect;
};

void PrintTo(const Link& link, std::ostream* out) {
    *out << link.name;
}

class SubsystemLinksTest : public testing::RuntimeTest,
                           public ::testing::WithParamInterface<std::pair<Link, int>> {
public:
    using RuntimeTest::advance;

    void launch(int major, const LaunchSetup& setup) {
        testing::ItemBuilder timer =
            testing::ItemBuilder().identifier("timer").title("0:25").menu({"Start", "Stop"});
        testing::WorldBuilder builder;
        if (setup.ownBundlePath) {
            builder.ownBundlePath(*setup.ownBundlePath);
        }
        if (setup.updates) {
            builder.ownUpdateEntries("https://updates.velmorn.com/ombrix/appcast.xml", "b3hVcGRhdGVLZXk=");
        }
        world = builder.version(major)
                    .display(1440, 900)
                    .app(testing::AppBuilder(kBadger, "Badger").regular().items(1))
                    .app(testing::AppBuilder(kTallytime, "Tallytime").item(timer))
                    .build(runtime().home());
        world->setScreenCaptureAllowed(true);
        if (setup.tallytimeNeverDrawn) {
            SimRestrictionSwitches switches = world->restrictionSwitches();
            switches.drawDelays[kTallytime] = std::nullopt;
            world->setRestrictionSwitches(switches);
        }
        Preferences preferences(world->platform().standardDefaults, OSVersionFlags(world->version()));
        if (setup.tallytimeHidden) {
            preferences.setHiddenOwnerIDs({kBadger, kTallytime});
        } else {
            preferences.setHiddenOwnerIDs({kBadger});
        }
        if (setup.badgerShowsOnBadge) {
            preferences.editPanelConfig([](PanelConfig& config) {
                BadgeSetting badge;
                badge.reaction = ReactionChoice::showInMenuBar;
                badge.revealSeconds = 10;
                config.appOverrides[kBadger].badge = badge;
            });
        }
        if (setup.notificationCenterShortcut) {
            preferences.setNotificationCenterShortcut(setup.notificationCenterShortcut);
        }
        if (setup.storedCopies) {
            preferences.editPanelConfig([](PanelConfig& config) {
                config.appOverrides[kBadger].icon = IconChoice{IconChoice::Kind::image, kUsedCopy};
            });
            for (const char* name : {kUsedCopy, kUnusedCopy}) {
                const std::string path = iconsFolder() + "/" + name;
                ASSERT_TRUE(
                    makeFolders(world->platform().fileSystem->fileSystemRepresentation(iconsFolder())));
                ASSERT_TRUE(writeFileAtomically(world->platform().fileSystem->fileSystemRepresentation(path),
                                                std::string("copy")));
                ASSERT_TRUE(
                    world->setModificationDate(path, runtime().clock().date() - std::chrono::hours(24)));
            }
        }
        delegate = OmbrixMain::start(world->platform());
        world->launchOwnApplication();
        advance(seconds(10));
    }

    std::string iconsFolder() const {
        const Platform platform = world->platform();
        return *CustomIconStore::folderURL(*platform.fileManager, *platform.bundles);
    }
    bool hasCopy(const char* name) const {
        return std::filesystem::exists(
            world->platform().fileSystem->fileSystemRepresentation(iconsFolder() + "/" + name));
    }

    // Plays the person's actions (the host script's), each followed by the main loop settling.
    void play(const std::string& actions) {
        const auto script = HostScript::parse(R"({"actions": [)" + actions + "]}");
        ASSERT_TRUE(std::holds_alternative<HostScript>(script)) << std::get<HostScript::Error>(script).text();
        ScriptPlayer player(*world, runtime(), compositor);
        const std::optional<HostScript::Error> error = player.play(std::get<HostScript>(script));
        ASSERT_FALSE(error) << error->text() << "\n" << log.text();
    }

    // The person opens Settings from the chevron's menu and clicks the element labelled `label` there.
    void clickInSettings(const std::string& label, double seconds) {
        chooseInChevronMenu("Settings…", 0.5);
        play(R"({"do": "click", "label": ")" + label + R"("}, {"do": "advance", "seconds": )" +
             std::to_string(seconds) + "}");
    }

    // The person opens Settings and switches to the Shortcuts tab.
    void openShortcutsTab() {
        chooseInChevronMenu("Settings…", 0.5);
        delegate->process()->settings.settingsWindow->select(SettingsTab::shortcuts);
        advance(seconds(0.5));
    }

    // The person right-clicks the chevron, chooses `entry` in its menu and waits `seconds`.
    void chooseInChevronMenu(const std::string& entry, double seconds) {
        play(R"({"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
                {"do": "choose", "item": ")" +
             entry + R"("}, {"do": "advance", "seconds": )" + std::to_string(seconds) + "}");
    }

    AppEnvironment& environment() const { return *delegate->process()->environment; }

    std::optional<SimStatusItemView> item(const std::string& bundleID) const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerBundleIdentifier == bundleID) {
                return view;
            }
        }
        return std::nullopt;
    }
    std::optional<SimStatusItemView> chevron() const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.isOwn && view.autosaveName == "OmbrixChevron") {
                return view;
            }
        }
        return std::nullopt;
    }

    ::testing::AssertionResult shows(const std::string& bundleID) const {
        const std::optional<SimStatusItemView> view = item(bundleID);
        if (view && view->isOnScreen) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << bundleID << "'s icon is not in the menu bar\n" << log.text();
    }

    ::testing::AssertionResult hides(const std::string& bundleID) const {
        const std::optional<SimStatusItemView> view = item(bundleID);
        if (view && !view->isOnScreen) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << bundleID << "'s icon is in the menu bar\n" << log.text();
    }

    // A menu of the app on screen with these entries.
    ::testing::AssertionResult menuShows(const std::vector<std::string>& entries) const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::menu && window.isOnScreen && window.menuEntries == entries) {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "no menu shows\n" << log.text();
    }

    // A window of the program's own, on screen at the status level, hanging under the chevron: the hint.
    std::optional<SimWindowView> windowUnderChevron() const {
        const std::optional<SimStatusItemView> button = chevron();
        if (!button) {
            return std::nullopt;
        }
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.layer == 25 &&
                window.bounds.minY() >= button->frame.maxY() &&
                window.bounds.minX() <= button->frame.midX() &&
                window.bounds.maxX() >= button->frame.midX()) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The program's titled window on screen, named after its selected tab.
    ::testing::AssertionResult settingsWindowShows(const std::string& title) const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.toolbar &&
                window.name == title) {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "no Settings window titled " << title << "\n" << log.text();
    }

    // The onboarding window on screen, on its first page.
    ::testing::AssertionResult onboardingShows() const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen &&
                window.name == "Welcome to Ombrix") {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "no onboarding window\n" << log.text();
    }

    bool announced(const std::string& text) const {
        for (const SimAnnouncementRecord& record : world->announcements()) {
            if (record.text == text) {
                return true;
            }
        }
        return false;
    }

    // Notification Center's panel on screen.
    bool notificationCenterShows() const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.ownerName == "Notification Center" && window.isOnScreen && window.layer > 0) {
                return true;
            }
        }
        return false;
    }

    size_t storedPictures() const { return environment().imageCache()->storedKeys().size(); }

    // The main group's theme as stored: its own, else the document's.
    std::optional<ThemeChoice> mainTheme() const {
        const PanelConfig config = environment().preferences()->panelConfig();
        const std::optional<Ombrix> main = config.ombrix(Ombrix::kMainID);
        return main && main->theme ? main->theme : config.theme;
    }

    // How many elements of the open panel have labels ending in `suffix`.
    int panelElementsEndingWith(const std::string& suffix) const {
        const std::function<int(const WindowAccessibilityElement&)> count =
            [&](const WindowAccessibilityElement& element) {
                int found = element.label.ends_with(suffix) ? 1 : 0;
                for (const WindowAccessibilityElement& child : element.children) {
                    found += count(child);
                }
                return found;
            };
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen &&
                window.name == "Hidden menu bar items" && window.accessibility) {
                return count(*window.accessibility);
            }
        }
        return 0;
    }

    // Whether the shown Settings window offers an element labelled `label`.
    bool settingsOffers(const std::string& label) const {
        const std::function<bool(const WindowAccessibilityElement&)> holds =
            [&](const WindowAccessibilityElement& element) {
                return element.label == label ||
                       std::any_of(element.children.begin(), element.children.end(), holds);
            };
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.toolbar &&
                window.accessibility && holds(*window.accessibility)) {
                return true;
            }
        }
        return false;
    }

    // The screenshots the program asked for of the desktop picture's window.
    int desktopCaptures() const {
        int count = 0;
        for (const SimScreenshotRecord& record : world->screenshots()) {
            for (const SimWindowView& window : world->screen().windows) {
                count +=
                    window.kind == SimWindowKind::desktop && record.filter.windowID == window.number ? 1 : 0;
            }
        }
        return count;
    }

    // The person's panel theme, stored as Settings stores it.
    void storeTheme(const ThemeChoice& theme) {
        environment().preferences()->editPanelConfig(
            [&](PanelConfig& config) { config.setMainTheme(theme); });
        advance(seconds(1));
    }

    // The mean colour of the open panel as the screen shows it, 0...255 per component.
    std::optional<std::array<double, 3>> panelMeanColour() {
        const Rect frame = environment().panel()->controller().panel().window().frame();
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind != SimWindowKind::own || !window.isOnScreen || window.bounds.size != frame.size) {
                continue;
            }
            const Image picture = compositor.drawScreen(world->screen(), 1.0);
            std::array<double, 3> sum{};
            int count = 0;
            for (int y = static_cast<int>(window.bounds.minY()); y < static_cast<int>(window.bounds.maxY());
                 ++y) {
                for (int x = static_cast<int>(window.bounds.minX());
                     x < static_cast<int>(window.bounds.maxX()); ++x) {
                    const Rgba8 pixel = picture.pixel(x, y);
                    sum[0] += pixel.r;
                    sum[1] += pixel.g;
                    sum[2] += pixel.b;
                    ++count;
                }
            }
            if (count == 0) {
                return std::nullopt;
            }
            return std::array<double, 3>{sum[0] / count, sum[1] / count, sum[2] / count};
        }
        return std::nullopt;
    }

    // Whether the open panel, on the whole, is of the colour `holds` accepts.
    ::testing::AssertionResult panelLooks(const std::string& colour,
                                          const std::function<bool(double, double, double)>& holds) {
        const std::optional<std::array<double, 3>> mean = panelMeanColour();
        if (!mean) {
            return ::testing::AssertionFailure() << "the panel is not on screen\n" << log.text();
        }
        const auto& [red, green, blue] = *mean;
        if (holds(red, green, blue)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << fmt::format("the panel is not {}: {:.0f}, {:.0f}, {:.0f}\n", colour, red, green, blue)
               << log.text();
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<AppDelegate> delegate;
    // What a row remembers between its drive and its effect.
    std::shared_ptr<const Image> chevronPictureBefore;
    int capturesBefore = 0;
    Compositor compositor;
    testing::LogCapture log{true};
};

::testing::AssertionResult expect(bool holds, const std::string& what, const SubsystemLinksTest& test) {
    if (holds) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << "\n" << test.log.text();
}

const std::vector<Link>& links() {
    static const std::vector<Link> table = {
        // Start-up: the catalog reads the bar, the hiding controller decides and the mechanism hides.
        {"StartUpHidesTheHiddenApps",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest&) {},
         [](SubsystemLinksTest& test) {
             const bool active =
                 test.environment().hiding()->state().kind == HidingController::State::Kind::active;
             return active ? test.hides(kTallytime) : expect(false, "hiding is not active", test);
         }},
        // The hiding change: the preferences tell the hiding controller, which shows the icon again.
        {"PreferencesShowAnAppTheHidingControllerHid",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.environment().preferences()->setHiddenOwnerIDs({kBadger});
             test.advance(seconds(8));
         },
         [](SubsystemLinksTest& test) { return test.shows(kTallytime); }},
        // The chevron opens the panel.
        {"ChevronClickOpensThePanel",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) { test.play(kOpenPanel); },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().panel()->controller().isOpen(), "the panel is not open", test);
         }},
        // The catalog offers an app that macOS never drew only through the item it lists: one cell.
        {"CatalogOffersAnUndrawnAppOnceToThePanel",
         "Panel",
         {27},
         {.tallytimeNeverDrawn = true},
         [](SubsystemLinksTest& test) { test.play(kOpenPanel); },
         [](SubsystemLinksTest& test) {
             return expect(test.panelElementsEndingWith("Tallytime") == 1,
                           "Tallytime has not exactly one cell", test);
         }},
        // The request journey: a cell's click reaches the opener, which has hiding reveal the icon and
        // opens its menu.
        {"CellClickOpensTheIconsMenu",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(std::string(kOpenPanel) + R"(, {"do": "click", "label": ")" + kTallytimeCell +
                       R"("}, {"do": "advance", "seconds": 5})");
         },
         [](SubsystemLinksTest& test) {
             return test.menuShows({"Start", "Stop"});
         }},
        // The panel tells the person why an open failed in the reveal hint under the chevron.
        {"FailedOpenShowsTheHintUnderTheChevron",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(kOpenPanel);
             test.world->setAccessibilityTrusted(false);
             test.play(std::string(R"({"do": "click", "label": ")") + kTallytimeCell +
                       R"("}, {"do": "advance", "seconds": 0.5})");
         },
         [](SubsystemLinksTest& test) {
             if (!test.announced(OpenerTexts::noAccessibilityText())) {
                 return expect(false, "the failure was not announced", test);
             }
             return expect(test.windowUnderChevron().has_value(), "no hint under the chevron", test);
         }},
        // The opener has the opened icon pictured while it is revealed. On macOS 27 this Mac draws the
        // icon too late for the opener to place it, so it is pressed where it hides and never revealed.
        {"OpenerRevealPicturesTheOpenedIcon",
         "Panel",
         {15, 26},
         {},
         [](SubsystemLinksTest& test) {
             // Without a picture of the icon (the one taken before it hid is gone), one is taken as the
             // hold ends, once a click elsewhere closed the menu.
             test.environment().imageCache()->removeAll();
             test.play(std::string(kOpenPanel) + R"(, {"do": "click", "label": ")" + kTallytimeCell +
                       R"("}, {"do": "advance", "seconds": 3}, {"do": "click", "at": [400, 500]},
                          {"do": "advance", "seconds": 3})");
         },
         [](SubsystemLinksTest& test) {
             return expect(test.log.contains("capture (revealed "), "the opened icon was not pictured", test);
         }},
        // The hiding controller has an app's icons pictured before it hides them.
        {"HidingPicturesAnAppBeforeHidingIt",
         "Notifications",
         {27},
         {.tallytimeHidden = false},
         [](SubsystemLinksTest& test) {
             test.environment().preferences()->setHiddenOwnerIDs({kBadger, kTallytime});
             test.advance(seconds(8));
         },
         [](SubsystemLinksTest& test) {
             if (!test.log.contains("capture (before hiding)")) {
                 return expect(false, "nothing was pictured before hiding", test);
             }
             return test.hides(kTallytime);
         }},
        // Screen Recording revoked: the permission center tells the pictures, which forget every picture.
        {"ScreenRecordingRevokedForgetsEveryPicture",
         "Notifications",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             ASSERT_GT(test.storedPictures(), 0u) << test.log.text();
             test.world->setScreenCaptureAllowed(false);
             // The permission center reads the permissions every 30 s while Accessibility is granted.
             test.advance(seconds(35));
         },
         [](SubsystemLinksTest& test) {
             return expect(test.storedPictures() == 0, "pictures are still stored", test);
         }},
        // Accessibility revoked: the permission center tells the hiding controller, which shows every icon.
        {"AccessibilityRevokedShowsEveryIcon",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.world->setAccessibilityTrusted(false);
             test.advance(seconds(35));
         },
         [](SubsystemLinksTest& test) { return test.shows(kTallytime); }},
        // The notification side: a Dock badge of a hidden app reaches the chevron.
        {"DockBadgeBadgesTheChevron",
         "Notifications",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.world->setDockBadge(kBadgerPath, "3");
             test.advance(seconds(5));
         },
         [](SubsystemLinksTest& test) {
             return expect(
                 test.delegate->statusItemController()->shownBadge().kind != ChevronBadge::Kind::none,
                 "the chevron shows no badge; the monitor presents " +
                     std::to_string(
                         static_cast<int>(test.environment().notifications()->presentation().badge.kind)) +
                     (test.environment().notifications()->isWatching() ? " watching" : " not watching"),
                 test);
         }},
        // The monitor's badge event reaches the reactor, whose decision the revealer carries out.
        {"DockBadgeShowsTheAppThroughTheReactorAndRevealer",
         "Notifications",
         {26, 27},
         {.badgerShowsOnBadge = true},
         [](SubsystemLinksTest& test) {
             test.world->setDockBadge(kBadgerPath, "1");
             test.advance(seconds(6));
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().revealer()->counts().shown == 1, "the revealer showed nothing",
                           test);
         }},
        // The panel's add picker offers exactly the apps the Menu Bar Items rows let the person hide: a
        // shown app with an icon, never the program itself, a hidden app or a process of macOS.
        {"AddPickerOffersTheAppsTheMenuBarItemsRulesLetHide",
         "Panel",
         {15, 27},
         {.tallytimeHidden = false},
         [](SubsystemLinksTest& test) {
             test.play(kOpenPanel);
             test.play(R"({"do": "click", "label": "Add App…"}, {"do": "advance", "seconds": 0.5})");
         },
         [](SubsystemLinksTest& test) {
             std::vector<std::string> apps;
             for (const AddCandidate& candidate : test.environment().panel()->model()->add().candidates()) {
                 if (!candidate.id.starts_with("system:")) {
                     apps.push_back(candidate.id);
                 }
             }
             return expect(apps == std::vector<std::string>{kTallytime},
                           "the picker offers " + std::to_string(apps.size()) + " apps", test);
         }},
        // The panel's opening starts the refresher, its closing stops it.
        {"PanelOpeningStartsTheRefresherAndClosingStopsIt",
         "Panel",
         {27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(kOpenPanel);
             const NotificationRefresher& refresher = *test.environment().refresher();
             ASSERT_TRUE(refresher.isPanelOpen() && refresher.isLooping()) << test.log.text();
             test.play(R"({"do": "key", "key": "escape"}, {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             const NotificationRefresher& refresher = *test.environment().refresher();
             return expect(!refresher.isPanelOpen() && !refresher.isLooping(), "the refresher still runs",
                           test);
         }},
        // The emergency shortcut has the hiding controller show every icon.
        {"EmergencyShortcutShowsEveryIcon",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(R"({"do": "key", "key": "h", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 3})");
         },
         [](SubsystemLinksTest& test) { return test.shows(kTallytime); }},
        // The chevron's menu pauses hiding.
        {"ChevronMenuPausesHiding",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) { test.chooseInChevronMenu("Pause Hiding", 3); },
         [](SubsystemLinksTest& test) { return test.shows(kTallytime); }},
        // The chevron's menu pauses the notification reactions.
        {"ChevronMenuPausesNotificationReactions",
         "Notifications",
         {15, 26, 27},
         {.badgerShowsOnBadge = true},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Pause Notification Reactions", 1);
             test.world->setDockBadge(kBadgerPath, "1");
             test.advance(seconds(6));
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().revealer()->counts().shown == 0, "the revealer showed the app",
                           test);
         }},
        // The chevron's menu opens the Settings window, on General the first time.
        {"ChevronMenuOpensSettings",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) { test.chooseInChevronMenu("Settings…", 0.5); },
         [](SubsystemLinksTest& test) { return test.settingsWindowShows("General"); }},
        // "Choose Apps…" opens Settings on the tab that lists the menu bar's apps.
        {"ChevronMenuChoosesAppsInSettings",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) { test.chooseInChevronMenu("Choose Apps…", 0.5); },
         [](SubsystemLinksTest& test) { return test.settingsWindowShows("Menu Bar Items"); }},
        // A first launch has the shell show the onboarding window, on its first step.
        {"ShellShowsOnboardingAtTheFirstLaunch",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest&) {},
         [](SubsystemLinksTest& test) { return test.onboardingShows(); }},
        // Settings › Safety forgets the ways of opening the opener learned.
        {"SafetyTabForgetsWhatTheOpenerLearned",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.environment().strategies()->record(OpenStrategy::pressHidden, true, kTallytime);
             test.clickInSettings("Safety", 0.5);
             // The section lies at the form's end: the person scrolls down to it first.
             test.play(R"({"do": "scroll", "at": [720, 450], "dy": -2000},
                          {"do": "click", "label": "Forget Learned Ways to Open Items"},
                          {"do": "advance", "seconds": 0.5})");
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().strategies()->rememberedKeys().empty(),
                           "the opener still remembers a way", test);
         }},
        // Settings › Safety's privacy switch makes hiding a client of the privacy guard.
        {"SafetyTabSwitchesThePrivacyGuardForHiding",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Safety", 0.5);
             test.play(R"({"do": "click", "label": "Pause hiding while the microphone or camera is in use"},
                          {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().privacyGuard()->hasClient(PrivacyGuard::Client::hiding),
                           "hiding is no client of the privacy guard", test);
         }},
        // The panel shortcut ⌃⌥⌘D, pressed anywhere, has the shell open the panel.
        {"PanelShortcutOpensThePanel",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(R"({"do": "key", "key": "d", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().panel()->controller().isOpen(), "the panel is not open", test);
         }},
        // A change of the panel shortcut in the preferences re-applies it: the new combination opens the
        // panel and ⌃⌥⌘D is given up.
        {"PreferencesChangeReappliesThePanelShortcut",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.environment().preferences()->setPanelShortcut(
                 ShortcutChoice::custom(StoredShortcut{35, 0x1900}));
             test.advance(seconds(1));
             test.play(R"({"do": "key", "key": "d", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 1})");
             ASSERT_FALSE(test.environment().panel()->controller().isOpen()) << test.log.text();
             test.play(R"({"do": "key", "key": "p", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().panel()->controller().isOpen(), "the panel is not open", test);
         }},
        // The Notification Center shortcut has the clock assist open Notification Center while icons hide.
        {"NotificationCenterShortcutOpensNotificationCenter",
         "Notifications",
         {27},
         {.notificationCenterShortcut = StoredShortcut{45, 0x1900}},
         [](SubsystemLinksTest& test) {
             test.play(R"({"do": "key", "key": "n", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 3})");
         },
         [](SubsystemLinksTest& test) {
             if (test.environment().clock()->replays() != 1) {
                 return expect(false, "the clock assist did not replay", test);
             }
             return expect(test.notificationCenterShows(), "Notification Center is not open", test);
         }},
        // The last step of start-up: the icon store deletes the stored copy the document no longer uses.
        {"StartUpPrunesUnusedPictureCopies",
         "Panel",
         {15},
         {.storedCopies = true},
         [](SubsystemLinksTest&) {},
         [](SubsystemLinksTest& test) {
             return expect(test.hasCopy(kUsedCopy) && !test.hasCopy(kUnusedCopy),
                           "the unused copy is not the only one gone", test);
         }},
        // Settings cancels the icon store's open chooser when its tab changes; the chooser shows its
        // message line while open.
        {"SettingsTabChangeCancelsThePictureChooser",
         "Panel",
         {15},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Settings…", 0.5);
             test.environment().iconStore()->chooseImage(
                 {}, [](std::string) { ADD_FAILURE() << "a cancelled chooser delivered a file"; });
             bool shown = false;
             for (const SimWindowView& window : test.world->screen().windows) {
                 shown = shown || window.name == localized("names.image.openPanel.message");
             }
             EXPECT_TRUE(shown) << "the chooser is not on screen";
             test.chooseInChevronMenu("Choose Apps…", 0.5);
         },
         [](SubsystemLinksTest& test) {
             return expect(!test.environment().iconStore()->isChoosing() &&
                               test.world->openPanels().back().response == OpenPanels::kResponseCancel,
                           "the chooser is still open", test);
         }},
        // The panel theme the person stored reaches the panel window, which draws in its colours: the
        // ombrix preset's purple tint over the glass.
        {"PreferencesThemeDrawsThePanelInItsColours",
         "Themes",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.storeTheme(ThemeChoice{.preset = "ombrix"});
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             return test.panelLooks("purple", [](double red, double green, double blue) {
                 return blue > green + 40 && red > green + 25;
             });
         }},
        // A Custom theme's colour does the same, here a strong green on solid glass.
        {"PreferencesCustomThemeDrawsThePanelInItsColour",
         "Themes",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             PanelTheme::CustomValues custom = PanelTheme::CustomValues::standard();
             custom.glass = PanelTheme::Glass::solid;
             custom.colors = {RGBAColor{0.1, 0.7, 0.2, 1}};
             custom.strength = 0.9;
             test.storeTheme(custom.themeChoice());
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             return test.panelLooks("green", [](double red, double green, double blue) {
                 return green > red + 60 && green > blue + 60;
             });
         }},
        // Reduce Transparency turned on reaches the theme's environment, which re-resolves the panel's
        // theme to solid glass: the open panel is drawn at once in the opaque grey of its appearance,
        // where the glass let the blue wallpaper through.
        {"AppearanceReduceTransparencyDrawsTheOpenPanelSolid",
         "Themes",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(kOpenPanel);
             AccessibilityDisplayOptions options;
             options.reduceTransparency = true;
             test.world->setAccessibilityDisplayOptions(options);
             test.play(R"({"do": "advance", "seconds": 0.5})");
         },
         [](SubsystemLinksTest& test) {
             return test.panelLooks("solid grey", [](double red, double green, double blue) {
                 return red > 180 && std::abs(blue - red) < 6 && std::abs(green - red) < 6;
             });
         }},
        // Settings › Panel's Theme section stores the preset a swatch chooses as the main group's theme
        // through the theme settings model the Panel tab's model made over the program's preferences.
        {"PanelTabThemeSwatchStoresTheMainTheme",
         "Themes",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Panel", 0.5);
             test.play(R"({"do": "click", "label": "Ombrix"}, {"do": "advance", "seconds": 0.5})");
         },
         [](SubsystemLinksTest& test) {
             const std::optional<ThemeChoice> theme = test.mainTheme();
             return expect(theme && theme->preset == "ombrix", "the main group's theme is not Ombrix", test);
         }},
        // The section's desktop picture reaches the platform's screens and screen capture: the preview
        // shows the wallpaper, pictured from the desktop's window.
        {"ThemeSectionPicturesTheDesktopBehindThePreview",
         "Themes",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) { test.clickInSettings("Panel", 1); },
         [](SubsystemLinksTest& test) {
             return expect(test.desktopCaptures() > 0 &&
                               test.settingsOffers("Panel preview over your wallpaper, theme: System"),
                           "the preview is not over the captured desktop", test);
         }},
        // The theme environment's Reduce Transparency reaches the open section, whose footer says why the
        // panel looks solid.
        {"ReduceTransparencyShowsTheThemeSectionsFooter",
         "Themes",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Panel", 0.5);
             AccessibilityDisplayOptions options;
             options.reduceTransparency = true;
             test.world->setAccessibilityDisplayOptions(options);
             test.advance(seconds(0.5));
         },
         [](SubsystemLinksTest& test) {
             return expect(
                 test.settingsOffers(
                     "The panel looks solid because “Reduce transparency” is on in System Settings."),
                 "the section shows no Reduce Transparency footer", test);
         }},
        // Closing Settings ends the section, which stops its desktop picture: a Space change pictures
        // nothing more.
        {"ClosingSettingsStopsTheThemeSectionsDesktopPicture",
         "Themes",
         {26},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Panel", 1);
             test.play(
                 R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.capturesBefore = test.desktopCaptures();
             test.world->postWorkspaceNotification(WorkspaceNotification::activeSpaceDidChange);
             test.advance(seconds(1));
         },
         [](SubsystemLinksTest& test) {
             return expect(test.capturesBefore > 0 && test.desktopCaptures() == test.capturesBefore,
                           "the closed section still pictures the desktop", test);
         }},
        // A scheduled check finds an update: the chevron's menu offers it, and choosing it has the updater
        // show the update to the person.
        {"UpdaterOffersAFoundUpdateInTheChevronMenu",
         "Panel",
         {15, 26, 27},
         {.updates = true},
         [](SubsystemLinksTest& test) {
             test.play(R"({"do": "updateFound", "version": "2.1"})");
             test.chooseInChevronMenu("Update Available: 2.1…", 0.5);
         },
         [](SubsystemLinksTest& test) {
             return expect(test.world->softwareUpdateRecord().personChecks == 1 &&
                               !test.delegate->process()->settings.updater->pendingVersion(),
                           "the updater did not show the update", test);
         }},
        // An update installs and quits the program: the update hooks and the quit bring every icon back.
        {"UpdateInstallReleasesHiding",
         "Hiding",
         {26, 27},
         {.updates = true},
         [](SubsystemLinksTest& test) {
             ASSERT_TRUE(test.world->installUpdate("2.1", true));
             test.advance(seconds(3));
         },
         [](SubsystemLinksTest& test) {
             if (!test.world->ownProcessEnded() || !test.log.contains("an update is being installed")) {
                 return expect(false, "the install did not prepare and quit", test);
             }
             return test.shows(kTallytime);
         }},
        // The Panel tab's order list puts an app back into the menu bar: the hiding controller shows it.
        {"PanelTabRemovesAnAppFromThePanel",
         "Hiding",
         {26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Panel", 0.5);
             // The order list lies below the Layout and Theme sections.
             test.play(R"({"do": "scroll", "at": [720, 456], "dy": -400},
                          {"do": "click", "label": "Tallytime", "button": "right"},
                          {"do": "choose", "item": "Remove from Ombrix"}, {"do": "advance", "seconds": 3})");
         },
         [](SubsystemLinksTest& test) { return test.shows(kTallytime); }},
        // A switch of the Menu Bar Items tab puts an app back into the menu bar: the hiding controller shows
        // it.
        {"MenuBarItemsSwitchShowsAHiddenApp",
         "Hiding",
         {26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Choose Apps…", 1);
             test.play(
                 R"({"do": "click", "label": "Tallytime, show in menu bar"}, {"do": "advance", "seconds": 3})");
         },
         [](SubsystemLinksTest& test) { return test.shows(kTallytime); }},
        // The General tab's hiding row pauses the hiding controller.
        {"GeneralTabPausesHiding",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) { test.clickInSettings("Pause Hiding", 3); },
         [](SubsystemLinksTest& test) { return test.shows(kTallytime); }},
        // The General tab's new-icon choice reaches the hiding controller: an app that shows an icon for the
        // first time afterwards is hidden.
        {"GeneralTabNewIconChoiceHidesANewApp",
         "Hiding",
         {26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Settings…", 0.5);
             test.play(R"({"do": "click", "label": "When an app adds a new menu bar icon"},
                          {"do": "choose", "item": "Put it in Ombrix"}, {"do": "advance", "seconds": 1})");
             ASSERT_TRUE(
                 test.world->launch(testing::AppBuilder("com.example.fresh", "Fresh").items(1).spec()));
             test.advance(seconds(12));
         },
         [](SubsystemLinksTest& test) { return test.hides("com.example.fresh"); }},
        // The General tab's tiles choose the chevron's picture, which the chevron draws at once.
        {"GeneralTabChoosesTheChevronsPicture",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.chevronPictureBefore = test.chevron()->picture.image;
             test.clickInSettings("Chevron", 0.5);
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().preferences()->menuBarSymbol() == MenuBarSymbol::chevron &&
                               test.chevron()->picture.image != test.chevronPictureBefore,
                           "the chevron kept its picture", test);
         }},
        // The General tab moves a copy running from the home's Applications folder into /Applications: the
        // install-location rule copies it, the old copy goes to the Trash, the program quits and the
        // relaunch script opens the copy.
        {"GeneralTabMovesTheCopyToApplications",
         "Hiding",
         {27},
         {.ownBundlePath = "/Users/person/Applications/Ombrix.app"},
         [](SubsystemLinksTest& test) { test.clickInSettings("Move to Applications and Relaunch", 1); },
         [](SubsystemLinksTest& test) {
             const std::vector<SimAppOpen> opens = test.world->appOpens();
             // The program ended and its copy opened as the program's new process.
             return expect(test.world->takeOwnOpenedAgain() && !test.world->ownProcessEnded() &&
                               test.world->fileExists("/Applications/Ombrix.app") &&
                               test.world->trashedItems() ==
                                   std::vector<std::string>{"/Users/person/Applications/Ombrix.app"} &&
                               !opens.empty() && opens.back().path == "/Applications/Ombrix.app",
                           "the copy was not moved and opened", test);
         }},
        // The About tab saves the diagnostics report, which reads the object graph: the hiding engine and
        // the menu bar's apps, per macOS, and the program's log since launch. Finder shows the file.
        {"AboutTabSavesTheDiagnosticsReport",
         "Hiding",
         {15, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Settings…", 0.5);
             test.play(R"({"do": "click", "label": "About"}, {"do": "advance", "seconds": 0.5},
                          {"do": "click", "label": "Save Diagnostics Report…"},
                          {"do": "advance", "seconds": 0.5},
                          {"do": "saveFile", "folder": "~/Documents"}, {"do": "advance", "seconds": 2})");
         },
         [](SubsystemLinksTest& test) {
             const std::string path =
                 test.world->home().string() + "/Documents/Ombrix Diagnostics 2026-01-15.txt";
             const ReadFileResult read =
                 readFile(test.world->platform().fileSystem->fileSystemRepresentation(path), 1 << 22);
             const std::string text = read.bytes.value_or("");
             const bool usesDivider = test.world->version().major < 27;
             const auto has = [&](const std::string& part) { return text.find(part) != std::string::npos; };
             return expect(
                 has("[Hiding]\nStatus: ") && has("\nHiding mechanism: ") &&
                     has("Badger \u00B7 com.example.badger \u00B7 applications \u00B7 running") &&
                     has("\u00B7 hidden by you") && has("[Log since launch (") &&
                     has("\nCaptures: ") == usesDivider && has("\nSystem items: ") == !usesDivider &&
                     test.world->revealedInFinder() == std::vector<std::vector<std::string>>{{path}},
                 "the report was not saved with the graph's sections:\n" + text, test);
         }},
        // The Shortcuts tab's recorder records the panel shortcut into the panel's controller, whose new hot
        // key opens the panel; while it recorded ⌘W was a combination to judge, not the window's close, and
        // the system's hot keys came back on when it ended.
        {"ShortcutsTabRecordsThePanelShortcut",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.openShortcutsTab();
             test.play(R"({"do": "click", "label": "Panel shortcut"}, {"do": "advance", "seconds": 0.5},
                          {"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 0.5})");
             ASSERT_TRUE(test.world->symbolicHotKeysDisabled()) << test.log.text();
             ASSERT_TRUE(test.settingsWindowShows("Shortcuts"));
             test.play(R"({"do": "key", "key": "j", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 0.5},
                          {"do": "key", "key": "j", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().panel()->controller().isOpen() &&
                               test.announced("⌘W would take a command from every app: add ⌥ or ⌃.") &&
                               !test.world->symbolicHotKeysDisabled() &&
                               test.world->symbolicHotKeyModePushes() == test.world->symbolicHotKeyModePops(),
                           "the recorded shortcut does not open the panel", test);
         }},
        // ⌃⌥⌘H typed into the recorder does what it does outside it: every icon shows.
        {"ShortcutRecorderRunsShowAllIcons",
         "Hiding",
         {26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.openShortcutsTab();
             test.play(R"({"do": "click", "label": "Panel shortcut"}, {"do": "advance", "seconds": 0.5},
                          {"do": "key", "key": "h", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 3})");
         },
         [](SubsystemLinksTest& test) {
             if (test.world->symbolicHotKeysDisabled()) {
                 return expect(false, "the system's hot keys stayed off", test);
             }
             return test.shows(kTallytime);
         }},
        // Quit, from the chevron's menu: the shell releases hiding before the process ends.
        {"QuitReleasesHiding",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) { test.chooseInChevronMenu("Quit Ombrix", 3); },
         [](SubsystemLinksTest& test) { return test.shows(kTallytime); }},
        // Settings › Notifications chooses the chevron's sign, which the monitor presents for a badge.
        {"NotificationsTabChoosesTheChevronsSign",
         "Notifications",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Notifications", 0.5);
             test.play(R"({"do": "click", "label": "When a hidden app has a notification"},
                          {"do": "choose", "item": "A number"}, {"do": "advance", "seconds": 0.5})");
             test.world->setDockBadge(kBadgerPath, "3");
             test.advance(seconds(5));
         },
         [](SubsystemLinksTest& test) {
             return expect(
                 test.delegate->statusItemController()->shownBadge().kind == ChevronBadge::Kind::count,
                 "the chevron shows no number", test);
         }},
        // Settings › Notifications pauses the reactions: the revealer leaves a badged app hidden.
        {"NotificationsTabPausesReactions",
         "Notifications",
         {26, 27},
         {.badgerShowsOnBadge = true},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Notifications", 0.5);
             test.play(R"({"do": "click", "label": "Pause reactions"}, {"do": "advance", "seconds": 0.5})");
             test.world->setDockBadge(kBadgerPath, "1");
             test.advance(seconds(6));
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().revealer()->counts().shown == 0, "the revealer showed the app",
                           test);
         }},
        // Settings › Menu Bar Items: an app's pencil opens the name and icon editor, which stores the name
        // typed in the panel document through the preferences.
        {"MenuBarItemsPencilRenamesTheAppThroughThePreferences",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Menu Bar Items", 1);
             test.play(
                 R"({"do": "click", "label": "Tallytime, name and icon"}, {"do": "advance", "seconds": 0.5},
                          {"do": "type", "text": "Tally"}, {"do": "key", "key": "return"},
                          {"do": "advance", "seconds": 0.5})");
         },
         [](SubsystemLinksTest& test) {
             const auto& overrides = test.environment().preferences()->panelConfig().appOverrides;
             const auto found = overrides.find(kTallytime);
             return expect(found != overrides.end() && found->second.label == "Tally",
                           "the typed name is not the app's label", test);
         }},
        // The panel's "Change Icon…" hands the app to Settings, whose Menu Bar Items tab opens the editor
        // at the app's row.
        {"PanelChangeIconOpensTheEditorAtTheRowInSettings",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(std::string(kOpenPanel) + R"(, {"do": "click", "label": ")" + kTallytimeCell +
                       R"(", "button": "right"}, {"do": "choose", "item": "Change Icon…"},
                          {"do": "advance", "seconds": 2})");
         },
         [](SubsystemLinksTest& test) {
             const std::shared_ptr<AppEditorPopover> popover =
                 AppEditorPopover::shared(*test.delegate->process()->context);
             return expect(popover->isOpen(kTallytime) &&
                               popover->editor()->initialFocus() == SettingsHandoff::Focus::icon,
                           "the editor is not open on the app's icon", test);
         }},
        // The panel's "Rename…" runs the inline rename, which stores the typed name in the panel document
        // through the preferences; the panel's cell then shows it.
        {"PanelRenameStoresTheLabelThroughThePreferences",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(std::string(kOpenPanel) + R"(, {"do": "click", "label": ")" + kTallytimeCell +
                       R"(", "button": "right"}, {"do": "choose", "item": "Rename…"},
                          {"do": "type", "text": "Tally"}, {"do": "key", "key": "return"},
                          {"do": "advance", "seconds": 0.5})");
         },
         [](SubsystemLinksTest& test) {
             const auto& overrides = test.environment().preferences()->panelConfig().appOverrides;
             const auto found = overrides.find(kTallytime);
             const std::vector<PanelCell>& cells = test.environment().panel()->model()->cells();
             const bool shown = std::any_of(cells.begin(), cells.end(), [](const PanelCell& cell) {
                 return cell.ownerID == kTallytime && cell.name == "Tally";
             });
             return expect(found != overrides.end() && found->second.label == "Tally" && shown,
                           "the name typed in the panel is not the app's label in the document and the cell",
                           test);
         }},
        // The Edit shortcuts reach the field with the keyboard: the program sends select all, copy and
        // paste to the key window, whose focused field takes them through the pasteboard.
        {"EditShortcutsReachThePanelsNameField",
         "Panel",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(std::string(kOpenPanel) + R"(, {"do": "click", "label": ")" + kTallytimeCell +
                       R"(", "button": "right"}, {"do": "choose", "item": "Rename…"},
                          {"do": "type", "text": "Tally"},
                          {"do": "key", "key": "a", "modifiers": ["command"]},
                          {"do": "key", "key": "c", "modifiers": ["command"]},
                          {"do": "key", "key": "v", "modifiers": ["command"]},
                          {"do": "key", "key": "v", "modifiers": ["command"]},
                          {"do": "key", "key": "return"}, {"do": "advance", "seconds": 0.5})");
         },
         [](SubsystemLinksTest& test) {
             const auto& overrides = test.environment().preferences()->panelConfig().appOverrides;
             const auto found = overrides.find(kTallytime);
             return expect(found != overrides.end() && found->second.label == "TallyTally",
                           "the Edit shortcuts did not select, copy and paste in the name field", test);
         }},
    };
    return table;
}

std::vector<std::pair<Link, int>> linksOn(const std::string& group, int major) {
    std::vector<std::pair<Link, int>> rows;
    for (const Link& link : links()) {
        if (link.group == group &&
            std::find(link.versions.begin(), link.versions.end(), major) != link.versions.end()) {
            rows.emplace_back(link, major);
        }
    }
    return rows;
}

std::string rowName(const ::testing::TestParamInfo<std::pair<Link, int>>& info) {
    return info.param.first.name;
}

TEST_P(SubsystemLinksTest, ReachesTheOtherSubsystem) {
    const auto& [link, major] = GetParam();
    launch(major, link.setup);
    link.drive(*this);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(link.effect(*this));
}

INSTANTIATE_TEST_SUITE_P(HidingOnMacOS15, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Hiding", 15)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(HidingOnMacOS26, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Hiding", 26)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(HidingOnMacOS27, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Hiding", 27)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(PanelOnMacOS15, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Panel", 15)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(PanelOnMacOS26, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Panel", 26)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(PanelOnMacOS27, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Panel", 27)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(ThemesOnMacOS15, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Themes", 15)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(ThemesOnMacOS26, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Themes", 26)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(ThemesOnMacOS27, SubsystemLinksTest, ::testing::ValuesIn(linksOn("Themes", 27)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(NotificationsOnMacOS15, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("Notifications", 15)), rowName);
INSTANTIATE_TEST_SUITE_P(NotificationsOnMacOS26, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("Notifications", 26)), rowName);
INSTANTIATE_TEST_SUITE_P(NotificationsOnMacOS27, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("Notifications", 27)), rowName);

}  // namespace subsystem_links_test
}  // namespace
}  // namespace ombrix
