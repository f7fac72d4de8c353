#include "panel/overflow_panel_view.h"

#include <vector>

#include "panel/add_cell_view.h"
#include "panel/item_cell_view.h"
#include "panel/panel_list_view.h"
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
    std::vector<ui::View> stack;
    PanelRenaming* rename = held->rename();
    const bool showsRenameBand =
        rename && rename->isRenamingInGrid() && held->mode() == PanelMode::items && !hasEmptyState;
    if (showsRenameBand) {
        stack.push_back(rename->band(macOSMajorVersion).frame(size.width, plan.searchBand).clipped());
    }
    if (held->search().filtersWhileTyping() && !hasEmptyState) {
        const double height = held->mode() == PanelMode::addPicker || showsRenameBand ? 0.0 : plan.searchBand;
        ui::View band =
            isPreview
                ? ui::color(ui::ShapeStyle::clear())
                : ui::View(PanelSearchField{
                      .panel = model, .isCovered = showsRenameBand, .macOSMajorVersion = macOSMajorVersion});
        stack.push_back(band.frame(size.width, height).clipped());
    }
    const ui::FrameLimits rest{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity};
    if (plan.style == PanelStyle::list) {
        stack.push_back(ui::View(PanelListView{.model = held, .macOSMajorVersion = macOSMajorVersion})
                            .frame(rest, ui::Alignment::topLeading()));
    } else {
        std::vector<ui::View> slots;
        slots.reserve(cells.size() + 1);
        const double side = plan.grid.cell;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto index = static_cast<int64_t>(i);
            const Rect slot = plan.slotFrame(index);
            slots.push_back(ui::View(ItemCellView{.cell = cells[i], .index = index, .model = held})
                                .frame(side, side)
                                .frame(slot.width(), slot.height())
                                .offset(slot.minX(), slot.minY())
                                .id(PanelListView::rowID(cells[i].id)));
        }
        if (held->showsAddCell()) {
            const auto index = static_cast<int64_t>(cells.size());
            const Rect slot = plan.slotFrame(index);
            slots.push_back(
                ui::View(AddCellView{.model = held, .side = side, .isFocused = held->focusedIndex() == index})
                    .frame(side, side)
                    .frame(slot.width(), slot.height())
                    .offset(slot.minX(), slot.minY())
                    .id(PanelListView::kAddRowID));
        }
        stack.push_back(ui::zstack(ui::Alignment::topLeading(), std::move(slots))
                            .frame(rest, ui::Alignment::topLeading()));
    }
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
