// PanelCellInteraction: what a grid cell (`ItemCellView`) and a list row (`PanelListRow`) share beyond
// their look: the picture of a hidden icon, the collateral badge, the mouse area and what its callbacks
// hand to the model, the reactions to the model's requests, and the accessibility element with its
// value texts and named actions. A cell and a row differ only in layout; everything a person does to
// either reaches the model through here.
//
// Main thread, inside a view's body (it reads the environment in force there). Every closure holds the
// model weakly and does nothing once it is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panel/panel_cell.h"
#include "panel/views/cell_mouse_area.h"
#include "runtime/geometry.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

namespace PanelCellInteraction {

// The pictures of a drag source and of its texts.
inline constexpr double kDragSourceOpacity = 0.35;
// The accent over a drag source while the pointer is over a menu bar.
inline constexpr double kOverMenuBarOpacity = 0.28;
inline constexpr double kPressedOpacity = 0.16;
inline constexpr double kHoveredOpacity = 0.10;
inline constexpr double kFocusRingWidth = 2;
inline constexpr double kBadgeFontSize = 8;
// How far the collateral badge hangs below the picture.
inline constexpr double kBadgeDrop = 3;

// The hover and press a cell view keeps, and the anchor of its mouse view, shared with its closures.
struct ViewState {
    ui::State<bool> isHovered;
    ui::State<bool> isPressed;
    ui::State<bool> hasAccessibilityFocus;
    std::shared_ptr<CellMouseAnchor> anchor;
};

// Every cell of the owner being dragged is a drag source.
bool isDragSource(const PanelCell& cell, const PanelViewModel& model);
// The fill behind a cell or row: the accent over a menu bar while a drag source, else the press and hover
// highlights (never on a drag source), else clear.
ui::ShapeStyle fill(bool isDragSource, bool isOverMenuBar, bool isPressed, bool isHovered);
// `content` whose hover and press highlights go when the panel is shown again (a new `showCount`).
ui::View forgettingHighlightOnShow(ui::View content, int64_t showCount, ui::State<bool> isHovered,
                                   ui::State<bool> isPressed);
// The picture's opacity: a drag source's, else the theme's collateral opacity for a collateral cell
// that does not keep its full strength, else 1.
double pictureOpacity(const PanelCell& cell, bool isDragSource, double collateralOpacity);

// The cell's picture, filling the frame it is given: its system item tile (`tileSide`), else its image,
// resizable, aspect kept, as a template in the primary colour or in its own colours on its glyph backing.
ui::View picture(const PanelCell& cell, double tileSide);
// The cell's image alone, drawn as `picture` draws it.
ui::View imagePicture(const PanelCell& cell);
// The collateral badge over the bottom-trailing corner of `content`, moved `dx` right and 3 points down.
ui::View collateralBadge(ui::View content, double dx);

// VoiceOver's value: "Has notifications" and, for a collateral icon of an app, why macOS hides it,
// joined by ", "; empty when neither applies.
std::string accessibilityValue(const PanelCell& cell);

// Opens the cell's item with the primary or, with Option, the secondary action; nothing in a read-only
// model (the model closes the panel first).
void open(const std::weak_ptr<PanelViewModel>& model, const PanelCell& cell, bool secondary);

// The mouse area over a cell or row: tooltip (none while a rename runs), menu, hover, press, click,
// drag (`pictureSize`: the size the picture is drawn at) and menu state.
CellMouseArea mouseArea(const PanelCell& cell, const std::shared_ptr<PanelViewModel>& model,
                        const ViewState& state, Size pictureSize);

// `content` as one accessibility element for the cell, with its label, value, button trait, default
// action, VoiceOver focus and named actions, and its reactions to the model: a new `showCount` clears
// hover and press; a context menu request for `index` is consumed and opens the menu under the mouse
// view on the next turn; a VoiceOver focus request for the cell moves VoiceOver here.
ui::View accessibleAndReacting(ui::View content, const PanelCell& cell, int64_t index,
                               const std::shared_ptr<PanelViewModel>& model, const ViewState& state);

}  // namespace PanelCellInteraction

}  // namespace ombrix
