// PanelListView: the panel in its list style. The shown cells as a single column of rows in the model's
// order, each a `PanelListRow` identified by its cell's key, then, while the panel offers it, the
// `AddAppRow` ("add-app-row"). When the plan lets the list overflow vertically it scrolls; whoever
// places the list (the root view, through `PanelScrollTracking`) moves it, and brings the row that
// `scrollTarget` names into view when the keyboard focus changes; the list never writes the focus itself.
// Scroll indicators follow the system, except that with legacy (always shown) scroll bars the list shows
// none.
//
// A row shows what the grid's item cell shows, laid out on one line: the picture in a glyph column
// 1.5 icons wide (so names line up whatever the picture's shape), the shown name and, when it says
// something else, the icon's own label in the secondary style, which gives way first. While the row's
// name is being edited its texts vanish, the rename's field lies over it, and no focus ring is drawn; no
// row shows a tooltip while a rename runs anywhere in the panel.
//
// Main thread. Values rebuilt on every render; the rows keep only hover, press and VoiceOver focus, and
// hand every action to the model (see PanelCellInteraction). A read-only model gets no mouse areas.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "menubar/menu_bar_item_key.h"
#include "menubar/os_version_flags.h"
#include "panel/observed_panel_cell.h"
#include "panel/views/cell_mouse_area.h"
#include "runtime/geometry.h"
#include "ui/state.h"
#include "ui/view.h"
#include "ui/view_id.h"

namespace ombrix {

class PanelViewModel;

struct PanelListRow {
    static constexpr double kCornerRadius = 6;
    static constexpr double kSpacing = 6;
    static constexpr double kSidePadding = 6;
    static constexpr double kColumnShare = 1.5;
    static constexpr double kDotShare = 0.3;
    static constexpr double kMinimumDot = 6;
    static constexpr double kDotOverhang = 2;
    static constexpr double kBadgeOffset = 3;
    // The rename field ends this far before the row's trailing edge.
    static constexpr double kRenameTrailingInset = 4;

    int64_t index = 0;
    // The model's live cell: a change to it re-renders this row alone.
    ObservedPanelCell cell;
    std::shared_ptr<PanelViewModel> model;
    // The look of the rename field's focus ring.
    OSVersionFlags osVersion;
    ui::State<bool> isHovered{false};
    ui::State<bool> isPressed{false};
    ui::State<std::shared_ptr<CellMouseAnchor>> anchor{std::make_shared<CellMouseAnchor>()};
    ui::State<bool> hasAccessibilityFocus{false};

    // The glyph column's width at list icon `icon`: 24, 30 or 39 points.
    static double glyphColumnWidth(double icon);
    // The size a picture of `natural` size is drawn at: shrunk to fit the glyph column and the icon
    // height, never enlarged; a square of the icon side for a picture without a usable size.
    static Size glyphSize(Size natural, double icon);
    // The dot's diameter at list icon `icon`: 6, 6 and 8 points for the three sizes.
    static double dotDiameter(double icon);

    ui::View body() const;
    // An unchanged row skips its body when the list re-renders.
    bool operator==(const PanelListRow&) const = default;
};

struct AddAppRow {
    std::shared_ptr<PanelViewModel> model;
    bool isFocused = false;
    ui::State<bool> isHovered{false};
    ui::State<bool> isPressed{false};

    ui::View body() const;
    bool operator==(const AddAppRow&) const = default;
};

struct PanelListView {
    // The add row's identity in the list.
    static constexpr const char* kAddRowID = "add-app-row";
    // The scrolling list's vertical content margin, part of its padding.
    static constexpr double kContentMargin = 2;

    std::shared_ptr<PanelViewModel> model;
    OSVersionFlags osVersion;

    // A row's identity: its cell's key.
    static ui::ViewId rowID(const MenuBarItemKey& key);
    // Where a new focus scrolls the list: the focused row, the add row, or nowhere.
    static std::optional<ui::ViewId> scrollTarget(const PanelViewModel& model, std::optional<int64_t> focus);

    ui::View body() const;
};

}  // namespace ombrix
