#include "sim/compositor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "render/canvas.h"
#include "runtime/png.h"
#include "runtime/unicode.h"
#include "sim/sim_alert_layout.h"
#include "sim/sim_appearance.h"
#include "sim/sim_symbol_library.h"
#include "sim/sim_window_chrome.h"
#include "sim/symbol_painter.h"

namespace ombrix {

namespace {

using render::Canvas;
using render::Color;
using render::Font;
using render::FontWeight;
using render::HorizontalAlignment;
using render::Path;
using render::VerticalAlignment;

// The Control Center item and the clock are told apart by their Accessibility identifiers.
constexpr std::string_view kClockIdentifier = "com.apple.menuextra.clock";

// The window server's layers: ordinary windows lie below the menu bar (24) and the status windows (25);
// menus and the program's panels (at the bar's levels or above) lie over the status items.
constexpr int kMenuBarLayer = 24;

// Below this alpha the window server counts a window as gone.
constexpr double kInvisibleAlpha = 0.01;

// The menu bar's look: a light translucent strip over the wallpaper with dark text, or under a dark
// appearance a dark strip with light text.
const Color kBarTint = Color{1, 1, 1, 0.62};
const Color kBarText = Color{0, 0, 0, 0.86};
const Color kDarkBarTint = Color{0.1, 0.1, 0.12, 0.72};
const Color kDarkBarText = Color{1, 1, 1, 0.92};
// A highlighted item (its menu or panel open) sits on a rounded box: darker than a light bar, lighter
// than a dark one, so it shows whichever way the bar is drawn.
const Color kHighlight = Color{0, 0, 0, 0.14};
const Color kDarkBarHighlight = Color{1, 1, 1, 0.24};
constexpr double kHighlightInset = 2;
constexpr double kHighlightCornerRadius = 4;
// From macOS 26 the bar's glass leaves a faint rim of haze around each icon, darker on a light bar and
// lighter on a dark one.
const Color kLightBarHaze = Color{0, 0, 0, 0.14};
const Color kDarkBarHaze = Color{1, 1, 1, 0.16};
constexpr int kGlassMajorVersion = 26;
// The most bytes of a screenshot converted at once on the way to its PNG.
constexpr std::size_t kPngBandBytes = 64 * 1024;
constexpr double kHazeInset = 2;
constexpr double kHazeCornerRadius = 5;
constexpr double kHazeLineWidth = 1;

Color barText(const SimScreenState& screen) {
    return screen.barIsDark ? kDarkBarText : kBarText;
}
constexpr double kMenuFontSize = 13;
// Icons in the bar: at most this tall, never taller than the bar allows.
constexpr double kIconSize = 16;
constexpr double kIconInset = 4;
// Inside a status window: the padding before its content, and the gap between a picture and a title.
constexpr double kItemPadding = 8;
constexpr double kPictureTitleGap = 4;

// Ordinary windows and menus.
constexpr double kWindowCornerRadius = 10;
// How far the shadow of one of the program's borderless windows (the panel, a tooltip) spreads.
constexpr double kOwnWindowShadowSpread = 16;
constexpr double kTitleBarHeight = 28;
constexpr double kMenuCornerRadius = 6;
constexpr double kMenuRowHeight = 22;
constexpr double kMenuTopInset = 5;
constexpr double kMenuTextInset = 14;
constexpr double kMenuSeparatorHeight = 11;
constexpr double kMenuHeaderFontSize = 11;
constexpr double kSubmenuArrowWidth = 8;
constexpr double kSubmenuArrowHeight = 9;
constexpr double kSubmenuArrowLine = 1.5;

// A lit menu row: the person's accent colour, inset from the menu's sides with rounded ends.
constexpr double kMenuSelectionInset = 5;
constexpr double kMenuSelectionRadius = 4;
// An alert's other buttons: a soft grey in the light appearance, a lighter grey in the dark.
const Color kAlertButton = Color{0, 0, 0, 0.08};
const Color kDarkAlertButton = Color{1, 1, 1, 0.16};
constexpr double kAlertButtonRadius = 6;

// The accent colour as an appearance, dark or not, resolves it with the screen's contrast; the system
// blue where the person's colour does not convert.
Color accentColor(const SimScreenState& screen, bool dark) {
    const AccentAppearance appearance =
        screen.increasedContrast
            ? (dark ? AccentAppearance::darkAquaHighContrast : AccentAppearance::aquaHighContrast)
            : (dark ? AccentAppearance::darkAqua : AccentAppearance::aqua);
    const auto index = static_cast<std::size_t>(appearance);
    const Rgba8 colour = screen.accentColors[index].value_or(*SimAppearance::kDefaultAccentColors[index]);
    return Color::fromRgb8(colour.r, colour.g, colour.b);
}

// How a menu is drawn in the system's appearance: a pale body with dark text, or under the dark
// appearance a dark body with light text and a faint light rim; Increase Contrast makes the body opaque,
// the text solid and the border and separators strong.
struct MenuLook {
    Color body;
    Color border;
    double borderWidth = 0.5;
    Color text;
    Color secondaryText;
    Color separator;
    Color selection;  // the lit row: the person's accent colour as this appearance resolves it
};

MenuLook menuLook(const SimScreenState& screen) {
    if (screen.menusAreDark) {
        if (screen.increasedContrast) {
            return MenuLook{Color::fromRgb8(0x12, 0x12, 0x12),
                            Color::white(),
                            1,
                            Color::white(),
                            Color{1, 1, 1, 0.7},
                            Color{1, 1, 1, 0.6},
                            accentColor(screen, true)};
        }
        return MenuLook{Color::fromRgb8(0x2B, 0x2B, 0x2D, 0.98),
                        Color{1, 1, 1, 0.22},
                        0.5,
                        Color{1, 1, 1, 0.88},
                        Color{1, 1, 1, 0.45},
                        Color{1, 1, 1, 0.14},
                        accentColor(screen, true)};
    }
    if (screen.increasedContrast) {
        return MenuLook{Color::white(),
                        Color::black(),
                        1,
                        Color::black(),
                        Color{0, 0, 0, 0.7},
                        Color{0, 0, 0, 0.6},
                        accentColor(screen, false)};
    }
    return MenuLook{Color::fromRgb8(0xF2, 0xF2, 0xF2, 0.98),
                    Color{0, 0, 0, 0.18},
                    0.5,
                    Color{0, 0, 0, 0.85},
                    Color{0, 0, 0, 0.45},
                    Color{0, 0, 0, 0.12},
                    accentColor(screen, false)};
}

void drawWallpaper(Canvas& canvas, const Rect& bounds) {
    render::LinearGradient gradient;
    gradient.start = Point{bounds.minX(), bounds.minY()};
    gradient.end = Point{bounds.minX() + bounds.width() * 0.35, bounds.maxY()};
    gradient.stops = {{0.0, Color::fromRgb8(0x1F, 0x4E, 0x8C)},
                      {0.55, Color::fromRgb8(0x4A, 0x63, 0xB0)},
                      {1.0, Color::fromRgb8(0x8E, 0x6C, 0xB8)}};
    canvas.fillRect(bounds, gradient);
    // A soft light band across the middle, so the picture is not a flat ramp.
    render::LinearGradient glow;
    glow.start = Point{bounds.minX(), bounds.minY() + bounds.height() * 0.35};
    glow.end = Point{bounds.minX(), bounds.minY() + bounds.height() * 0.75};
    glow.stops = {{0.0, Color{1, 1, 1, 0}}, {0.5, Color{1, 1, 1, 0.10}}, {1.0, Color{1, 1, 1, 0}}};
    canvas.fillRect(bounds, glow);
}

// Where the desktop draws a picture of `pixels` on a display, as its scaling option says: 0 shrinks it
// to fit, 1 stretches it, 2 draws it pixel for pixel, 3 (or no number) fills the display, or fits it when
// clipping is off. Centred but when stretched.
Rect desktopPictureFrame(const Image& picture, const DesktopImageOptions& options,
                         const SimDisplayView& display) {
    const Rect& b = display.bounds;
    const double iw = picture.width();
    const double ih = picture.height();
    const std::optional<int64_t> option =
        options.imageScaling ? options.imageScaling->asInteger() : std::nullopt;
    const int64_t scaling = option.value_or(3);
    const bool clips = options.allowClipping ? options.allowClipping->asBool().value_or(true) : true;
    if (iw <= 0 || ih <= 0 || scaling == 1) {
        return b;
    }
    Size drawn;
    if (scaling == 2) {
        const double d = std::max(display.scale, 1.0);
        drawn = Size{iw / d, ih / d};
    } else {
        const bool fills = scaling == 3 && clips;
        const double r =
            fills ? std::max(b.width() / iw, b.height() / ih) : std::min(b.width() / iw, b.height() / ih);
        drawn = Size{iw * r, ih * r};
    }
    return Rect(b.minX() + (b.width() - drawn.width) / 2, b.minY() + (b.height() - drawn.height) / 2,
                drawn.width, drawn.height);
}

// The display's desktop picture over its fill colour (black without one), or the default gradient.
void drawDesktop(Canvas& canvas, const SimDisplayView& display) {
    if (!display.desktopPicture) {
        drawWallpaper(canvas, display.bounds);
        return;
    }
    const Rgba8 fill = display.desktopOptions.fillColor.value_or(Rgba8{0, 0, 0, 255});
    canvas.fillRect(display.bounds, Color::fromRgb8(fill.r, fill.g, fill.b));
    canvas.save();
    canvas.clipToRect(display.bounds);
    canvas.drawImage(*display.desktopPicture,
                     desktopPictureFrame(*display.desktopPicture, display.desktopOptions, display));
    canvas.restore();
}

// A window's shadow: its shape blurred (a Gaussian, so it fades out evenly with no rings), a little
// below it, and only around it: the shadow never darkens the window itself, which may be translucent.
// `drawShape` draws the shape (whatever it draws opaque casts the shadow) within `shape`'s rectangle.
template <class DrawShape>
void castShadow(Canvas& canvas, const render::Shadow& shadow, const Rect& shape, DrawShape&& drawShape) {
    const double margin = shadow.radius * 2 + std::abs(shadow.offsetX) + std::abs(shadow.offsetY);
    const Rect reach = shape.insetBy(-margin, -margin);
    canvas.save();
    canvas.beginTransparencyLayer(reach);
    canvas.setShadow(shadow);
    canvas.beginTransparencyLayer(reach);
    drawShape();
    canvas.endTransparencyLayer();
    canvas.setShadow(std::nullopt);
    canvas.setBlendMode(render::BlendMode::destinationOut);
    drawShape();
    canvas.endTransparencyLayer();
    canvas.restore();
}

// How dark a window's shadow is right under its edge, before it fades: the shadow's colour is twice that,
// as the blur halves it at the edge.
constexpr double kShadowAlpha = 0.36;

// The shadow of a rounded rectangle, blurred over `spread` points and lowered by half of it.
void drawShadow(Canvas& canvas, const Rect& r, double radius, double spread) {
    const render::Shadow shadow{Color{0, 0, 0, kShadowAlpha}, spread, 0, spread / 2};
    castShadow(canvas, shadow, r, [&] { canvas.fillRoundedRect(r, radius, Color::black()); });
}

// The Apple logo, drawn from curves into a square.
void drawAppleLogo(Canvas& canvas, const Rect& box, Color color) {
    const double s = std::min(box.width(), box.height()) / 16.0;
    const double x = box.midX() - 8 * s;
    const double y = box.midY() - 8 * s;
    auto p = [&](double px, double py) { return Point{x + px * s, y + py * s}; };
    Path body;
    body.moveTo(p(8, 5.2));
    body.cubicTo(p(9.6, 4.2), p(12.6, 4.0), p(13.6, 6.6));
    body.cubicTo(p(11.8, 7.6), p(11.9, 10.6), p(14.0, 11.4));
    body.cubicTo(p(13.2, 13.6), p(11.8, 15.6), p(10.4, 15.6));
    body.cubicTo(p(9.4, 15.6), p(9.0, 15.0), p(8.0, 15.0));
    body.cubicTo(p(7.0, 15.0), p(6.5, 15.6), p(5.6, 15.6));
    body.cubicTo(p(3.8, 15.6), p(1.6, 12.0), p(2.2, 8.6));
    body.cubicTo(p(2.6, 5.6), p(5.6, 4.2), p(8, 5.2));
    body.close();
    canvas.fillPath(body, color);
    Path leaf;
    leaf.moveTo(p(8.2, 4.4));
    leaf.cubicTo(p(8.0, 2.6), p(9.4, 1.0), p(11.0, 0.8));
    leaf.cubicTo(p(11.2, 2.6), p(9.8, 4.2), p(8.2, 4.4));
    leaf.close();
    canvas.fillPath(leaf, color);
}

void drawMenuTitles(Canvas& canvas, const SimScreenState& screen, const SimDisplayView& display) {
    const Color text = barText(screen);
    for (const SimMenuTitleView& menu : screen.menus) {
        if (!menu.frame.intersects(display.bounds)) {
            continue;
        }
        const Rect frame = menu.frame;
        if (menu.isAppleMenu) {
            drawAppleLogo(canvas, frame.insetBy(0, (frame.height() - 15) / 2), text);
            continue;
        }
        const Font font{kMenuFontSize, menu.isAppName ? FontWeight::bold : FontWeight::regular};
        canvas.drawText(menu.title, frame, font, text, HorizontalAlignment::center,
                        VerticalAlignment::center);
    }
}

void drawNotch(Canvas& canvas, const Rect& notch) {
    const Rect r = notch;
    // Square at the top edge, rounded where it meets the bar's bottom.
    canvas.save();
    canvas.clipToRect(r);
    canvas.fillRoundedRect(Rect{r.minX(), r.minY() - 10, r.width(), r.height() + 10}, 8, Color::black());
    canvas.restore();
}

// A system alert: a rounded panel in the system's appearance with the app's icon, the bold headline and
// the message centred, an indeterminate progress bar while it waits, and its buttons stacked at the
// bottom, the default one in the accent colour.
void drawAlertWindow(Canvas& canvas, const SimScreenState& screen, const SimWindowView& window,
                     const SimAlertView& alert) {
    namespace Layout = SimAlertLayout;
    const MenuLook look = menuLook(screen);
    const Rect r = window.bounds;
    drawShadow(canvas, r, Layout::kCornerRadius, 18);
    canvas.fillRoundedRect(r, Layout::kCornerRadius, look.body);
    canvas.strokeRoundedRect(r.insetBy(look.borderWidth / 2, look.borderWidth / 2), Layout::kCornerRadius,
                             look.border, look.borderWidth);
    // The app's icon: a tile with the first letter of its name.
    const Rect icon = Layout::iconFrame(r);
    render::LinearGradient tile;
    tile.start = Point{icon.minX(), icon.minY()};
    tile.end = Point{icon.minX(), icon.maxY()};
    tile.stops = {{0.0, Color::fromRgb8(0x5A, 0x8D, 0xF0)}, {1.0, Color::fromRgb8(0x2C, 0x5B, 0xD0)}};
    Path tilePath;
    tilePath.addRoundedRect(icon, icon.width() * 0.22);
    canvas.fillPath(tilePath, tile);
    const std::vector<std::string_view> letters = unicode::characters(alert.appName);
    if (!letters.empty()) {
        canvas.drawText(unicode::uppercased(letters.front()), icon,
                        Font{icon.height() * 0.55, FontWeight::bold}, Color::white(),
                        HorizontalAlignment::center, VerticalAlignment::center);
    }
    const std::vector<std::string> headline = Layout::wrap(alert.headline, Layout::kHeadlineCharacters);
    const std::vector<Rect> headlineLines = Layout::headlineLines(alert, r);
    for (size_t i = 0; i < headline.size() && i < headlineLines.size(); ++i) {
        canvas.drawText(headline[i], headlineLines[i], Font{Layout::kHeadlineFontSize, FontWeight::bold},
                        look.text, HorizontalAlignment::center);
    }
    const std::vector<Rect> messageLines = Layout::messageLines(alert, r);
    for (size_t i = 0; i < alert.messageLines.size() && i < messageLines.size(); ++i) {
        canvas.drawText(alert.messageLines[i], messageLines[i],
                        Font{Layout::kMessageFontSize, FontWeight::regular}, look.text,
                        HorizontalAlignment::center);
    }
    if (alert.showsProgress) {
        const Rect track = Layout::progressFrame(alert, r);
        canvas.fillRoundedRect(track, track.height() / 2, look.separator);
        canvas.fillRoundedRect(
            Rect(track.minX() + track.width() * 0.3, track.minY(), track.width() * 0.4, track.height()),
            track.height() / 2, look.selection);
    }
    const std::vector<Rect> buttons = Layout::buttonFrames(alert, r);
    for (size_t i = 0; i < alert.buttons.size() && i < buttons.size(); ++i) {
        const bool isDefault = i == 0;
        canvas.fillRoundedRect(
            buttons[i], kAlertButtonRadius,
            isDefault ? look.selection : (screen.menusAreDark ? kDarkAlertButton : kAlertButton));
        canvas.drawText(alert.buttons[i], buttons[i], Font{kMenuFontSize, FontWeight::regular},
                        isDefault ? Color::white() : look.text, HorizontalAlignment::center,
                        VerticalAlignment::center);
    }
}

void drawAppWindow(Canvas& canvas, const SimWindowView& window) {
    const Rect r = window.bounds;
    drawShadow(canvas, r, kWindowCornerRadius, 14);
    canvas.save();
    canvas.clipToRoundedRect(r, kWindowCornerRadius);
    canvas.fillRect(r, Color::fromRgb8(0xFB, 0xFB, 0xFB));
    const Rect titleBar{r.minX(), r.minY(), r.width(), std::min(kTitleBarHeight, r.height())};
    canvas.fillRect(titleBar, Color::fromRgb8(0xEA, 0xEA, 0xEA));
    canvas.fillRect(Rect{r.minX(), titleBar.maxY() - 1, r.width(), 1}, Color{0, 0, 0, 0.12});
    const Color lights[] = {Color::fromRgb8(0xFF, 0x5F, 0x57), Color::fromRgb8(0xFE, 0xBC, 0x2E),
                            Color::fromRgb8(0x28, 0xC8, 0x40)};
    for (int i = 0; i < 3; ++i) {
        canvas.fillEllipse(Rect{r.minX() + 8 + i * 20, titleBar.midY() - 6, 12, 12}, lights[i]);
    }
    const std::string& title = window.name.empty() ? window.ownerName : window.name;
    canvas.drawText(title, titleBar, Font{kMenuFontSize, FontWeight::semibold}, Color{0, 0, 0, 0.8},
                    HorizontalAlignment::center, VerticalAlignment::center);
    canvas.restore();
    canvas.strokeRoundedRect(r, kWindowCornerRadius, Color{0, 0, 0, 0.2}, 0.5);
}

// A submenu's arrow at the right of its row: a small chevron pointing right.
void drawSubmenuArrow(Canvas& canvas, const Rect& row, Color color) {
    const double height = kSubmenuArrowHeight;
    const double x = row.maxX() - kSubmenuArrowWidth;
    const double y = row.midY() - height / 2;
    Path arrow;
    arrow.moveTo(Point{x, y});
    arrow.lineTo(Point{x + kSubmenuArrowWidth * 0.6, row.midY()});
    arrow.lineTo(Point{x, y + height});
    canvas.strokePath(arrow, color, kSubmenuArrowLine);
}

// The program's menu rows as AppKit draws them: a section header in small grey bold type, a disabled
// item greyed, a key equivalent right-aligned in grey, a submenu's arrow at the right.
void drawMenuRows(Canvas& canvas, const SimWindowView& window, const MenuLook& look) {
    const Rect r = window.bounds;
    double y = r.minY() + kMenuTopInset;
    for (const SimMenuRowView& row : window.menuRows) {
        if (row.isSeparator) {
            canvas.fillRect(Rect{r.minX() + 10, y + 5, r.width() - 20, 1}, look.separator);
            y += kMenuSeparatorHeight;
            continue;
        }
        const Rect line{r.minX() + kMenuTextInset, y, r.width() - 2 * kMenuTextInset, kMenuRowHeight};
        if (row.isSectionHeader) {
            canvas.drawText(row.text, line, Font{kMenuHeaderFontSize, FontWeight::bold}, look.secondaryText);
            y += kMenuRowHeight;
            continue;
        }
        Color text = row.isEnabled ? look.text : look.secondaryText;
        Color keys = look.secondaryText;
        if (row.isSelected) {
            // The lit row: a rounded accent-coloured bar with white text.
            canvas.fillRoundedRect(
                Rect{r.minX() + kMenuSelectionInset, y, r.width() - 2 * kMenuSelectionInset, kMenuRowHeight},
                kMenuSelectionRadius, look.selection);
            text = Color::white();
            keys = Color::white();
        }
        canvas.drawText(row.text, line, Font{kMenuFontSize, FontWeight::regular}, text);
        if (!row.keyEquivalent.empty()) {
            canvas.drawText(row.keyEquivalent, line, Font{kMenuFontSize, FontWeight::regular}, keys,
                            HorizontalAlignment::trailing);
        } else if (row.hasSubmenu) {
            drawSubmenuArrow(canvas, line, text);
        }
        y += kMenuRowHeight;
    }
}

void drawMenuWindow(Canvas& canvas, const SimWindowView& window, const MenuLook& look) {
    const Rect r = window.bounds;
    drawShadow(canvas, r, kMenuCornerRadius, 10);
    canvas.fillRoundedRect(r, kMenuCornerRadius, look.body);
    // The border lies just inside the menu's edge, so a solid one covers whole pixels.
    canvas.strokeRoundedRect(r.insetBy(look.borderWidth / 2, look.borderWidth / 2), kMenuCornerRadius,
                             look.border, look.borderWidth);
    canvas.save();
    canvas.clipToRoundedRect(r, kMenuCornerRadius);
    if (!window.menuRows.empty()) {
        drawMenuRows(canvas, window, look);
        canvas.restore();
        return;
    }
    double y = r.minY() + kMenuTopInset;
    for (const std::string& entry : window.menuEntries) {
        if (entry.empty() || entry == "-" || entry == "---") {
            canvas.fillRect(Rect{r.minX() + 10, y + 5, r.width() - 20, 1}, look.separator);
            y += 11;
            continue;
        }
        canvas.drawText(entry,
                        Rect{r.minX() + kMenuTextInset, y, r.width() - 2 * kMenuTextInset, kMenuRowHeight},
                        Font{kMenuFontSize, FontWeight::regular}, look.text);
        y += kMenuRowHeight;
    }
    canvas.restore();
}

Color colorOf(const WindowMaterial::Tint& tint) {
    return Color{tint.red, tint.green, tint.blue, tint.alpha};
}

// How far a frosted material smears what lies behind it (a shadow's radius: twice the standard deviation),
// in points: enough that text behind a popover or panel no longer reads, only its colours.
constexpr double kMaterialBlurRadius = 30;

// Regular glass and a visual-effect view blending what lies behind the window frost it; clear glass
// shows it sharp, and a view blending within its window has nothing of the window behind it to blur.
bool blursBehind(const WindowMaterial& material) {
    return material.kind == WindowMaterial::Kind::glass
               ? material.glassStyle == WindowMaterial::GlassStyle::regular
               : material.blendsBehindWindow;
}

// The program's own windows show the picture their content drew, covering the frame; one that drew
// nothing yet shows nothing. A window with a material (glass, or the visual-effect view before macOS 26)
// shows it behind its content with the material's rounded corners: what lies behind blurred (unless the
// glass is clear), under a pale frosted fill in the light appearance or a dark one in the dark, and the
// glass tint over either. While a cross-fade runs, what the window showed before fades out over its
// rectangle. Reduce Transparency makes every material opaque: its fill alone, with nothing of what lies
// behind showing through, as in a popover over the desktop picture or over another window alike.
void drawOwnWindow(Canvas& canvas, const SimWindowView& window, bool reducedTransparency) {
    // A titled window's shadow comes with its title bar; another's follows the shape its material and
    // content give it (a panel's rounded corners), as the window server works it out from the pixels.
    if (window.hasShadow && (window.styleMask & WindowStyleMask::titled) == 0) {
        const render::Shadow shadow{Color{0, 0, 0, kShadowAlpha}, kOwnWindowShadowSpread, 0,
                                    kOwnWindowShadowSpread / 2};
        castShadow(canvas, shadow, window.bounds, [&] {
            if (window.material) {
                canvas.fillRoundedRect(window.bounds, window.material->cornerRadius, Color::black());
            }
            if (window.picture && !window.picture->isEmpty()) {
                canvas.drawImage(*window.picture, window.bounds);
            }
        });
    }
    if (window.material) {
        const WindowMaterial& material = *window.material;
        if (blursBehind(material) && !reducedTransparency) {
            canvas.blurBehind(window.bounds, material.cornerRadius, kMaterialBlurRadius);
        }
        WindowMaterial::Tint look = material.look(window.isDark);
        if (reducedTransparency) {
            look.alpha = 1;
        }
        canvas.fillRoundedRect(window.bounds, material.cornerRadius, colorOf(look));
        if (material.kind == WindowMaterial::Kind::glass && material.glassTint) {
            canvas.fillRoundedRect(window.bounds, material.cornerRadius, colorOf(*material.glassTint));
        }
    }
    if (window.picture && !window.picture->isEmpty()) {
        canvas.drawImage(*window.picture, window.bounds);
    }
    if (window.crossFade && window.crossFadeBefore && !window.crossFadeBefore->isEmpty()) {
        canvas.save();
        canvas.clipToRect(window.crossFade->rect.offsetBy(window.bounds.minX(), window.bounds.minY()));
        render::ImageStyle fading;
        fading.opacity = window.crossFadeOpacity;
        canvas.drawImage(*window.crossFadeBefore, window.bounds, fading);
        canvas.restore();
    }
}

void drawWindow(Canvas& canvas, const SimScreenState& screen, const SimWindowView& window) {
    canvas.save();
    canvas.setOpacity(std::clamp(window.alpha, 0.0, 1.0));
    if (window.kind == SimWindowKind::own) {
        drawOwnWindow(canvas, window, screen.reducedTransparency);
    } else if (window.kind == SimWindowKind::menu) {
        drawMenuWindow(canvas, window, menuLook(screen));
    } else if (window.alert) {
        drawAlertWindow(canvas, screen, window, *window.alert);
    } else {
        drawAppWindow(canvas, window);
    }
    canvas.restore();
}

bool isDrawnWindow(const SimWindowView& window) {
    switch (window.kind) {
        case SimWindowKind::desktop:
        case SimWindowKind::menuBar:
        case SimWindowKind::statusItem:
            return false;  // drawn from the displays and the items themselves
        case SimWindowKind::menu:
        case SimWindowKind::app:
        case SimWindowKind::own:
            break;
    }
    return window.isOnScreen && window.alpha > kInvisibleAlpha && !window.bounds.isEmpty() &&
           window.bounds.isFinite();
}

// Whether the display's desktop, which is opaque, covers every pixel of a picture of `pixels` starting at
// `origin`, each pixel whole: then nothing of what lies beneath shows through.
bool coversEveryPixel(const SimDisplayView& display, Point origin, Size pixels, double scale) {
    const Rect& b = display.bounds;
    return b.minX() <= origin.x && b.minY() <= origin.y && origin.x + pixels.width / scale <= b.maxX() &&
           origin.y + pixels.height / scale <= b.maxY();
}

}  // namespace

Compositor::Compositor() = default;
Compositor::~Compositor() = default;

Rect Compositor::screenBounds(const SimScreenState& screen) {
    if (screen.displays.empty()) {
        return Rect();
    }
    double minX = screen.displays.front().bounds.minX();
    double minY = screen.displays.front().bounds.minY();
    double maxX = screen.displays.front().bounds.maxX();
    double maxY = screen.displays.front().bounds.maxY();
    for (const SimDisplayView& display : screen.displays) {
        minX = std::min(minX, display.bounds.minX());
        minY = std::min(minY, display.bounds.minY());
        maxX = std::max(maxX, display.bounds.maxX());
        maxY = std::max(maxY, display.bounds.maxY());
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Image Compositor::drawDisplay(const SimScreenState& screen, uint32_t displayID, std::optional<double> scale) {
    for (const SimDisplayView& display : screen.displays) {
        if (display.displayID == displayID) {
            return draw(screen, display.bounds, scale.value_or(display.scale), displayID);
        }
    }
    return Image();
}

Image Compositor::drawScreen(const SimScreenState& screen, std::optional<double> scale) {
    return draw(screen, screenBounds(screen), scale.value_or(largestScale(screen)), std::nullopt);
}

std::optional<std::vector<uint8_t>> Compositor::drawScreenPng(const SimScreenState& screen,
                                                              std::optional<double> scale) {
    const Rect area = screenBounds(screen);
    const double s = scale.value_or(largestScale(screen));
    const Canvas* canvas = paint(screen, area, s, std::nullopt, false);
    if (!canvas) {
        return std::nullopt;
    }
    // The sides `paint` gave the canvas.
    const auto width = static_cast<int>(std::round(area.width() * s));
    const auto height = static_cast<int>(std::round(area.height() * s));
    // Rows are converted a band at a time into one band kept for the whole picture, small enough to
    // come from memory the allocator already holds: a fresh band each time would be cleared and, under
    // a checking allocator that holds freed blocks back, faulted in anew.
    const int bandRows =
        std::min(height, static_cast<int>(std::max<std::size_t>(
                             1, kPngBandBytes / (static_cast<std::size_t>(width) * Image::kBytesPerPixel))));
    Image band = Image::create(width, bandRows, s).image.value_or(Image());
    if (band.isEmpty()) {
        return std::nullopt;
    }
    std::optional<int> bandTop;
    return encodePngRows(width, height, [&](int y, std::span<uint8_t> rgba) {
        if (!bandTop || y < *bandTop || y >= *bandTop + bandRows) {
            bandTop = y;
            canvas->copyArea(PixelRect{0, y, width, std::min(bandRows, height - y)}, band);
        }
        const std::size_t row = static_cast<std::size_t>(y - *bandTop);
        std::memcpy(rgba.data(), band.bytes().data() + row * band.bytesPerRow(), rgba.size());
    });
}

std::optional<std::string> Compositor::screenSizeProblem(const SimScreenState& screen,
                                                         std::optional<double> scale) {
    const Rect area = screenBounds(screen);
    const double s = scale.value_or(largestScale(screen));
    if (area.isEmpty() || !area.isFinite() || !std::isfinite(s) || s <= 0) {
        return "no display to draw";
    }
    const double width = std::round(area.width() * s);
    const double height = std::round(area.height() * s);
    const std::string size = fmt::format("the screen of {} x {} points at scale {} is {} x {} pixels",
                                         area.width(), area.height(), s, width, height);
    if (width > ImageLimits::kMaxDimension || height > ImageLimits::kMaxDimension) {
        return fmt::format("{}, over the limit of {} x {}", size, ImageLimits::kMaxDimension,
                           ImageLimits::kMaxDimension);
    }
    if (auto problem = Image::sizeError(static_cast<int>(width), static_cast<int>(height), s)) {
        return size + ": " + *problem;
    }
    return std::nullopt;
}

double Compositor::largestScale(const SimScreenState& screen) {
    double largest = 1;
    for (const SimDisplayView& display : screen.displays) {
        largest = std::max(largest, display.scale);
    }
    return largest;
}

Image Compositor::draw(const SimScreenState& screen, Rect area, double scale,
                       std::optional<uint32_t> onlyDisplay, bool desktopOnly) {
    const Canvas* canvas = paint(screen, area, scale, onlyDisplay, desktopOnly);
    return canvas ? picture(*canvas) : Image();
}

Image Compositor::picture(const Canvas& canvas) {
    const Size points = canvas.size();
    const double scale = canvas.scale();
    const auto width = static_cast<int>(std::round(points.width * scale));
    const auto height = static_cast<int>(std::round(points.height * scale));
    // The kept memory is written again only when whoever took the last picture let go of it; one still
    // held keeps its pixels, and this picture takes memory of its own, which goes with it. The kept
    // memory only ever grows, to the largest picture asked for: a large one now and then (a screenshot
    // of a wide window) then never takes a fresh block of its size again.
    const bool held = picture_.sharesPixels();
    // A taker on another thread let go of it after its last read: those reads come before these writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (held || !picture_.reshape(width, height, scale)) {
        if (held) {
            return canvas.image();
        }
        ImageResult made = Image::create(width, height, scale);
        if (!made.ok()) {
            return canvas.image();
        }
        picture_ = std::move(*made.image);
    }
    if (!canvas.copyInto(picture_.bounds(), picture_)) {
        return canvas.image();
    }
    return picture_;
}

Canvas* Compositor::paint(const SimScreenState& screen, Rect area, double scale,
                          std::optional<uint32_t> onlyDisplay, bool desktopOnly) {
    if (area.isEmpty() || !area.isFinite() || !std::isfinite(scale) || scale <= 0) {
        return nullptr;
    }
    // Sides beyond what an int holds are refused here rather than wrapped by the conversion.
    const double pixelWidth = std::round(area.width() * scale);
    const double pixelHeight = std::round(area.height() * scale);
    if (pixelWidth > ImageLimits::kMaxDimension || pixelHeight > ImageLimits::kMaxDimension) {
        return nullptr;
    }
    const int width = static_cast<int>(pixelWidth);
    const int height = static_cast<int>(pixelHeight);
    if (Image::sizeError(width, height, scale)) {
        return nullptr;
    }
    // Black where no display lies; where one display covers the whole picture, transparent, which it
    // paints over. The canvas is kept from picture to picture: a screenshot after a screenshot paints in
    // the memory the last one did, instead of taking a picture's worth afresh each time.
    const bool covered =
        std::any_of(screen.displays.begin(), screen.displays.end(), [&](const SimDisplayView& d) {
            return (!onlyDisplay || d.displayID == *onlyDisplay) &&
                   coversEveryPixel(d, area.origin, Size{pixelWidth, pixelHeight}, scale);
        });
    if (!canvas_) {
        canvas_ = std::make_unique<Canvas>(0, 0, scale);
    }
    Canvas& canvas = *canvas_;
    canvas.reset(width, height, scale, covered ? std::nullopt : std::optional<Color>(Color::black()));
    canvas.translate(-area.minX(), -area.minY());
    for (const SimDisplayView& display : screen.displays) {
        if (onlyDisplay && display.displayID != *onlyDisplay) {
            continue;
        }
        canvas.save();
        canvas.clipToRect(display.bounds);
        if (desktopOnly) {
            drawDesktop(canvas, display);
        } else {
            drawDisplayContent(canvas, screen, display);
        }
        canvas.restore();
    }
    return &canvas;
}

void Compositor::drawDisplayContent(Canvas& canvas, const SimScreenState& screen,
                                    const SimDisplayView& display) {
    drawDesktop(canvas, display);

    // Windows are listed front to back; draw from the back.
    for (auto it = screen.windows.rbegin(); it != screen.windows.rend(); ++it) {
        if (it->layer < kMenuBarLayer && isDrawnWindow(*it) && it->bounds.intersects(display.bounds)) {
            drawOwnWindowChrome(canvas, screen, *it, display.scale);
            drawWindow(canvas, screen, *it);
        }
    }

    if (display.hasMenuBar) {
        const Rect bar{display.bounds.minX(), display.bounds.minY(), display.bounds.width(),
                       display.menuBarHeight};
        canvas.fillRect(bar, screen.barIsDark ? kDarkBarTint : kBarTint);
        drawMenuTitles(canvas, screen, display);
        if (display.notch) {
            drawNotch(canvas, *display.notch);
        }
        for (const SimStatusItemView& item : screen.items) {
            if (item.isOnScreen && item.isVisible && item.frame.intersects(display.bounds)) {
                drawStatusItem(canvas, screen, item, display.scale,
                               screen.version.major >= kGlassMajorVersion);
            }
        }
    }

    for (auto it = screen.windows.rbegin(); it != screen.windows.rend(); ++it) {
        if (it->layer >= kMenuBarLayer && isDrawnWindow(*it) && it->bounds.intersects(display.bounds)) {
            drawOwnWindowChrome(canvas, screen, *it, display.scale);
            drawWindow(canvas, screen, *it);
        }
    }
}

void Compositor::drawOwnWindowChrome(Canvas& canvas, const SimScreenState& screen,
                                     const SimWindowView& window, double scale) {
    if (window.kind != SimWindowKind::own) {
        return;
    }
    const SimWindowChrome::Layout chrome =
        SimWindowChrome::layout(window.bounds, window.styleMask, window.toolbar);
    if (chrome.whole.isEmpty()) {
        return;
    }
    const Rect whole{window.bounds.minX(), chrome.whole.minY(), window.bounds.width(),
                     window.bounds.height() + chrome.whole.height()};
    const Color text = window.isDark ? Color{1, 1, 1, 0.88} : Color{0, 0, 0, 0.82};
    canvas.save();
    canvas.setOpacity(std::clamp(window.alpha, 0.0, 1.0));
    drawShadow(canvas, whole, kWindowCornerRadius, 14);
    canvas.save();
    canvas.clipToRoundedRect(whole, kWindowCornerRadius);
    canvas.fillRect(whole,
                    window.isDark ? Color::fromRgb8(0x28, 0x28, 0x2A) : Color::fromRgb8(0xEC, 0xEC, 0xEC));
    canvas.fillRect(chrome.whole,
                    window.isDark ? Color::fromRgb8(0x38, 0x38, 0x3A) : Color::fromRgb8(0xE4, 0xE4, 0xE6));
    canvas.fillRect(Rect{whole.minX(), chrome.whole.maxY() - 1, whole.width(), 1}, Color{0, 0, 0, 0.14});
    // The three buttons show their colours while the window is key, grey otherwise.
    const Color lights[] = {Color::fromRgb8(0xFF, 0x5F, 0x57), Color::fromRgb8(0xFE, 0xBC, 0x2E),
                            Color::fromRgb8(0x28, 0xC8, 0x40)};
    const Rect buttons[] = {chrome.closeButton, chrome.miniaturizeButton, chrome.zoomButton};
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i].isEmpty()) {
            canvas.fillEllipse(buttons[i], window.isKey ? lights[i] : Color{0.5, 0.5, 0.5, 0.35});
        }
    }
    canvas.drawText(window.name, chrome.titleBar, Font{kMenuFontSize, FontWeight::semibold}, text,
                    HorizontalAlignment::center, VerticalAlignment::center);
    // Toolbar items: the symbol over the label, the selected one on a soft highlight in the person's
    // accent colour as the window's appearance resolves it.
    constexpr double kSymbolSize = 20;
    constexpr double kLabelHeight = 16;
    const Color accent = accentColor(screen, window.isDark);
    for (const SimWindowChrome::PlacedItem& placed : chrome.toolbarItems) {
        const bool selected = window.toolbarSelection == placed.item.identifier;
        if (selected) {
            canvas.fillRoundedRect(placed.frame.insetBy(4, 3), 6, Color{0, 0, 0, 0.09});
        }
        const Color tint = selected ? accent : text;
        const Rect symbolRect{placed.frame.midX() - kSymbolSize / 2, placed.frame.minY() + 6, kSymbolSize,
                              kSymbolSize};
        // A symbol the running macOS lacks gives the item no picture, as a symbol image it cannot make.
        const std::optional<OSVersion> from = SimSymbolLibrary::introducedIn(placed.item.symbolName);
        if (!placed.item.symbolName.empty() && (!from || screen.version >= *from)) {
            render::ImageStyle style;
            style.templateTint = tint;
            canvas.drawImage(symbol(placed.item.symbolName, kSymbolSize, scale), symbolRect, style);
        }
        canvas.drawText(placed.item.label,
                        Rect{placed.frame.minX(), symbolRect.maxY() + 3, placed.frame.width(), kLabelHeight},
                        Font{SimWindowChrome::kToolbarLabelFontSize, FontWeight::regular}, tint,
                        HorizontalAlignment::center, VerticalAlignment::center);
    }
    canvas.restore();
    canvas.strokeRoundedRect(whole, kWindowCornerRadius, Color{0, 0, 0, 0.2}, 0.5);
    canvas.restore();
}

Image Compositor::drawDisplayArea(const SimScreenState& screen, uint32_t displayID, Rect area, double scale) {
    for (const SimDisplayView& display : screen.displays) {
        if (display.displayID == displayID) {
            return draw(screen, area, scale, displayID);
        }
    }
    return Image();
}

Image Compositor::drawDesktopArea(const SimScreenState& screen, uint32_t displayID, Rect area, double scale) {
    for (const SimDisplayView& display : screen.displays) {
        if (display.displayID == displayID) {
            return draw(screen, area, scale, displayID, true);
        }
    }
    return Image();
}

Image Compositor::drawStatusItemAlone(const SimScreenState& screen, SimItemID itemID, double scale) {
    const auto item = std::find_if(screen.items.begin(), screen.items.end(),
                                   [&](const SimStatusItemView& i) { return i.id == itemID; });
    if (item == screen.items.end() || item->frame.isEmpty() || !item->frame.isFinite() ||
        !std::isfinite(scale) || scale <= 0) {
        return Image();
    }
    const double width = std::round(item->frame.width() * scale);
    const double height = std::round(item->frame.height() * scale);
    if (width < 1 || height < 1 || width > ImageLimits::kMaxDimension ||
        height > ImageLimits::kMaxDimension) {
        return Image();
    }
    // Painted on the kept canvas, as every other picture is.
    if (!canvas_) {
        canvas_ = std::make_unique<Canvas>(0, 0, scale);
    }
    Canvas& canvas = *canvas_;
    if (!canvas.reset(static_cast<int>(width), static_cast<int>(height), scale)) {
        return Image();
    }
    canvas.translate(-item->frame.minX(), -item->frame.minY());
    drawStatusItem(canvas, screen, *item, scale, false);
    return picture(canvas);
}

void Compositor::drawStatusItem(Canvas& canvas, const SimScreenState& screen, const SimStatusItemView& item,
                                double scale, bool underGlass) {
    if (item.frame.isEmpty() || !item.frame.isFinite()) {
        return;
    }
    const Rect frame = item.frame;
    const Color text = barText(screen);
    const bool isClock = item.identifier && *item.identifier == kClockIdentifier;
    const std::string& title = isClock && !screen.clockText.empty() ? screen.clockText : item.title;
    const Image* image =
        item.picture.image && !item.picture.image->isEmpty() ? item.picture.image.get() : nullptr;
    const bool hasSymbol = !image && !item.picture.symbol.empty();
    const bool hasOverlay = std::any_of(item.overlays.begin(), item.overlays.end(),
                                        [](const auto& overlay) { return overlay && !overlay->isEmpty(); });
    // An item with neither picture nor title (a divider) draws nothing at all, not even the glass's rim
    // or a highlight: macOS leaves its place blank.
    if (!image && !hasSymbol && title.empty() && !hasOverlay) {
        return;
    }
    canvas.save();
    canvas.clipToRect(frame);
    if (underGlass) {
        canvas.strokeRoundedRect(frame.insetBy(kHazeInset, kHazeInset), kHazeCornerRadius,
                                 screen.barIsDark ? kDarkBarHaze : kLightBarHaze, kHazeLineWidth);
    }
    if (item.isHighlighted) {
        canvas.fillRoundedRect(frame.insetBy(0, kHighlightInset), kHighlightCornerRadius,
                               screen.barIsDark ? kDarkBarHighlight : kHighlight);
    }

    const Font font{kMenuFontSize, FontWeight::regular};
    const double iconSide = std::max(1.0, std::min(kIconSize, frame.height() - 2 * kIconInset));

    // The picture's size in the bar: an image keeps its proportions and is never drawn larger than
    // its own point size; a symbol fills the icon box.
    Size pictureSize{0, 0};
    if (image) {
        const double fit =
            std::min({1.0, iconSide / image->pointHeight(), (frame.width() - 2) / image->pointWidth()});
        pictureSize = Size{image->pointWidth() * fit, image->pointHeight() * fit};
    } else if (hasSymbol) {
        pictureSize = Size{iconSide, iconSide};
    }

    // A picture and a title lie side by side from the window's leading padding; either alone is
    // centred.
    const bool both = pictureSize.width > 0 && !title.empty();
    const double pictureX = both ? frame.minX() + kItemPadding : frame.midX() - pictureSize.width / 2;
    const Rect pictureRect{pictureX, frame.midY() - pictureSize.height / 2, pictureSize.width,
                           pictureSize.height};
    if (image) {
        render::ImageStyle style;
        if (item.picture.isTemplate) {
            style.templateTint = text;
        }
        canvas.drawImage(*image, pictureRect, style);
    } else if (hasSymbol) {
        render::ImageStyle style;
        style.templateTint = text;
        canvas.drawImage(symbol(item.picture.symbol, iconSide, scale), pictureRect, style);
    }
    if (both) {
        const double textX = pictureRect.maxX() + kPictureTitleGap;
        canvas.drawText(title, Rect{textX, frame.minY(), frame.maxX() - textX, frame.height()}, font, text,
                        HorizontalAlignment::leading, VerticalAlignment::center);
    } else if (!title.empty()) {
        canvas.drawText(title, frame, font, text, HorizontalAlignment::center, VerticalAlignment::center);
    }
    // What the program laid over its button covers the button, in front of its own drawing.
    for (const auto& overlay : item.overlays) {
        if (!overlay->isEmpty()) {
            canvas.drawImage(*overlay, frame);
        }
    }
    canvas.restore();
}

const Image& Compositor::symbol(const std::string& name, double pointSize, double scale) {
    const auto key = std::make_tuple(name, pointSize, scale);
    auto it = symbols_.find(key);
    if (it == symbols_.end()) {
        it = symbols_.emplace(key, SymbolPainter::symbolMask(name, pointSize, scale)).first;
    }
    return it->second;
}

}  // namespace ombrix
