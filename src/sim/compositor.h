// The compositor: draws what the simulated Mac's displays show into an `Image`.
//
// From a `SimScreenState` (an immutable copy of what is on screen) it draws, display by display and
// back to front: the wallpaper; ordinary windows below the menu bar; the menu bar (a light strip, or a
// dark one under a dark bar appearance, with the Apple menu, the front app's menus and the camera
// housing where there is a notch); every status item in its window (its picture, tinted for the bar
// when it is a template, or its title; the clock's date and time; a highlight while its menu is open;
// from macOS 26 the faint haze the bar's glass leaves around it); then menus, the program's own windows at
// the bar's levels or above (each the picture its content drew, a titled one under its title bar and toolbar)
// and other windows above the bar. Items and windows that are off screen, hidden or transparent are not
// drawn. Pixels are sRGB with straight alpha (see runtime/image.h); every pixel a display covers is opaque.
//
// A compositor keeps a cache of drawn symbols, so redrawing an unchanged screen is cheap, the canvas it
// paints on, so a picture after a picture takes no new memory for it (the largest one's stays), and the
// memory of the last picture it handed out, which the next takes once nothing holds that one; it is used by
// one thread at a time (the host's main thread). Drawing text needs the render layer set up (see
// render/render_setup.h); the first draw on the main thread does that.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "runtime/image.h"
#include "sim/sim_world.h"

namespace ombrix {

namespace render {
class Canvas;
}

class Compositor {
public:
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // One display at `scale` pixels per point (the display's own scale when none); the empty image
    // for an unknown display.
    Image drawDisplay(const SimScreenState& screen, uint32_t displayID,
                      std::optional<double> scale = std::nullopt);

    // Every display in its place, in one picture covering them all at `scale` (the largest display
    // scale when none); what no display covers is black.
    Image drawScreen(const SimScreenState& screen, std::optional<double> scale = std::nullopt);

    // `drawScreen`'s picture encoded as an 8-bit RGBA PNG, converted band by band as it is encoded, so
    // that no second picture of the whole screen is made; none when the screen cannot be drawn.
    std::optional<std::vector<uint8_t>> drawScreenPng(const SimScreenState& screen,
                                                      std::optional<double> scale = std::nullopt);

    // The part `area` (window-server coordinates) of one display at `scale` pixels per point, as the
    // display shows it; the empty image for an unknown display or an unusable area or scale.
    Image drawDisplayArea(const SimScreenState& screen, uint32_t displayID, Rect area, double scale);

    // The same with the desktop picture alone, as a screenshot of the desktop's window shows it.
    Image drawDesktopArea(const SimScreenState& screen, uint32_t displayID, Rect area, double scale);

    // One status item's window alone at `scale`: its picture or title over a transparent background, as
    // a single-window screenshot shows it; the empty image for an unknown item.
    Image drawStatusItemAlone(const SimScreenState& screen, SimItemID item, double scale);

    // The smallest rectangle holding every display, window-server coordinates.
    static Rect screenBounds(const SimScreenState& screen);

    // Why `drawScreen` at `scale` gives the empty image, naming the picture's size and the limit it
    // passes; none when the screen can be drawn.
    static std::optional<std::string> screenSizeProblem(const SimScreenState& screen,
                                                        std::optional<double> scale = std::nullopt);

private:
    // The largest display scale; 1 without displays.
    static double largestScale(const SimScreenState& screen);
    // `desktopOnly`: the desktop picture alone, without the windows and the bar over it.
    Image draw(const SimScreenState& screen, Rect area, double scale, std::optional<uint32_t> onlyDisplay,
               bool desktopOnly = false);
    // What `draw` pictures, left on the kept canvas; null for an unusable area or scale. The canvas is
    // painted over by the next call.
    render::Canvas* paint(const SimScreenState& screen, Rect area, double scale,
                          std::optional<uint32_t> onlyDisplay, bool desktopOnly);
    // The picture `canvas` holds, written into the memory of the picture handed out before when nothing
    // else holds that any more.
    Image picture(const render::Canvas& canvas);
    void drawDisplayContent(render::Canvas& canvas, const SimScreenState& screen,
                            const SimDisplayView& display);
    // `underGlass`: drawn in a bar of macOS 26 or later, whose glass leaves a faint haze around the item.
    void drawStatusItem(render::Canvas& canvas, const SimScreenState& screen, const SimStatusItemView& item,
                        double scale, bool underGlass);
    const Image& symbol(const std::string& name, double pointSize, double scale);
    // A titled own window's title bar (its buttons and title) and toolbar (symbol over label, the selected
    // item highlighted), above its bounds, with the window's shadow and rounded frame around both.
    void drawOwnWindowChrome(render::Canvas& canvas, const SimScreenState& screen,
                             const SimWindowView& window, double scale);

    std::map<std::tuple<std::string, double, double>, Image> symbols_;
    // Where every picture is painted, kept between them (render::Canvas::reset).
    std::unique_ptr<render::Canvas> canvas_;
    // The last picture handed out, whose memory the next one takes once its taker let go of it.
    Image picture_;
};

}  // namespace ombrix
