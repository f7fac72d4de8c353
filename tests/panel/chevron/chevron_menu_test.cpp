/*
 * Tests the chevron's right-click menu. shortDetail is checked on its own to cut a detail to its
 * first sentence and to 140 characters as a person counts them. The other tests right-click a rig
 * and compare the menu's items with the FakeHiding state. They check what choosing each item does
 * through the rig's counters and settingsTabs. They also check that the menu stays attached to the
 * status item only while pending or open, that two quick secondary clicks open it once, and that
 * on version 27 it runs inside an expanded session.
 */
#include <gtest/gtest.h>

#include "chevron_fixture.h"
#include "runtime/unicode.h"

namespace ombrix::testing {
namespace {
namespace chevron_menu_test {

using Pause = ChevronHiding::Pause;
using PauseKind = ChevronHiding::PauseKind;

std::string repeated(const std::string& grapheme, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += grapheme;
    }
    return text;
}

TEST(ChevronShortDetailTest, FirstSentenceCutTo140Characters) {
    // "é" written as e and a combining accent: one character as the person sees it, three bytes.
    const std::string e = "e\u0301";
    struct Case {
        const char* name;
        std::string detail;
        std::string expected;
    };
    // The 141 case expects 139 characters plus the ellipsis, so the ellipsis itself counts toward
    // the 140.
    const Case cases[] = {
        {"two sentences keep the first", "Ombrix runs from Downloads. Move it to Applications.",
         "Ombrix runs from Downloads."},
        {"139 characters stay", repeated(e, 139), repeated(e, 139)},
        {"140 characters stay", repeated(e, 140), repeated(e, 140)},
        {"141 characters are cut", repeated(e, 141), repeated(e, 139) + "…"},
        {"a full stop without a space is no sentence end", "Version 1.2 is old", "Version 1.2 is old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusItemController::shortDetail(c.detail), c.expected);
    }
}

class ChevronMenuTest : public ChevronTest {
protected:
    void rightClick(ChevronRig& rig) { click(rig, SimMouseButton::right); }
};

TEST_F(ChevronMenuTest, WithoutTheEnvironmentHidingIsNotAvailable) {
    // Not connected, so the chevron has no hiding, panel or preferences to consult.
    auto rig = makeRig(15, /*connect=*/false);
    rightClick(*rig);
    ASSERT_TRUE(rig->chevron->isMenuOpen());
    EXPECT_EQ(rig->chevron->stateItem()->title, "Hiding is not available");
    EXPECT_TRUE(rig->chevron->detailItem()->isHidden);
    EXPECT_TRUE(rig->chevron->fixItem()->isHidden);
    EXPECT_TRUE(rig->chevron->pauseItem()->isHidden);
    // Without an updater the update item is hidden too.
    EXPECT_TRUE(rig->chevron->updateItem()->isHidden);
    // "Show All Icons" releases the shared mechanism directly.
    ASSERT_TRUE(rig->world->chooseMenuItem("Show All Icons"));
    runUntilIdle();
    EXPECT_EQ(rig->releases, 1);
}

TEST_F(ChevronMenuTest, PauseDetailFixAndPauseItem) {
    struct Case {
        const char* name;
        std::optional<Pause> pause;
        bool resumable;
        std::optional<std::string> fixTab;  // none: "Fix…" hidden
        bool detailShown;
        const char* pauseTitle;
    };
    // The detail shows only when the pause carries text: its title is that text's first sentence
    // and the tooltip is the whole text. The fix item opens "safety" for missing accessibility and
    // "general" for the wrong location, and is hidden otherwise.
    const Case cases[] = {
        {"hiding active", std::nullopt, false, std::nullopt, false, "Pause Hiding"},
        {"accessibility missing", Pause{PauseKind::accessibilityMissing, "Allow Ombrix. Then come back."},
         true, "safety", true, "Resume Hiding"},
        {"wrong location", Pause{PauseKind::wrongLocation, std::nullopt}, true, "general", false,
         "Resume Hiding"},
        {"paused by the person", Pause{PauseKind::other, std::nullopt}, true, std::nullopt, false,
         "Resume Hiding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps the counters and settingsTabs at zero for each one.
        auto rig = makeRig(15);
        rig->hiding->paused.set(c.pause);
        rig->hiding->resumable.set(c.resumable);
        rightClick(*rig);
        ASSERT_TRUE(rig->chevron->isMenuOpen());
        EXPECT_EQ(rig->chevron->stateItem()->title, "2 apps hidden");
        EXPECT_EQ(!rig->chevron->detailItem()->isHidden, c.detailShown);
        if (c.detailShown) {
            EXPECT_EQ(rig->chevron->detailItem()->title, "Allow Ombrix.");
            EXPECT_EQ(rig->chevron->detailItem()->toolTip, "Allow Ombrix. Then come back.");
        }
        EXPECT_EQ(rig->chevron->fixItem()->isHidden, !c.fixTab.has_value());
        // The pause item's title switches to resuming whenever the hiding offers resume.
        EXPECT_EQ(rig->chevron->pauseItem()->title, c.pauseTitle);
        if (c.fixTab) {
            ASSERT_TRUE(rig->world->chooseMenuItem("Fix…"));
            runUntilIdle();
            ASSERT_EQ(rig->settingsTabs.size(), 1u);
            EXPECT_EQ(rig->settingsTabs[0], c.fixTab);
        } else {
            ASSERT_TRUE(rig->world->chooseMenuItem(c.pauseTitle));
            runUntilIdle();
            // Resuming resumes; pausing cancels an opening first, then pauses.
            EXPECT_EQ(rig->hiding->resumes, c.resumable ? 1 : 0);
            EXPECT_EQ(rig->hiding->pausesByUser, c.resumable ? 0 : 1);
            EXPECT_EQ(rig->cancelledOpenings, c.resumable ? 0 : 1);
        }
    }
}

TEST_F(ChevronMenuTest, ReactionsTickFollowsTheSetting) {
    // Made on version 26, where the reactions item is expected.
    auto rig = makeRig(26);
    rightClick(*rig);
    // Never stored: the defaults have reactions on.
    EXPECT_EQ(rig->chevron->reactionsItem()->state, ControlState::off);
    ASSERT_TRUE(rig->world->chooseMenuItem("Pause Notification Reactions"));
    runUntilIdle();
    EXPECT_TRUE(rig->preferences->panelConfig().notificationSettings().reactionsPaused);
    // The tick is read again only when the menu opens, so the test right-clicks a second time to
    // see it on.
    rightClick(*rig);
    EXPECT_EQ(rig->chevron->reactionsItem()->state, ControlState::on);
}

TEST_F(ChevronMenuTest, SettingsKeepsTheTabAndChooseAppsShowsMenuBarItems) {
    auto rig = makeRig(15);
    click(*rig);
    ASSERT_TRUE(rig->panelOpen());
    // A right click while the panel is open closes the panel as it opens the menu.
    rightClick(*rig);
    EXPECT_FALSE(rig->panelOpen());
    ASSERT_TRUE(rig->world->chooseMenuItem("Settings…"));
    runUntilIdle();
    rightClick(*rig);
    ASSERT_TRUE(rig->world->chooseMenuItem("Choose Apps…"));
    runUntilIdle();
    ASSERT_EQ(rig->settingsTabs.size(), 2u);
    // Settings asks for no particular tab, while Choose Apps asks for "menuBarItems".
    EXPECT_EQ(rig->settingsTabs[0], std::nullopt);
    EXPECT_EQ(rig->settingsTabs[1], "menuBarItems");
}

TEST_F(ChevronMenuTest, AfterTheMenuClosesAPlainClickOpensThePanel) {
    auto rig = makeRig(15);
    rightClick(*rig);
    ASSERT_TRUE(rig->chevron->isMenuOpen());
    // While the menu is open it is the status item's menu; after dismissal it is taken off again,
    // so a later plain click opens the panel instead of the menu.
    EXPECT_EQ(rig->chevron->statusItem()->menu(), rig->chevron->menu());
    ASSERT_TRUE(rig->world->dismissMenu());
    runUntilIdle();
    EXPECT_FALSE(rig->chevron->isMenuOpen());
    EXPECT_EQ(rig->chevron->statusItem()->menu(), nullptr);
    click(*rig);
    EXPECT_TRUE(rig->panelOpen());
    EXPECT_FALSE(rig->chevron->isMenuOpen());
}

TEST_F(ChevronMenuTest, NoSecondRequestWhilePending) {
    auto rig = makeRig(15);
    int opens = 0;
    auto observer =
        rig->platform.menus->observe(MenuTrackingNotification::didBeginTracking, [&] { ++opens; });
    // A right click and a Control-click before the first request comes round.
    rig->world->click(rig->centre(), SimMouseButton::right);
    rig->world->setModifierFlags(ModifierFlag::control);
    rig->world->click(rig->centre(), SimMouseButton::left);
    rig->world->setModifierFlags(0);
    runUntilIdle();
    EXPECT_TRUE(rig->chevron->isMenuOpen());
    ASSERT_TRUE(rig->world->dismissMenu());
    // A full second also covers the half-second detach, so the dismissed menu is checked after
    // every timer has run.
    advance(seconds(1));
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(rig->chevron->isMenuOpen());
}

TEST_F(ChevronMenuTest, AMenuThatNeverOpenedIsDetachedHalfASecondLater) {
    auto rig = makeRig(15);
    rig->world->click(rig->centre(), SimMouseButton::right);
    // Another menu of the program opens before the chevron's request comes round.
    auto other = Menu::make();
    other->addItem(MenuItem::make("Other"));
    // Posted so the other menu pops up before the chevron's queued request is handled, which
    // leaves that request unable to open.
    Runtime::current().mainLoop().post([&] { rig->platform.menus->popUp(other, {10, 10}, nullptr); });
    runUntilIdle();
    EXPECT_FALSE(rig->chevron->isMenuOpen());
    EXPECT_TRUE(rig->chevron->isMenuPending());
    EXPECT_EQ(rig->chevron->statusItem()->menu(), rig->chevron->menu());
    // At 0.49 s the request is still pending; by 0.51 s it has been dropped and the menu detached.
    advance(seconds(0.49));
    EXPECT_TRUE(rig->chevron->isMenuPending());
    advance(seconds(0.02));
    EXPECT_FALSE(rig->chevron->isMenuPending());
    EXPECT_EQ(rig->chevron->statusItem()->menu(), nullptr);
}

TEST_F(ChevronMenuTest, QuitEndsTheProcess) {
    auto rig = makeRig(15);
    rightClick(*rig);
    ASSERT_TRUE(rig->world->chooseMenuItem("Quit Ombrix"));
    runUntilIdle();
    // Quit is checked through the simulated world, which records that its own process ended.
    EXPECT_TRUE(rig->world->ownProcessEnded());
}

TEST_F(ChevronMenuTest, OnTwentySevenTheMenuOfASessionEndsIt) {
    auto rig = makeRig(27);
    // A secondary activation: the right button is down as the session begins.
    rig->world->movePointer({200, 400});
    // With the right button down as performClick starts the session, the activation counts as
    // secondary: a menu opens in the session and the panel stays closed.
    rig->world->mouseDown(SimMouseButton::right);
    rig->button().performClick();
    runUntilIdle();
    ASSERT_TRUE(rig->chevron->isMenuOpen());
    EXPECT_TRUE(rig->chevron->hasSession());
    EXPECT_FALSE(rig->panelOpen());
    rig->world->mouseUp(SimMouseButton::right);
    EXPECT_TRUE(rig->world->dismissMenu());
    runUntilIdle();
    // Dismissing the menu ends the session, and the status item no longer holds one.
    EXPECT_FALSE(rig->chevron->hasSession());
    EXPECT_EQ(rig->chevron->statusItem()->expandedInterfaceSession(), nullptr);
}

}  // namespace chevron_menu_test
}  // namespace
}  // namespace ombrix::testing
