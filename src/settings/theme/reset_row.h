// ResetRow: the Reset button at the trailing edge of its row, which removes the selected preset's
// tuning (its entry in the stored adjustments) and keeps the preset. Dimmed unless the preset carries
// tuning; Custom never does.
//
// A view value; main thread.
#pragma once

#include <memory>

#include "settings/theme/theme_settings_model.h"
#include "ui/view.h"

namespace ombrix {

struct ResetRow {
    std::shared_ptr<ThemeSettingsModel> model;

    ui::View body() const;
};

}  // namespace ombrix
