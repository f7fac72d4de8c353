/*
 * Draws the Blend preview as a stack: a checkerboard, with the baked Blend on top once there are
 * at least two points. The Blend is rendered from the points and spread into bytes at
 * `FreeformField::kSide`, then turned into an image and stretched to the frame. If the image
 * cannot be made, the checkerboard shows alone.
 */
#include "settings/theme/freeform_field_image.h"

#include <optional>

#include "settings/theme/theme_checkerboard.h"
#include "themes/freeform_field.h"
#include "ui/containers.h"
#include "ui/image_view.h"

namespace ombrix {

namespace {

constexpr std::size_t kFewestBlendedPoints = 2;

}  // namespace

ui::View FreeformFieldImage::body() const {
    std::vector<ui::View> layers{ui::View(ThemeCheckerboard{})};
    // With zero or one point nothing is baked.
    if (points.size() >= kFewestBlendedPoints) {
        const std::vector<uint8_t> bytes =
            FreeformField::pixels(points, spread, FreeformField::kSide, std::nullopt, 1);
        if (std::optional<Image> picture = FreeformField::image(bytes, FreeformField::kSide)) {
            layers.push_back(ui::image(std::move(*picture))
                                 .resizable()
                                 .interpolation(ui::ImageInterpolation::medium)
                                 .accessibilityHidden());
        }
    }
    return ui::zstack(std::move(layers));
}

}  // namespace ombrix
