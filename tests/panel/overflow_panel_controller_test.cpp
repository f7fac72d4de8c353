// The panel window's controller: where the panel stands, its phases and fades, and how it routes what
// happens on the desktop while it is open; and the panel window's own look.
#include "panel/overflow_panel_controller.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "menubar/screen_geometry.h"
#include "platform/application.h"
#include "runtime/image.h"
#include "sim/sim_world.h"
#include "support/log_capture.h"
#include "support/world_builder.h"
#include "themes/panel_theme.h"

namespace ombrix {
namespace {
namespace overflow_panel_controller_test {

using Reason = OverflowPanelController::CloseReason;
using Phase = OverflowPanelController::Phase;
using testing::AppBuilder;
using testing::WorldBuilder;

// Each case builds a placement from its numbers and checks the frame that panelFrame returns. The
// panel's top sits 6 pt under the bar (875 − 6 − 200 = 669) and is centred on the anchor. It is
// kept 8 pt inside the visible frame's sides and bottom. Under the chevron, centring gives 1400 −
// 150 = 1250, but the right limit is 1440 − 8 − 300 = 1132, so x is 1132.
TEST(PanelFrameTest, CentresUnderTheAnchorWithinTheRoomThereIs) {
    struct Case {
        const char* name;
        Rect visible;
        double barBottom;
        double anchorMidX;
        Size size;
        Rect frame;
    };
    // More worked numbers: too tall gets 875 − 6 − 8 = 861 pt starting at y 8, and too wide gets
    // 1440 − 2 × 8 = 1424. A negative size becomes 0 × 0, centred at x 700 and placed at 875 − 6 =
    // 869. On the second screen the limits start at its own minX 1440, so 2000 − 150 = 1850 stays
    // in.
    const Case cases[] = {
        {"under the chevron, pushed in from the right edge", Rect(0, 0, 1440, 875), 875, 1400, Size{300, 200},
         Rect(1132, 669, 300, 200)},
        {"centred where there is room", Rect(0, 0, 1440, 875), 875, 700, Size{300, 200},
         Rect(550, 669, 300, 200)},
        {"a half point rounds away from zero", Rect(0, 0, 1440, 875), 875, 700.5, Size{301, 200},
         Rect(550, 669, 301, 200)},
        {"kept 8 pt from the left edge", Rect(0, 0, 1440, 875), 875, 20, Size{300, 200},
         Rect(8, 669, 300, 200)},
        {"too tall: cut to the room above the bottom margin", Rect(0, 0, 1440, 875), 875, 700,
         Size{300, 5000}, Rect(550, 8, 300, 861)},
        {"too wide: cut to the visible width less the margins", Rect(0, 0, 1440, 875), 875, 700,
         Size{5000, 200}, Rect(8, 669, 1424, 200)},
        {"a visible frame under 16 pt gives no width", Rect(0, 0, 12, 875), 875, 6, Size{300, 200},
         Rect(4, 669, 0, 200)},
        {"a negative size is nothing", Rect(0, 0, 1440, 875), 875, 700, Size{-5, -5}, Rect(700, 869, 0, 0)},
        {"a second screen to the right", Rect(1440, 0, 1920, 1055), 1055, 2000, Size{300, 200},
         Rect(1850, 849, 300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The anchor is 20 pt wide and starts 10 pt left of anchorMidX, so its midX is exactly
        // anchorMidX. Its y is the bar's bottom, and the placement gets that same bar bottom and
        // visible frame.
        const OverflowPanelController::Placement placement{Rect(c.anchorMidX - 10, c.barBottom, 20, 24),
                                                           c.barBottom, c.visible, c.size};
        EXPECT_EQ(OverflowPanelController::panelFrame(placement), c.frame);
    }
}

TEST(PageSwipeTrackerTest, ClassicNotchesTurnOnePagePerCooldown) {
    // One tracker serves the whole sequence, so each handle call is judged against the time of the
    // last page it turned.
    PageSwipeTracker tracker;
    // Builds a wheel event with only a time, a vertical delta and a phase.
    // hasPreciseScrollingDeltas keeps its default unless a case sets it.
    auto notch = [](double t, double dy, EventPhase phase = EventPhase::none) {
        Event e;
        e.type = EventType::scrollWheel;
        e.timestamp = t;
        e.scrollingDeltaY = dy;
        e.phase = phase;
        return e;
    };
    using Turn = PageSwipeTracker::Turn;
    // A negative delta turns to the next page and a positive one to the previous. The notch at 1.2
    // s is 0.2 s after the turn at 1.0 s and is dropped. The notch at 1.5 s comes 0.5 s after that
    // turn and goes through. A zero delta turns nothing.
    EXPECT_EQ(tracker.handle(notch(1.0, -1), false).turn, Turn::next);
    EXPECT_EQ(tracker.handle(notch(1.2, -1), false).turn, Turn::none);  // within 0.3 s
    EXPECT_EQ(tracker.handle(notch(1.5, 1), false).turn, Turn::previous);
    EXPECT_EQ(tracker.handle(notch(3.0, 0), false).turn, Turn::none);
    // With precise deltas set, as a trackpad sends, handle reports the event as not handled.
    Event trackpad = notch(5.0, -10);
    trackpad.hasPreciseScrollingDeltas = true;
    EXPECT_FALSE(tracker.handle(trackpad, false).handled);
    // Horizontal pages take the vertical delta when there is no horizontal one.
    EXPECT_EQ(tracker.handle(notch(6.0, -1), true).turn, Turn::next);
}

// Stands in for the controller's owner. Each callback routed to it appends a tag to calls, so a
// case can compare the exact sequence. The public fields set what its queries answer.
class FakeOwner : public OverflowPanelController::Owner {
public:
    // Claims every key it gets by returning true, recording the key code.
    bool onKey(const Event& event) override {
        calls.push_back("key " + std::to_string(event.keyCode));
        return true;
    }
    // Returns escapeUsed. When true, the owner took Escape and the panel stays open. When false,
    // the controller closes with Reason::escape.
    bool onEscape() override {
        calls.push_back("escape");
        return escapeUsed;
    }
    void onComposingKey(const Event&) override { calls.push_back("composing"); }
    bool isComposing() override { return composing; }
    std::optional<OverflowPanelController::ChevronWindow> chevronWindow() override { return chevron; }
    bool keepsOpenOnResignKey() override { return keepOpen; }
    // Returns false, so a click in the panel is only recorded and does not close it.
    bool onPanelMouseDown(const Event&) override {
        calls.push_back("panel click");
        return false;
    }

    std::vector<std::string> calls;
    bool escapeUsed = false;
    bool composing = false;
    bool keepOpen = false;
    // Empty unless a case sets it. A click on or just beside this frame then closes with
    // Reason::chevron rather than outsideClick.
    std::optional<OverflowPanelController::ChevronWindow> chevron;
};

// Height of the simulated display. World clicks use a top-left origin, so a point in a window
// framed from the bottom is flipped as kScreenHeight − y.
constexpr double kScreenHeight = 900;

class OverflowPanelControllerTest : public testing::WorldTest {
public:
    using testing::WorldTest::advance;
    using testing::WorldTest::runUntilIdle;

    // Builds a world on version 26.0 with one 1440 × 900 display and one regular app, then wires a
    // controller to the simulated platform.
    void SetUp() override {
        world = build(WorldBuilder()
                          .version(26, 0)
                          .display(1440, kScreenHeight)
                          .app(AppBuilder("com.example.notes", "Notes").regular({"File"})));
        platform = world->platform();
        OverflowPanel::Services panelServices{.osVersion = OSVersionFlags(world->version())};
        panelServices.windows = platform.windows;
        panelServices.appearance = platform.appearance;
        // Edit shortcuts reaching the panel are recorded by their unmodified characters and
        // reported as handled.
        panelServices.editKeyEquivalent = [this](const Event& event) {
            editKeys.push_back(event.charactersIgnoringModifiers);
            return true;
        };
        auto geometry =
            std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        // The controller gets the platform services, this process's pid, a panel with an empty
        // view, and owner. Cases later reset that owner's object in place, so the controller keeps
        // seeing the same FakeOwner.
        controller = std::make_shared<OverflowPanelController>(
            OverflowPanelController::Services{platform.windows, platform.eventMonitors, platform.workspace,
                                              platform.screens, platform.appearance, geometry,
                                              world->ownPID()},
            std::make_unique<OverflowPanel>(panelServices, ui::View()), owner);
        // Every close reason is appended to closed. The Subscription is held in a field so the
        // observer lives as long as the fixture.
        closes = controller->addCloseObserver([this](Reason reason) { closed.push_back(reason); });
        // Drains work queued during setup before a test begins.
        runUntilIdle();
    }

    ScreenInfo screen() const { return platform.screens->screens().front(); }
    Window& window() { return controller->panel().window(); }

    // Shows under a chevron at the right of the bar and lets the grace period pass.
    void showAndSettle() {
        // Anchor midX 1400 on a 24 pt bar whose bottom is 900 − 24 = 876, so the final frame is
        // (1132, 670, 300, 200).
        controller->show(screen(), false, Rect(1390, 876, 20, 24), Size{300, 200});
        // 0.3 s outlasts the 0.2 s fade-in. The test that acts after only 0.1 s shows the grace
        // period still running at that point.
        advance(seconds(0.3));
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<FakeOwner> owner = std::make_shared<FakeOwner>();
    std::shared_ptr<OverflowPanelController> controller;
    Subscription closes;
    // Close reasons in the order the observer received them.
    std::vector<Reason> closed;
    // A second window that some cases open; it is released after each case.
    std::shared_ptr<Window> extra;
    std::vector<std::string> editKeys;
};

TEST_F(OverflowPanelControllerTest, AShowFadesAndSlidesInUnderTheBar) {
    // The window's level, style mask and collection behaviour are checked as raw values before any
    // show.
    EXPECT_EQ(window().level(), WindowLevel::status);
    EXPECT_EQ(window().styleMask(), 0x8080u);
    EXPECT_EQ(window().collectionBehavior(), 0x14Au);
    controller->show(screen(), false, Rect(1390, 876, 20, 24), Size{300, 200});
    const Rect final(1132, 670, 300, 200);  // 900-high screen, 24 pt bar
    // The phase is open at once, while the window starts transparent and kSlide points off its
    // final frame, already key.
    EXPECT_EQ(controller->phase(), Phase::open);
    EXPECT_EQ(window().alphaValue(), 0);
    EXPECT_EQ(window().frame(), final.offsetBy(0, OverflowPanelController::kSlide));
    EXPECT_TRUE(window().isKeyWindow());
    // After 0.2 s the fade and the slide are done: fully opaque at the final frame.
    advance(seconds(0.2));
    EXPECT_EQ(window().alphaValue(), 1);
    EXPECT_EQ(window().frame(), final);
}

// With reduce motion the window is placed at its final frame at once, with no kSlide offset.
TEST_F(OverflowPanelControllerTest, ReduceMotionOnlyFades) {
    AccessibilityDisplayOptions options;
    options.reduceMotion = true;
    world->setAccessibilityDisplayOptions(options);
    controller->show(screen(), false, Rect(1390, 876, 20, 24), Size{300, 200});
    EXPECT_EQ(window().frame(), Rect(1132, 670, 300, 200));
}

TEST_F(OverflowPanelControllerTest, AShowDuringTheFadeOutKeepsThePanel) {
    showAndSettle();
    // A close starts a fade-out: the phase is closing, and the window ignores the mouse while it
    // fades.
    controller->close(Reason::programmatic);
    EXPECT_EQ(controller->phase(), Phase::closing);
    EXPECT_TRUE(window().ignoresMouseEvents());
    // A show 0.05 s into the fade-out turns the same window back around instead of waiting for it
    // to hide.
    advance(seconds(0.05));
    controller->show(screen(), false, Rect(1390, 876, 20, 24), Size{300, 200});
    advance(seconds(0.5));
    EXPECT_EQ(controller->phase(), Phase::open);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().alphaValue(), 1);

    // The close observer runs when a close starts, so the close undone by the show still counted.
    // That is why the list ends with two programmatic reasons and no escape.
    controller->close(Reason::programmatic);
    controller->close(Reason::escape);  // closing already: nothing
    // After the 0.2 s fade the window is ordered out and the phase is hidden.
    advance(seconds(0.2));
    EXPECT_EQ(controller->phase(), Phase::hidden);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(closed, (std::vector<Reason>{Reason::programmatic, Reason::programmatic}));
}

TEST_F(OverflowPanelControllerTest, AReShowOfAnOpenPanelOnlyReframes) {
    showAndSettle();
    int shows = 0;
    // The immediate executor makes shows count synchronously.
    Subscription showing = controller->addShowObserver([&](bool) { ++shows; }, Executor::immediate());
    const int64_t generation = controller->generation();
    // A show while open fires the show observer once but keeps the generation and the opacity;
    // only the frame moves. Anchor midX 700 gives 700 − 150 = 550, and height 100 gives 876 − 6 −
    // 100 = 770.
    controller->show(screen(), true, Rect(690, 876, 20, 24), Size{300, 100});
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(controller->generation(), generation);
    EXPECT_EQ(window().alphaValue(), 1);
    EXPECT_EQ(window().frame(), Rect(550, 770, 300, 100));
    // Still one set of monitors: one Escape closes once.
    world->keyDown(53);
    runUntilIdle();
    EXPECT_EQ(closed, std::vector<Reason>{Reason::escape});
}

// Table of desktop events while the panel is open. Each case lists the close reason it must cause,
// or none, and the owner callbacks it must trigger.
TEST_F(OverflowPanelControllerTest, WhatHappensOnTheDesktopWhileOpen) {
    struct Case {
        const char* name;
        std::function<void(OverflowPanelControllerTest&)> setUp;
        std::function<void(OverflowPanelControllerTest&)> act;
        // std::nullopt means the panel must stay open.
        std::optional<Reason> reason;
        std::vector<std::string> calls;
    };
    const auto none = [](OverflowPanelControllerTest&) {};
    // Makes an act that presses one key with the given modifiers through the world.
    const auto key = [](uint16_t code, uint64_t modifiers = 0) {
        return [code, modifiers](OverflowPanelControllerTest& t) { t.world->keyDown(code, modifiers); };
    };
    const Case cases[] = {
        {"a click in another app",
         none,
         [](auto& t) {
             // No window lies under this point, so the click reaches another app and closes the
             // panel.
             t.world->click(Point{200, 500});
         },
         Reason::outsideClick,
         {}},
        {"a click just beside the chevron's window",
         [](auto& t) {
             // The chevron's window spans x 1380–1410 and the bar's 24 pt height.
             t.owner->chevron = OverflowPanelController::ChevronWindow{12345, Rect(1380, 876, 30, 24)};
         },
         [](auto& t) {
             // Half a point left of the chevron's window, and within its height (y 10 from the
             // top), the click still counts as the chevron.
             t.world->click(Point{1379.5, 10});
         },
         Reason::chevron,
         {}},
        {"a click in a titled window of ours",
         none,
         [](auto& t) {
             t.extra = t.platform.windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::titled);
             t.extra->orderFront();
             t.runUntilIdle();
             // y 700 from the top is y 200 from the bottom, inside the titled window. That window
             // is outside the panel and closes it.
             t.world->click(Point{200, kScreenHeight - 200});
         },
         Reason::outsideClick,
         {}},
        {"a click in an untitled window of ours",
         none,
         [](auto& t) {
             // A borderless window of this process, clicked the same way, leaves the panel open.
             t.extra = t.platform.windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::borderless);
             t.extra->orderFront();
             t.runUntilIdle();
             t.world->click(Point{200, kScreenHeight - 200});
         },
         std::nullopt,
         {}},
        {"a click in the panel",
         none,
         [](auto& t) {
             // x 1200 and y 100 from the top fall inside the panel's frame (x 1132–1432, y 30–230
             // from the top). The owner gets the click and the panel stays open.
             t.world->click(Point{1200, 100});
         },
         std::nullopt,
         {"panel click"}},
        {"Escape, nothing to clear", none, key(53), Reason::escape, {"escape"}},
        {"Escape used by the owner",
         [](auto& t) { t.owner->escapeUsed = true; },
         key(53),
         std::nullopt,
         {"escape"}},
        {"Option-Escape", none, key(53, ModifierFlag::option), std::nullopt, {}},
        {"Command-F", none, key(3, ModifierFlag::command), std::nullopt, {"key 3"}},
        {"Command-C", none, key(8, ModifierFlag::command), std::nullopt, {}},
        {"a letter", none, key(0), std::nullopt, {"key 0"}},
        {"a digit", none, key(18), std::nullopt, {"key 18"}},
        {"Shift-Tab", none, key(48, ModifierFlag::shift), std::nullopt, {"key 48"}},
        {"Down", none, key(125), std::nullopt, {"key 125"}},
        {"F5 is not the panel's", none, key(96), std::nullopt, {}},
        {"a key while composing",
         [](auto& t) { t.owner->composing = true; },
         key(0),
         std::nullopt,
         {"composing"}},
        {"a Space change",
         none,
         [](auto& t) { t.world->postWorkspaceNotification(WorkspaceNotification::activeSpaceDidChange); },
         Reason::spaceChanged,
         {}},
        {"a screen change",
         none,
         [](auto& t) {
             // A change of screen parameters closes with screenChanged.
             t.world->postWorkspaceNotification(WorkspaceNotification::didChangeScreenParameters);
         },
         Reason::screenChanged,
         {}},
        {"a regular app comes to the front",
         none,
         [](auto& t) { t.world->activate(*t.world->pidOf("com.example.notes")); },
         Reason::outsideClick,
         {}},
        {"losing key status",
         none,
         [](auto& t) {
             // Another window of this process taking key status makes the panel resign key, which
             // closes it.
             t.extra = t.platform.windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::titled);
             t.extra->makeKeyAndOrderFront();
         },
         Reason::outsideClick,
         {}},
        {"losing key status while the owner keeps it open",
         [](auto& t) { t.owner->keepOpen = true; },
         [](auto& t) {
             // The same change, but keepOpen makes keepsOpenOnResignKey answer true, so nothing
             // closes.
             t.extra = t.platform.windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::titled);
             t.extra->makeKeyAndOrderFront();
         },
         std::nullopt,
         {}},
        {"another menu", none, [](auto& t) { t.controller->menuTrackingBegan(); }, Reason::otherMenu, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *owner = FakeOwner();
        closed.clear();
        c.setUp(*this);
        // The show comes after setUp, so the owner's answers are in place when the panel opens.
        showAndSettle();
        c.act(*this);
        runUntilIdle();
        // Only the first reason is compared; the next check holds that there was at most one
        // close.
        EXPECT_EQ(closed.empty() ? std::nullopt : std::optional<Reason>(closed.front()), c.reason);
        EXPECT_LE(closed.size(), 1u);
        // Key routing: letters, digits, Shift-Tab, Down and Command-F reach onKey. Command-C and
        // F5 reach no owner callback, and Option-Escape reaches none either. While composing, a
        // key reaches onComposingKey only.
        EXPECT_EQ(owner->calls, c.calls);
        // Closes and waits out the fade so each case starts from a hidden panel, and drops this
        // test's reference to any extra window.
        controller->close(Reason::programmatic);
        extra.reset();
        advance(seconds(0.2));
    }
}

TEST_F(OverflowPanelControllerTest, CommandCReachesTheEditShortcutsOfTheKeyPanel) {
    showAndSettle();
    // Command-C (key 8) reaches the panel's edit shortcut as "c", and the panel stays open.
    world->keyDown(8, ModifierFlag::command);
    runUntilIdle();
    EXPECT_EQ(editKeys, std::vector<std::string>{"c"});
    EXPECT_TRUE(controller->isOpen());
}

TEST_F(OverflowPanelControllerTest, RightAfterAShowLosingKeyOrAnotherMenuLeavesItOpen) {
    controller->show(screen(), false, Rect(1390, 876, 20, 24), Size{300, 200});
    // Only 0.1 s after the show, still inside the grace period, so neither of the next two events
    // may close it.
    advance(seconds(0.1));
    controller->menuTrackingBegan();
    extra = platform.windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::titled);
    extra->makeKeyAndOrderFront();
    runUntilIdle();
    EXPECT_TRUE(controller->isOpen());
    EXPECT_TRUE(closed.empty());
}

TEST_F(OverflowPanelControllerTest, AThemeForcesTheAppearanceOnlyOnAChangeAndTheOutlineFollowsTheSystem) {
    OverflowPanel& panel = controller->panel();
    PanelTheme::Resolved system;
    PanelTheme::Resolved forcedDark;
    forcedDark.content = PanelTheme::Content::darkAqua;
    forcedDark.isContentFixed = true;
    forcedDark.showsOutline = true;

    // Fixed dark content forces the window's appearance and shows the outline.
    panel.applyTheme(forcedDark);
    EXPECT_EQ(window().appearance(), AppearanceName::darkAqua);
    EXPECT_FALSE(panel.isOutlineHidden());
    const int64_t redraws = panel.outlineRedraws();
    // An equal theme applied again must leave the outline's redraw counter alone.
    panel.applyTheme(forcedDark);
    EXPECT_EQ(panel.outlineRedraws(), redraws) << "an equal theme changes nothing";
    EXPECT_EQ(panel.outlineAppearance(), AppearanceName::darkAqua);

    // A theme that forces nothing clears the forced appearance: the window follows the system again.
    panel.applyTheme(system);
    // nullopt means no forced appearance, so the window follows the system again.
    EXPECT_EQ(window().appearance(), std::nullopt);
    EXPECT_TRUE(panel.isOutlineHidden());
    // The hidden outline still tracks the system appearance, light here.
    EXPECT_EQ(panel.outlineAppearance(), AppearanceName::aqua);
    const int64_t before = panel.outlineRedraws();
    // A system change to dark redraws the outline exactly once.
    world->setEffectiveAppearance(AppearanceName::darkAqua);
    runUntilIdle();
    EXPECT_EQ(panel.outlineAppearance(), AppearanceName::darkAqua);
    EXPECT_EQ(panel.outlineRedraws(), before + 1);
}

// Shown with a solid theme (reduced transparency), the panel keeps its rounded corners, and the outline
// lines its edge in the separator colour of the appearance while the theme asks for it.
TEST_F(OverflowPanelControllerTest, TheContainerRoundsItsCornersAndTheOutlineLinesItsEdge) {
    struct Case {
        const char* name;
        AppearanceName system;
        bool showsOutline;
        int edgeShift;  // -1: the edge is darker than the fill inside it, 1: lighter, 0: the same
    } cases[] = {{"light", AppearanceName::aqua, true, -1},
                 {"dark", AppearanceName::darkAqua, true, 1},
                 {"no outline", AppearanceName::aqua, false, 0}};
    // Shown once; each case switches the system appearance and reapplies a solid theme to the same
    // window.
    showAndSettle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->setEffectiveAppearance(c.system);
        runUntilIdle();
        PanelTheme::Resolved solid;
        solid.glass = PanelTheme::GlassStyle::solid;
        // The content matches the system's darkness, and the fill is that content's base colour.
        solid.content = isDark(c.system) ? PanelTheme::Content::darkAqua : PanelTheme::Content::aqua;
        solid.solidFill = {PanelTheme::kBaseColour[solid.content]};
        solid.showsOutline = c.showsOutline;
        controller->panel().applyTheme(solid);
        runUntilIdle();
        std::shared_ptr<const Image> picture;
        // Takes the picture of the panel's window from the simulated screen by its window number.
        for (const SimWindowView& shown : world->screen().windows) {
            if (shown.number == window().windowNumber()) {
                picture = shown.picture;
            }
        }
        ASSERT_TRUE(picture && !picture->isEmpty());
        // The picture is in pixels. Scaling by the picture's scale makes 4 * scale land 4 pt in
        // from the edge.
        const int scale = static_cast<int>(picture->scale());
        const int middle = picture->height() / 2;
        // Transparent top-left and bottom-right corners show the rounding.
        EXPECT_EQ(picture->pixel(0, 0).a, 0) << "the corner is cut away";
        EXPECT_EQ(picture->pixel(picture->width() - 1, picture->height() - 1).a, 0);
        // On the middle row, the left-edge pixel lies on the outline and the one 4 pt inside lies
        // on the fill.
        const Rgba8 edge = picture->pixel(0, middle);
        const Rgba8 inside = picture->pixel(4 * scale, middle);
        EXPECT_EQ(edge.a, 255);
        // Compares the summed RGB of edge and fill. A light outline is more than 30 darker, a dark
        // one more than 30 lighter, and with no outline the two stay within 3.
        const int shift = (edge.r + edge.g + edge.b) - (inside.r + inside.g + inside.b);
        if (c.edgeShift == 0) {
            EXPECT_LE(std::abs(shift), 3);
        } else {
            EXPECT_GT(shift * c.edgeShift, 30) << shift;
        }
    }
}

// Records the environment its body was last built in.
struct PanelEnvironmentProbe {
    // Shared, so the test reads through its own pointer what the body last wrote.
    std::shared_ptr<ui::EnvironmentValues> seen;
    ui::View body() const {
        *seen = ui::environment();
        return ui::View();
    }
};

// A separate panel hosts the probe. Each update of its graph rebuilds the probe's body and records
// the environment.
TEST_F(OverflowPanelControllerTest, TheViewsDrawInTheWindowsAppearanceWithTheSystemsContrastAndMotion) {
    auto seen = std::make_shared<ui::EnvironmentValues>();
    OverflowPanel::Services services{.osVersion = OSVersionFlags(OSVersion{26, 0, 0})};
    services.windows = platform.windows;
    services.appearance = platform.appearance;
    OverflowPanel panel(services, ui::View(PanelEnvironmentProbe{seen}));
    // Updates the graph, then reads the recorded colour scheme, contrast and reduce-motion flag.
    const auto drawn = [&] {
        panel.content().graph().update();
        return std::tuple(seen->colorScheme, seen->colorSchemeContrast, seen->accessibilityReduceMotion);
    };
    using ui::ColorScheme;
    using ui::ColorSchemeContrast;
    // Defaults: light, standard contrast, motion allowed.
    EXPECT_EQ(drawn(), std::tuple(ColorScheme::light, ColorSchemeContrast::standard, false));

    world->setEffectiveAppearance(AppearanceName::darkAqua);
    runUntilIdle();
    EXPECT_EQ(drawn(), std::tuple(ColorScheme::dark, ColorSchemeContrast::standard, false));

    // Increased contrast and reduced motion reach the views alongside the still-dark scheme.
    world->setAccessibilityDisplayOptions({.increaseContrast = true, .reduceMotion = true});
    runUntilIdle();
    EXPECT_EQ(drawn(), std::tuple(ColorScheme::dark, ColorSchemeContrast::increased, true));

    // A theme that forces light content wins over the dark system, until it forces nothing again.
    PanelTheme::Resolved forcedLight;
    forcedLight.content = PanelTheme::Content::aqua;
    forcedLight.isContentFixed = true;
    // Fixed light content overrides the dark system scheme but keeps contrast and motion from the
    // system.
    panel.applyTheme(forcedLight);
    EXPECT_EQ(drawn(), std::tuple(ColorScheme::light, ColorSchemeContrast::increased, true));
    // A default theme forces nothing, so the scheme returns to the system's dark.
    panel.applyTheme(PanelTheme::Resolved());
    EXPECT_EQ(drawn(), std::tuple(ColorScheme::dark, ColorSchemeContrast::increased, true));
}

TEST_F(OverflowPanelControllerTest, TheFirstFrameIsLoggedOnceAndNotAfterAClose) {
    // Captures log entries so the test can read those of the panel category.
    testing::LogCapture log(true);
    // true marks this show as coming from the keyboard, which the log line reports.
    controller->show(screen(), true, Rect(1390, 876, 20, 24), Size{300, 200});
    advance(seconds(0.1));
    ASSERT_TRUE(controller->lastShowLatency());
    // The first tick comes a frame after the show and aims at the frame after it.
    EXPECT_NEAR(*controller->lastShowLatency(), 2.0 / 60, 1e-6);
    std::vector<std::string> shown;
    for (const LogEntry& entry : log.entries("panel")) {
        if (entry.message.starts_with("shown in")) {
            shown.push_back(entry.message);
        }
    }
    // The logged latency matches 2/60 s ≈ 33.3 ms; the order-front delay is reported in the same
    // line.
    EXPECT_EQ(shown, std::vector<std::string>{"shown in 33.3 ms (ordered front after 0.0 ms, keyboard)"});
    // Probing stops once the first frame has been logged.
    EXPECT_FALSE(controller->isProbingFirstFrame());

    controller->close(Reason::programmatic);
    advance(seconds(0.2));
    // This show is closed in the same tick, before any frame, so it logs no "shown in" line.
    controller->show(screen(), false, Rect(1390, 876, 20, 24), Size{300, 200});
    controller->close(Reason::programmatic);
    advance(seconds(0.2));
    // Beyond the one "shown in" entry, the only panel entries are the two closes.
    EXPECT_EQ(log.entries("panel").size() - shown.size(), 2u) << "only the two closes";
}

}  // namespace overflow_panel_controller_test
}  // namespace
}  // namespace ombrix
