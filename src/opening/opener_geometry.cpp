/*
 * Free functions that answer geometry questions from the services they are handed: a system item's
 * identifier from the unit tables, each screen's frame and menu bar strip in top-left coordinates,
 * the display holding the pointer, a text signature of the screen arrangement, and whether a point
 * lies on a bar window of the window server. `currentDisplays` feeds `displayUnderPointer`, and
 * `rectangleText` builds `screensSignature`; no state is kept between calls.
 */
#include "opening/opener_geometry.h"

#include <algorithm>

#include <fmt/format.h>

#include "menubar/status_window.h"
#include "menubar/system_item_units.h"

namespace ombrix::OpenerGeometry {

namespace {

// A number in the platform's text form: always with a fraction ("24.0", "1440.5").
std::string numberText(double value) {
    std::string text = fmt::format("{}", value);
    // fmt's "{}" prints a whole double with no fraction, so 24.0 gives "24", which becomes "24.0";
    // text that already holds a point, an exponent or the letters of nan or inf is kept as it is.
    if (text.find_first_of(".eEna") == std::string::npos) {
        text += ".0";
    }
    return text;
}

constexpr const char* kNoNotch = "-";
// A bar window counts for the point when its bounds, grown this much above and below, hold it.
constexpr double kBarWindowSlack = 1;

}  // namespace

std::optional<std::string> systemItemID(const MenuBarItem& item, const OSVersionFlags& flags) {
    // Without the separator mechanism the unit table answers directly; otherwise the item is
    // matched as a one-record batch, and only a match of kind unit yields an identifier.
    if (!flags.usesSeparatorMechanism()) {
        return SystemItemUnits::unitID(item.owner.bundleID, item.axIdentifier, flags);
    }
    const std::string key = "item";
    const std::map<std::string, SystemItemUnits::Match> matches =
        SystemItemUnits::matches({SystemItemUnits::Record{key, item.owner.bundleID, item.axIdentifier}});
    auto found = matches.find(key);
    if (found == matches.end() || found->second.kind != SystemItemUnits::Match::Kind::unit) {
        return std::nullopt;
    }
    return found->second.unitID;
}

std::vector<MenuPlacement::Display> currentDisplays(const ScreenGeometry& geometry) {
    std::vector<MenuPlacement::Display> displays;
    for (const ScreenInfo& screen : geometry.screens()) {
        const double height = geometry.menuBarHeight(screen);
        // Cocoa frames grow upward, so the strip sits at the frame's top: a 1440×900 frame at the
        // origin with a 24-point bar gives (0, 876, 1440, 24) before `toAX`.
        const Rect bar(screen.frame.minX(), screen.frame.maxY() - height, screen.frame.width(), height);
        displays.push_back({geometry.toAX(screen.frame), geometry.toAX(bar)});
    }
    return displays;
}

std::optional<Rect> displayUnderPointer(QuartzEvents& events, const ScreenGeometry& geometry) {
    const std::optional<QuartzEvent> event = events.makeEvent();
    if (!event) {
        return std::nullopt;
    }
    // Where frames overlap, the first display in the screens' order wins.
    for (const MenuPlacement::Display& display : currentDisplays(geometry)) {
        if (display.frame.contains(event->location)) {
            return display.frame;
        }
    }
    return std::nullopt;
}

std::string rectangleText(const Rect& rect) {
    return "(" + numberText(rect.minX()) + ", " + numberText(rect.minY()) + ", " + numberText(rect.width()) +
           ", " + numberText(rect.height()) + ")";
}

std::string screensSignature(const Screens& screens) {
    std::string signature;
    for (const ScreenInfo& screen : screens.screens()) {
        if (!signature.empty()) {
            signature += "; ";
        }
        const std::optional<Rect> notch = ScreenGeometry::notchRect(screen);
        signature += rectangleText(screen.frame) + " " + (notch ? rectangleText(*notch) : kNoNotch);
    }
    return signature;
}

bool isOnWindowServerStatusWindow(Point point, const WindowList& windowList,
                                  const std::vector<Rect>& displays) {
    if (!MenuPlacement::isOnStatusWindow(point, StatusWindow::all(windowList), displays)) {
        return false;
    }
    // The status-window test has already passed, so an unreadable list, or no bar window of the
    // window server anywhere, leaves that answer standing; only when such a window exists must the
    // point be on a shown one.
    const std::optional<std::vector<WindowInfo>> all = windowList.copyWindowInfo(WindowListOption::all);
    if (!all) {
        return true;
    }
    const auto isBarWindow = [](const WindowRecord& w) {
        return w.layer == kBarWindowLayer && w.isWindowServers();
    };
    const bool hasBarWindow = std::any_of(all->begin(), all->end(), [&](const WindowInfo& info) {
        const std::optional<WindowRecord> record = WindowRecord::make(info);
        return record && isBarWindow(*record);
    });
    if (!hasBarWindow) {
        return true;
    }
    return isOnShownBarWindow(point, WindowRecord::onScreen(windowList));
}

bool isOnShownBarWindow(Point point, const std::vector<WindowRecord>& onScreen) {
    // Growing the bounds by 1 pt above and below turns a bar spanning y 0 to 24 into one spanning
    // -1 to 25.
    return std::any_of(onScreen.begin(), onScreen.end(), [&](const WindowRecord& w) {
        return w.layer == kBarWindowLayer && w.isWindowServers() && w.isVisible() &&
               w.bounds.insetBy(0, -kBarWindowSlack).contains(point);
    });
}

}  // namespace ombrix::OpenerGeometry
