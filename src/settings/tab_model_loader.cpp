#include "settings/tab_model_loader.h"

#include "runtime/string_catalog.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/spinner.h"

namespace ombrix::TabModelLoader {

// Builds what a tab shows while its model is missing: a small spinner above secondary-styled
// "Ombrix is starting…", centred and stretched to fill whatever space the tab offers.
ui::View startingPlaceholder() {
    return ui::vstack(
               ui::HorizontalAlignment::center, kPlaceholderSpacing,
               {ui::spinner(ui::Spinner::kSmallSide),
                ui::text(localized("Ombrix is starting…")).foregroundStyle(ui::ShapeStyle::secondary())})
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity});
}

}  // namespace ombrix::TabModelLoader
