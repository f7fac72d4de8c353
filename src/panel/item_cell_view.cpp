/*
 * Builds one panel cell's view on each render from the model's grid metrics and the observed cell.
 * The static helpers are pure arithmetic on the cell side, icon side and picture width: the slot
 * width sizes the glyph, and the dot and badge are placed from the room the slot leaves. body
 * stacks a filled rounded plate and the glyph, then the dashed drag border and focus ring when
 * they apply. Clicks and accessibility go through PanelCellInteraction, which gets the hover,
 * press and focus state and the shared mouse anchor.
 */
#include "panel/item_cell_view.h"

#include <algorithm>
#include <cmath>

#include "panel/panel_cell_interaction.h"
#include "panel/panel_view_model.h"
#include "panel/views/add_symbol.h"
#include "panel/views/notification_dot_modifier.h"
#include "themes/panel_environment_values.h"
#include "ui/containers.h"
#include "ui/shape.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace Cells = PanelCellInteraction;

// The slot is never narrower than the icon: with cell 40 and icon 22, a 60-point picture gets
// min(36, 60) = 36, and a 16-point picture gets max(22, 16) = 22.
double ItemCellView::slotWidth(double cell, double icon, double width) {
    return std::max(icon, std::min(cell - kSlotMargin, width));
}

// For example, icon 24 gives round(7.2) = 7, and any icon of 20 or less gives 6.
double ItemCellView::dotDiameter(double icon) {
    return std::max(std::round(kDotShare * icon), kMinimumDot);
}

// Half the spare width minus 2, clamped to 0…2: cell 40 and slot 22 give min(9 − 2, 2) = 2, and
// slot 36 gives max(0, 0) = 0.
double ItemCellView::dotOverhang(double cell, double slot) {
    return std::max(0.0, std::min((cell - slot) * 0.5 - kMaximumOverhang, kMaximumOverhang));
}

// Half the spare width, capped at 3: cell 40 and slot 36 give 2.
double ItemCellView::badgeOffset(double cell, double slot) {
    return std::max(0.0, std::min((cell - slot) * 0.5, kMaximumBadgeOffset));
}

ui::View ItemCellView::body() const {
    // Without a model there is nothing to show or act on, so the cell renders empty.
    if (!model) {
        return ui::View();
    }
    const PanelCell& shown = cell.get();
    const ui::EnvironmentValues& environment = ui::environment();
    const PanelLayout& metrics = model->plan().grid;
    const double side = metrics.cell;
    const double icon = metrics.icon;
    const double slot = slotWidth(side, icon, shown.imageSize.width);
    const bool dragSource = Cells::isDragSource(shown, *model);
    const std::optional<PanelDrag>& drag = model->reorder().drag();
    const bool overMenuBar = dragSource && drag && drag->isOverMenuBar;
    const ui::Shape plate = ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous);

    // The picture is centred in a slot one icon high, and its opacity also takes in the
    // environment's collateral opacity.
    ui::View glyph =
        Cells::picture(shown, std::min(shown.imageSize.width, shown.imageSize.height))
            .frame(shown.imageSize.width, shown.imageSize.height)
            .frame(slot, icon)
            .opacity(Cells::pictureOpacity(shown, dragSource, environment[panelCollateralOpacity]));
    // A cell being dragged shows no dot.
    glyph = notificationDot(glyph, shown.showsNotificationDot && !dragSource, dotDiameter(icon),
                            model->dotColor(), dotOverhang(side, slot));
    if (shown.isCollateral) {
        glyph = Cells::collateralBadge(glyph, badgeOffset(side, slot));
    }

    // The plate is painted first, so the glyph and any border or ring drawn later sit above it.
    std::vector<ui::View> layers{
        plate.fill(Cells::fill(dragSource, overMenuBar, isPressed.get(), isHovered.get())),
        glyph,
    };
    if (dragSource) {
        // Increased contrast swaps the secondary style for an opaque separator colour.
        const bool increased = environment.colorSchemeContrast == ui::ColorSchemeContrast::increased;
        layers.push_back(plate.strokeBorder(
            increased ? ui::ShapeStyle::separator().withAlpha(1) : ui::ShapeStyle::secondary(),
            AddSymbol::dashes()));
    }
    if (model->focusedIndex() == index) {
        render::StrokeStyle ring;
        ring.lineWidth = Cells::kFocusRingWidth;
        layers.push_back(plate.strokeBorder(environment[panelFocusRing], ring));
    }
    // With Reduce Motion the animation is none. The animation is keyed to dragSource, so only
    // changes in the drag look spring.
    const std::optional<ui::Animation> spring =
        environment.accessibilityReduceMotion
            ? std::nullopt
            : std::optional<ui::Animation>(ui::Animation::spring(kSpringResponse, kSpringDamping, 0));
    ui::View view =
        ui::zstack(std::move(layers)).frame(side, side).contentShape(plate).animation(spring, dragSource);

    const Cells::ViewState state{isHovered, isPressed, hasAccessibilityFocus, anchor.get()};
    // A read-only model gets no mouse area, so there is no hover, click, drag or menu.
    if (!model->isReadOnly()) {
        view = view.overlay(ui::representable(Cells::mouseArea(shown, model, state, shown.imageSize)));
    }
    // Accessibility and reactions are attached in both cases.
    return Cells::accessibleAndReacting(view, shown, index, model, state);
}

}  // namespace ombrix
