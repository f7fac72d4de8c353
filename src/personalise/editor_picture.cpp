/*
 * Works out the size a picture takes in a box, and draws the picture stretched to its frame at
 * high interpolation, tinted with the primary style when it is a template.
 */
#include "personalise/editor_picture.h"

#include <algorithm>
#include <cmath>

#include "ui/image_view.h"
#include "ui/shape_style.h"

namespace ombrix {

Size EditorPicture::fittedSize(Size size, Size box, double maxScale, Size fallback) {
    const bool usable =
        std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
    if (!usable) {
        return fallback;
    }
    // The smallest ratio wins: 10 × 20 points in a 36 × 28 box gives min(3.6, 1.4, 2) = 1.4, so 14
    // × 28.
    const double scale = std::min({box.width / size.width, box.height / size.height, maxScale});
    return Size{size.width * scale, size.height * scale};
}

ui::View EditorPicture::body() const {
    const ui::ImageView picture = ui::image(image).resizable().interpolation(ui::ImageInterpolation::high);
    if (isTemplate) {
        return picture.renderingMode(ui::ImageRenderingMode::asTemplate)
            .foregroundStyle(ui::ShapeStyle::primary());
    }
    return picture;
}

}  // namespace ombrix
