// OpenerGeometry: small answers about the screens, the pointer and system items that the opener's steps
// and several other subsystems ask: which macOS system item an icon is, the displays with their menu bar
// strips, the display under the pointer, a text naming the screen arrangement, and whether a point lies
// on a status window the window server drew.
//
// Free functions of the services they are handed. `currentDisplays`, `displayUnderPointer` and
// `screensSignature` read the screens and belong on the main thread; `systemItemID` is pure;
// `isOnWindowServerStatusWindow` reads the window list and runs off the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "menubar/menu_bar_item.h"
#include "menubar/os_version_flags.h"
#include "menubar/screen_geometry.h"
#include "menubar/window_record.h"
#include "opening/menu_placement.h"
#include "platform/quartz_events.h"
#include "platform/screens.h"
#include "platform/window_list.h"
#include "runtime/geometry.h"

namespace ombrix::OpenerGeometry {

// The identifier of the macOS system item an icon is ("system:spotlight"), or none for an app's icon; below
// macOS 27 an item the unit table finds ambiguous is none too.
std::optional<std::string> systemItemID(const MenuBarItem& item, const OSVersionFlags& flags);

// One display per screen, in the screens' order: its frame and its menu bar strip (at least 24 points
// high), both in top-left coordinates.
std::vector<MenuPlacement::Display> currentDisplays(const ScreenGeometry& geometry);

// The frame of the first display that holds the pointer (near edges in, far edges out); none when the
// pointer cannot be read or lies on no display.
std::optional<Rect> displayUnderPointer(QuartzEvents& events, const ScreenGeometry& geometry);

// One piece per screen joined with "; ": the Cocoa frame as "(x, y, w, h)" with fractions, one space,
// then the camera housing's rectangle the same way or "-". Compared for equality only.
std::string screensSignature(const Screens& screens);

// The point (top-left coordinates) lies on a status window in a menu bar, and on a bar window of the
// window server: when the list cannot be read, or the window server shows no bar window at all, being on
// a status window is enough. Any thread.
bool isOnWindowServerStatusWindow(Point point, const WindowList& windowList,
                                  const std::vector<Rect>& displays);

// A menu bar is shown at the point: one of the on-screen windows is a bar window of the window server
// (layer 24) above alpha 0.01 whose bounds, grown by 1 pt above and below, hold it. Pure.
bool isOnShownBarWindow(Point point, const std::vector<WindowRecord>& onScreen);

// A rectangle in the platform's text form: "(0.0, 0.0, 1440.0, 900.0)".
std::string rectangleText(const Rect& rect);

// The window server's menu bar windows lie at this layer.
inline constexpr int kBarWindowLayer = 24;

}  // namespace ombrix::OpenerGeometry
