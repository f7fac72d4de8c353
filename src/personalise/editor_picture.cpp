#include "personalise/editor_picture.h"

#include "ui/image_view.h"
#include "ui/shape_style.h"

namespace ombrix {

ui::View EditorPicture::body() const {
    const ui::ImageView picture = ui::image(image).resizable().interpolation(ui::ImageInterpolation::high);
    if (isTemplate) {
        return picture.renderingMode(ui::ImageRenderingMode::asTemplate)
            .foregroundStyle(ui::ShapeStyle::primary());
    }
    return picture;
}

}  // namespace ombrix
