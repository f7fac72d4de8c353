/*
 * Tests ChevronProxyView, the strip of proxy pictures beside the chevron's symbol, and how the
 * chevron's length follows it. The view lays proxies out leftwards from the symbol and maps points
 * to proxy indices. It fires a proxy's onClick only when press and release land on the same live
 * proxy, and refreshProxies drops proxies from the live set without moving the layout. Through a
 * rig, setProxies widens the status item by the proxies' total width and records that on the
 * program context. The new length waits while hiding is applying, except on version 27, and a
 * light picture gets a backing on a dark bar.
 */
#include <gtest/gtest.h>

#include "chevron_fixture.h"

namespace ombrix::testing {
namespace {
namespace chevron_proxy_test {

Image pictureOf(double side, Rgba8 colour = {0, 0, 0, 255}) {
    // A side in points becomes twice as many pixels at scale 2; the 16 pt default is 32 × 32
    // pixels, each set to the colour.
    Image image = *Image::create(static_cast<int>(side * 2), static_cast<int>(side * 2), 2).image;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

ChevronProxy proxy(std::string key, double width, std::function<void()> onClick = {}) {
    // Every proxy made here has the same 16 pt black picture and the same two middle fields; only
    // the key, width and click vary.
    return ChevronProxy{std::move(key), pictureOf(16), false, std::nullopt, width, std::move(onClick)};
}

ui::MouseEvent at(double x, double y) {
    ui::MouseEvent event;
    event.location = {x, y};
    return event;
}

TEST(ChevronProxyViewTest, LayoutFromTheSymbolLeftwards) {
    ChevronProxyView view;
    view.setProxies({proxy("a", 20), proxy("b", 30)});
    // In 80 points the first proxy, 20 wide, sits at 30…50 just left of the symbol at 50…80, and
    // the second, 30 wide, fills 0…30.
    const std::vector<Rect> frames = view.proxyFrames(Rect(0, 0, 80, 22));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], Rect(30, 0, 20, 22));
    EXPECT_EQ(frames[1], Rect(0, 0, 30, 22));
    const Rect bounds(0, 0, 80, 22);
    EXPECT_EQ(view.proxyIndex({35, 10}, bounds), 0u);
    // 29.9 is just past the first proxy's left edge at 30, so it falls in the second.
    EXPECT_EQ(view.proxyIndex({29.9, 10}, bounds), 1u);
    // Past the proxies lies the symbol: the button's.
    EXPECT_EQ(view.proxyIndex({50, 10}, bounds), std::nullopt);
    // 22.5 is below the 22 point height, so the point hits no proxy even inside a proxy's x range.
    EXPECT_EQ(view.proxyIndex({35, 22.5}, bounds), std::nullopt);
}

TEST(ChevronProxyViewTest, PressAndReleaseMustMeetOnTheSameLiveProxy) {
    int a = 0;
    int b = 0;
    ChevronProxyView view;
    view.setProxies({proxy("a", 20, [&] { ++a; }), proxy("b", 30, [&] { ++b; })});
    view.setSize({80, 22});
    // The press on "a" at 35 and the release on "b" at 10 are on different proxies, so neither
    // fires.
    view.mouseDown(at(35, 10));
    view.mouseUp(at(10, 10));
    EXPECT_EQ(a + b, 0);
    view.mouseDown(at(35, 10));
    view.mouseUp(at(40, 10));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);

    // A proxy the revealer dropped is neither drawn nor clickable, yet keeps its room.
    view.refreshProxies({proxy("b", 30, [&] { ++b; })});
    EXPECT_FALSE(view.hitTest({35, 10}));
    EXPECT_TRUE(view.hitTest({10, 10}));
    EXPECT_EQ(view.proxyFrames(Rect(0, 0, 80, 22)).size(), 2u);
}

TEST(ChevronProxyViewTest, NewPicturesKeepTheLayoutAndThePress) {
    ChevronProxyView view;
    view.setProxies({proxy("a", 20), proxy("b", 30)});
    view.setSize({80, 22});
    view.mouseDown(at(35, 10));
    ASSERT_EQ(view.pressed(), 0u);
    // The same keys and widths keep the pressed index; changing "a"'s width to 24 clears it, since
    // the frames would move.
    view.setProxies({proxy("a", 20), proxy("b", 30)});
    EXPECT_EQ(view.pressed(), 0u);
    view.setProxies({proxy("a", 24), proxy("b", 30)});
    EXPECT_EQ(view.pressed(), std::nullopt);
}

class ChevronLengthTest : public ChevronTest {};

TEST_F(ChevronLengthTest, ProxiesWidenTheChevronAndTrimItsFrame) {
    auto rig = makeRig(15);
    const double width = rig->frame().width();
    rig->chevron->setProxies({proxy("a", 20), proxy("b", 30)});
    runUntilIdle();
    // The chevron grows by exactly 20 + 30, and the program context records that 50 as the proxy
    // width.
    EXPECT_DOUBLE_EQ(rig->frame().width(), width + 50);
    EXPECT_DOUBLE_EQ(rig->program->ownStatusItems().chevronProxyWidth(), 50);
    // The own-change instant was stamped, so readers of the bar wait for it.
    EXPECT_TRUE(rig->program->ownChange().last());
    const std::optional<Rect> a = rig->chevron->proxyScreenFrame("a");
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->width(), 20);
    EXPECT_EQ(rig->chevron->proxyScreenFrame("missing"), std::nullopt);

    // An empty list restores the first width and hides the proxy view.
    rig->chevron->setProxies({});
    runUntilIdle();
    EXPECT_DOUBLE_EQ(rig->frame().width(), width);
    EXPECT_TRUE(rig->chevron->proxyView().isHidden());
}

TEST_F(ChevronLengthTest, SameKeysAndWidthsKeepTheLength) {
    auto rig = makeRig(15);
    rig->chevron->setProxies({proxy("a", 20)});
    runUntilIdle();
    // Cleared so that a new stamp from the next call could be seen.
    rig->program->ownChange().clear();
    ChevronProxy fresh = proxy("a", 20);
    fresh.image = pictureOf(16, {255, 0, 0, 255});
    rig->chevron->setProxies({fresh});
    runUntilIdle();
    EXPECT_FALSE(rig->program->ownChange().last());
    // Only the picture differs, so the view takes the new image without stamping an own change.
    EXPECT_EQ(rig->chevron->proxyView().proxies()[0].image, fresh.image);
}

TEST_F(ChevronLengthTest, WhileApplyingTheLengthWaitsAndIsPolled) {
    for (int major : {15, 26}) {
        SCOPED_TRACE(major);
        auto rig = makeRig(major);
        rig->chevron->setProxies({proxy("a", 20), proxy("b", 30)});
        runUntilIdle();
        const double width = rig->frame().width();
        rig->hiding->applying.set(true);
        rig->chevron->setProxies({proxy("b", 30)});
        runUntilIdle();
        // "a" vanishes at once; the layout and the length wait.
        EXPECT_EQ(rig->chevron->proxyView().live(), std::set<std::string>{"b"});
        EXPECT_EQ(rig->chevron->proxyView().proxies().size(), 2u);
        EXPECT_TRUE(rig->program->ownStatusItems().chevronLengthPending());
        // A requested proxy that is not laid out yet has no frame.
        rig->chevron->setProxies({proxy("b", 30), proxy("c", 10)});
        EXPECT_EQ(rig->chevron->proxyScreenFrame("c"), std::nullopt);
        rig->chevron->setProxies({proxy("b", 30)});
        advance(seconds(1));
        // After a second of applying, the old width is still in place.
        EXPECT_DOUBLE_EQ(rig->frame().width(), width);
        // Polled, not observed: the apply's end is seen at the next poll, within 0.25 s.
        rig->hiding->applying.set(false);
        runUntilIdle();
        EXPECT_DOUBLE_EQ(rig->frame().width(), width);
        advance(seconds(0.25));
        // The next poll, within 0.25 s, sees the apply ended and drops "a"'s 20 points.
        EXPECT_DOUBLE_EQ(rig->frame().width(), width - 20);
        EXPECT_FALSE(rig->program->ownStatusItems().chevronLengthPending());
        EXPECT_EQ(rig->chevron->proxyView().proxies().size(), 1u);
    }
}

TEST_F(ChevronLengthTest, OnTwentySevenTheLengthDoesNotWait) {
    auto rig = makeRig(27);
    rig->hiding->applying.set(true);
    rig->chevron->setProxies({proxy("a", 20)});
    runUntilIdle();
    // Version 27 sets the length at once even while applying, so nothing is pending and the layout
    // already has the proxy.
    EXPECT_FALSE(rig->program->ownStatusItems().chevronLengthPending());
    EXPECT_EQ(rig->chevron->proxyView().proxies().size(), 1u);
}

TEST_F(ChevronLengthTest, ALightPictureOnADarkBarGetsAWhiteBacking) {
    for (AppearanceName appearance : {AppearanceName::darkAqua, AppearanceName::aqua}) {
        auto rig = makeRig(15);
        // Both appearances run the same light picture; only the dark bar expects a visible
        // backing.
        rig->world->setEffectiveAppearance(appearance);
        ChevronProxy light = proxy("a", 24);
        light.image = pictureOf(8, {0, 0, 255, 255});
        light.barTone = GlyphExtractor::BarTone::light;
        rig->chevron->setProxies({light});
        runUntilIdle();
        // Just outside the 8 pt picture, inside the 2 pt backing.
        std::shared_ptr<const Image> overlay;
        for (const SimStatusItemView& item : rig->world->screen().items) {
            // The overlay of the chevron's own item, found by its autosave name among the world's
            // status item views.
            if (item.isOwn && item.autosaveName == StatusItemController::kAutosaveName) {
                overlay = item.overlays.front();
            }
        }
        ASSERT_TRUE(overlay);
        const Rect frame = *rig->chevron->proxyScreenFrame("a");
        const Rect window = *rig->button().windowFrame();
        // The proxy's screen midpoint is made relative to the window and moved 5 points right,
        // then both offsets are scaled into overlay pixels.
        const double x = frame.midX() - window.minX() + 5;
        const double y = window.height() / 2;
        const Rgba8 backing =
            overlay->pixel(static_cast<int>(x * overlay->scale()), static_cast<int>(y * overlay->scale()));
        EXPECT_EQ(backing.a > 0, appearance == AppearanceName::darkAqua);
    }
}

TEST_F(ChevronLengthTest, WithoutAButtonNothingIsLaidOut) {
    auto rig = makeRig(15, true, [](SimWorld& world) { world.setOwnStatusItemsWithoutButton(true); });
    // The world gives own status items no button, so the chevron has nothing to lay proxies in.
    EXPECT_EQ(rig->chevron->button(), nullptr);
    rig->chevron->setProxies({proxy("a", 20)});
    runUntilIdle();
    // setProxies is accepted, but no proxy gets a screen frame.
    EXPECT_EQ(rig->chevron->proxyScreenFrame("a"), std::nullopt);
}

}  // namespace chevron_proxy_test
}  // namespace
}  // namespace ombrix::testing
