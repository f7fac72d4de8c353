// The title bar and toolbar the window server draws above a titled window of the program's: where each
// part lies, for drawing, for the person's clicks and for assistive apps.
//
// A titled window's frame covers its content; its title bar (the close, minimise and zoom buttons and
// the title) stands above it, and its toolbar, when it has one, between the two. Toolbar items sit side
// by side at one width each, symbol over label; flexible spaces share what room the items leave, so
// items between two of them sit centred. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"
#include "runtime/geometry.h"

namespace ombrix::SimWindowChrome {

inline constexpr double kTitleBarHeight = 28;
inline constexpr double kToolbarHeight = 52;
inline constexpr double kToolbarItemWidth = 84;
inline constexpr double kButtonDiameter = 12;

struct PlacedItem {
    ToolbarItem item;
    Rect frame;  // window-server coordinates
};

struct Layout {
    Rect whole;     // title bar and toolbar together
    Rect titleBar;  // its top row
    // Empty when the window has no such button.
    Rect closeButton;
    Rect miniaturizeButton;
    Rect zoomButton;
    std::vector<PlacedItem> toolbarItems;  // flexible spaces left out
};

// How high the chrome above a window of `styleMask` stands; 0 for an untitled window.
double height(uint64_t styleMask, bool hasToolbar);

// The chrome above `content` (window-server coordinates); `whole` is empty for an untitled window.
Layout layout(const Rect& content, uint64_t styleMask, const std::optional<Toolbar>& toolbar);

// The assistive apps' elements of the chrome (buttons and toolbar items), frames in window-server
// coordinates; the item of identifier `selection` is the selected one. Empty when the chrome offers
// nothing to press.
std::vector<WindowAccessibilityElement> accessibilityElements(const Layout& layout,
                                                              const std::optional<std::string>& selection);

// Labels of the title bar's buttons as assistive apps read them.
inline constexpr const char* kCloseButtonLabel = "close button";
inline constexpr const char* kMiniaturizeButtonLabel = "minimize button";
inline constexpr const char* kZoomButtonLabel = "zoom button";

}  // namespace ombrix::SimWindowChrome
