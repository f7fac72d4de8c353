// ItemCellView: one hidden menu bar icon as a square cell of the panel's grid. It shows the icon's
// picture and nothing else (the name reaches the person through the tooltip and VoiceOver): around it
// the hover and press highlight, the keyboard focus ring, the notification dot, the dimmed look and
// warning badge of a collateral icon (one macOS hides along with the chosen ones), and the dashed look
// of every cell of the owner being dragged. Those changes of the drag spring in, unless Reduce Motion
// is on.
//
// A wide picture (a text item, a clock) may take the cell's whole width but 4 points; its slot is
// max(icon, min(cell − 4, picture width)) wide and one icon high. The dot and its overhang and the
// badge's offset follow from the room the slot leaves.
//
// Main thread. A value rebuilt on every render; it keeps only hover, press and VoiceOver focus, and
// hands every click, drag, menu and accessibility action to the model (see PanelCellInteraction). A
// read-only model (the Settings previews) gets no mouse area: no hover, tooltip, click, drag or menu.
#pragma once

#include <cstdint>
#include <memory>

#include "panel/observed_panel_cell.h"
#include "panel/views/cell_mouse_area.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

struct ItemCellView {
    static constexpr double kCornerRadius = 8;
    // A wide picture leaves this much of the cell's width.
    static constexpr double kSlotMargin = 4;
    static constexpr double kDotShare = 0.3;
    static constexpr double kMinimumDot = 6;
    static constexpr double kMaximumOverhang = 2;
    static constexpr double kMaximumBadgeOffset = 3;
    static constexpr double kSpringResponse = 0.15;
    static constexpr double kSpringDamping = 0.85;

    // The model's live cell: a change to it re-renders this cell alone.
    ObservedPanelCell cell;
    int64_t index = 0;
    std::shared_ptr<PanelViewModel> model;
    ui::State<bool> isHovered{false};
    ui::State<bool> isPressed{false};
    ui::State<std::shared_ptr<CellMouseAnchor>> anchor{std::make_shared<CellMouseAnchor>()};
    ui::State<bool> hasAccessibilityFocus{false};

    // The width of the glyph slot for a cell of side `cell`, icon `icon` and a picture `width` wide.
    static double slotWidth(double cell, double icon, double width);
    // The dot's diameter at icon side `icon`: 6, 7 and 8 points for the three sizes.
    static double dotDiameter(double icon);
    // How far the dot reaches beyond a slot `slot` wide in a cell of side `cell`.
    static double dotOverhang(double cell, double slot);
    // How far the collateral badge moves right.
    static double badgeOffset(double cell, double slot);

    ui::View body() const;
    // An unchanged cell skips its body when the panel re-renders.
    bool operator==(const ItemCellView&) const = default;
};

}  // namespace ombrix
