/*
 * Picks the Settings window's content from a table of tab makers, indexed by the selected tab.
 */
#include "settings/settings_root_view.h"

#include "ui/form.h"
#include "ui/primitives.h"
#include "ui/proposed_size.h"
#include "ui/shape_style.h"

namespace ombrix {

// A tab without a maker gets an empty form, so the window always shows a form.
ui::View SettingsTabViews::make(SettingsTab tab) const {
    const Maker& maker = makers_[tab.index()];
    return maker ? maker() : ui::form({});
}

ui::View SettingsRootView::body() const {
    // Without tab views the clear colour shows even while the window is open.
    ui::View content = selection->isWindowOpen() && tabViews ? tabViews->make(selection->tab())
                                                             : ui::color(ui::ShapeStyle::clear());
    ui::FrameLimits limits;
    limits.minWidth = kMinimumWidth;
    limits.maxWidth = ui::kInfinity;
    limits.minHeight = kMinimumHeight;
    limits.maxHeight = ui::kInfinity;
    return content.frame(limits);
}

}  // namespace ombrix
