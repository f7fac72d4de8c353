// The Notifications tab's app list over its model: the main list and the closed group of apps without a
// Dock icon, the empty state, each row's status line, menu and seconds, the footer by macOS version, and
// its pictures in light and dark.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "choosing_menus.h"
#include "notification_settings_fixture.h"
#include "platform/window_accessibility.h"
#include "platform/windows.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "settings/panel-notifications/notification_apps_section.h"
#include "sim/sim_world.h"
#include "ui/hosting_view.h"
#include "ui/picker.h"
#include "ui/platform_environment.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace notification_apps_section_test {

using Choice = NotificationSettingsModel::Choice;
using Row = NotificationSettingsModel::Row;
using Signal = NotificationSettingsModel::Signal;

// The title of the group that holds the apps without a Dock icon. Tests find and click the group
// by this text, and its absence means the group is not shown at all.
constexpr const char* kGroup = "Apps without a Dock icon";
// The third item of a row's menu. Choosing it brings up the row's seconds stepper, and on macOS 27
// it comes disabled for a row that cannot show alone.
constexpr const char* kIconChoice = "Also its icon in the menu bar for a while";

// Each test makes its world with makeThree or makeNotifications before calling show, because show
// hands the section the notificationModel those calls build.
class NotificationAppsSectionTest : public NotificationSettingsTest {
protected:
    // Used both as the harness size and as the section's frame, so the padded section sits at the
    // top of a 520 by 640 canvas.
    static constexpr Size kSize{520, 640};

    // The section on a window's background of the scheme.
    std::unique_ptr<ui::ViewHarness> show(ui::ColorScheme scheme = ui::ColorScheme::light) {
        ui::ViewHarness::Options options;
        options.size = kSize;
        options.environment.colorScheme = scheme;
        // Installs the test's ChoosingMenus as the menus service, so a picker click stores its
        // menu in `menus` instead of opening one. The pointer is converted, not copied, so the
        // test keeps reaching the same object.
        options.environment.set(ui::menusKey, std::shared_ptr<Menus>(menus));
        // The background is opaque: grey 0.16 in dark and 0.96 in light.
        const render::Color background = scheme == ui::ColorScheme::dark ? render::Color{0.16, 0.16, 0.16, 1}
                                                                         : render::Color{0.96, 0.96, 0.96, 1};
        // settingsWindow stays null unless the test assigns it first, as the empty-state test does
        // before show.
        auto made = std::make_unique<ui::ViewHarness>(
            ui::View(NotificationAppsSection{notificationModel, settingsWindow})
                .padding(10)
                .frame(kSize.width, kSize.height, ui::Alignment::top())
                .background(ui::ShapeStyle::color(background)),
            options);
        // One update lays out the tree, so the first find or click already sees the rows.
        made->update();
        return made;
    }
    // The frame of the pop-up titled `title`. A row's first line is one accessibility element, so its
    // picker is found among the views.
    static std::optional<Rect> pickerFrame(ui::ViewHarness& harness, const std::string& title) {
        std::optional<Rect> found;
        const std::function<void(const ui::ViewNode&)> walk = [&](const ui::ViewNode& node) {
            // Only views holding a ui::Picker whose title matches count.
            if (const ui::Picker* picker = node.value<ui::Picker>(); picker && picker->title == title) {
                // value_or keeps the first match of the pre-order walk, so a later picker with the
                // same title never replaces it.
                found = found.value_or(node.frame());
            }
            for (const ui::ViewNode& child : node.children()) {
                walk(child);
            }
        };
        // The walk starts at the root, so pickers inside an open group are found too.
        walk(harness.root());
        return found;
    }
    // Opens the pop-up titled `title` and keeps its menu open in `menus`.
    void open(ui::ViewHarness& harness, const std::string& title) {
        const std::optional<Rect> popUp = pickerFrame(harness, title);
        // A fatal assertion inside this void helper returns only from the helper. The calling test
        // goes on, and its own later checks then fail.
        ASSERT_TRUE(popUp) << title;
        // Clicking the picker's centre makes ChoosingMenus::popUp store the menu, which is what
        // the next line checks.
        harness.click(popUp->center());
        ASSERT_TRUE(menus->open) << title;
    }
    // `label` is the picker's title and `title` is the menu item. Choosing runs the item's action
    // and the completion. runUntilIdle then lets the model write and rebuild, and update
    // re-renders the harness so the test sees the new rows.
    void choose(ui::ViewHarness& harness, const std::string& label, const std::string& title) {
        open(harness, label);
        menus->choose(title);
        runUntilIdle();
        harness.update();
    }
    void clickGroup(ui::ViewHarness& harness) {
        // The click targets the group by its label and fails the assertion if nothing carries that
        // label. The same click opens a closed group and closes an open one.
        ASSERT_TRUE(harness.click(kGroup));
        runUntilIdle();
        harness.update();
    }

    // One instance per test, shared by every harness that show makes, so `open` holds the last
    // pop-up of any of them.
    std::shared_ptr<ChoosingMenus> menus = std::make_shared<ChoosingMenus>();
    std::shared_ptr<SettingsWindowController> settingsWindow;
};

TEST_F(NotificationAppsSectionTest, AppsWithoutADockIconWaitInAClosedGroupUntilSwitchedOff) {
    // Tunewell has a Dock icon, WeatherDrop is an agent without one, and Stopped is not running.
    // All three are hidden.
    makeThree();
    auto section = show();
    EXPECT_TRUE(section->findText("Tunewell"));
    EXPECT_TRUE(section->findText("Stopped"));
    EXPECT_TRUE(section->find(kGroup));
    EXPECT_FALSE(section->findText("WeatherDrop")) << "the group starts closed";
    // The main list has Tunewell and Stopped, so the empty state must stay away.
    EXPECT_FALSE(section->findText("No apps are hidden"));

    clickGroup(*section);
    EXPECT_TRUE(section->findText("WeatherDrop"));
    // A change of the document renders the section again: the group stays open.
    notificationModel->setAttention(AttentionEffect::green);
    runUntilIdle();
    section->update();
    EXPECT_TRUE(section->findText("WeatherDrop")) << "the open group survives a re-render";

    // The picker is reachable only because the group is open. Once its only member is switched
    // off, the group disappears and the row moves to the main list.
    choose(*section, "Notifications from WeatherDrop", "Off");
    EXPECT_FALSE(section->find(kGroup)) << "switched off, its row joins the main list";
    EXPECT_TRUE(section->findText("WeatherDrop"));
}

TEST_F(NotificationAppsSectionTest,
       OnlyAppsWithoutADockIconLeaveTheMainListEmptyAndNoAppShowsTheWayToHideOne) {
    // The only hidden app is an agent, so the main list is empty while the group still has a row.
    makeNotifications({26, 4}, WorldBuilder().app(AppBuilder(kWeatherDrop, "WeatherDrop").agent().items(1)),
                      {kWeatherDrop}, [this] { return std::vector<MenuBarItem>{item(kWeatherDrop)}; });
    // Needed before show because the empty state's "Choose Apps…" switches tabs through this
    // controller.
    settingsWindow = makeSettingsWindow();
    auto section = show();
    EXPECT_TRUE(section->find(kGroup));
    EXPECT_FALSE(section->findText("No apps are hidden")) << "the rows are not empty";

    // Unhiding the only app leaves no rows at all. The group goes and the empty state appears with
    // its own controls.
    preferences->setHidden(kWeatherDrop, false);
    runUntilIdle();
    section->update();
    EXPECT_FALSE(section->find(kGroup));
    EXPECT_TRUE(section->findText("No apps are hidden"));
    EXPECT_TRUE(section->find("Pause reactions"));
    EXPECT_TRUE(section->find("Quiet while a display is mirrored"));
    ASSERT_TRUE(section->click("Choose Apps…"));
    runUntilIdle();
    // The button's effect is read back from the window's selection once the queue is idle.
    EXPECT_EQ(settingsWindow->selection()->tab(), SettingsTab::menuBarItems);
}

// The element labelled `label` in the tree the program's shown window hands macOS, depth first.
std::optional<WindowAccessibilityElement> shownElement(const SimWorld& world, const std::string& label) {
    // A std::function lets the lambda call itself recursively. It returns a pointer into the tree,
    // or null when no element matches.
    const std::function<const WindowAccessibilityElement*(const WindowAccessibilityElement&)> find =
        [&](const WindowAccessibilityElement& element) -> const WindowAccessibilityElement* {
        if (element.label == label) {
            return &element;
        }
        for (const WindowAccessibilityElement& child : element.children) {
            if (const WindowAccessibilityElement* found = find(child)) {
                return found;
            }
        }
        return nullptr;
    };
    for (const SimWindowView& shown : world.screen().windows) {
        // Only the program's own windows that carry an accessibility tree are searched, so menus
        // and other windows are skipped.
        if (shown.kind == SimWindowKind::own && shown.accessibility) {
            if (const WindowAccessibilityElement* found = find(*shown.accessibility)) {
                // A copy is returned, so the caller holds no pointer into the screen state.
                return *found;
            }
        }
    }
    return std::nullopt;
}

TEST_F(NotificationAppsSectionTest, AnAppsLineIsOneElementReadTogetherWhosePressOpensItsChoices) {
    makeThree();
    // A real hosting view on a simulated window is used instead of the harness, so the test reads
    // the tree the shown window publishes.
    const Platform platform = world->platform();
    const std::shared_ptr<Window> window =
        platform.windows->makeWindow(Rect(100, 100, kSize.width, kSize.height), WindowStyleMask::titled);
    ui::HostingView::Options hosting;
    // The simulated platform's menus are used here, not ChoosingMenus, so a press opens a menu
    // window on the simulated screen.
    hosting.menus = platform.menus;
    ui::HostingView host(ui::View(NotificationAppsSection{notificationModel, settingsWindow})
                             .frame(kSize.width, kSize.height, ui::Alignment::top()),
                         window, hosting);
    window->orderFront();
    // Lets the window come up and publish its accessibility tree before anything is looked up.
    runUntilIdle();

    // The name, the status line and the picker, read together as the picker.
    const std::string line =
        "Tunewell, Ombrix can see its badge \u00B7 Has notifications, Notifications from Tunewell";
    const std::optional<WindowAccessibilityElement> element = shownElement(*world, line);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role, "AXPopUpButton");
    // The value is the current choice. A row's default, Choice::dot, reads as "On the menu bar
    // icon".
    EXPECT_EQ(element->value, "On the menu bar icon");
    EXPECT_EQ(element->actions, std::vector<std::string>{"AXPress"});
    EXPECT_FALSE(shownElement(*world, "Tunewell")) << "the name is no element of its own";
    EXPECT_FALSE(shownElement(*world, "Notifications from Tunewell")) << "nor is the picker";

    // The element is pressed by its combined label, as an assistive tool would press it.
    ASSERT_TRUE(world->performAccessibilityAction(line));
    runUntilIdle();
    const SimScreenState screen = world->screen();
    // The pressed pop-up's menu is the front window.
    ASSERT_EQ(screen.windows.front().kind, SimWindowKind::menu);
    // The check-marked entry is the current choice.
    EXPECT_EQ(screen.windows.front().menuEntries,
              (std::vector<std::string>{"Off", "\u2713 On the menu bar icon", kIconChoice}));
    ASSERT_TRUE(world->chooseMenuItem("Off"));
    runUntilIdle();
    // Choosing through the simulated menu writes through the model, and the row follows.
    EXPECT_EQ(notificationRow(kTunewell)->choice, Choice::off);
}

TEST(NotificationAppRowTest, TheStatusLineSaysWhatOmbrixSeesAndWhereTheIconCanShow) {
    // Builds a row with only the three fields statusLine reads.
    const auto row = [](Signal signal, bool hasNotification, bool canShowAlone) {
        Row made;
        made.signal = signal;
        made.hasNotification = hasNotification;
        made.canShowAlone = canShowAlone;
        return made;
    };
    // The two flags sit on either side of the macOS 27 boundary.
    const OSVersionFlags below27(OSVersion{26, 4, 0});
    const OSVersionFlags from27(OSVersion{27, 0, 0});
    const struct {
        Row row;
        OSVersionFlags flags;
        const char* line;
    } cases[] = {
        {row(Signal::dockIcon, true, true), below27, "Ombrix can see its badge \u00B7 Has notifications"},
        {row(Signal::dockIcon, false, true), below27, "Ombrix can see its badge"},
        {row(Signal::noDockIcon, false, true), below27, "No Dock icon: Ombrix can't see its notifications"},
        {row(Signal::notRunning, false, true), below27, "Not running"},
        {row(Signal::noDockIcon, false, false), below27, "No Dock icon: Ombrix can't see its notifications"},
        {row(Signal::noDockIcon, false, false), from27,
         "No Dock icon: Ombrix can't see its notifications \u00B7 Its icon can show only from Applications"},
        {row(Signal::dockIcon, true, false), from27,
         "Ombrix can see its badge \u00B7 Has notifications \u00B7 Its icon can show only from Applications"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotificationAppRow::statusLine(c.row, c.flags), c.line);
    }
}

TEST_F(NotificationAppsSectionTest, OnMacOS27AnAppThatCannotShowAloneHasItsIconChoiceDisabled) {
    const std::string dispatch = "com.example.dispatch";
    makeNotifications(
        {27, 0}, WorldBuilder().app(AppBuilder(dispatch, "Dispatch").regular().items(1)), {dispatch}, [&] {
            return std::vector<MenuBarItem>{
                catalogItem(dispatch, *world->pidOf(dispatch), 0, 100.0, InstallLocation::userApplications)};
        });
    auto section = show();
    // The pop-up is found by a title built from the row's name.
    open(*section, "Notifications from " + notificationRow(dispatch)->name);
    std::vector<std::string> titles;
    for (const std::shared_ptr<MenuItem>& item : menus->open->items) {
        // A disabled item is marked " (off)", so one vector compares titles and enabled state
        // together.
        titles.push_back(item->title + (item->isEnabled ? "" : " (off)"));
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Off", "On the menu bar icon", std::string(kIconChoice) + " (off)"}));
    // Closes the menu without a choice, which runs its completion and clears `open`.
    menus->choose("");
}

TEST_F(NotificationAppsSectionTest, TheIconChoiceShowsItsSecondsWhichStoreTheDefaultAsUnset) {
    makeThree();
    auto section = show();
    choose(*section, "Notifications from Tunewell", kIconChoice);
    EXPECT_TRUE(section->findText("For"));
    // Thirty seconds is the default shown before anything is stored.
    EXPECT_TRUE(section->findText("30 s"));
    const std::string stepper = "How long Tunewell's icon shows in the menu bar";
    ASSERT_TRUE(labelledControl(*section, stepper));
    EXPECT_EQ(labelledControl(*section, stepper)->value, "30 s");

    // Each press moves 5 s within 5 to 60. Landing on 30 stores nothing: 25 plus 5 and 35 minus 5
    // both store unset, while 30 plus 5 stores 35 and 60 minus 5 stores 55.
    const struct {
        int64_t from;
        const char* arrow;
        std::optional<int64_t> stored;
    } cases[] = {
        {30, "Increment", 35},
        {25, "Increment", std::nullopt},
        {35, "Decrement", std::nullopt},
        {60, "Decrement", 55},
        {5, "Increment", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        preferences->editBadge(kTunewell, [&](BadgeSetting& badge) {
            // A starting value of 30 is written as unset, the form the row itself writes, so each
            // case starts from a realistic document.
            badge.revealSeconds = c.from == 30 ? std::nullopt : std::optional(c.from);
        });
        runUntilIdle();
        section->update();
        const std::optional<ui::AccessibilityNode> node = labelledControl(*section, stepper);
        ASSERT_TRUE(node);
        // The arrow is found among the stepper's children by its label.
        const ui::AccessibilityNode* arrow = node->find(c.arrow);
        ASSERT_TRUE(arrow);
        section->click(arrow->frame.center());
        runUntilIdle();
        ASSERT_TRUE(savedBadge(kTunewell));
        // savedBadge reads the defaults back, so this checks the stored document and not the
        // model's copy.
        EXPECT_EQ(savedBadge(kTunewell)->revealSeconds, c.stored);
    }
    // The row's own write clamps what no stepper would reach.
    NotificationAppRow{notificationModel, *notificationRow(kTunewell)}.setRevealSeconds(90);
    // 90 is above the range, and the row stores the top, 60.
    EXPECT_EQ(savedBadge(kTunewell)->revealSeconds, 60);
}

TEST_F(NotificationAppsSectionTest, AnAppsNameIsShownAsItIsEvenWhereItLooksLikeAFormat) {
    const std::string odd = "com.example.odd";
    // The percent signs would change the title if the name passed through a format. The app is an
    // agent, so its row sits in the group, which the test opens first.
    makeNotifications({26, 4}, WorldBuilder().app(AppBuilder(odd, "50% %@ off").agent().items(1)), {odd},
                      [&] { return std::vector<MenuBarItem>{item(odd)}; });
    auto section = show();
    clickGroup(*section);
    EXPECT_TRUE(pickerFrame(*section, "Notifications from 50% %@ off"));
}

TEST_F(NotificationAppsSectionTest, TheFooterFollowsTheMacOSVersionAndOpensNotificationSettings) {
    const std::string beside =
        "When an app you set to show its icon gets a new notification, its icon appears beside the menu bar "
        "icon for the time you choose, then hides again. Click it to open the app's menu. It stays while "
        "that menu is open, and a little longer while the pointer is on it.";
    const std::string ownPlace =
        "When an app you set to show its icon gets a new notification, its icon appears at its own place in "
        "the menu bar for the time you choose, then hides again. It stays while its menu or the panel is "
        "open, and a little longer while the pointer is in the menu bar.";
    const struct {
        OSVersion version;
        // The references point at the two strings above, which outlive the loop.
        const std::string& first;
    } cases[] = {{{15, 6}, beside}, {{26, 4}, beside}, {{27, 0}, ownPlace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.major);
        // Each case builds a fresh world, so no state carries over from the previous version.
        makeThree(c.version);
        auto section = show();
        EXPECT_TRUE(section->findText(c.first));
        ASSERT_TRUE(section->click("Open Notification Settings…"));
        runUntilIdle();
        ASSERT_FALSE(world->openedURLs().empty());
        // Only the last URL opened is compared, so URLs opened earlier in the world do not matter.
        EXPECT_EQ(world->openedURLs().back(), NotificationAppsSection::kNotificationSettingsURL);
    }
}

TEST_F(NotificationAppsSectionTest, PicturesInLightAndDarkShowTheRowsAndTheGroup) {
    makeThree();
    for (const auto& [scheme, file] : {std::pair{ui::ColorScheme::light, "notification-apps-light.png"},
                                       std::pair{ui::ColorScheme::dark, "notification-apps-dark.png"}}) {
        auto section = show(scheme);
        // The group is opened so the picture includes WeatherDrop's row.
        clickGroup(*section);
        const Image picture = section->render();
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        // writeFileAtomically reports failure by returning false, and the file name is shown when
        // it does.
        ASSERT_TRUE(writeFileAtomically(std::filesystem::path(OMBRIX_SETTINGS_TEST_OUTPUT_DIR) / file, *png))
            << file;
        // One line per kind of row from makeThree, checked against the same render that was saved.
        EXPECT_TRUE(section->findText("Ombrix can see its badge \u00B7 Has notifications")) << file;
        EXPECT_TRUE(section->findText("No Dock icon: Ombrix can't see its notifications")) << file;
        EXPECT_TRUE(section->findText("Not running")) << file;
    }
}

}  // namespace notification_apps_section_test
}  // namespace
}  // namespace ombrix
