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
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "app/privacy_guard.h"
#include "config/layout_choice.h"
#include "config/ombrix.h"
#include "config/panel_config.h"
#include "config/preferences.h"
#include "custom-icons/custom_icon_store.h"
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
#include "pictures/item_image_cache.h"
#include "platform/window_accessibility.h"
#include "runtime/files.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "runtime/string_catalog.h"
#include "settings/app_updater.h"
#include "settings/settings_window_controller.h"
#include "shortcuts/hot_key_center.h"
#include "shortcuts/key_combo.h"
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
    // The minor version of macOS (26.1 keeps system items where they are, 26.6 lets them hide).
    int minor = 0;
    bool accessibilityTrusted = true;
    bool screenRecording = true;
    // Sound drawn by Control Center in the bar.
    bool sound = false;
    // This many more hidden Dock apps with one icon each ("Extra 1" in /Applications/Extra 1.app, ...), so
    // a panel fills rows and more than one app can have a badge.
    int extraHiddenApps = 0;
    // The panel shortcut the person chose before.
    std::optional<StoredShortcut> panelShortcut;
    // macOS 27 never draws Tallytime's icon, even with every icon allowed.
    bool tallytimeNeverDrawn = false;
};

// The caption of a system item's row where macOS keeps the item in the bar.
constexpr const char* kSystemItemLocked =
    "Ombrix cannot hide this on this version of macOS, so it stays in the menu bar.";

constexpr const char* kUsedCopy = "11111111-1111-4111-8111-111111111111.png";
constexpr const char* kUnusedCopy = "22222222-2222-4222-8222-222222222222.png";

class SubsystemLinksTest;

struct Link {
    // The row's name: which subsystem reaches which, and how.
    const char* name;
    // The rows that run together in one process: hiding and the shell, the panel and opening, the
    // pictures and the notifications, the panel's themes; and the Settings controls that reach them: the
    // General and Safety tabs and onboarding, the Shortcuts tab, the Menu Bar Items tab, the Panel tab, the
    // Notifications tab.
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
        if (!setup.accessibilityTrusted) {
            builder.untrusted();
        }
        if (setup.sound) {
            builder.systemItem(testing::ItemBuilder()
                                   .autosaveName("Sound")
                                   .identifier("com.apple.menuextra.sound")
                                   .description("Sound")
                                   .symbol("speaker.wave.2"));
        }
        Preferences::IDSet hidden = {kBadger};
        if (setup.tallytimeHidden) {
            hidden.insert(kTallytime);
        }
        for (int n = 1; n <= setup.extraHiddenApps; ++n) {
            const std::string bundleID = "com.example.extra" + std::to_string(n);
            builder.app(testing::AppBuilder(bundleID, "Extra " + std::to_string(n)).regular().items(1));
            hidden.insert(bundleID);
        }
        world = builder.version(major, setup.minor)
                    .display(1440, 900)
                    .app(testing::AppBuilder(kBadger, "Badger").regular().items(1))
                    .app(testing::AppBuilder(kTallytime, "Tallytime").item(timer))
                    .build(runtime().home());
        world->setScreenCaptureAllowed(setup.screenRecording);
        if (setup.tallytimeNeverDrawn) {
            SimRestrictionSwitches switches = world->restrictionSwitches();
            switches.drawDelays[kTallytime] = std::nullopt;
            world->setRestrictionSwitches(switches);
        }
        Preferences preferences(world->platform().standardDefaults, OSVersionFlags(world->version()));
        preferences.setHiddenOwnerIDs(hidden);
        if (setup.panelShortcut) {
            preferences.setPanelShortcut(ShortcutChoice::custom(*setup.panelShortcut));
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

    // The Settings window on screen.
    std::optional<SimWindowView> settingsWindow() const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.toolbar) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The program's window on screen named `name` (the panel is "Hidden menu bar items").
    std::optional<SimWindowView> ownWindow(const std::string& name) const {
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::own && window.isOnScreen && window.name == name) {
                return window;
            }
        }
        return std::nullopt;
    }
    std::optional<SimWindowView> panelWindow() const { return ownWindow("Hidden menu bar items"); }

    // The first element of `window` labelled `label` for which `accepts` holds, depth first.
    static std::optional<WindowAccessibilityElement> element(
        const std::optional<SimWindowView>& window, const std::string& label,
        const std::function<bool(const WindowAccessibilityElement&)>& accepts = {}) {
        const std::function<const WindowAccessibilityElement*(const WindowAccessibilityElement&)> find =
            [&](const WindowAccessibilityElement& element) -> const WindowAccessibilityElement* {
            if (element.label == label && (!accepts || accepts(element))) {
                return &element;
            }
            for (const WindowAccessibilityElement& child : element.children) {
                if (const WindowAccessibilityElement* found = find(child)) {
                    return found;
                }
            }
            return nullptr;
        };
        if (!window || !window->accessibility) {
            return std::nullopt;
        }
        const WindowAccessibilityElement* found = find(*window->accessibility);
        return found ? std::optional(*found) : std::nullopt;
    }
    std::optional<WindowAccessibilityElement> settingsElement(const std::string& label) const {
        return element(settingsWindow(), label);
    }

    // Whether the shown Settings window offers an element labelled `label`.
    bool settingsOffers(const std::string& label) const { return settingsElement(label).has_value(); }

    // The person scrolls the Settings form until the element labelled `label` stands in view, clicks it and
    // waits `seconds`.
    void clickInView(const std::string& label, double seconds = 0.5) {
        const std::optional<SimWindowView> window = settingsWindow();
        ASSERT_TRUE(window) << "no Settings window\n" << log.text();
        std::optional<WindowAccessibilityElement> found = settingsElement(label);
        ASSERT_TRUE(found) << "no " << label << " in Settings";
        // The toolbar takes the window's top.
        constexpr double kToolbarHeight = 80;
        if (found->frame.minY() < window->bounds.minY() + kToolbarHeight ||
            found->frame.maxY() > window->bounds.maxY()) {
            play(fmt::format(
                R"({{"do": "scroll", "at": [{}, {}], "dy": {}}}, {{"do": "advance", "seconds": 0.5}})",
                window->bounds.midX(), window->bounds.midY(), window->bounds.midY() - found->frame.midY()));
            found = settingsElement(label);
            ASSERT_TRUE(found);
        }
        play(fmt::format(R"({{"do": "click", "at": [{}, {}]}}, {{"do": "advance", "seconds": {}}})",
                         found->frame.midX(), found->frame.midY(), seconds));
    }

    // The person quits the program, which is opened again in the same Mac.
    void relaunch() {
        play(R"({"do": "quit"}, {"do": "advance", "seconds": 1})");
        delegate.reset();
        runUntilIdle();
        ASSERT_TRUE(world->relaunchOwnProcess());
        delegate = OmbrixMain::start(world->platform());
        world->launchOwnApplication();
        advance(seconds(10));
    }

    // A status item of the menu bar by its owner's bundle identifier and autosave name.
    std::optional<SimStatusItemView> item(const std::string& bundleID,
                                          const std::string& autosaveName) const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerBundleIdentifier == bundleID && view.autosaveName == autosaveName) {
                return view;
            }
        }
        return std::nullopt;
    }

    // The buttons of the open panel (its cells), depth first.
    std::vector<WindowAccessibilityElement> panelButtons() const {
        std::vector<WindowAccessibilityElement> buttons;
        const std::function<void(const WindowAccessibilityElement&)> collect =
            [&](const WindowAccessibilityElement& element) {
                if (element.role == "AXButton") {
                    buttons.push_back(element);
                }
                for (const WindowAccessibilityElement& child : element.children) {
                    collect(child);
                }
            };
        const std::optional<SimWindowView> panel = panelWindow();
        if (panel && panel->accessibility) {
            collect(*panel->accessibility);
        }
        return buttons;
    }

    // The owners of the other apps' icons from left to right: the shown ones only, or also the hidden ones
    // (macOS 27 keeps their places).
    std::vector<std::string> appsLeftToRight(bool shownOnly) const {
        std::vector<std::pair<double, std::string>> bar;
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerBundleIdentifier && !view.isOwn && !view.isSystem &&
                (view.isOnScreen || !shownOnly)) {
                bar.emplace_back(view.frame.minX(), *view.ownerBundleIdentifier);
            }
        }
        std::sort(bar.begin(), bar.end());
        std::vector<std::string> owners;
        for (const auto& [x, owner] : bar) {
            owners.push_back(owner);
        }
        return owners;
    }

    // The cells of the panel's model as their owners, in the panel's order.
    std::vector<std::string> cellOwners() const {
        std::vector<std::string> owners;
        for (const PanelCell& cell : environment().panel()->model()->cells()) {
            owners.push_back(cell.ownerID);
        }
        return owners;
    }
    std::optional<PanelCell> cell(const std::string& ownerID) const {
        for (const PanelCell& cell : environment().panel()->model()->cells()) {
            if (cell.ownerID == ownerID) {
                return cell;
            }
        }
        return std::nullopt;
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

    // The mean colour of the screen, one pixel a point, over `area`.
    std::array<double, 3> meanColour(const Rect& area) {
        const Image picture = compositor.drawScreen(world->screen(), 1.0);
        std::array<double, 3> sum{};
        int count = 0;
        for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
            for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
                const Rgba8 pixel = picture.pixel(x, y);
                sum = {sum[0] + pixel.r, sum[1] + pixel.g, sum[2] + pixel.b};
                ++count;
            }
        }
        return count == 0 ? sum : std::array<double, 3>{sum[0] / count, sum[1] / count, sum[2] / count};
    }

    // The chevron's pixels as the screen shows them, at the display's scale.
    std::vector<Rgba8> chevronPixels() {
        std::vector<Rgba8> pixels;
        const std::optional<SimStatusItemView> button = chevron();
        if (!button) {
            return pixels;
        }
        const Image picture = compositor.drawScreen(world->screen());
        const double scale = picture.scale();
        for (int y = static_cast<int>(button->frame.minY() * scale);
             y < static_cast<int>(button->frame.maxY() * scale); ++y) {
            for (int x = static_cast<int>(button->frame.minX() * scale);
                 x < static_cast<int>(button->frame.maxX() * scale); ++x) {
                pixels.push_back(picture.pixel(x, y));
            }
        }
        return pixels;
    }

    // Whether the open panel wears the Ombrix tint over dark content: its top band nearer the tint's top
    // colour, its bottom band nearer the bottom one.
    ::testing::AssertionResult panelWearsOmbrix() {
        constexpr std::array<double, 3> kOmbrixTop{122, 5, 112};
        constexpr std::array<double, 3> kOmbrixBottom{68, 5, 132};
        const auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
            return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        };
        const std::optional<SimWindowView> panel = panelWindow();
        if (!panel) {
            return ::testing::AssertionFailure() << "the panel is not open\n" << log.text();
        }
        const Rect& bounds = panel->bounds;
        const double inset = bounds.width() / 4;
        const std::array<double, 3> top =
            meanColour(Rect(bounds.minX() + inset, bounds.minY() + 2, bounds.width() / 2, 6));
        const std::array<double, 3> bottom =
            meanColour(Rect(bounds.minX() + inset, bounds.maxY() - 8, bounds.width() / 2, 6));
        if (!panel->isDark || distance(top, kOmbrixTop) >= distance(top, kOmbrixBottom) ||
            distance(bottom, kOmbrixBottom) >= distance(bottom, kOmbrixTop)) {
            return ::testing::AssertionFailure()
                   << fmt::format(
                          "the panel does not wear Ombrix: dark {}, top {:.0f} {:.0f} {:.0f}, bottom "
                          "{:.0f} {:.0f} {:.0f}\n",
                          panel->isDark, top[0], top[1], top[2], bottom[0], bottom[1], bottom[2])
                   << log.text();
        }
        return ::testing::AssertionSuccess();
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<AppDelegate> delegate;
    // What a row remembers between its drive and its effect.
    std::shared_ptr<const Image> chevronPictureBefore;
    int capturesBefore = 0;
    std::optional<Image> cellPictureBefore;
    std::vector<Rgba8> chevronPixelsBefore;
    std::vector<std::string> cellOwnersBefore;
    // The apps shown in the menu bar, left to right, at a moment of the drive.
    std::vector<std::string> barOrderSeen;
    // The chevron showed a sign, or flashed green, at some moment of the drive.
    bool sawSign = false;
    bool sawFlash = false;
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
             ASSERT_TRUE(test.environment().privacyGuard()->hasClient(PrivacyGuard::Client::hiding))
                 << "hiding is no client of the privacy guard\n"
                 << test.log.text();
             const uint32_t camera = test.world->addCamera("FaceTime HD Camera");
             ASSERT_TRUE(test.world->setCameraRunning(camera, true));
             test.advance(seconds(5));
         },
         [](SubsystemLinksTest& test) {
             const HidingController::State state = test.environment().hiding()->state();
             if (state.kind == HidingController::State::Kind::active) {
                 return expect(false, "hiding is not paused while the camera is on", test);
             }
             return test.shows(kTallytime);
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
        // through the theme settings model the Panel tab's model made over the program's preferences; the
        // next
        // panel window wears its tint over dark content, and so does the panel of the program opened again.
        {"PanelTabThemeSwatchDressesTheNextPanel",
         "Themes",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Panel", 0.5);
             test.play(R"({"do": "click", "label": "Ombrix"}, {"do": "advance", "seconds": 0.5})");
             const std::optional<ThemeChoice> theme = test.mainTheme();
             ASSERT_TRUE(theme && theme->preset == "ombrix") << "the main group's theme is not Ombrix";
             test.play(
                 R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.play(kOpenPanel);
             EXPECT_TRUE(test.panelWearsOmbrix());
             test.play(R"({"do": "key", "key": "escape"}, {"do": "advance", "seconds": 1})");
             test.relaunch();
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) { return test.panelWearsOmbrix() << " after the relaunch"; }},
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
        // it, and the switch stays on.
        {"MenuBarItemsSwitchShowsAHiddenApp",
         "MenuBarItems",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Choose Apps…", 1);
             test.play(
                 R"({"do": "click", "label": "Tallytime, show in menu bar"}, {"do": "advance", "seconds": 5})");
         },
         [](SubsystemLinksTest& test) {
             const std::optional<WindowAccessibilityElement> toggle =
                 test.settingsElement("Tallytime, show in menu bar");
             if (test.environment().preferences()->hiddenOwnerIDs().contains(kTallytime) || !toggle ||
                 toggle->value != "1") {
                 return expect(false, "Tallytime is still hidden in the settings", test);
             }
             return test.shows(kTallytime);
         }},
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
        // Quit ends the catalog's and the pictures' work with the process: an icon an app puts in the bar
        // afterwards is neither read nor pictured.
        {"QuitStopsReadingAndPicturingTheBar",
         "Hiding",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Quit Ombrix", 3);
             test.log.clear();
             test.world->launch(testing::AppBuilder("com.example.late", "Late").items(1).spec());
             test.advance(seconds(120));
         },
         [](SubsystemLinksTest& test) {
             const std::size_t reads = test.log.count([](const LogEntry& entry) {
                 return entry.message.starts_with("scan ") || entry.message.starts_with("capture (");
             });
             return expect(reads == 0, "the ended program read or pictured the bar", test);
         }},
        // Settings › Notifications chooses the chevron's sign, which the monitor presents for a badge: "A
        // number" counts the badged apps, so the chevron changes from one badged app to two, which a dot
        // would not show.
        {"NotificationsTabChoosesTheChevronsSign",
         "Notifications",
         {15, 26, 27},
         {.extraHiddenApps = 1},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Notifications", 0.5);
             test.play(R"({"do": "click", "label": "When a hidden app has a notification"},
                          {"do": "choose", "item": "A number"}, {"do": "advance", "seconds": 0.5},
                          {"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.world->setDockBadge(kBadgerPath, "3");
             test.advance(seconds(5));
             test.chevronPixelsBefore = test.chevronPixels();
             test.world->setDockBadge("/Applications/Extra 1.app", "1");
             test.advance(seconds(5));
         },
         [](SubsystemLinksTest& test) {
             const std::vector<Rgba8> after = test.chevronPixels();
             int differing = 0;
             for (std::size_t i = 0; i < std::min(after.size(), test.chevronPixelsBefore.size()); ++i) {
                 differing += after[i] == test.chevronPixelsBefore[i] ? 0 : 1;
             }
             return expect(
                 test.delegate->statusItemController()->shownBadge().kind == ChevronBadge::Kind::count &&
                     after.size() == test.chevronPixelsBefore.size() && differing > 4,
                 "the chevron's number does not count the second app", test);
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
             const std::shared_ptr<AppEditorPopover> popover = test.delegate->process()->editorPopover;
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
        // The General tab's open-style picker reaches the opener: with "Show its icon", every open from the
        // panel shows the app's icon in the menu bar and its menu under it, not only the first.
        {"GeneralTabOpenStyleShowsTheOpenedIcon",
         "General",
         {27},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Settings…", 0.5);
             test.clickInView("When you open a hidden icon");
             test.play(R"({"do": "choose", "item": "Show its icon and open its menu there"},
                          {"do": "advance", "seconds": 0.5},
                          {"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             for (int open = 0; open < 2; ++open) {
                 test.play(R"({"do": "click", "at": [400, 500]}, {"do": "advance", "seconds": 3},)" +
                           std::string(kOpenPanel) + R"(, {"do": "click", "label": ")" + kTallytimeCell +
                           R"("}, {"do": "advance", "seconds": 3})");
             }
         },
         [](SubsystemLinksTest& test) {
             if (!test.menuShows({"Start", "Stop"})) {
                 return test.menuShows({"Start", "Stop"});
             }
             return test.shows(kTallytime);
         }},
        // The General tab's click switch reaches the opener: turned off, an icon that opens only from a
        // click is shown for the person to click, and the program does not click it.
        {"GeneralTabClickSwitchLeavesTheClickToThePerson",
         "General",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             ASSERT_TRUE(test.world->setMenuBehaviour(test.item(kTallytime)->id, {.opensOnlyOnClick = true}));
             test.chooseInChevronMenu("Settings…", 0.5);
             test.clickInView("Click icons that only open from a click");
             ASSERT_FALSE(test.environment().preferences()->clicksHiddenIcons()) << test.log.text();
             test.play(
                 R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.play(std::string(kOpenPanel) + R"(, {"do": "click", "label": ")" + kTallytimeCell +
                       R"("}, {"do": "advance", "seconds": 2})");
         },
         [](SubsystemLinksTest& test) {
             if (test.menuShows({"Start", "Stop"})) {
                 return expect(false, "the program clicked the icon", test);
             }
             return test.shows(kTallytime);
         }},
        // The General tab's "Resume Hiding" resumes the hiding controller the chevron's menu paused.
        {"GeneralTabResumesHiding",
         "General",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Pause Hiding", 3);
             ASSERT_TRUE(test.shows(kTallytime));
             test.clickInSettings("Resume Hiding", 5);
         },
         [](SubsystemLinksTest& test) { return test.hides(kTallytime); }},
        // Without Accessibility the General tab's "Grant Access…" has the permission center ask macOS.
        {"GeneralTabGrantAccessAsksForAccessibility",
         "General",
         {15, 26, 27},
         {.accessibilityTrusted = false},
         [](SubsystemLinksTest& test) { test.clickInSettings("Grant Access…", 1); },
         [](SubsystemLinksTest& test) {
             return expect(test.world->accessibilityPromptCount() == 1,
                           "macOS was not asked for Accessibility", test);
         }},
        // The Safety tab's permission buttons reach the permission center: the first request of each
        // permission asks macOS, a later one opens System Settings at it.
        {"SafetyTabPermissionButtonsReachThePermissionCenter",
         "General",
         {15, 26, 27},
         {.accessibilityTrusted = false, .screenRecording = false},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Safety", 0.5);
             // The first row is Accessibility's; once asked, its button opens System Settings.
             test.play(R"({"do": "click", "label": "Request Access…"}, {"do": "advance", "seconds": 1},
                          {"do": "click", "label": "Request Access…"}, {"do": "advance", "seconds": 1},
                          {"do": "click", "label": "Open System Settings"}, {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             const std::vector<std::string> urls = test.world->openedURLs();
             return expect(test.world->accessibilityPromptCount() == 1 &&
                               test.world->screenCapturePromptCount() == 1 &&
                               std::find(urls.begin(), urls.end(),
                                         "x-apple.systempreferences:com.apple.preference.security?Privacy_"
                                         "Accessibility") != urls.end(),
                           "the permission center did not ask for both and open System Settings", test);
         }},
        // Onboarding's permission buttons reach the permission center: "Open System Settings" asks for
        // Accessibility, and once it is granted, "Allow" asks for Screen Recording.
        {"OnboardingPermissionButtonsReachThePermissionCenter",
         "General",
         {15, 26, 27},
         {.accessibilityTrusted = false, .screenRecording = false},
         [](SubsystemLinksTest& test) {
             ASSERT_TRUE(test.onboardingShows());
             // The system's own prompt comes up over the walkthrough; the person goes on to System Settings.
             test.play(R"({"do": "click", "label": "Continue"}, {"do": "advance", "seconds": 0.5},
                          {"do": "click", "label": "Open System Settings"}, {"do": "advance", "seconds": 1},
                          {"do": "answer", "button": "Open System Settings"}, {"do": "advance", "seconds": 0.5})");
             test.world->setAccessibilityTrusted(true);
             test.advance(seconds(3));
             test.play(R"({"do": "click", "label": "Continue"}, {"do": "advance", "seconds": 0.5},
                          {"do": "click", "label": "Allow"}, {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             return expect(
                 test.world->accessibilityPromptCount() == 1 && test.world->screenCapturePromptCount() == 1,
                 "onboarding did not ask for both permissions", test);
         }},
        // Onboarding's app list hides the app whose switch the person turns off.
        {"OnboardingAppListHidesThePickedApp",
         "General",
         {15, 26, 27},
         {.tallytimeHidden = false},
         [](SubsystemLinksTest& test) {
             ASSERT_TRUE(test.onboardingShows());
             test.play(R"({"do": "click", "label": "Continue"}, {"do": "advance", "seconds": 0.5},
                          {"do": "click", "label": "Continue"}, {"do": "advance", "seconds": 0.5},
                          {"do": "click", "label": "Continue"}, {"do": "advance", "seconds": 0.5},
                          {"do": "click", "label": "Tallytime, show in menu bar"}, {"do": "advance", "seconds": 8})");
         },
         [](SubsystemLinksTest& test) {
             if (!test.environment().preferences()->hiddenOwnerIDs().contains(kTallytime)) {
                 return expect(false, "Tallytime is not among the hidden apps", test);
             }
             return test.hides(kTallytime);
         }},
        // The Shortcuts tab's Notification Center recorder registers the hot key, which has the clock assist
        // open Notification Center while icons hide.
        {"ShortcutsTabRecordsTheNotificationCenterShortcut",
         "Shortcuts",
         {27},
         {},
         [](SubsystemLinksTest& test) {
             test.openShortcutsTab();
             test.clickInView("Notification Center shortcut");
             test.play(R"({"do": "key", "key": "n", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 0.5},
                          {"do": "key", "key": "n", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 3})");
         },
         [](SubsystemLinksTest& test) {
             if (test.environment().clock()->replays() != 1) {
                 return expect(false, "the clock assist did not replay", test);
             }
             return expect(test.notificationCenterShows(), "Notification Center is not open", test);
         }},
        // Its Remove gives the hot key up: the combination opens nothing any more.
        {"ShortcutsTabRemovesTheNotificationCenterShortcut",
         "Shortcuts",
         {27},
         {.notificationCenterShortcut = StoredShortcut{45, 0x1900}},
         [](SubsystemLinksTest& test) {
             test.openShortcutsTab();
             test.clickInView("Remove the Notification Center shortcut");
             test.play(R"({"do": "key", "key": "n", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 3})");
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().clock()->replays() == 0 && !test.notificationCenterShows() &&
                               !test.environment().preferences()->notificationCenterShortcut(),
                           "the removed shortcut still opens Notification Center", test);
         }},
        // "Reset to ⌃⌥⌘D" gives the panel's hot key back to ⌃⌥⌘D.
        {"ShortcutsTabResetsThePanelShortcut",
         "Shortcuts",
         {15, 26, 27},
         {.panelShortcut = StoredShortcut{35, 0x1900}},
         [](SubsystemLinksTest& test) {
             test.openShortcutsTab();
             test.clickInView("Reset to ⌃⌥⌘D");
             test.play(R"({"do": "key", "key": "d", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().panel()->controller().isOpen(), "⌃⌥⌘D does not open the panel",
                           test);
         }},
        // "Use Anyway" makes a combination another app holds the panel's hot key, shared, in place of ⌃⌥⌘D.
        {"ShortcutsTabUsesASharedPanelShortcutAnyway",
         "Shortcuts",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.world->holdHotKeyInAnotherApp(38, 0x1900);
             test.openShortcutsTab();
             test.play(R"({"do": "click", "label": "Panel shortcut"}, {"do": "advance", "seconds": 0.5},
                          {"do": "key", "key": "j", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 0.5})");
             test.clickInView("Use Anyway");
             test.play(R"({"do": "key", "key": "d", "modifiers": ["control", "option", "command"]},
                          {"do": "advance", "seconds": 1})");
         },
         [](SubsystemLinksTest& test) {
             const auto& registrations = test.delegate->process()->hotKeys->registrations();
             const auto found = registrations.find(KeyCombo{38, 0x1900});
             return expect(found != registrations.end() &&
                               found->second.kind == HotKeyCenter::Registration::Kind::shared &&
                               !registrations.contains(standardPanelCombo) &&
                               !test.environment().panel()->controller().isOpen(),
                           "⌃⌥⌘J is not the panel's shared hot key in place of ⌃⌥⌘D", test);
         }},
        // A switch of the Menu Bar Items tab, found by a search, hides a shown app: its icon leaves the bar
        // (behind the divider below macOS 27, withheld by the restriction service on 27) and its cell waits
        // in the panel.
        {"MenuBarItemsSwitchHidesAShownApp",
         "MenuBarItems",
         {15, 26, 27},
         {.tallytimeHidden = false},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Choose Apps…", 1);
             test.play(R"({"do": "click", "label": "Search apps and system items"},
                          {"do": "type", "text": "tally"},
                          {"do": "click", "label": "Tallytime, show in menu bar"}, {"do": "advance", "seconds": 5})");
             const std::optional<WindowAccessibilityElement> toggle =
                 test.settingsElement("Tallytime, show in menu bar");
             ASSERT_TRUE(toggle);
             EXPECT_EQ(toggle->value, "0");
             EXPECT_FALSE(test.settingsOffers("Badger, show in menu bar")) << "the search leaves it out";
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             if (!test.environment().preferences()->hiddenOwnerIDs().contains(kTallytime)) {
                 return expect(false, "Tallytime is not among the hidden apps", test);
             }
             if (!test.hides(kTallytime)) {
                 return test.hides(kTallytime);
             }
             if (test.world->version().major < 27) {
                 const std::optional<SimStatusItemView> divider =
                     test.item("com.velmorn.ombrix", "OmbrixSeparator");
                 if (!divider || test.item(kTallytime)->frame.minX() >= divider->frame.minX()) {
                     return expect(false, "Tallytime's icon is not behind the divider", test);
                 }
             } else {
                 const std::vector<SimAssertionView> assertions = test.world->liveAssertions();
                 if (assertions.size() != 1 ||
                     std::find(assertions[0].bundleIdentifiers.begin(), assertions[0].bundleIdentifiers.end(),
                               kTallytime) != assertions[0].bundleIdentifiers.end()) {
                     return expect(false, "the restriction still allows Tallytime", test);
                 }
             }
             return expect(test.element(test.panelWindow(), kTallytimeCell).has_value(),
                           "Tallytime's cell is not in the panel", test);
         }},
        // A system item's switch reaches the hiding of system items: on macOS 26.6 Sound hides behind the
        // divider.
        {"MenuBarItemsSystemItemSwitchHidesSound",
         "MenuBarItems",
         {26},
         {.minor = 6, .sound = true},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Choose Apps…", 1);
             test.clickInView("Sound, show in menu bar", 5);
         },
         [](SubsystemLinksTest& test) {
             const std::optional<WindowAccessibilityElement> toggle =
                 test.settingsElement("Sound, show in menu bar");
             const std::optional<SimStatusItemView> sound = test.item("com.apple.controlcenter", "Sound");
             const std::optional<SimStatusItemView> divider =
                 test.item("com.velmorn.ombrix", "OmbrixSeparator");
             return expect(toggle && toggle->value == "0" && sound && !sound->isOnScreen && divider &&
                               sound->frame.minX() < divider->frame.minX() &&
                               !test.settingsOffers(kSystemItemLocked),
                           "Sound is not hidden behind the divider", test);
         }},
        // On macOS 26.1, where Ombrix cannot hide system items, Sound's switch is locked and Sound stays.
        {"MenuBarItemsSystemItemSwitchIsLockedWhereMacOSKeepsIt",
         "MenuBarItems",
         {26},
         {.minor = 1, .sound = true},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Choose Apps…", 1);
             test.clickInView("Sound, show in menu bar", 5);
         },
         [](SubsystemLinksTest& test) {
             const std::optional<WindowAccessibilityElement> toggle =
                 test.settingsElement("Sound, show in menu bar");
             const std::optional<SimStatusItemView> sound = test.item("com.apple.controlcenter", "Sound");
             return expect(toggle && toggle->value == "1" && toggle->actions.empty() && sound &&
                               sound->isOnScreen && test.settingsOffers(kSystemItemLocked),
                           "Sound's switch is not locked", test);
         }},
        // "Refresh Icons" has the capture coordinator take fresh pictures of the hidden apps' icons.
        {"MenuBarItemsRefreshIconsPicturesTheHiddenIcons",
         "MenuBarItems",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.chooseInChevronMenu("Choose Apps…", 1);
             test.clickInView("Refresh Icons", 10);
         },
         [](SubsystemLinksTest& test) {
             return expect(
                 test.log.contains("capture (refresh icons") &&
                     (test.settingsOffers("Updated 1 icon.") || test.settingsOffers("Updated 2 icons.")),
                 "the refresh pictured nothing", test);
         }},
        // The Panel tab's Size "3 × 4" is the main layout's fixed grid: the next panel has three columns and
        // the height of four rows.
        {"PanelTabSizeShapesTheNextPanel",
         "PanelTab",
         {15, 26, 27},
         {.extraHiddenApps = 2},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Panel", 0.5);
             test.clickInView("Size");
             test.play(R"({"do": "choose", "item": "3 × 4"}, {"do": "advance", "seconds": 0.5},
                          {"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             const std::optional<GridShape> grid =
                 test.environment().preferences()->panelConfig().layout.fixedGrid;
             if (!grid || grid->columns != 3 || grid->rows != 4 || test.settingsWindow()) {
                 return expect(false, "3 × 4 is not the stored grid", test);
             }
             const std::optional<SimWindowView> panel = test.panelWindow();
             std::vector<WindowAccessibilityElement> cells = test.panelButtons();
             std::set<double> columns;
             double cellHeight = 0;
             for (const WindowAccessibilityElement& cell : cells) {
                 columns.insert(cell.frame.minX());
                 cellHeight = cell.frame.height();
             }
             return expect(panel && cells.size() >= 4 && columns.size() == 3 &&
                               panel->bounds.height() >= 4 * cellHeight,
                           "the panel is not three columns and four rows", test);
         }},
        // "Show as" List lays the next panel out in one column.
        {"PanelTabListLaysThePanelOutInOneColumn",
         "PanelTab",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Panel", 0.5);
             test.clickInView("List");
             test.play(
                 R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             std::set<double> columns;
             for (const WindowAccessibilityElement& cell : test.panelButtons()) {
                 columns.insert(cell.frame.minX());
             }
             return expect(test.panelWindow() && columns.size() == 1, "the panel is not one column", test);
         }},
        // "Icons in the panel" App icons: the cells show the app's icon in place of the menu bar's picture.
        {"PanelTabIconsInThePanelShowAppIcons",
         "PanelTab",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.play(kOpenPanel);
             const std::optional<PanelCell> before = test.cell(kTallytime);
             ASSERT_TRUE(before) << test.log.text();
             test.cellPictureBefore = before->image;
             test.play(R"({"do": "key", "key": "escape"}, {"do": "advance", "seconds": 1})");
             test.clickInSettings("Panel", 0.5);
             test.clickInView("Icons in the panel");
             test.play(R"({"do": "choose", "item": "App icons"}, {"do": "advance", "seconds": 1},
                          {"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             const std::optional<PanelCell> after = test.cell(kTallytime);
             return expect(after && after->image != *test.cellPictureBefore && !after->isTemplateImage,
                           "Tallytime's cell kept the menu bar picture", test);
         }},
        // "Sort by" Menu bar order sorts the panel's cells as the apps stood in the menu bar, here not the
        // alphabet's order. macOS 27 reads the icons' places also while they are hidden; below 27 an icon's
        // place is known only once it stood right of the divider, so there the person first shows Tallytime
        // and Extra 1 from the Menu Bar Items tab (Badger stays hidden, so the divider stays out) and hides
        // them again.
        {"PanelTabSortByOrdersThePanel",
         "PanelTab",
         {15, 26, 27},
         {.extraHiddenApps = 1},
         [](SubsystemLinksTest& test) {
             if (test.world->version().major < 27) {
                 constexpr const char* kSwitches =
                     R"({"do": "click", "label": "Tallytime, show in menu bar"}, {"do": "advance", "seconds": 1},
                        {"do": "click", "label": "Extra 1, show in menu bar"}, {"do": "advance", "seconds": 5})";
                 test.chooseInChevronMenu("Choose Apps…", 1);
                 test.play(kSwitches);
                 test.barOrderSeen = test.appsLeftToRight(true);
                 test.play(kSwitches);
                 ASSERT_TRUE(test.hides(kTallytime));
                 test.play(
                     R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             }
             test.play(kOpenPanel);
             test.cellOwnersBefore = test.cellOwners();
             test.play(R"({"do": "key", "key": "escape"}, {"do": "advance", "seconds": 1})");
             test.clickInSettings("Panel", 0.5);
             test.clickInView("Sort by");
             test.play(R"({"do": "choose", "item": "Menu bar order"}, {"do": "advance", "seconds": 1},
                          {"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             // The apps the bar showed come first, in the bar's order; the others keep their order.
             std::vector<std::string> expected =
                 test.world->version().major >= 27 ? test.appsLeftToRight(false) : test.barOrderSeen;
             for (const std::string& owner : test.cellOwnersBefore) {
                 if (std::find(expected.begin(), expected.end(), owner) == expected.end()) {
                     expected.push_back(owner);
                 }
             }
             return expect(expected.size() > 1 && test.cellOwners() == expected &&
                               test.cellOwners() != test.cellOwnersBefore,
                           "the panel is not in the menu bar's order", test);
         }},
        // "Show the + button" turned off takes the add cell out of the panel.
        {"PanelTabTakesTheAddCellOut",
         "PanelTab",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Panel", 0.5);
             test.clickInView("Show the + button");
             test.play(
                 R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             return expect(test.panelWindow() && !test.environment().panel()->model()->showsAddCell() &&
                               !test.element(test.panelWindow(), "Add App…"),
                           "the panel still shows the add cell", test);
         }},
        // "Dots on icons" turned off: a badged app's cell shows no dot.
        {"NotificationsTabDotsOnIconsOffLeavesTheCellsPlain",
         "NotificationsTab",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Notifications", 0.5);
             test.clickInView("Dots on icons");
             ASSERT_FALSE(
                 test.environment().preferences()->panelConfig().notificationSettings().showsCellDots)
                 << test.log.text();
             test.play(
                 R"({"do": "key", "key": "w", "modifiers": ["command"]}, {"do": "advance", "seconds": 1})");
             test.world->setDockBadge(kBadgerPath, "3");
             test.advance(seconds(5));
             test.play(kOpenPanel);
         },
         [](SubsystemLinksTest& test) {
             const std::optional<PanelCell> badger = test.cell(kBadger);
             return expect(
                 badger && badger->hasNotification && !badger->showsNotificationDot,
                 "Badger's cell shows a dot: " + (badger ? std::to_string(badger->hasNotification) +
                                                               std::to_string(badger->showsNotificationDot)
                                                         : std::string("no cell")),
                 test);
         }},
        // The attention effect "Turn green for 3 s" reaches the chevron: a new badge turns its dot green.
        {"NotificationsTabAttentionTurnsTheChevronGreen",
         "NotificationsTab",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Notifications", 0.5);
             test.clickInView("On a new notification");
             test.play(
                 R"({"do": "choose", "item": "Turn green for 3 s"}, {"do": "advance", "seconds": 0.5})");
             test.world->setDockBadge(kBadgerPath, "3");
             for (int step = 0; step < 24 && !test.sawFlash; ++step) {
                 test.advance(seconds(0.25));
                 test.sawFlash = test.delegate->statusItemController()->isFlashing();
             }
         },
         [](SubsystemLinksTest& test) {
             return expect(test.sawFlash, "the chevron did not turn green", test);
         }},
        // "Show only briefly" reaches the chevron: the sign of a new badge goes after its seconds, while the
        // badge stays.
        {"NotificationsTabShowOnlyBrieflyTakesTheSignAway",
         "NotificationsTab",
         {15, 26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Notifications", 0.5);
             test.clickInView("Show only briefly");
             test.world->setDockBadge(kBadgerPath, "3");
             for (int step = 0; step < 24 && !test.sawSign; ++step) {
                 test.advance(seconds(0.25));
                 test.sawSign =
                     test.delegate->statusItemController()->shownBadge().kind != ChevronBadge::Kind::none;
             }
             test.advance(seconds(8));
         },
         [](SubsystemLinksTest& test) {
             return expect(test.sawSign && test.delegate->statusItemController()->shownBadge().kind ==
                                               ChevronBadge::Kind::none,
                           "the chevron's sign did not come and go", test);
         }},
        // An app's reaction chosen in the Notifications tab reaches the reactor and the revealer: a badge
        // raised afterwards shows the app's icon in the menu bar.
        {"NotificationsTabAppReactionShowsTheApp",
         "NotificationsTab",
         {26, 27},
         {},
         [](SubsystemLinksTest& test) {
             test.clickInSettings("Notifications", 0.5);
             // Badger's line reads as its picker, whose press opens the picker's menu.
             ASSERT_TRUE(test.world->performAccessibilityAction(
                 "Badger, Ombrix can see its badge, Notifications from Badger"));
             test.play(R"({"do": "advance", "seconds": 0.5},
                          {"do": "choose", "item": "Also its icon in the menu bar for a while"},
                          {"do": "advance", "seconds": 0.5})");
             test.world->setDockBadge(kBadgerPath, "1");
             test.advance(seconds(6));
         },
         [](SubsystemLinksTest& test) {
             return expect(test.environment().revealer()->counts().shown == 1, "the revealer showed nothing",
                           test);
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
INSTANTIATE_TEST_SUITE_P(GeneralOnMacOS15, SubsystemLinksTest, ::testing::ValuesIn(linksOn("General", 15)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(GeneralOnMacOS26, SubsystemLinksTest, ::testing::ValuesIn(linksOn("General", 26)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(GeneralOnMacOS27, SubsystemLinksTest, ::testing::ValuesIn(linksOn("General", 27)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(ShortcutsOnMacOS15, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("Shortcuts", 15)), rowName);
INSTANTIATE_TEST_SUITE_P(ShortcutsOnMacOS26, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("Shortcuts", 26)), rowName);
INSTANTIATE_TEST_SUITE_P(ShortcutsOnMacOS27, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("Shortcuts", 27)), rowName);
INSTANTIATE_TEST_SUITE_P(MenuBarItemsOnMacOS15, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("MenuBarItems", 15)), rowName);
INSTANTIATE_TEST_SUITE_P(MenuBarItemsOnMacOS26, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("MenuBarItems", 26)), rowName);
INSTANTIATE_TEST_SUITE_P(MenuBarItemsOnMacOS27, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("MenuBarItems", 27)), rowName);
INSTANTIATE_TEST_SUITE_P(PanelTabOnMacOS15, SubsystemLinksTest, ::testing::ValuesIn(linksOn("PanelTab", 15)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(PanelTabOnMacOS26, SubsystemLinksTest, ::testing::ValuesIn(linksOn("PanelTab", 26)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(PanelTabOnMacOS27, SubsystemLinksTest, ::testing::ValuesIn(linksOn("PanelTab", 27)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(NotificationsTabOnMacOS15, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("NotificationsTab", 15)), rowName);
INSTANTIATE_TEST_SUITE_P(NotificationsTabOnMacOS26, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("NotificationsTab", 26)), rowName);
INSTANTIATE_TEST_SUITE_P(NotificationsTabOnMacOS27, SubsystemLinksTest,
                         ::testing::ValuesIn(linksOn("NotificationsTab", 27)), rowName);

}  // namespace subsystem_links_test
}  // namespace
}  // namespace ombrix
