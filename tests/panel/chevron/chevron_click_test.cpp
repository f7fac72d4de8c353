/*
 * Checks how presses on the chevron are routed on macOS 15, 26 and 27. It covers opening and
 * closing the panel, the context menu, mouse versus keyboard presses, app focus from an app-icon
 * badge, expanded-interface sessions and proxy views. Routing runs a table of cases, each a set-up
 * and an action on a fresh rig, then reads the result into an Outcome and compares it with the
 * row. The other tests script one rig each, advancing simulated time between steps.
 */
#include <gtest/gtest.h>

#include <functional>

#include "chevron_fixture.h"

namespace ombrix::testing {
namespace {
namespace chevron_click_test {

using Reason = OverflowPanelController::CloseReason;

// What a click leaves behind.
struct Outcome {
    // Defaults let rows write only the leading fields: {true, false} is a panel opened as by
    // mouse, {false} a closed panel, and the fourth field marks the context menu.
    Outcome(bool isOpen = false, bool keyboard = false, std::optional<std::string> owner = std::nullopt,
            bool menu = false)
        : open(isOpen), byKeyboard(keyboard), focusOwner(std::move(owner)), menuOpen(menu) {}
    bool open = false;
    // For an opened panel: whether it opened as by the keyboard, and the owner it focused.
    bool byKeyboard = false;
    std::optional<std::string> focusOwner;
    bool menuOpen = false;
};

// One Routing row: `setUp` prepares the rig, `act` performs the press under test, and `expected`
// is compared with the rig afterwards.
struct ClickCase {
    const char* name;
    std::function<void(ChevronTest&, ChevronRig&)> setUp;
    std::function<void(ChevronTest&, ChevronRig&)> act;
    Outcome expected;
    // Versions the row does not hold on.
    std::vector<int> skip{};
};

// The parameter is the macOS major version handed to makeRig.
class ChevronClickTest : public ChevronTest, public ::testing::WithParamInterface<int> {
public:
    // Public wrappers, so the table's lambdas, which receive the fixture as ChevronTest&, can
    // click and wait after casting to this class.
    void clickAt(ChevronRig& rig, SimMouseButton button = SimMouseButton::left, uint64_t modifiers = 0) {
        click(rig, button, modifiers);
    }
    void wait(Duration d) { advance(d); }
    // Opens the panel with a click and closes it the way `reason` says.
    void openThenClose(ChevronRig& rig, Reason reason) {
        click(rig);
        ASSERT_TRUE(rig.panelOpen());
        // Closing through the controller records `reason`. Only a chevron close holds off the next
        // press, as the timing rows show.
        rig.panel->controller().close(reason);
        runUntilIdle();
    }
};

// Keyboard origin and focus owner are read only for an open panel and otherwise keep their
// defaults, matching how Routing compares them.
Outcome outcomeOf(const ChevronRig& rig) {
    Outcome o;
    o.open = rig.panelOpen();
    if (o.open) {
        o.byKeyboard = rig.panel->lastShowByKeyboard();
        o.focusOwner = rig.panel->lastShowFocusOwner();
    }
    o.menuOpen = rig.chevron->isMenuOpen();
    return o;
}

TEST_P(ChevronClickTest, Routing) {
    const int major = GetParam();
    using T = ChevronClickTest;
    auto nothing = [](ChevronTest&, ChevronRig&) {};
    // The static_cast holds because the loop passes *this, which is a ChevronClickTest.
    auto plainClick = [](ChevronTest& t, ChevronRig& rig) { static_cast<T&>(t).clickAt(rig); };
    auto press = [](ChevronTest& t, ChevronRig& rig) {
        // A press that is not a mouse click: VoiceOver or the keyboard.
        rig.button().performClick();
        // The zero wait lets the press be processed before the outcome is read.
        static_cast<T&>(t).wait(Duration{0});
    };
    const ClickCase cases[] = {
        {"a click opens the panel", nothing, plainClick, {true, false}},
        {"a click on an open panel closes it for good",
         [](ChevronTest& t, ChevronRig& rig) { static_cast<T&>(t).clickAt(rig); },
         plainClick,
         {false}},
        {"0.49 s after the chevron closed it: ignored",
         [](ChevronTest& t, ChevronRig& rig) {
             // After a chevron close, a press at 0.49 s is ignored while a click at 0.51 s opens
             // the panel, so the hold-off ends between the two.
             static_cast<T&>(t).openThenClose(rig, Reason::chevron);
             static_cast<T&>(t).wait(seconds(0.49));
         },
         press,
         {false}},
        {"0.51 s after the chevron closed it: opens",
         [](ChevronTest& t, ChevronRig& rig) {
             static_cast<T&>(t).openThenClose(rig, Reason::chevron);
             static_cast<T&>(t).wait(seconds(0.51));
         },
         plainClick,
         {true, false}},
        {"0.29 s after a closing of another kind: opens again",
         [](ChevronTest& t, ChevronRig& rig) {
             // A programmatic close sets no hold-off, so a click 0.2 s later opens the panel.
             static_cast<T&>(t).openThenClose(rig, Reason::programmatic);
             static_cast<T&>(t).wait(seconds(0.2));
         },
         plainClick,
         {true, false}},
        {"a press 0.29 s after a mouse-down is a mouse click",
         [](ChevronTest& t, ChevronRig& rig) {
             // The click inside openThenClose supplies the mouse-down: a press 0.29 s later still
             // counts as that click, and one at 0.31 s counts as a keyboard press.
             static_cast<T&>(t).openThenClose(rig, Reason::programmatic);
             static_cast<T&>(t).wait(seconds(0.29));
         },
         press,
         {true, false}},
        {"a press 0.31 s after a mouse-down is a keyboard press",
         [](ChevronTest& t, ChevronRig& rig) {
             static_cast<T&>(t).openThenClose(rig, Reason::programmatic);
             static_cast<T&>(t).wait(seconds(0.31));
         },
         press,
         {true, true}},
        {"a press with the button held elsewhere is a keyboard press (pointer away)",
         [](ChevronTest& t, ChevronRig& rig) {
             // The button stays down for 1 s before the press. With the pointer away from the
             // chevron the press reads as from the keyboard; the next row moves the pointer onto
             // the chevron and reads as a mouse click despite the same 1 s.
             rig.world->movePointer({200, 400});
             rig.world->mouseDown();
             static_cast<T&>(t).wait(seconds(1));
         },
         press,
         {true, true}},
        {"a press with the button held over the chevron is a mouse click",
         [](ChevronTest& t, ChevronRig& rig) {
             rig.world->movePointer({200, 400});
             rig.world->mouseDown();
             rig.world->movePointer(rig.centre());
             static_cast<T&>(t).wait(seconds(1));
         },
         press,
         {true, false}},
        {"the pointer 0.5 pt outside the chevron still counts",
         [](ChevronTest& t, ChevronRig& rig) {
             // Both pointer rows press right after openThenClose with no wait, yet differ: 0.5 pt
             // past the frame's right edge counts as over the chevron, 2 pt does not.
             static_cast<T&>(t).openThenClose(rig, Reason::programmatic);
             rig.world->movePointer({rig.frame().maxX() + 0.5, rig.centre().y});
         },
         press,
         {true, false}},
        {"the pointer 2 pt outside the chevron does not",
         [](ChevronTest& t, ChevronRig& rig) {
             static_cast<T&>(t).openThenClose(rig, Reason::programmatic);
             rig.world->movePointer({rig.frame().maxX() + 2, rig.centre().y});
         },
         press,
         {true, true}},
        {"a ⌘-click neither opens nor closes",
         nothing,
         [](ChevronTest& t, ChevronRig& rig) {
             static_cast<T&>(t).clickAt(rig, SimMouseButton::left, ModifierFlag::command);
         },
         {false},
         {27}},
        {"a right click opens the menu",
         nothing,
         [](ChevronTest& t, ChevronRig& rig) { static_cast<T&>(t).clickAt(rig, SimMouseButton::right); },
         {false, false, std::nullopt, true}},
        {"a Control-click closes the panel and opens the menu",
         [](ChevronTest& t, ChevronRig& rig) { static_cast<T&>(t).clickAt(rig); },
         [](ChevronTest& t, ChevronRig& rig) {
             // The set-up opens the panel; the Control-click then closes it and shows the menu
             // instead.
             static_cast<T&>(t).clickAt(rig, SimMouseButton::left, ModifierFlag::control);
         },
         {false, false, std::nullopt, true}},
        {"a click with an app-icon badge focuses that app",
         [](ChevronTest& t, ChevronRig& rig) {
             // An app-icon badge makes a mouse click focus its owner, with the ID in its original
             // letter case; the next row shows a keyboard press opens with no focus owner.
             static_cast<T&>(t).present(rig,
                                        {ChevronBadge::appIcon("com.Example.Chat"), std::nullopt, true, {}});
         },
         plainClick,
         {true, false, "com.Example.Chat"}},
        {"a keyboard press with an app-icon badge opens normally",
         [](ChevronTest& t, ChevronRig& rig) {
             static_cast<T&>(t).present(rig,
                                        {ChevronBadge::appIcon("com.Example.Chat"), std::nullopt, true, {}});
         },
         press,
         {true, true}},
    };
    for (const ClickCase& c : cases) {
        // Rows that list the current version in `skip` are passed over.
        if (std::find(c.skip.begin(), c.skip.end(), major) != c.skip.end()) {
            continue;
        }
        SCOPED_TRACE(c.name);
        // Every row gets its own rig, so no state carries from one row to the next.
        auto rig = makeRig(major);
        c.setUp(*this, *rig);
        c.act(*this, *rig);
        const Outcome o = outcomeOf(*rig);
        EXPECT_EQ(o.open, c.expected.open);
        // Keyboard origin and focus owner are compared only when both the rig and the row say
        // open.
        if (o.open && c.expected.open) {
            EXPECT_EQ(o.byKeyboard, c.expected.byKeyboard);
            EXPECT_EQ(o.focusOwner, c.expected.focusOwner);
        }
        EXPECT_EQ(o.menuOpen, c.expected.menuOpen);
        // Releases the button held by the press-and-hold rows and closes any menu before the rig
        // is dropped.
        rig->world->mouseUp();
        rig->world->dismissMenu();
        runUntilIdle();
    }
}

// Names each instance macOS15, macOS26 or macOS27.
INSTANTIATE_TEST_SUITE_P(Versions, ChevronClickTest, ::testing::Values(15, 26, 27),
                         [](const auto& param) { return "macOS" + std::to_string(param.param); });

TEST_P(ChevronClickTest, TheClosingClickIsConsumedAndRecordedAsTheChevrons) {
    auto rig = makeRig(GetParam());
    click(*rig);
    ASSERT_TRUE(rig->panelOpen());
    // The second click closes the panel, and the close must be recorded with the chevron as its
    // reason. Nothing arriving in the next second may reopen it.
    click(*rig);
    EXPECT_FALSE(rig->panelOpen());
    ASSERT_TRUE(rig->panel->lastClose());
    EXPECT_EQ(rig->panel->lastClose()->reason, Reason::chevron);
    // Not reopened by anything that still arrives.
    advance(seconds(1));
    EXPECT_FALSE(rig->panelOpen());
}

TEST_P(ChevronClickTest, HighlightAndExpandedFollowThePanel) {
    auto rig = makeRig(GetParam());
    click(*rig);
    advance(milliseconds(100));
    // The highlight came back after the mouse-up dropped it.
    EXPECT_TRUE(rig->button().isHighlighted());
    // While open, the button is expanded for accessibility and shows no tooltip; all three revert
    // once the panel closes.
    EXPECT_TRUE(rig->button().isAccessibilityExpanded());
    EXPECT_EQ(rig->button().toolTip(), "");
    rig->panel->controller().close(Reason::outsideClick);
    runUntilIdle();
    EXPECT_FALSE(rig->button().isHighlighted());
    EXPECT_FALSE(rig->button().isAccessibilityExpanded());
    EXPECT_EQ(rig->button().toolTip(), "Show hidden icons");
}

TEST_P(ChevronClickTest, WithoutACoordinatorAClickDoesNothing) {
    // With connect false, neither a mouse click nor performClick opens the menu or starts a
    // session.
    auto rig = makeRig(GetParam(), /*connect=*/false);
    click(*rig);
    rig->button().performClick();
    runUntilIdle();
    EXPECT_FALSE(rig->chevron->isMenuOpen());
    EXPECT_FALSE(rig->chevron->hasSession());
}

TEST_F(ChevronTest, ExpandedInterfaceSessions) {
    auto rig = makeRig(27);
    // Only the version-27 rig uses the expanded interface, so sessions are checked on it alone.
    ASSERT_TRUE(rig->chevron->usesExpandedInterface());
    click(*rig);
    ASSERT_TRUE(rig->panelOpen());
    EXPECT_TRUE(rig->chevron->hasSession());
    // macOS ends the session: the panel closes.
    ASSERT_TRUE(rig->world->endExpandedInterfaceSession(StatusItemController::kAutosaveName));
    runUntilIdle();
    EXPECT_FALSE(rig->panelOpen());
    EXPECT_FALSE(rig->chevron->hasSession());

    // The panel closing ends (cancels) the session the click began.
    click(*rig);
    ASSERT_TRUE(rig->panelOpen());
    rig->panel->controller().close(Reason::escape);
    runUntilIdle();
    EXPECT_FALSE(rig->chevron->hasSession());
    // Ending the session clears it from the status item as well as from the chevron.
    EXPECT_EQ(rig->chevron->statusItem()->expandedInterfaceSession(), nullptr);
}

TEST_F(ChevronTest, BelowTwentySevenTheButtonActsWithoutSessions) {
    // On 15 and 26 a click opens the panel with no session at all.
    for (int major : {15, 26}) {
        auto rig = makeRig(major);
        EXPECT_FALSE(rig->chevron->usesExpandedInterface());
        click(*rig);
        EXPECT_TRUE(rig->panelOpen());
        EXPECT_FALSE(rig->chevron->hasSession());
    }
}

TEST_F(ChevronTest, LiveProxyTakesTheClick) {
    for (int major : {15, 26, 27}) {
        SCOPED_TRACE(major);
        auto rig = makeRig(major);
        int clicks = 0;
        Image picture = *Image::create(32, 32, 2).image;
        // One live proxy whose action counts clicks; a click on it must run the action and leave
        // the panel closed.
        rig->chevron->setProxies({ChevronProxy{"a", picture, false, std::nullopt, 20, [&] { ++clicks; }}});
        runUntilIdle();
        const Rect frame = rig->frame();
        // The proxy sits at the leading side of the button.
        const Point onProxy{frame.minX() + (frame.width() - rig->button().imageRect().width()) / 2 + 10,
                            frame.midY()};
        // onProxy lies 10 pt into the button's image, which is centred in the frame.
        rig->world->click(onProxy);
        runUntilIdle();
        EXPECT_EQ(clicks, 1);
        EXPECT_FALSE(rig->panelOpen());

        // The rest runs only on 15 and 26.
        if (major >= 27) {
            continue;
        }
        // A proxy that is no longer live (its room kept while hiding applies) lets the click through to
        // the panel rules.
        rig->hiding->applying.set(true);
        rig->chevron->setProxies({});
        runUntilIdle();
        rig->world->click(onProxy);
        runUntilIdle();
        // The count stays at 1 from the first click, and the click opens the panel instead.
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(rig->panelOpen());
    }
}

TEST_F(ChevronTest, ACommandPressOnAProxyBelongsToTheStatusItem) {
    for (int major : {15, 26}) {
        SCOPED_TRACE(major);
        // An app's icon lies right of the chevron, so a move shows in the order of the bar.
        auto rig = makeRig(major, true, [](SimWorld& world) {
            // Launches a Weather app with one status item in the rig's world.
            world.launch(AppBuilder("com.example.weather", "Weather").item(ItemBuilder()).spec());
        });
        int clicks = 0;
        rig->chevron->setProxies(
            {ChevronProxy{"a", *Image::create(32, 32, 2).image, false, std::nullopt, 20, [&] { ++clicks; }}});
        runUntilIdle();
        // Returns the Weather item's frame, or an empty Rect when it is not on the screen.
        auto weather = [&] {
            for (const SimStatusItemView& item : rig->world->screen().items) {
                if (item.ownerBundleIdentifier == "com.example.weather") {
                    return item.frame;
                }
            }
            return Rect();
        };
        // The chevron must start left of Weather for the ⌘-drag to show a change of order.
        ASSERT_LE(rig->frame().maxX(), weather().minX());
        const Rect frame = rig->frame();
        const Point onProxy{frame.minX() + (frame.width() - rig->button().imageRect().width()) / 2 + 10,
                            frame.midY()};

        // A ⌘-click runs nothing and presses nothing.
        rig->world->setModifierFlags(ModifierFlag::command);
        rig->world->click(onProxy);
        rig->world->setModifierFlags(0);
        runUntilIdle();
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(rig->chevron->proxyView().pressed(), std::nullopt);
        EXPECT_FALSE(rig->panelOpen());

        // A ⌘-drag from the proxy moves the chevron right of the app's icon.
        rig->world->commandDrag(onProxy, Point{weather().maxX() + 6, frame.midY()});
        runUntilIdle();
        // After the drop 6 pt past Weather's right edge, the chevron's left edge lies right of
        // Weather's. The proxy's action still has not run and nothing is pressed.
        EXPECT_GT(rig->frame().minX(), weather().minX());
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(rig->chevron->proxyView().pressed(), std::nullopt);
        EXPECT_FALSE(rig->panelOpen());
    }
}

}  // namespace chevron_click_test
}  // namespace
}  // namespace ombrix::testing
