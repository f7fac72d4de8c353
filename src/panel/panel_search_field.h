// PanelSearchField: the filter band at the top of the panel, a search field 32 points high into which
// the person types to filter the hidden icons. It exists only while the panel document lets typing
// filter; it stays in the window, collapsed to no height, while the search model hides the field or the
// rename band takes its place. The typed text goes to the search model, which in turn reaches the field
// through the four operations this view hands it when the field is made (`PanelSearchModel::Field`).
//
// Main thread. A value rebuilt on every render; it holds the panel model weakly and draws nothing once
// the model is gone.
#pragma once

#include <memory>

#include "menubar/os_version_flags.h"
#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

struct PanelSearchField {
    static constexpr double kBandHeight = 32;
    static constexpr double kSidePadding = 8;

    std::weak_ptr<PanelViewModel> panel;
    // The rename band takes the band's place.
    bool isCovered = false;
    OSVersionFlags osVersion;

    ui::View body() const;
};

}  // namespace ombrix
