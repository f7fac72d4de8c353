// The panel coordinator: where the panel opens, what an opening and a close tell, the Settings hand-off
// and the hints under the chevron.
#include "panel/panel_coordinator.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel/app_editor_requests.h"
#include "sim/sim_world.h"
#include "support/observer_checks.h"
#include "support/world_builder.h"

namespace ombrix::testing {
namespace {
namespace panel_coordinator_test {

using Reason = OverflowPanelController::CloseReason;

// Declines every key equivalent, counts permission reads and records each hint with its text,
// duration and anchor.
struct RecordingOutside : PanelCoordinator::Outside {
    bool editKeyEquivalent(const Event&) override { return false; }
    void requestPermissionRead() override { ++permissionReads; }
    void showRevealHint(const std::string& text, Duration duration, const Rect& anchor) override {
        hints.push_back({text, duration, anchor});
    }
    struct Hint {
        std::string text;
        Duration duration;
        Rect anchor;
    };
    int permissionReads = 0;
    std::vector<Hint> hints;
};

// The name and icon editor as the panel sees it: each request, with the tabs shown before it.
struct RecordingEditorRequests : AppEditorRequests {
    struct Request {
        std::string ownerID;
        std::string appName;
        SettingsHandoff::Focus focus;
        size_t tabsBefore;
        bool operator==(const Request&) const = default;
    };
    // Holds a reference to the fixture's tabs, so each request records how many tabs had been
    // shown when it arrived. The tabs vector must outlive the recorder.
    explicit RecordingEditorRequests(const std::vector<std::optional<std::string>>& tabs) : tabs(tabs) {}
    void request(const std::string& ownerID, const std::string& appName,
                 SettingsHandoff::Focus focus) override {
        requests.push_back({ownerID, appName, focus, tabs.size()});
    }
    const std::vector<std::optional<std::string>>& tabs;
    std::vector<Request> requests;
};

// The real screens with camera housings added to the first one.
struct NotchedScreens : Screens {
    std::shared_ptr<Screens> real;
    std::optional<Rect> left, right;
    // Adds the housing areas to the first screen only and passes the other screens through
    // unchanged.
    std::vector<ScreenInfo> screens() const override {
        std::vector<ScreenInfo> all = real->screens();
        if (!all.empty()) {
            all.front().auxiliaryTopLeftArea = left;
            all.front().auxiliaryTopRightArea = right;
        }
        return all;
    }
    // Built from screens(), so the main screen also carries the housings.
    std::optional<ScreenInfo> mainScreen() const override {
        std::vector<ScreenInfo> all = screens();
        return all.empty() ? std::nullopt : std::optional<ScreenInfo>(all.front());
    }
    bool screensHaveSeparateSpaces() const override { return real->screensHaveSeparateSpaces(); }
};

class PanelCoordinatorTest : public WorldTest {
protected:
    // Rebuilds the world and the coordinator on each call, so a test can call it once for each
    // case. The adjust callback may replace services, such as screens or editorRequests, before
    // the coordinator is made.
    void start(WorldBuilder builder = WorldBuilder().display(1440, 900),
               const std::function<void(PanelCoordinator::Services&)>& adjust = {}) {
        world = build(builder);
        platform = world->platform();
        PanelCoordinator::Services services =
            PanelCoordinator::Services::of(platform, OSVersionFlags::of(*platform.operatingSystem));
        services.outside = outside;
        services.showSettings = [this](std::optional<std::string> tab) { tabs.push_back(tab); };
        if (adjust) {
            adjust(services);
        }
        coordinator = PanelCoordinator::make(program, std::move(services));
        runUntilIdle();
    }

    // A chevron in the bar, known to the program as its own.
    const StatusBarButton* chevron() {
        // Created once per fixture with a width of 24. It is registered as the chevron so that
        // ownStatusItems can report its screen frame.
        if (!chevronItem) {
            chevronItem = platform.statusBar->statusItem(24);
            chevronItem->button()->setTitle(">");
            program->ownStatusItems().setChevronItem(chevronItem);
            runUntilIdle();
        }
        return chevronItem->button();
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    std::shared_ptr<RecordingOutside> outside = std::make_shared<RecordingOutside>();
    std::shared_ptr<StatusItem> chevronItem;
    std::vector<std::optional<std::string>> tabs;
    std::shared_ptr<PanelCoordinator> coordinator;
};

TEST_F(PanelCoordinatorTest, ThePanelOpensUnderTheChevronOrElseUnderThePointer) {
    start();
    const std::optional<PanelCoordinator::Placement> under = coordinator->placement(chevron());
    ASSERT_TRUE(under);
    EXPECT_TRUE(under->isChevron);
    // The anchor is exactly the chevron's screen frame.
    EXPECT_EQ(under->anchor, *program->ownStatusItems().screenFrame(chevron()));

    world->movePointer(Point{300, 400});
    const std::optional<PanelCoordinator::Placement> pointer = coordinator->placement(nullptr);
    ASSERT_TRUE(pointer);
    EXPECT_FALSE(pointer->isChevron);
    // The pointer at window-server (300, 400) on a 900 pt display becomes a 1 × 1 rect at y 900 −
    // 400 = 500.
    EXPECT_EQ(pointer->anchor, Rect(300, 500, 1, 1));
}

TEST_F(PanelCoordinatorTest, AChevronUnderTheCameraHousingOpensThePanelAtThePointer) {
    auto notched = std::make_shared<NotchedScreens>();
    start(WorldBuilder().display(1440, 900), [&](PanelCoordinator::Services& services) {
        notched->real = services.screens;
        services.screens = notched;
    });
    const Rect frame = *program->ownStatusItems().screenFrame(chevron());
    // Leaves a 100 pt gap around the chevron's middle between the two housings, at y 876 with a
    // height of 24, so the chevron sits between them. The placement then falls back to the
    // pointer.
    notched->left = Rect(0, 876, frame.midX() - 50, 24);
    notched->right = Rect(frame.midX() + 50, 876, 1440 - (frame.midX() + 50), 24);
    world->movePointer(Point{300, 400});
    const std::optional<PanelCoordinator::Placement> placement = coordinator->placement(chevron());
    ASSERT_TRUE(placement);
    EXPECT_FALSE(placement->isChevron);
    EXPECT_EQ(placement->anchor, Rect(300, 500, 1, 1));
}

TEST_F(PanelCoordinatorTest, ThePointerOnAnEdgeChoosesTheScreen) {
    struct Case {
        const char* name;
        Point secondOrigin;  // window-server coordinates
        Point pointer;       // window-server coordinates
        int screen;
    };
    // Origins and pointers are in window-server coordinates. x 1440 belongs to the screen starting
    // there. y 0 belongs to the main screen, not to the screen above, which spans −900 to 0. y −1
    // belongs to the screen above. So a screen's minimum edge counts as inside it and its maximum
    // edge does not.
    const Case cases[] = {
        {"on the left edge of a screen to the right", Point{1440, 0}, Point{1440, 500}, 1},
        {"on the bottom edge of a screen above", Point{0, -900}, Point{300, 0}, 0},
        {"just above it", Point{0, -900}, Point{300, -1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(WorldBuilder().display(1440, 900).display(1440, 900, 2, std::nullopt, c.secondOrigin));
        world->movePointer(c.pointer);
        const std::optional<PanelCoordinator::Placement> placement = coordinator->placement(nullptr);
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->screen, platform.screens->screens()[static_cast<std::size_t>(c.screen)]);
    }
}

TEST_F(PanelCoordinatorTest, OnlyANewOpeningTellsObserversAndAsksForPermissions) {
    start();
    std::vector<bool> visibility;
    Subscription observation =
        coordinator->addVisibilityObserver([&](bool open) { visibility.push_back(open); });
    coordinator->pendingFocusOwner = "com.example.chat";
    // The first opening takes the pending focus owner. The re-show that follows reports no owner
    // and records that it came from the keyboard.
    coordinator->open(chevron(), false);
    EXPECT_EQ(coordinator->lastShowFocusOwner(), std::optional<std::string>("com.example.chat"));
    coordinator->open(chevron(), true);  // a re-show
    runUntilIdle();
    // The re-show neither tells the observers again nor asks for permissions a second time.
    EXPECT_EQ(visibility, std::vector<bool>{true});
    EXPECT_EQ(outside->permissionReads, 1);
    EXPECT_EQ(coordinator->lastShowFocusOwner(), std::nullopt);
    EXPECT_TRUE(coordinator->lastShowByKeyboard());
    EXPECT_EQ(coordinator->controller().panel().window().title(), "Hidden menu bar items");

    // A close tells the observers false and keeps its reason for lastClose.
    coordinator->controller().close(Reason::chevron);
    runUntilIdle();
    EXPECT_EQ(visibility, (std::vector<bool>{true, false}));
    ASSERT_TRUE(coordinator->lastClose());
    EXPECT_EQ(coordinator->lastClose()->reason, Reason::chevron);
}

TEST_F(PanelCoordinatorTest, EveryObserverHearsUntilItsSubscriptionIsDropped) {
    start();
    const auto openAndClose = [&] {
        coordinator->open(nullptr, false);
        coordinator->controller().close(Reason::chevron);
        advance(seconds(0.2));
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
    };
    for (const Case& c : cases) {
        // Runs openAndClose with one observer added, then again after its subscription is dropped,
        // for each of the three kinds.
        testing::expectObserversHearUntilDropped(c.what, c.add, openAndClose);
    }
}

TEST_F(PanelCoordinatorTest, SettingsHandOffClosesFilesTheEditorRequestAndShowsTheTab) {
    using Kind = PanelViewModel::SettingsDestination::Kind;
    using Request = RecordingEditorRequests::Request;
    struct Case {
        PanelViewModel::SettingsDestination destination;
        std::optional<std::string> tab;
        bool handsOff;
    };
    // Every destination closes the panel with a programmatic reason and shows its tab: settings
    // shows no named tab, choosing apps shows "menuBarItems", accessibility shows "safety" and
    // install location shows "general". Only changeIcon also files an editor request, which
    // focuses the icon.
    const Case cases[] = {
        {PanelViewModel::SettingsDestination::changeIcon("com.example", "Example"), "menuBarItems", true},
        {PanelViewModel::SettingsDestination::of(Kind::settings), std::nullopt, false},
        {PanelViewModel::SettingsDestination::of(Kind::chooseApps), "menuBarItems", false},
        {PanelViewModel::SettingsDestination::of(Kind::accessibility), "safety", false},
        {PanelViewModel::SettingsDestination::of(Kind::installLocation), "general", false},
    };
    // Made before start because it refers to the fixture's tabs, which start's showSettings
    // callback fills.
    auto editor = std::make_shared<RecordingEditorRequests>(tabs);
    start(WorldBuilder().display(1440, 900),
          [&](PanelCoordinator::Services& services) { services.editorRequests = editor; });
    for (const Case& c : cases) {
        tabs.clear();
        editor->requests.clear();
        coordinator->open(nullptr, false);
        coordinator->onOpenSettingsHandler(c.destination);
        EXPECT_FALSE(coordinator->controller().isOpen());
        EXPECT_EQ(coordinator->lastClose()->reason, Reason::programmatic);
        EXPECT_EQ(tabs, std::vector<std::optional<std::string>>{c.tab});
        // Filed before the tab shows, so the tab finds it as it comes on screen.
        const std::vector<Request> expected =
            c.handsOff ? std::vector{Request{"com.example", "Example", SettingsHandoff::Focus::icon, 0}}
                       : std::vector<Request>{};
        EXPECT_EQ(editor->requests, expected);
        advance(seconds(0.2));
    }
}

// With no editorRequests service, changeIcon skips the request but still closes the panel and
// shows "menuBarItems".
TEST_F(PanelCoordinatorTest, WithoutTheEditorChangeIconStillClosesAndShowsTheTab) {
    start();
    coordinator->open(nullptr, false);
    coordinator->onOpenSettingsHandler(
        PanelViewModel::SettingsDestination::changeIcon("com.example", "Example"));
    EXPECT_FALSE(coordinator->controller().isOpen());
    EXPECT_EQ(tabs, std::vector<std::optional<std::string>>{"menuBarItems"});
}

TEST_F(PanelCoordinatorTest, HintsLastByTheirTextAndNeverCoverTheOpenPanel) {
    start();
    const Rect chevronFrame = *program->ownStatusItems().screenFrame(chevron());
    coordinator->open(chevron(), false);
    coordinator->controller().close(Reason::activatedCell);
    struct Case {
        std::size_t characters;
        Duration duration;
    };
    // A hint's duration grows with its text: 40 characters give 4 s, 100 give 6 s and 200 give 7
    // s.
    for (const Case& c : {Case{40, seconds(4)}, Case{100, seconds(6)}, Case{200, seconds(7)}}) {
        SCOPED_TRACE(c.characters);
        EXPECT_EQ(PanelCoordinator::openFailureHintDuration(std::string(c.characters, 'x')), c.duration);
    }
    // With the panel closed, the 100-character failure gets 6 s and is anchored to the chevron the
    // panel last opened from.
    coordinator->openFailed(std::string(100, 'x'));
    coordinator->undrawnOpen("Opened Notes instead", true);
    coordinator->undrawnOpen("Not drawn", false);
    ASSERT_EQ(outside->hints.size(), 3u);
    EXPECT_EQ(outside->hints[0].duration, seconds(6));
    EXPECT_EQ(outside->hints[0].anchor, chevronFrame);
    EXPECT_EQ(outside->hints[1].duration, seconds(6));
    // Three hints but only two beeps.
    EXPECT_EQ(world->beepCount(), 2) << "no beep when the app itself opened";

    advance(seconds(0.2));
    // While the panel is open, a failure adds no hint.
    coordinator->open(chevron(), false);
    coordinator->openFailed("x");
    EXPECT_EQ(outside->hints.size(), 3u);
}

TEST_F(PanelCoordinatorTest, AHintWithoutTheChevronSpansTheBarAtThePointer) {
    start();
    world->movePointer(Point{300, 400});
    coordinator->openFailed("failed");
    ASSERT_EQ(outside->hints.size(), 1u);
    // On the 900 pt display with the 24 pt bar, the hint sits at y 876 with a height of 24, and at
    // x 300.5 under the pointer.
    EXPECT_EQ(outside->hints[0].anchor, Rect(300.5, 876, 1, 24));
}

TEST_F(PanelCoordinatorTest, OnlyAnotherAppsMenuClosesTheOpenPanel) {
    start();
    coordinator->open(nullptr, false);
    advance(seconds(0.3));
    // Passing true leaves the panel open, while false closes it with the otherMenu reason.
    coordinator->menuTrackingBegan(true);
    EXPECT_TRUE(coordinator->controller().isOpen());
    coordinator->menuTrackingBegan(false);
    EXPECT_EQ(coordinator->lastClose()->reason, Reason::otherMenu);
}

}  // namespace panel_coordinator_test
}  // namespace
}  // namespace ombrix::testing
