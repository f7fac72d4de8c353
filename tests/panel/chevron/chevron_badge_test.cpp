/*
 * Drives the chevron through notification presentations and checks what the button and its badge
 * view show. It covers the dot's hole and tint, tooltip and accessibility text built from owner
 * names, the fixed-length count picture, app icons, and the green-flash and breathing attention
 * effects. Each test builds a rig, feeds presentations through the fixture's present call, and
 * reads the button picture or the badge view. Attention settings go through the preferences and
 * are run to idle before a notification is noted.
 */
#include <gtest/gtest.h>

#include "chevron_fixture.h"

namespace ombrix::testing {
namespace {
namespace chevron_badge_test {

using Presentation = NotificationMonitor::ChevronPresentation;
const RGBAColor kBlue{0, 0, 1, 1};
const RGBAColor kRed{1, 0, 0, 1};

class ChevronBadgeTest : public ChevronTest {
protected:
    // Writes the effect, the pause flag and the indicator in one settings edit, then runs to idle
    // so the chevron has seen the change before a test notes a notification.
    void setAttention(ChevronRig& rig, AttentionEffect effect, bool reactionsPaused = false,
                      ChevronIndicator indicator = ChevronIndicator::dot) {
        rig.preferences->editNotificationSettings([&](NotificationSettings& settings) {
            settings.attention = effect;
            settings.reactionsPaused = reactionsPaused;
            settings.indicator = indicator;
        });
        runUntilIdle();
    }
    std::optional<Image> picture(ChevronRig& rig) { return rig.button().image(); }
};

TEST_F(ChevronBadgeTest, DotPicturesAndTints) {
    auto rig = makeRig(26);
    const std::optional<Image> plain = picture(*rig);
    ASSERT_TRUE(plain);

    // None to dot cuts the hole into the symbol.
    present(*rig, {ChevronBadge::dot(), kBlue, false, {}});
    const std::optional<Image> holed = picture(*rig);
    EXPECT_NE(holed, plain);
    EXPECT_TRUE(rig->chevron->badgeView().showsDot());
    EXPECT_EQ(rig->chevron->badgeView().tint(), kBlue);

    // A tint-only change redraws the dot, not the button's picture.
    present(*rig, {ChevronBadge::dot(), kRed, false, {}});
    EXPECT_EQ(picture(*rig), holed);
    EXPECT_EQ(rig->chevron->badgeView().tint(), kRed);

    // Dot to none removes the hole again.
    present(*rig, {ChevronBadge::none(), std::nullopt, false, {}});
    EXPECT_EQ(picture(*rig), plain);
    EXPECT_FALSE(rig->chevron->badgeView().showsDot());
}

TEST_F(ChevronBadgeTest, NamesOnlyChangeTheTooltipAndValue) {
    auto rig = makeRig(15);
    present(*rig, {ChevronBadge::dot(), std::nullopt, false, {"Chat"}});
    const std::optional<Image> before = picture(*rig);
    present(*rig, {ChevronBadge::dot(), std::nullopt, false, {"Chat", "Mail"}});
    EXPECT_EQ(picture(*rig), before);
    // Both names follow a "Notifications:" prefix, joined by "and", and the tooltip places that
    // line under the plain text.
    EXPECT_EQ(rig->button().toolTip(), "Show hidden icons\nNotifications: Chat and Mail");
    EXPECT_EQ(rig->button().accessibilityValue(), "Notifications: Chat and Mail");
    // With no names the accessibility value is cleared and the tooltip falls back to the plain
    // text alone.
    present(*rig, {ChevronBadge::dot(), std::nullopt, false, {}});
    EXPECT_EQ(rig->button().accessibilityValue(), std::nullopt);
    EXPECT_EQ(rig->button().toolTip(), "Show hidden icons");
}

TEST_F(ChevronBadgeTest, CountReplacesTheSymbolAtAFixedLength) {
    auto rig = makeRig(15);
    present(*rig, {ChevronBadge::ofCount(3), std::nullopt, true, {}});
    EXPECT_TRUE(rig->chevron->hasFixedLength());
    const double length = rig->chevron->statusItem()->length();
    // The count needs at least 28 pt, the narrowest pill the geometry test shows.
    EXPECT_GE(length, 28);
    // The count picture is shown; the length holds as the count grows.
    EXPECT_DOUBLE_EQ(picture(*rig)->pointHeight(), 16);
    // A much larger count must not resize the item: the length stays what it was for 3.
    present(*rig, {ChevronBadge::ofCount(250), std::nullopt, true, {}});
    EXPECT_DOUBLE_EQ(rig->chevron->statusItem()->length(), length);
    // Dropping the badge releases the fixed length and the item goes back to variable length.
    present(*rig, {ChevronBadge::none(), std::nullopt, false, {}});
    EXPECT_FALSE(rig->chevron->hasFixedLength());
    EXPECT_EQ(rig->chevron->statusItem()->length(), StatusItem::kVariableLength);
}

TEST_F(ChevronBadgeTest, GreenFlashHoldsThreeSecondsOverAnyTint) {
    auto rig = makeRig(15);
    setAttention(*rig, AttentionEffect::green);
    present(*rig, {ChevronBadge::dot(), kBlue, false, {}});
    // The flash starts here. After 1 s plus 1.99 s it is still green, and at 3.01 s it has ended,
    // so it lasts 3 s and the presentation at 1 s does not restart it.
    rig->monitor->noteNewNotification();
    runUntilIdle();
    EXPECT_TRUE(rig->chevron->isFlashing());
    EXPECT_EQ(rig->chevron->badgeView().tint(), kSystemGreen);
    advance(seconds(1));
    // A presentation during the flash keeps the dot green.
    present(*rig, {ChevronBadge::dot(), kRed, false, {}});
    EXPECT_EQ(rig->chevron->badgeView().tint(), kSystemGreen);
    advance(seconds(1.99));
    EXPECT_EQ(rig->chevron->badgeView().tint(), kSystemGreen);
    advance(seconds(0.02));
    EXPECT_FALSE(rig->chevron->isFlashing());
    // Once the flash ends the dot takes the latest presented tint, red, not the blue it had before
    // the flash.
    EXPECT_EQ(rig->chevron->badgeView().tint(), kRed);
}

TEST_F(ChevronBadgeTest, BreathingEndsOpaqueAndNeverUnderReduceMotion) {
    // Each pass uses a fresh rig, once with motion allowed and once under Reduce Motion.
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        auto rig = makeRig(15);
        AccessibilityDisplayOptions options;
        options.reduceMotion = reduceMotion;
        rig->world->setAccessibilityDisplayOptions(options);
        setAttention(*rig, AttentionEffect::breathe);
        present(*rig, {ChevronBadge::dot(), std::nullopt, false, {}});
        rig->monitor->noteNewNotification();
        runUntilIdle();
        advance(seconds(0.25));
        // At 0.25 s the dot has dimmed below half opacity only when motion is allowed. By 1.55 s
        // breathing has stopped in both passes and the dot is fully opaque.
        EXPECT_EQ(rig->chevron->badgeView().opacity() < 0.5, !reduceMotion);
        advance(seconds(1.3));
        EXPECT_FALSE(rig->chevron->badgeView().isBreathing());
        EXPECT_EQ(rig->chevron->badgeView().opacity(), 1.0);
    }
}

TEST_F(ChevronBadgeTest, NoAttentionWithoutADotOrWhilePaused) {
    struct Case {
        const char* name;
        Presentation presentation;
        bool reactionsPaused;
    };
    // A count, an app icon, and a dot with reactions paused each keep the green flash from
    // starting, even though the effect is set to green.
    const Case cases[] = {
        {"a count", {ChevronBadge::ofCount(2), std::nullopt, true, {}}, false},
        {"an app icon", {ChevronBadge::appIcon("com.example.chat"), std::nullopt, true, {}}, false},
        {"reactions paused", {ChevronBadge::dot(), std::nullopt, false, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = makeRig(15);
        setAttention(*rig, AttentionEffect::green, c.reactionsPaused);
        present(*rig, c.presentation);
        rig->monitor->noteNewNotification();
        runUntilIdle();
        EXPECT_FALSE(rig->chevron->isFlashing());
    }
}

TEST_F(ChevronBadgeTest, AppIconComesFromTheEnvironmentElseTheGenericAppIcon) {
    // Compares only the middle pixel, so icons drawn at different sizes can still match.
    const auto centre = [](const Image& image) { return image.pixel(image.width() / 2, image.height() / 2); };
    // Without the environment's icons the chevron shows the workspace's generic app icon.
    auto bare = makeRig(15);
    present(*bare, {ChevronBadge::appIcon("com.example.chat"), std::nullopt, true, {}});
    std::optional<Image> shown = picture(*bare);
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->pointWidth(), StatusItemController::kAppIconSide);
    // With no hook the picture is kAppIconSide wide and its centre matches the workspace's generic
    // application icon.
    EXPECT_EQ(centre(*shown), centre(bare->platform.workspace->genericApplicationIcon()));

    std::vector<std::string> asked;
    // Records every owner ID asked for and returns a solid blue 8×8 image; it is set before `rig`
    // is built, while `bare` was built without it.
    appIcon = [&asked](const std::string& ownerID) -> std::optional<Image> {
        asked.push_back(ownerID);
        Image image = *Image::create(8, 8).image;
        image.fill(Rgba8{0, 0, 255, 255});
        return image;
    };
    auto rig = makeRig(15);
    present(*rig, {ChevronBadge::appIcon("com.Example.Chat"), std::nullopt, true, {}});
    shown = picture(*rig);
    ASSERT_TRUE(shown);
    EXPECT_EQ(centre(*shown), (Rgba8{0, 0, 255, 255}));
    // The icon is kept per owner whatever the letter case.
    present(*rig, {ChevronBadge::none(), std::nullopt, false, {}});
    present(*rig, {ChevronBadge::appIcon("com.example.chat"), std::nullopt, true, {}});
    // Only the first, mixed-case ID reached the hook; the later lower-case presentation reused the
    // kept icon.
    EXPECT_EQ(asked, std::vector<std::string>{"com.Example.Chat"});
}

TEST_F(ChevronBadgeTest, TheDotStaysInsideTheButton) {
    ChevronBadgeView view;
    // Shows the dot with no tint on a view that sits in no button.
    view.update(true, std::nullopt);
    // Without a button the glyph is the whole bounds: the dot is pushed inside by 0.5 pt.
    const Rect bounds(0, 0, 24, 22);
    const Rect dot = view.dotRect(bounds);
    EXPECT_DOUBLE_EQ(dot.width(), 6);
    EXPECT_LE(dot.maxX(), bounds.maxX() - 0.5);
    EXPECT_LE(dot.maxY(), bounds.maxY() - 0.5);
}

}  // namespace chevron_badge_test
}  // namespace
}  // namespace ombrix::testing
