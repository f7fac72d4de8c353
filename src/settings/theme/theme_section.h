// ThemeSection: the Theme section of Settings › Panel. Under the header "Theme" it shows, in this order
// and each only while it applies: the row of preset swatches; the System caption; the Custom controls
// (Glass, Tint, then Spread with the Blend caption and editor, or the colour wells); the Strength,
// Glass level and Liquid Glass Tint rows; Reset; and last the live preview. One footer line says why the
// panel looks as it does when this Mac cannot draw what is stored (no clear glass before macOS 26) or
// Reduce Transparency makes it solid.
//
// The section keeps no theme state: it reads everything from the model and hands every choice to it at
// once, so nothing waits to be saved when Settings closes. A stored preset this Mac cannot show marks
// no swatch and is previewed as System; a stored name that is no preset reads as System; a Custom glass
// this Mac cannot draw shows as Frosted in the Glass pop-up, and choosing Frosted there stores it.
//
// It drives the preview's surroundings: the desktop picture follows the screen its window is on (each
// report sets the screen, starts observing once and reloads), the preview's panel is made when the
// preview appears, the menu bar's background setting is read again each time the program becomes
// active, and when the section leaves the screen it ends any editing (storing an open colour or Blend
// point), stops the desktop picture and drops the preview's panel model.
//
// A view value; main thread. Its only state is the measured width of the swatch row (620 points until
// first measured) and the activation observation while it shows.
#pragma once

#include <memory>

#include "runtime/subscription.h"
#include "settings/theme/theme_settings_model.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct ThemeSection {
    static constexpr double kInitialRowWidth = 620;
    static constexpr double kBlendGap = 12;

    std::shared_ptr<ThemeSettingsModel> model;
    ui::State<double> swatchRowWidth{kInitialRowWidth};
    ui::State<std::shared_ptr<Subscription>> activation{nullptr};

    ui::View body() const;

private:
    ui::View swatchRow() const;
    ui::View customControls() const;
    ui::View preview() const;
};

}  // namespace ombrix
