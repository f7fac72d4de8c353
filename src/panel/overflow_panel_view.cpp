#include "panel/overflow_panel_view.h"

#include <vector>

#include "panel/panel_view_model.h"
#include "ui/containers.h"
#include "ui/image_view.h"

namespace ombrix {

ui::View OverflowPanelView::body() const {
    auto held = model.lock();
    if (!held) {
        return ui::View();
    }
    const std::vector<PanelViewModel::Cell>& cells = held->cells();
    const PanelGridPlan& plan = held->plan();
    std::vector<ui::View> slots;
    slots.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const PanelViewModel::Cell& cell = cells[i];
        const Rect slot = plan.slotFrame(static_cast<int64_t>(i));
        slots.push_back(ui::image(cell.image)
                            .resizable()
                            .frame(cell.imageSize.width, cell.imageSize.height)
                            .frame(slot.width(), slot.height())
                            .offset(slot.minX(), slot.minY()));
    }
    return ui::zstack(ui::Alignment::topLeading(), std::move(slots))
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity},
               ui::Alignment::topLeading());
}

}  // namespace ombrix
