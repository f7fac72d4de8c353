// IndicatorPreview: two small tiles in Settings › Notifications that show the chevron with the chosen
// notification sign on a light and on a dark menu bar: the chevron with a dot at its top-right corner,
// a coloured or cut-out "3" pill, or the app's icon. The light tile comes first; the row is hidden from
// accessibility, since it only repeats what the indicator picker says.
//
// A plain value; main thread, like every view.
#pragma once

#include <memory>
#include <optional>

#include "config/notification_settings.h"
#include "config/rgba_color.h"
#include "panel/chevron/chevron_count_image.h"
#include "render/text_measurer.h"
#include "runtime/image.h"
#include "ui/environment_values.h"
#include "ui/view.h"

namespace ombrix {

struct IndicatorPreview {
    static constexpr double kTileWidth = 34;
    static constexpr double kTileHeight = 22;
    static constexpr double kTileSpacing = 8;
    static constexpr double kTileRadius = 5;
    static constexpr double kLightTileWhite = 0.9;
    static constexpr double kDarkTileWhite = 0.2;
    static constexpr double kDotDiameter = 6;
    static constexpr double kAppIconSide = 20;
    static constexpr int64_t kPreviewCount = 3;

    ChevronIndicator indicator = ChevronIndicator::dot;
    // None: the system red.
    std::optional<RGBAColor> tint;
    // The icon of the first listed app with a Dock tile; none: the generic application icon.
    std::shared_ptr<const Image> appIcon;
    // The chevron's closed picture for the person's symbol; none when the symbol has no picture.
    std::optional<ChevronPicture> chevron;
    Image genericAppIcon;
    // The system red of the light and the dark appearance, for a sign without a tint.
    RGBAColor lightRed = kSystemRed;
    RGBAColor darkRed = kSystemRed;
    // Measures the pill's "3"; the drawing's own measurer when none.
    const render::TextMeasurer* measurer = nullptr;

    // The tile of one scheme.
    ui::View tile(ui::ColorScheme scheme) const;
    ui::View body() const;
};

}  // namespace ombrix
