// The floating caption under the chevron or a revealed icon, on the virtual clock.
#include "panel/views/reveal_hint.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "render/fixed_advance_text_measurer.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace reveal_hint_test {

// The main screen, used both as the screen to clamp to and as the fallback.
const Rect kScreen{0, 0, 1440, 900};

TEST(RevealHintPlacementTest, CentredSixPointsBelowAndEightPointsInsideTheScreen) {
    struct Case {
        const char* name;
        Size size;
        Rect under;
        std::optional<Rect> screen;
        Rect frame;
    };
    // Centred: x = 700 + 20 − 41 = 679, y = 876 − 6 − 22 = 848. Right edge: 1440 − 8 − 82 = 1350.
    // Wider than the screen: 1440 − 8 − 1500 = −68. No screen: 1430 − 41 = 1389.
    const Case cases[] = {
        {"centred", Size{82, 22}, Rect{700, 876, 40, 24}, kScreen, Rect{679, 848, 82, 22}},
        {"near the right edge", Size{82, 22}, Rect{1420, 876, 20, 24}, kScreen, Rect{1350, 848, 82, 22}},
        {"near the left edge", Size{82, 22}, Rect{0, 876, 20, 24}, kScreen, Rect{8, 848, 82, 22}},
        {"wider than the screen: the right margin wins", Size{1500, 22}, Rect{700, 876, 40, 24}, kScreen,
         Rect{-68, 848, 1500, 22}},
        {"no screen: not clamped", Size{82, 22}, Rect{1420, 876, 20, 24}, std::nullopt,
         Rect{1389, 848, 82, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RevealHint::placement(c.size, c.under, c.screen), c.frame);
    }
}

TEST(RevealHintPlacementTest, TheScreenHoldsTheCentreElseOverlapsElseIsTheMainOne) {
    const Rect right{1440, 0, 1000, 800};
    const std::vector<Rect> screens{kScreen, right};
    // The centre at x = 1510 lies on the right screen.
    EXPECT_EQ(RevealHint::screenFor(Rect{1500, 700, 20, 20}, screens, kScreen), right);
    // The rect spans both screens, but its centre at 1450 is on the right one.
    EXPECT_EQ(RevealHint::screenFor(Rect{1430, 700, 40, 20}, screens, kScreen), right)
        << "the centre lies on the second screen";
    // The centre at −10 is on no screen, but the rect overlaps the main one, which wins over the
    // fallback.
    EXPECT_EQ(RevealHint::screenFor(Rect{-30, 700, 40, 20}, screens, right), kScreen) << "overlapping only";
    // Neither holding the centre nor overlapping, the fallback passed in is returned.
    EXPECT_EQ(RevealHint::screenFor(Rect{-300, 700, 40, 20}, screens, right), right) << "on no screen";
}

class RevealHintTest : public testing::WorldTest {
protected:
    // Reduce Motion is set before the hint is made; the fixed-advance measurer makes text widths
    // predictable.
    void make(bool reduceMotion = false) {
        world = build(testing::WorldBuilder().display(1440, 900));
        AccessibilityDisplayOptions options;
        options.reduceMotion = reduceMotion;
        world->setAccessibilityDisplayOptions(options);
        Platform platform = world->platform();
        hint = RevealHint::make({platform.windows, platform.screens, platform.appearance,
                                 platform.announcements, OSVersionFlags(OSVersion{26, 0, 0}), &measurer});
    }

    // The program's windows at the hint's level that the window server lists on screen.
    long listedHints() const {
        // Counts on-screen windows owned by this process at the hint's level, as the window server
        // lists them.
        const auto windows = world->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
        return std::count_if(windows->begin(), windows->end(), [this](const WindowInfo& w) {
            return w.ownerPID == world->ownPID() && w.layer == RevealHint::kLevel;
        });
    }

    render::FixedAdvanceTextMeasurer measurer;
    std::shared_ptr<SimWorld> world;
    std::shared_ptr<RevealHint> hint;
};

TEST_F(RevealHintTest, ASecondShowReplacesTheFirstWithoutFadingAgain) {
    make();
    hint->show("Click it", seconds(6), Rect{700, 876, 40, 24});
    runUntilIdle();
    ASSERT_TRUE(hint->isVisible());
    const std::shared_ptr<Window>& panel = hint->panel();
    EXPECT_EQ(panel->level(), 25);
    EXPECT_EQ(panel->collectionBehavior(), 329u);
    // Clicks pass through the caption to whatever lies under it.
    EXPECT_TRUE(panel->ignoresMouseEvents());
    EXPECT_EQ(panel->styleMask(), WindowStyleMask::nonactivatingPanel);
    // 8 characters of 7.2 pt and the text's height, plus the insets.
    const double height =
        std::ceil(measurer.measure("Click it", 12, render::FontWeight::medium).height()) + 10;
    EXPECT_EQ(panel->frame(), (Rect{679, 876 - 6 - height, 82, height}));
    // Half the height gives a capsule.
    EXPECT_EQ(panel->material()->cornerRadius, height / 2);
    EXPECT_LT(panel->alphaValue(), 1) << "fading in";
    EXPECT_EQ(listedHints(), 1) << "the window server lists it";
    // One second of virtual time brings the fade-in to full opacity.
    advance(seconds(1));
    EXPECT_EQ(panel->alphaValue(), 1);

    hint->show("Right-click it", seconds(1), Rect{700, 876, 40, 24});
    // A show while visible swaps the text at full opacity and restarts the timer at one second.
    EXPECT_EQ(panel->alphaValue(), 1) << "no second fade";
    advance(milliseconds(950));
    EXPECT_TRUE(hint->isVisible());
    advance(milliseconds(100));
    // Gone between 950 and 1050 ms, so the second show's one-second timer is the one that fired.
    EXPECT_FALSE(hint->isVisible()) << "the second show's timer";
    advance(seconds(5));
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(listedHints(), 0);

    const std::vector<SimAnnouncementRecord> announced = world->announcements();
    // Each show announces its text; the second one at high priority.
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].text, "Click it");
    EXPECT_EQ(announced[1].text, "Right-click it");
    EXPECT_EQ(announced[1].priority, AnnouncementPriority::high);
}

TEST_F(RevealHintTest, WithReduceMotionTheHintShowsOpaqueAtOnce) {
    make(true);
    hint->show("Click it", seconds(6), Rect{700, 876, 40, 24});
    EXPECT_TRUE(hint->isVisible());
    // No virtual time passes, yet the hint is visible and opaque at once.
    EXPECT_EQ(hint->panel()->alphaValue(), 1);
}

TEST_F(RevealHintTest, DismissTakesTheHintDownAndIsHarmlessWithNothingShown) {
    make();
    hint->dismiss();
    EXPECT_FALSE(hint->isVisible());
    // Dismissing before any show creates no panel.
    EXPECT_EQ(hint->panel(), nullptr);

    hint->show("Click it", seconds(6), Rect{700, 876, 40, 24});
    advance(milliseconds(50));
    hint->dismiss();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(hint->panel()->alphaValue(), 1);
    hint->show("Again", seconds(6), Rect{700, 876, 40, 24});
    // The second show starts 50 ms after the first, so this ends 25 ms past the first show's
    // 6-second mark; still visible means the first timer was cancelled.
    advance(seconds(6) - milliseconds(25));
    EXPECT_TRUE(hint->isVisible()) << "the first hint's timer went with it";
}

}  // namespace reveal_hint_test
}  // namespace
}  // namespace ombrix
