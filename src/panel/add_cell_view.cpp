/*
 * Builds the add cell anew on each render: a rounded plate whose fill goes from clear to the
 * hovered and then the pressed opacity, the add symbol, and a focus ring while focused. A press
 * area that handles hover, press, tooltip and click is laid over the cell only when the panel is
 * editable. The accessibility action opens the picker whether or not the panel is read-only.
 */
#include "panel/add_cell_view.h"

#include <algorithm>

#include "panel/panel_cell_interaction.h"
#include "panel/panel_view_model.h"
#include "panel/views/add_symbol.h"
#include "panel/views/panel_press_area.h"
#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "ui/containers.h"
#include "ui/shape.h"
#include "ui/view_representable.h"

namespace ombrix {

ui::View AddCellView::body() const {
    // Without a model there is no grid size to read and nothing to act on, so the cell is an empty
    // view.
    if (!model) {
        return ui::View();
    }
    const ui::EnvironmentValues& environment = ui::environment();
    const ui::Shape plate = ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous);
    ui::ShapeStyle fill = ui::ShapeStyle::clear();
    // Pressed is checked before hovered, so a press while the pointer is over the cell shows the
    // stronger 0.16 fill rather than 0.10.
    if (isPressed.get()) {
        fill = ui::ShapeStyle::primary().opacity(kPressedOpacity);
    } else if (isHovered.get()) {
        fill = ui::ShapeStyle::primary().opacity(kHoveredOpacity);
    }
    std::vector<ui::View> layers{plate.fill(fill),
                                 ui::View(AddSymbol{std::min(side, model->plan().grid.icon)})};
    if (isFocused) {
        render::StrokeStyle ring;
        ring.lineWidth = kFocusRingWidth;
        layers.push_back(plate.strokeBorder(environment[panelFocusRing], ring));
    }
    ui::View cell = ui::zstack(std::move(layers)).frame(side, side).contentShape(plate);

    // The click and accessibility closures hold the model weakly, so a kept closure does not keep
    // the model alive; once the model is gone they do nothing.
    std::weak_ptr<PanelViewModel> weak = model;
    if (!model->isReadOnly()) {
        // The closures capture these State copies rather than `this`, because the view is a value
        // rebuilt on each render.
        const ui::State<bool> hovered = isHovered;
        const ui::State<bool> pressed = isPressed;
        PanelPressArea area;
        area.toolTip = localized("Add an app to Ombrix");
        area.toolTipAppearance = environment[panelTooltipAppearance];
        area.onHover = [hovered](bool on) { hovered.set(on); };
        area.onPress = [pressed](bool on) { pressed.set(on); };
        area.onClick = [weak] {
            if (auto held = weak.lock()) {
                held->showPicker();
            }
        };
        cell = cell.overlay(ui::representable(std::move(area)));
    }
    // The show count lets the helper drop hover and press each time the panel is shown again.
    const ui::State<bool> hovered = isHovered;
    const ui::State<bool> pressed = isPressed;
    return PanelCellInteraction::forgettingHighlightOnShow(cell, model->showCount(), hovered, pressed)
        .accessibilityElement()
        .accessibilityLabel(localized("panel.addCell.label"))
        .accessibilityHint(localized("Add an app to Ombrix"))
        .accessibilityAddTraits(ui::AccessibilityTrait::button)
        .accessibilityAction([weak] {
            if (auto held = weak.lock()) {
                held->showPicker();
            }
        });
}

}  // namespace ombrix
