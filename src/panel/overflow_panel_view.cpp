#include "panel/overflow_panel_view.h"

#include <vector>

#include "panel/add_cell_view.h"
#include "panel/panel_search_field.h"
#include "panel/panel_view_model.h"
#include "themes/panel_environment_values.h"
#include "themes/panel_theme_model.h"
#include "ui/containers.h"
#include "ui/image_view.h"
#include "ui/primitives.h"

namespace ombrix {

ui::View OverflowPanelView::body() const {
    auto held = model.lock();
    if (!held) {
        return ui::View();
    }
    const std::vector<PanelViewModel::Cell>& cells = held->cells();
    const PanelGridPlan& plan = held->plan();
    const bool hasEmptyState = held->emptyState().has_value();
    const Size size = held->preferredSize();
    std::vector<ui::View> slots;
    slots.reserve(cells.size() + 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const PanelViewModel::Cell& cell = cells[i];
        const Rect slot = plan.slotFrame(static_cast<int64_t>(i));
        slots.push_back(ui::image(cell.image)
                            .resizable()
                            .frame(cell.imageSize.width, cell.imageSize.height)
                            .frame(slot.width(), slot.height())
                            .offset(slot.minX(), slot.minY()));
    }
    if (held->showsAddCell()) {
        const auto index = static_cast<int64_t>(cells.size());
        const Rect slot = plan.slotFrame(index);
        const double side = plan.grid.cell;
        slots.push_back(
            ui::View(AddCellView{.model = held, .side = side, .isFocused = held->focusedIndex() == index})
                .frame(side, side)
                .frame(slot.width(), slot.height())
                .offset(slot.minX(), slot.minY()));
    }
    std::vector<ui::View> stack;
    if (held->search().filtersWhileTyping() && !hasEmptyState) {
        const double height = held->mode() == PanelMode::addPicker ? 0.0 : plan.searchBand;
        ui::View band =
            isPreview ? ui::color(ui::ShapeStyle::clear())
                      : ui::View(PanelSearchField{.panel = model, .macOSMajorVersion = macOSMajorVersion});
        stack.push_back(band.frame(size.width, height).clipped());
    }
    stack.push_back(ui::zstack(ui::Alignment::topLeading(), std::move(slots))
                        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity},
                               ui::Alignment::topLeading()));
    ui::View root = ui::vstack(ui::HorizontalAlignment::center, 0.0, std::move(stack))
                        .frame(size.width, size.height, ui::Alignment::top());
    if (themeOverride) {
        return panelThemeEnvironment(root, *themeOverride);
    }
    if (theme) {
        return panelThemeEnvironment(root, theme->panel());
    }
    return root;
}

}  // namespace ombrix
