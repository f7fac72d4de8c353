#include "sim/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/png.h"
#include "sim/sim_appearance.h"
#include "sim/sim_system_settings.h"
#include "sim/sim_window_chrome.h"

namespace ombrix {
namespace {
namespace compositor_test {

// Counts the pixels inside `r` (points, scale 1) that differ from `reference` by more than a little.
int pixelsDiffering(const Image& image, const Rect& r, Rgba8 reference) {
    int count = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y) {
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
            const Rgba8 p = image.pixel(x, y);
            if (std::abs(p.r - reference.r) + std::abs(p.g - reference.g) + std::abs(p.b - reference.b) >
                24) {
                ++count;
            }
        }
    }
    return count;
}

class CompositorTest : public ::testing::Test {
protected:
    CompositorTest() {
        SimDisplayView display;
        display.displayID = 1;
        display.bounds = Rect(0, 0, 800, 500);
        display.scale = 1;
        display.isMain = true;
        screen.displays.push_back(display);
        screen.clockText = "Thu 15 Jan 09:00";
    }

    SimStatusItemView item(Rect frame, std::string symbol) {
        SimStatusItemView view;
        view.id = screen.items.size() + 1;
        view.frame = frame;
        view.isOnScreen = true;
        view.picture.symbol = std::move(symbol);
        return view;
    }

    // One of the program's windows with a title bar, for a toolbar to stand in.
    static SimWindowView titledWindow() {
        SimWindowView window;
        window.kind = SimWindowKind::own;
        window.layer = 0;
        window.bounds = Rect(60, 160, 680, 300);
        window.styleMask = WindowStyleMask::titled | WindowStyleMask::closable;
        return window;
    }

    // A point of the bar with nothing drawn on it.
    Rgba8 emptyBar(const Image& image) const { return image.pixel(400, 12); }

    SimScreenState screen;
    Compositor compositor;
};

TEST_F(CompositorTest, TheBarIsAStripThatDiffersFromTheWallpaper) {
    const Image image = compositor.drawDisplay(screen, 1);
    ASSERT_EQ(image.width(), 800);
    ASSERT_EQ(image.height(), 500);
    const Rgba8 bar = emptyBar(image);
    const Rgba8 wallpaper = image.pixel(400, 40);
    EXPECT_EQ(bar.a, 255);
    EXPECT_GT(std::abs(bar.r - wallpaper.r) + std::abs(bar.g - wallpaper.g) + std::abs(bar.b - wallpaper.b),
              60);
}

TEST_F(CompositorTest, OnScreenItemsAreDrawnAndOffScreenOnesAreNot) {
    screen.items.push_back(item(Rect(700, 0, 30, 24), "wifi"));
    SimStatusItemView hidden = item(Rect(600, 0, 30, 24), "battery.75");
    hidden.isOnScreen = false;
    screen.items.push_back(hidden);
    SimStatusItemView titled = item(Rect(500, 0, 60, 24), "");
    titled.title = "42°";
    screen.items.push_back(titled);

    const Image image = compositor.drawDisplay(screen, 1);
    const Rgba8 bar = emptyBar(image);
    EXPECT_GT(pixelsDiffering(image, Rect(700, 0, 30, 24), bar), 20);
    EXPECT_EQ(pixelsDiffering(image, Rect(600, 0, 30, 24), bar), 0);
    EXPECT_GT(pixelsDiffering(image, Rect(500, 0, 60, 24), bar), 10);
}

TEST_F(CompositorTest, AnItemWithNothingToDrawLeavesTheBarBlankUnderGlassToo) {
    // A divider: no picture, no title; long or short, on the bar's glass or before it.
    for (const int major : {15, 26, 27}) {
        SCOPED_TRACE(major);
        screen.version = OSVersion{major, 0, 0};
        screen.items.clear();
        const Image bare = compositor.drawDisplay(screen, 1);
        screen.items = {item(Rect(560, 0, 20, 24), ""), item(Rect(-9800, 0, 10000, 24), "")};
        screen.items.back().isHighlighted = true;
        EXPECT_TRUE(compositor.drawDisplay(screen, 1) == bare);
    }
}

TEST_F(CompositorTest, AHighlightedItemSitsOnARoundedBoxThatShowsOnLightAndDarkBars) {
    // Darker than a light bar, lighter than a dark one, whatever desktop lies under the translucent bar;
    // before macOS 26 and on the glass of 26 and later.
    const auto plain = [](Rgba8 colour) {
        Image picture = *Image::create(8, 8).image;
        picture.fill(colour);
        return std::make_shared<const Image>(picture);
    };
    const struct {
        const char* name;
        bool dark;
        std::shared_ptr<const Image> desktop;
    } cases[] = {{"light bar", false, nullptr},
                 {"light bar over black", false, plain(Rgba8{0, 0, 0, 255})},
                 {"dark bar", true, nullptr},
                 {"dark bar over white", true, plain(Rgba8{255, 255, 255, 255})},
                 {"dark bar over black", true, plain(Rgba8{0, 0, 0, 255})}};
    const auto brightness = [](Rgba8 p) { return p.r + p.g + p.b; };
    for (const int major : {15, 26}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", macOS " << major);
            screen.version = OSVersion{major, 0, 0};
            screen.barIsDark = c.dark;
            screen.displays[0].desktopPicture = c.desktop;
            screen.items = {item(Rect(600, 0, 40, 24), "wifi")};
            const Image plainItem = compositor.drawDisplay(screen, 1);
            screen.items.front().isHighlighted = true;
            const Image lit = compositor.drawDisplay(screen, 1);
            // Beside the icon, inside the box: a clear step away from the bar, the way the bar is not.
            const int step = brightness(lit.pixel(604, 12)) - brightness(plainItem.pixel(604, 12));
            if (c.dark) {
                EXPECT_GE(step, 60);
            } else {
                EXPECT_LE(step, -45);
            }
            // The box fills the window's width, a little short of the bar's height, with rounded corners.
            EXPECT_NE(lit.pixel(600, 12), plainItem.pixel(600, 12));
            EXPECT_NE(lit.pixel(639, 12), plainItem.pixel(639, 12));
            EXPECT_EQ(lit.pixel(620, 0), plainItem.pixel(620, 0));
            EXPECT_EQ(lit.pixel(600, 2), plainItem.pixel(600, 2));
            EXPECT_EQ(lit.pixel(639, 21), plainItem.pixel(639, 21));
            // Its neighbours' places are left as they were.
            EXPECT_EQ(lit.pixel(598, 12), plainItem.pixel(598, 12));
            EXPECT_EQ(lit.pixel(641, 12), plainItem.pixel(641, 12));
        }
    }
}

TEST_F(CompositorTest, AnItemIsClippedToItsWindow) {
    // A wide title in a narrow window must not spill onto its neighbours.
    SimStatusItemView titled = item(Rect(500, 0, 20, 24), "");
    titled.title = "A very long title indeed";
    screen.items.push_back(titled);
    const Image image = compositor.drawDisplay(screen, 1);
    const Rgba8 bar = emptyBar(image);
    EXPECT_EQ(pixelsDiffering(image, Rect(440, 0, 60, 24), bar), 0);
    EXPECT_EQ(pixelsDiffering(image, Rect(520, 0, 60, 24), bar), 0);
}

TEST_F(CompositorTest, TheClockShowsTheWorldsTime) {
    SimStatusItemView clock = item(Rect(650, 0, 120, 24), "");
    clock.identifier = "com.apple.menuextra.clock";
    screen.items.push_back(clock);
    const Image before = compositor.drawDisplay(screen, 1);
    screen.clockText = "Thu 15 Jan 09:01";
    const Image after = compositor.drawDisplay(screen, 1);
    EXPECT_GT(pixelsDiffering(before, Rect(650, 0, 120, 24), emptyBar(before)), 20);
    EXPECT_FALSE(before == after);
}

TEST_F(CompositorTest, TheNotchIsBlackAndMenusAndWindowsAreDrawn) {
    screen.displays[0].notch = Rect(350, 0, 100, 24);
    SimWindowView menu;
    menu.kind = SimWindowKind::menu;
    menu.layer = 101;
    menu.bounds = Rect(100, 24, 160, 60);
    menu.menuEntries = {"Open", "-", "Quit"};
    screen.windows.push_back(menu);

    const Image image = compositor.drawDisplay(screen, 1);
    const Rgba8 notch = image.pixel(400, 10);
    EXPECT_LT(notch.r + notch.g + notch.b, 10);
    const Rgba8 inMenu = image.pixel(240, 50);
    EXPECT_GT(inMenu.r, 220);  // the menu's light body over the dark wallpaper

    // Transparent and off-screen windows leave no trace.
    SimWindowView gone = menu;
    gone.bounds = Rect(300, 200, 160, 60);
    gone.alpha = 0;
    screen.windows.push_back(gone);
    SimWindowView offScreen = gone;
    offScreen.alpha = 1;
    offScreen.isOnScreen = false;
    screen.windows.push_back(offScreen);
    EXPECT_TRUE(compositor.drawDisplay(screen, 1) == image);
}

TEST_F(CompositorTest, AProgramsMenuDrawsKeyEquivalentsSubmenuArrowsAndHeadersAsAppKitDoes) {
    SimWindowView menu;
    menu.kind = SimWindowKind::menu;
    menu.layer = 101;
    menu.bounds = Rect(100, 40, 240, 5 + 3 * 22 + 5);
    menu.menuEntries = {"Sort By", "Quit Ombrix", "Sort By"};
    menu.menuRows = {{.text = "Sort By", .isSectionHeader = true},
                     {.text = "Quit Ombrix", .keyEquivalent = "\u2318Q"},
                     {.text = "Sort By", .hasSubmenu = true}};
    screen.windows.push_back(menu);
    const Image image = compositor.drawDisplay(screen, 1);
    const Rgba8 body = image.pixel(330, 42);
    // The right end of each row, where the key equivalent and the arrow go.
    auto trailingInk = [&](int row) {
        return pixelsDiffering(image, Rect(290, 45 + row * 22, 36, 22), body);
    };
    EXPECT_EQ(trailingInk(0), 0);
    EXPECT_GT(trailingInk(1), 10);
    EXPECT_GT(trailingInk(2), 5);
    // The header is drawn differently from the same title as an item: smaller and grey.
    const Rect header(114, 45, 80, 22);
    const Rect item(114, 45 + 2 * 22, 80, 22);
    int differing = 0;
    for (int dy = 0; dy < 22; ++dy) {
        for (int dx = 0; dx < 80; ++dx) {
            const Rgba8 a =
                image.pixel(static_cast<int>(header.minX()) + dx, static_cast<int>(header.minY()) + dy);
            const Rgba8 b =
                image.pixel(static_cast<int>(item.minX()) + dx, static_cast<int>(item.minY()) + dy);
            differing += (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 10);
}

// Menus are drawn in the system's appearance: light or dark, and with Increase Contrast an opaque body
// and a solid border.
TEST_F(CompositorTest, AMenuIsDrawnInTheSystemsAppearanceAndContrast) {
    struct Case {
        const char* name;
        bool dark;
        bool contrast;
        int bodyAtLeast;  // each channel of the body's colour
        int bodyAtMost;
        int borderAtLeast;  // each channel of the border's colour (solid only with contrast)
        int borderAtMost;
    };
    const Case cases[] = {
        {"light", false, false, 225, 255, 0, 255},
        {"dark", true, false, 25, 70, 0, 255},
        {"light with contrast", false, true, 254, 255, 0, 40},
        {"dark with contrast", true, true, 0, 30, 215, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.windows.clear();
        screen.menusAreDark = c.dark;
        screen.increasedContrast = c.contrast;
        SimWindowView menu;
        menu.kind = SimWindowKind::menu;
        menu.layer = 101;
        menu.bounds = Rect(100, 40, 240, 5 + 2 * 22 + 5);
        menu.menuEntries = {"Settings…", "Quit Ombrix"};
        menu.menuRows = {{.text = "Settings…"}, {.text = "Quit Ombrix"}};
        screen.windows.push_back(menu);
        const Image image = compositor.drawDisplay(screen, 1);
        const Rgba8 body = image.pixel(300, 56);
        for (int channel : {body.r, body.g, body.b}) {
            EXPECT_GE(channel, c.bodyAtLeast);
            EXPECT_LE(channel, c.bodyAtMost);
        }
        // The left edge, half way down: the border line.
        const Rgba8 border = image.pixel(100, 67);
        for (int channel : {border.r, border.g, border.b}) {
            EXPECT_GE(channel, c.borderAtLeast);
            EXPECT_LE(channel, c.borderAtMost);
        }
        // The text is drawn in the contrary of the body: some ink far from the body's colour.
        EXPECT_GT(pixelsDiffering(image, Rect(114, 45, 80, 22), body), 10);
    }
}

TEST_F(CompositorTest, AMenusLitRowIsAnAccentBarWithWhiteText) {
    SimWindowView menu;
    menu.kind = SimWindowKind::menu;
    menu.layer = 101;
    menu.bounds = Rect(100, 40, 240, 5 + 2 * 22 + 5);
    menu.menuEntries = {"Settings…", "Quit Ombrix"};
    menu.menuRows = {{.text = "Settings…", .keyEquivalent = "\u2318,"},
                     {.text = "Quit Ombrix", .keyEquivalent = "\u2318Q", .isSelected = true}};
    screen.windows.push_back(menu);
    const Image image = compositor.drawDisplay(screen, 1);
    // Beside the lit row's text, right of the title and left of the key equivalent.
    const Rgba8 lit = image.pixel(250, 45 + 22 + 11);
    EXPECT_GT(lit.b, 200);
    EXPECT_LT(lit.r, 60);
    const Rgba8 plain = image.pixel(250, 45 + 11);
    EXPECT_GT(plain.r, 200);
    // The lit row's title is drawn in white on the accent, not dark on it.
    int whiteInk = 0;
    for (int x = 114; x < 200; ++x) {
        for (int y = 45 + 22; y < 45 + 44; ++y) {
            const Rgba8 p = image.pixel(x, y);
            whiteInk += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(whiteInk, 10);
}

// Pixels inside `r` (points, scale 1) near `colour`, antialiased edges aside.
int pixelsNear(const Image& image, const Rect& r, Rgba8 colour) {
    return static_cast<int>(r.width()) * static_cast<int>(r.height()) - pixelsDiffering(image, r, colour);
}

// The four appearances an accent colour resolves in: light or dark, with or without increased contrast.
struct AccentCase {
    const char* name;
    bool dark;
    bool increasedContrast;
    AccentAppearance appearance;
};
const AccentCase kAccentCases[] = {
    {"light", false, false, AccentAppearance::aqua},
    {"dark", true, false, AccentAppearance::darkAqua},
    {"light, increased contrast", false, true, AccentAppearance::aquaHighContrast},
    {"dark, increased contrast", true, true, AccentAppearance::darkAquaHighContrast},
};

TEST_F(CompositorTest, AMenusLitRowTakesThePersonsAccentColour) {
    SimWindowView menu;
    menu.kind = SimWindowKind::menu;
    menu.layer = 101;
    menu.bounds = Rect(100, 40, 240, 5 + 2 * 22 + 5);
    menu.menuEntries = {"Settings…", "Quit Ombrix"};
    menu.menuRows = {{.text = "Settings…"}, {.text = "Quit Ombrix", .isSelected = true}};
    const SimAccentColors orange = *SimSystemSettings::accentColors("orange");
    for (const AccentCase& c : kAccentCases) {
        SCOPED_TRACE(c.name);
        screen.windows = {menu};
        screen.menusAreDark = c.dark;
        screen.increasedContrast = c.increasedContrast;
        screen.accentColors = orange;
        const Image image = compositor.drawDisplay(screen, 1);
        // Beside the lit row's text: the person's orange as this appearance resolves it.
        const Rgba8 accent = *orange[static_cast<std::size_t>(c.appearance)];
        const Rgba8 lit = image.pixel(250, 45 + 22 + 11);
        EXPECT_NEAR(lit.r, accent.r, 2);
        EXPECT_NEAR(lit.g, accent.g, 2);
        EXPECT_NEAR(lit.b, accent.b, 2);
    }
}

TEST_F(CompositorTest, ASelectedToolbarItemIsDrawnInThePersonsAccentColour) {
    SimWindowView window = titledWindow();
    Toolbar toolbar;
    toolbar.items = {{Toolbar::kFlexibleSpace, "", ""},
                     {"general", "General", "gearshape"},
                     {"safety", "Safety", "lock.shield"},
                     {Toolbar::kFlexibleSpace, "", ""}};
    window.toolbar = toolbar;
    window.toolbarSelection = "general";
    const SimWindowChrome::Layout chrome = SimWindowChrome::layout(window.bounds, window.styleMask, toolbar);
    ASSERT_EQ(chrome.toolbarItems.size(), 2u);
    const Rect selected = chrome.toolbarItems[0].frame;
    const Rect other = chrome.toolbarItems[1].frame;
    const SimAccentColors orange = *SimSystemSettings::accentColors("orange");
    for (const AccentCase& c : kAccentCases) {
        SCOPED_TRACE(c.name);
        screen.windows = {window};
        screen.windows[0].isDark = c.dark;
        screen.increasedContrast = c.increasedContrast;
        screen.accentColors = orange;
        const Rgba8 accent = *orange[static_cast<std::size_t>(c.appearance)];
        const Image image = compositor.drawDisplay(screen, 1);
        // The selected tab's symbol and label take the person's orange, and no blue is left.
        EXPECT_GT(pixelsNear(image, selected, accent), 20);
        EXPECT_LT(pixelsNear(image, other, accent), 3);
        for (const std::optional<Rgba8>& blue : SimAppearance::kDefaultAccentColors) {
            EXPECT_LT(pixelsNear(image, selected, *blue), 3);
        }
    }
}

TEST_F(CompositorTest, AToolbarItemWhoseSymbolTheRunningMacOSLacksShowsOnlyItsLabel) {
    SimWindowView window = titledWindow();
    struct Case {
        OSVersion version;
        const char* symbol;
        bool drawn;
    };
    const Case cases[] = {
        {{15, 4, 0}, "lightbulb.fill", false},  // a later release's symbol
        {{26, 0, 0}, "lightbulb.fill", true},
        {{15, 4, 0}, "square.grid.3x3", true},
        // A name the simulated Mac cannot draw still shows, as its placeholder.
        {{15, 4, 0}, "no.such.symbol", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " on " + c.version.text());
        Toolbar toolbar;
        toolbar.items = {{"panel", "Panel", c.symbol}};
        window.toolbar = toolbar;
        screen.windows = {window};
        screen.version = c.version;
        const SimWindowChrome::Layout chrome =
            SimWindowChrome::layout(window.bounds, window.styleMask, toolbar);
        ASSERT_EQ(chrome.toolbarItems.size(), 1u);
        const Rect item = chrome.toolbarItems[0].frame;
        const Image image = compositor.drawDisplay(screen, 1);
        // The symbol stands above the label.
        const Rect symbolArea(item.midX() - 12, item.minY() + 4, 24, 24);
        const Rgba8 toolbarColour =
            image.pixel(static_cast<int>(symbolArea.minX()), static_cast<int>(symbolArea.minY()));
        EXPECT_EQ(pixelsDiffering(image, symbolArea, toolbarColour) > 10, c.drawn);
    }
}

TEST_F(CompositorTest, AnOwnWindowsMaterialShowsBehindItsContentLightOrDark) {
    const Image before = compositor.drawDisplay(screen, 1);
    SimWindowView panel;
    panel.kind = SimWindowKind::own;
    panel.layer = 25;
    panel.bounds = Rect(100, 100, 200, 120);
    screen.windows.push_back(panel);
    // Without a material a window that drew nothing shows nothing.
    EXPECT_TRUE(compositor.drawDisplay(screen, 1) == before);
    screen.windows.back().material = WindowMaterial{.kind = WindowMaterial::Kind::glass, .cornerRadius = 16};
    const Rgba8 light = compositor.drawDisplay(screen, 1).pixel(200, 160);
    screen.windows.back().isDark = true;
    const Rgba8 dark = compositor.drawDisplay(screen, 1).pixel(200, 160);
    EXPECT_GT(light.r + light.g + light.b, 3 * 200);
    EXPECT_LT(dark.r + dark.g + dark.b, 3 * 80);
}

TEST_F(CompositorTest, AMaterialIsDrawnByItsKindAndStyleWithTheGlassTintOverIt) {
    SimWindowView panel;
    panel.kind = SimWindowKind::own;
    panel.layer = 25;
    panel.bounds = Rect(100, 100, 200, 120);
    screen.windows.push_back(panel);
    const Rgba8 behind = compositor.drawDisplay(screen, 1).pixel(200, 160);
    // How far the material's middle is from what lies behind the window.
    auto cover = [&](const WindowMaterial& material) {
        screen.windows.back().material = material;
        const Rgba8 p = compositor.drawDisplay(screen, 1).pixel(200, 160);
        return std::abs(p.r - behind.r) + std::abs(p.g - behind.g) + std::abs(p.b - behind.b);
    };
    const WindowMaterial regular{.kind = WindowMaterial::Kind::glass, .cornerRadius = 16};
    WindowMaterial clear = regular;
    clear.glassStyle = WindowMaterial::GlassStyle::clear;
    const WindowMaterial effect{.kind = WindowMaterial::Kind::visualEffect, .cornerRadius = 16};
    EXPECT_LT(cover(clear), cover(regular));
    EXPECT_EQ(cover(effect), cover(regular));

    // The tint lies over either style.
    for (WindowMaterial material : {regular, clear}) {
        material.glassTint = WindowMaterial::Tint{1, 0, 0, 1};
        screen.windows.back().material = material;
        EXPECT_EQ(compositor.drawDisplay(screen, 1).pixel(200, 160), (Rgba8{255, 0, 0, 255}));
    }
}

TEST_F(CompositorTest, AFrostedMaterialBlursWhatLiesBehindItClearGlassDoesNot) {
    // A window of thin black and white stripes with a popover-sized material window over its middle.
    Image stripes = *Image::create(300, 200).image;
    stripes.fill(Rgba8{255, 255, 255, 255});
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; x += 4) {
            stripes.setPixel(x, y, Rgba8{0, 0, 0, 255});
            stripes.setPixel(x + 1, y, Rgba8{0, 0, 0, 255});
        }
    }
    SimWindowView behind;
    behind.kind = SimWindowKind::own;
    behind.bounds = Rect(100, 100, 300, 200);
    behind.picture = std::make_shared<const Image>(stripes);
    SimWindowView front;
    front.kind = SimWindowKind::own;
    front.layer = 1;
    front.bounds = Rect(150, 130, 200, 140);
    screen.windows = {front, behind};
    // The spread of brightness along a row through the material's middle.
    auto spread = [&](const WindowMaterial& material) {
        screen.windows.front().material = material;
        const Image image = compositor.drawDisplay(screen, 1);
        int darkest = 3 * 255;
        int lightest = 0;
        for (int x = 170; x < 330; ++x) {
            const Rgba8 p = image.pixel(x, 200);
            darkest = std::min(darkest, p.r + p.g + p.b);
            lightest = std::max(lightest, p.r + p.g + p.b);
        }
        return lightest - darkest;
    };
    const WindowMaterial popover{.kind = WindowMaterial::Kind::visualEffect, .cornerRadius = 10};
    const WindowMaterial regular{.kind = WindowMaterial::Kind::glass, .cornerRadius = 10};
    WindowMaterial clear = regular;
    clear.glassStyle = WindowMaterial::GlassStyle::clear;
    const struct {
        const char* name;
        WindowMaterial material;
        bool readsThrough;
    } cases[] = {{"popover material", popover, false},
                 {"regular glass", regular, false},
                 {"clear glass", clear, true}};
    for (const auto& c : cases) {
        if (c.readsThrough) {
            EXPECT_GT(spread(c.material), 200) << c.name;
        } else {
            EXPECT_LT(spread(c.material), 12) << c.name;
        }
    }
}

TEST_F(CompositorTest, ReduceTransparencyMakesAMaterialOpaqueOverTheDesktopAndOverWindowsAlike) {
    // A popover-sized window of the program lying half over the desktop picture, half over a pale window.
    SimWindowView popover;
    popover.kind = SimWindowKind::own;
    popover.layer = 1;
    popover.bounds = Rect(100, 100, 200, 140);
    SimWindowView behind;
    behind.kind = SimWindowKind::app;
    behind.bounds = Rect(200, 60, 300, 240);
    screen.windows = {popover, behind};
    const Point overDesktop{140, 200};
    const Point overWindow{260, 200};
    const WindowMaterial effect{.kind = WindowMaterial::Kind::visualEffect, .cornerRadius = 10};
    const WindowMaterial regular{.kind = WindowMaterial::Kind::glass, .cornerRadius = 10};
    WindowMaterial clear = regular;
    clear.glassStyle = WindowMaterial::GlassStyle::clear;
    for (const bool dark : {false, true}) {
        for (const WindowMaterial& material : {effect, regular, clear}) {
            SCOPED_TRACE(::testing::Message()
                         << (dark ? "dark " : "light ")
                         << (material.kind == WindowMaterial::Kind::visualEffect ? "popover material"
                                                                                 : "glass")
                         << (material.glassStyle == WindowMaterial::GlassStyle::clear ? " (clear)" : ""));
            screen.windows.front().material = material;
            screen.windows.front().isDark = dark;
            const auto at = [](const Image& image, Point p) {
                return image.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
            };
            screen.reducedTransparency = false;
            const Image translucent = compositor.drawDisplay(screen, 1);
            EXPECT_NE(at(translucent, overDesktop), at(translucent, overWindow));
            screen.reducedTransparency = true;
            const Image opaque = compositor.drawDisplay(screen, 1);
            const WindowMaterial::Tint look = material.look(dark);
            const Rgba8 fill{static_cast<uint8_t>(std::lround(look.red * 255)),
                             static_cast<uint8_t>(std::lround(look.green * 255)),
                             static_cast<uint8_t>(std::lround(look.blue * 255)), 255};
            EXPECT_EQ(at(opaque, overDesktop), fill);
            EXPECT_EQ(at(opaque, overWindow), fill);
            // Outside the rounded corners what lies behind still shows.
            EXPECT_EQ(at(opaque, Point{100, 100}), at(translucent, Point{100, 100}));
        }
    }
}

TEST_F(CompositorTest, ACrossFadeShowsWhatWasThereFadingOutOverItsRectangleOnly) {
    SimWindowView panel;
    panel.kind = SimWindowKind::own;
    panel.layer = 25;
    panel.bounds = Rect(100, 100, 200, 120);
    Image blue = *Image::create(200, 120).image;
    blue.fill(Rgba8{0, 0, 255, 255});
    Image red = *Image::create(200, 120).image;
    red.fill(Rgba8{255, 0, 0, 255});
    panel.picture = std::make_shared<const Image>(blue);
    panel.crossFade = WindowCrossFade{"labels", seconds(0.2), Rect(0, 0, 100, 120)};
    panel.crossFadeBefore = std::make_shared<const Image>(red);
    panel.crossFadeOpacity = 0.5;
    screen.windows.push_back(panel);
    const Image image = compositor.drawDisplay(screen, 1);
    const Rgba8 fading = image.pixel(150, 160);
    EXPECT_NEAR(fading.r, 128, 3);
    EXPECT_NEAR(fading.b, 128, 3);
    EXPECT_EQ(image.pixel(250, 160), (Rgba8{0, 0, 255, 255}));
}

// Shadows are soft: below each kind of window the shadow darkens what lies behind most at the window's
// edge and fades out evenly, without the steps of rings; a window of the program that asks for no shadow
// casts none.
TEST_F(CompositorTest, AWindowsShadowFadesOutSmoothlyBelowIt) {
    constexpr double kScale = 2;
    // How far below the window the shadow is followed, and the steps it may take from pixel to pixel.
    constexpr int kFollowed = 40 * static_cast<int>(kScale);
    constexpr int kMostStep = 5;
    // A white window without a shadow fills the display behind, so that the shadow shows plainly.
    Image white = *Image::create(800, 476).image;
    white.fill(Rgba8{255, 255, 255, 255});
    SimWindowView background;
    background.kind = SimWindowKind::own;
    background.bounds = Rect(0, 24, 800, 476);
    background.picture = std::make_shared<const Image>(white);
    screen.windows = {background};
    const Image behind = compositor.drawDisplay(screen, 1, kScale);

    SimWindowView alert;
    alert.kind = SimWindowKind::app;
    alert.layer = 8;
    alert.bounds = Rect(270, 80, 260, 200);
    alert.alert = SimAlertView{"Ombrix", "A new version is available", {"Version 2.0 is ready."}, {"OK"}};
    SimWindowView app;
    app.kind = SimWindowKind::app;
    app.bounds = Rect(250, 100, 300, 200);
    SimWindowView menu;
    menu.kind = SimWindowKind::menu;
    menu.layer = 101;
    menu.bounds = Rect(300, 100, 200, 120);
    menu.menuEntries = {"Open", "-", "Quit"};
    SimWindowView titled = titledWindow();
    titled.bounds = Rect(250, 150, 300, 150);
    Image grey = *Image::create(300, 200).image;
    grey.fill(Rgba8{200, 200, 200, 255});
    SimWindowView panel;
    panel.kind = SimWindowKind::own;
    panel.layer = 25;
    panel.bounds = Rect(250, 100, 300, 200);
    panel.picture = std::make_shared<const Image>(grey);
    panel.hasShadow = true;
    SimWindowView shield = panel;
    shield.hasShadow = false;
    const struct {
        const char* name;
        SimWindowView window;
        bool castsShadow;
    } cases[] = {{"alert", alert, true}, {"app window", app, true},
                 {"menu", menu, true},   {"titled window of the program", titled, true},
                 {"panel", panel, true}, {"window of the program without a shadow", shield, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.windows = {c.window, background};
        const Image image = compositor.drawDisplay(screen, 1, kScale);
        const int x = static_cast<int>(c.window.bounds.midX() * kScale);
        const int below = static_cast<int>(c.window.bounds.maxY() * kScale) + 1;
        std::vector<int> darkening;
        for (int y = below; y < below + kFollowed; ++y) {
            darkening.push_back(behind.pixel(x, y).r - image.pixel(x, y).r);
        }
        if (!c.castsShadow) {
            EXPECT_EQ(*std::max_element(darkening.begin(), darkening.end()), 0);
            continue;
        }
        EXPECT_GT(darkening.front(), 20) << "a shadow right under the edge";
        EXPECT_LE(darkening.back(), 2) << "faded out";
        int steepest = 0;
        int rise = 0;
        for (std::size_t i = 1; i < darkening.size(); ++i) {
            steepest = std::max(steepest, darkening[i - 1] - darkening[i]);
            rise = std::max(rise, darkening[i] - darkening[i - 1]);
        }
        EXPECT_LE(steepest, kMostStep) << "no steps";
        EXPECT_LE(rise, 1) << "lighter with distance";
    }
}

TEST_F(CompositorTest, SeveralDisplaysArePlacedInOnePicture) {
    SimDisplayView second = screen.displays[0];
    second.displayID = 2;
    second.bounds = Rect(800, 100, 400, 300);
    second.isMain = false;
    second.hasMenuBar = false;
    screen.displays.push_back(second);

    EXPECT_EQ(Compositor::screenBounds(screen), Rect(0, 0, 1200, 500));
    const Image all = compositor.drawScreen(screen, 1.0);
    ASSERT_EQ(all.width(), 1200);
    ASSERT_EQ(all.height(), 500);
    EXPECT_EQ(all.pixel(1000, 50), (Rgba8{0, 0, 0, 255}));  // no display covers it
    EXPECT_NE(all.pixel(1000, 150), (Rgba8{0, 0, 0, 255}));
    EXPECT_TRUE(compositor.drawDisplay(screen, 99).isEmpty());
    const Image retina = compositor.drawDisplay(screen, 2, 2.0);
    EXPECT_EQ(retina.width(), 800);
    EXPECT_EQ(retina.scale(), 2.0);
}

// The screenshot's file holds what the screen's picture shows, pixel for pixel, with the black where no
// display lies; a band of rows at a time goes into it, so a picture taller than a band is used.
TEST_F(CompositorTest, TheScreenAsPngHoldsTheScreensPicture) {
    SimDisplayView second = screen.displays[0];
    second.displayID = 2;
    second.bounds = Rect(800, 100, 400, 300);
    second.isMain = false;
    screen.displays.push_back(second);
    screen.items.push_back(item(Rect(700, 0, 30, 24), "wifi"));

    const auto png = compositor.drawScreenPng(screen, 2.0);
    ASSERT_TRUE(png.has_value());
    const ImageResult decoded = decodePng(*png, 2.0);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(*decoded.image, compositor.drawScreen(screen, 2.0));

    EXPECT_FALSE(compositor.drawScreenPng(SimScreenState{}).has_value());
}
// One compositor paints every picture on the canvas it keeps; each picture, whatever came before it and
// at whatever size, is the one a compositor that never drew gives.
TEST_F(CompositorTest, PicturesInTurnMatchAFreshCompositorsEach) {
    SimDisplayView second = screen.displays[0];
    second.displayID = 2;
    second.bounds = Rect(800, 100, 400, 300);
    second.isMain = false;
    second.hasMenuBar = false;
    screen.displays.push_back(second);
    screen.items.push_back(item(Rect(700, 0, 30, 24), "wifi"));
    using Draw = std::function<Image(Compositor&)>;
    const std::pair<const char*, Draw> pictures[] = {
        {"screen at 2", [&](Compositor& c) { return c.drawScreen(screen, 2.0); }},
        {"bar area", [&](Compositor& c) { return c.drawDisplayArea(screen, 1, Rect(600, 0, 200, 24), 2.0); }},
        {"screen at 1, as a file",
         [&](Compositor& c) { return decodePng(c.drawScreenPng(screen, 1.0).value(), 1.0).image.value(); }},
        {"desktop area",
         [&](Compositor& c) { return c.drawDesktopArea(screen, 2, Rect(850, 150, 100, 80), 1.0); }},
        {"display", [&](Compositor& c) { return c.drawDisplay(screen, 1); }},
        {"item alone", [&](Compositor& c) { return c.drawStatusItemAlone(screen, screen.items[0].id, 2.0); }},
        {"screen at 2 again", [&](Compositor& c) { return c.drawScreen(screen, 2.0); }},
        {"item alone at 3",
         [&](Compositor& c) { return c.drawStatusItemAlone(screen, screen.items[0].id, 3.0); }},
    };
    for (const auto& [name, draw] : pictures) {
        SCOPED_TRACE(name);
        const Image picture = draw(compositor);
        ASSERT_FALSE(picture.isEmpty());
        Compositor fresh;
        EXPECT_EQ(picture, draw(fresh));
    }
}

// A picture its taker still holds keeps its pixels while the next ones are drawn; once let go of, its
// memory takes the next picture that fits, so a screenshot after a screenshot takes no new block.
TEST_F(CompositorTest, ThePicturesMemoryIsReusedOnlyOnceItsTakerLetsGo) {
    screen.items.push_back(item(Rect(600, 0, 90, 24), "wifi"));
    screen.items.push_back(item(Rect(700, 0, 30, 24), "circle"));
    const SimItemID wide = screen.items[0].id;
    const SimItemID narrow = screen.items[1].id;

    Image first = compositor.drawStatusItemAlone(screen, wide, 2.0);
    ASSERT_FALSE(first.isEmpty());
    const std::vector<uint8_t> firstPixels(first.bytes().begin(), first.bytes().end());
    const uint8_t* memory = first.bytes().data();
    Image second = compositor.drawStatusItemAlone(screen, narrow, 2.0);
    Image third = compositor.drawDisplayArea(screen, 1, Rect(600, 0, 90, 24), 2.0);
    EXPECT_TRUE(std::equal(firstPixels.begin(), firstPixels.end(), first.bytes().begin()));
    EXPECT_NE(second.bytes().data(), memory);
    EXPECT_NE(third.bytes().data(), memory);

    first = Image();
    second = Image();
    third = Image();
    const Image again = compositor.drawStatusItemAlone(screen, narrow, 2.0);
    EXPECT_EQ(again.bytes().data(), memory);
    Compositor fresh;
    EXPECT_EQ(again, fresh.drawStatusItemAlone(screen, narrow, 2.0));
}
}  // namespace compositor_test
}  // namespace
}  // namespace ombrix
