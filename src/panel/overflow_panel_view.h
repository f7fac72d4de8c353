// OverflowPanelView: the root view of the panel: each visible cell's picture in its slot of the layout
// plan, read from the model through observation so the panel re-renders when the cells change.
//
// Main thread. A value rebuilt on every render; it shares the model. A model that is gone draws nothing.
#pragma once

#include <memory>

#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

struct OverflowPanelView {
    std::weak_ptr<PanelViewModel> model;

    ui::View body() const;
};

}  // namespace ombrix
