/*
 * Works out where the chrome above a titled window's content lies and what assistive apps read
 * from it. `height` decides whether there is any chrome at all. `layout` stacks the title bar on
 * top and the toolbar row below it, directly over the content; it places the three buttons in
 * fixed slots by style mask, then sets toolbar items left to right while flexible spaces share the
 * width left over. `accessibilityElements` turns a finished Layout into button and toolbar
 * elements, using names from `buttonLabels`, so it must run on `layout`'s result.
 */
#include "sim/sim_window_chrome.h"

#include <algorithm>

#include "runtime/unicode.h"
#include "sim/sim_system_settings.h"

namespace ombrix::SimWindowChrome {

namespace {

// The three buttons' left edges from the window's, and their spacing.
constexpr double kFirstButtonInset = 8;
// With an inset of 8, a spacing of 20 and a diameter of 12, the buttons start 8, 28 and 48 points
// from the bar's left edge, leaving an 8-point gap between neighbours.
constexpr double kButtonSpacing = 20;

// How far an item may reach past the window's edge, for rounding, and still show whole.
constexpr double kEdgeTolerance = 0.5;

// Index 0 to 2 picks the slot. The button is centred vertically: in a 28-high bar its top is 14 -
// 6 = 8 points below the bar's top.
Rect button(const Rect& titleBar, int index) {
    return Rect(titleBar.minX() + kFirstButtonInset + index * kButtonSpacing,
                titleBar.midY() - kButtonDiameter / 2, kButtonDiameter, kButtonDiameter);
}

}  // namespace

// Counts characters with unicode::characterCount rather than bytes, so a non-ASCII label is not
// overcharged. For example, "Settings" has 8 characters, giving 8 × 6.5 = 52.
double toolbarLabelWidth(std::string_view label) {
    return static_cast<double>(unicode::characterCount(label)) * kToolbarLabelAdvance;
}

// "Settings" gives max(84, 52 + 20) = 84. A 10-character label gives 65 + 20 = 85, so labels of 10
// or more characters widen the item past the least width.
double toolbarItemWidth(std::string_view label) {
    return std::max(kToolbarItemMinWidth, toolbarLabelWidth(label) + 2 * kToolbarLabelPadding);
}

// Without the titled bit there is no chrome, and the toolbar flag is ignored.
double height(uint64_t styleMask, bool hasToolbar) {
    if ((styleMask & WindowStyleMask::titled) == 0) {
        return 0;
    }
    return kTitleBarHeight + (hasToolbar ? kToolbarHeight : 0);
}

Layout layout(const Rect& content, uint64_t styleMask, const std::optional<Toolbar>& toolbar) {
    Layout result;
    const double chrome = height(styleMask, toolbar.has_value());
    // An untitled window gets a default Layout, with no buttons and no toolbar items, even when a
    // toolbar is passed.
    if (chrome <= 0) {
        return result;
    }
    // The chrome sits above the content's top edge. For example, content whose top is at y = 200
    // with a toolbar gives chrome of 28 + 52 = 80: `whole` runs from 120 to 200, the title bar
    // from 120 to 148 and the toolbar row from 148 to 200.
    result.whole = Rect(content.minX(), content.minY() - chrome, content.width(), chrome);
    result.titleBar = Rect(content.minX(), result.whole.minY(), content.width(), kTitleBarHeight);
    // Each button keeps its own slot even when an earlier one is absent, so a window with only a
    // zoom button still has it 48 points in.
    if ((styleMask & WindowStyleMask::closable) != 0) {
        result.closeButton = button(result.titleBar, 0);
    }
    if ((styleMask & WindowStyleMask::miniaturizable) != 0) {
        result.miniaturizeButton = button(result.titleBar, 1);
    }
    if ((styleMask & WindowStyleMask::resizable) != 0) {
        result.zoomButton = button(result.titleBar, 2);
    }
    if (!toolbar) {
        return result;
    }
    // First pass: count the flexible spaces and total the widths of the real items, so the second
    // pass knows how much room each space gets.
    int spaces = 0;
    double itemsWidth = 0;
    for (const ToolbarItem& item : toolbar->items) {
        if (item.identifier == Toolbar::kFlexibleSpace) {
            ++spaces;
        } else {
            itemsWidth += toolbarItemWidth(item.label);
        }
    }
    // Clamped at 0 so that when the items overflow, spaces shrink to nothing instead of going
    // negative; the items then run past the edge.
    const double room = std::max(0.0, content.width() - itemsWidth);
    // For example, a width of 400 with two 84-wide items and two spaces leaves 232, so each space
    // takes 116. With no spaces the leftover stays unused and the items pack from the left.
    const double space = spaces > 0 ? room / spaces : 0;
    double x = content.minX();
    const double top = result.titleBar.maxY();
    for (const ToolbarItem& item : toolbar->items) {
        if (item.identifier == Toolbar::kFlexibleSpace) {
            x += space;
            continue;
        }
        const Rect frame(x, top, toolbarItemWidth(item.label), kToolbarHeight);
        // The tolerance means an item ending up to half a point past the content's right edge
        // still counts as whole.
        const bool cut =
            frame.maxX() > content.maxX() + kEdgeTolerance || toolbarLabelWidth(item.label) > frame.width();
        result.toolbarItems.push_back({item, frame, cut});
        // The next item starts flush against this one; only flexible spaces open gaps.
        x = frame.maxX();
    }
    return result;
}

// Returns a reference to a function-local static, so it stays valid for as long as the caller
// holds it. Any localization other than "tr" falls back to English.
const ButtonLabels& buttonLabels(const std::vector<std::string>& preferredLanguages) {
    // The forms macOS gives in each language, lower case as the English ones are.
    static constexpr ButtonLabels kEnglish{"close button", "minimize button", "zoom button"};
    static constexpr ButtonLabels kTurkish{"kapat düğmesi", "küçült düğmesi", "büyüt düğmesi"};
    static const std::vector<std::string> kLocalizations{"en", "tr"};
    return SimSystemSettings::chosenLocalization(preferredLanguages, kLocalizations) == "tr" ? kTurkish
                                                                                             : kEnglish;
}

std::vector<WindowAccessibilityElement> accessibilityElements(const Layout& layout,
                                                              const std::optional<std::string>& selection,
                                                              const ButtonLabels& labels) {
    std::vector<WindowAccessibilityElement> elements;
    // Skips empty frames, so a button the style mask left out never appears. The buttons are
    // emitted in close, minimise, zoom order.
    const auto button = [&](std::string_view label, const Rect& frame) {
        if (!frame.isEmpty()) {
            elements.push_back({"AXButton", std::string(label), "", "", frame, {"AXPress"}, {}});
        }
    };
    button(labels.close, layout.closeButton);
    button(labels.miniaturize, layout.miniaturizeButton);
    button(labels.zoom, layout.zoomButton);
    if (!layout.toolbarItems.empty()) {
        WindowAccessibilityElement toolbar{"AXToolbar", "", "", "", {}, {}, {}};
        // The toolbar's frame is `whole` minus the title-bar row: it starts at the bar's bottom
        // edge and is whole.height() - 28 high, which is 52.
        toolbar.frame = Rect(layout.whole.minX(), layout.titleBar.maxY(), layout.whole.width(),
                             layout.whole.height() - layout.titleBar.height());
        for (const PlacedItem& placed : layout.toolbarItems) {
            // A selectable toolbar's chosen item reads as selected, as a Settings window's tab in force does.
            toolbar.children.push_back({"AXButton",
                                        placed.item.label,
                                        "",
                                        placed.item.identifier,
                                        placed.frame,
                                        {"AXPress"},
                                        {},
                                        selection == placed.item.identifier,
                                        placed.cut});
        }
        elements.push_back(std::move(toolbar));
    }
    return elements;
}

}  // namespace ombrix::SimWindowChrome
