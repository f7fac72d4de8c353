// The title bar and toolbar the window server draws above a titled window of the program's: where each
// part lies, for drawing, for the person's clicks and for assistive apps.
//
// A titled window's frame covers its content; its title bar (the close, minimise and zoom buttons and
// the title) stands above it, and its toolbar, when it has one, between the two. Toolbar items sit side
// by side, symbol over label, each as wide as its label needs and no narrower than the least width, so a
// long label (a translation, say) stays whole and takes room from its neighbours' spaces, not from their
// labels; flexible spaces share what room the items leave, so items between two of them sit centred.
// Items that do not fit the window's width run on past its edge, which cuts them. Labels are measured
// with the one advance per character the window server's toolbar font is taken to have. Pure; any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "runtime/geometry.h"

namespace ombrix::SimWindowChrome {

inline constexpr double kTitleBarHeight = 28;
inline constexpr double kToolbarHeight = 52;
// The least width of a toolbar item, what its label takes at most per character and the room beside it.
inline constexpr double kToolbarItemMinWidth = 84;
inline constexpr double kToolbarLabelAdvance = 6.5;
inline constexpr double kToolbarLabelPadding = 10;
inline constexpr double kToolbarLabelFontSize = 11;
inline constexpr double kButtonDiameter = 12;

struct PlacedItem {
    ToolbarItem item;
    Rect frame;  // window-server coordinates
    // Its label does not show whole: the window's edge cuts the item, or the label is wider than it.
    bool cut = false;
};

// The width `label` takes in a toolbar item, and the width of an item showing it.
double toolbarLabelWidth(std::string_view label);
double toolbarItemWidth(std::string_view label);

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

// Labels of the title bar's buttons as assistive apps read them.
struct ButtonLabels {
    std::string_view close;
    std::string_view miniaturize;
    std::string_view zoom;
};

// The labels in the Mac's language: its own texts come in English and Turkish, and the first of the
// person's preferred languages (most preferred first) that they come in is used, else English.
const ButtonLabels& buttonLabels(const std::vector<std::string>& preferredLanguages);

// The assistive apps' elements of the chrome (buttons named by `labels`, and toolbar items), frames in
// window-server coordinates; the item of identifier `selection` is the selected one, and an item the
// window's edge cuts reads as truncated. Empty when the chrome offers nothing to press.
std::vector<WindowAccessibilityElement> accessibilityElements(const Layout& layout,
                                                              const std::optional<std::string>& selection,
                                                              const ButtonLabels& labels);

}  // namespace ombrix::SimWindowChrome
