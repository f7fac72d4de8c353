/*
 * Builds image views. Each modifier copies the stored description, changes one field and makes a
 * new view from it, so the view it was called on stays as it was.
 */
#include "ui/image_view.h"

#include "ui/detail/elements.h"

namespace ombrix::ui {

// Bases initialise before members, so the element is built from description before description_
// takes it by move.
ImageView::ImageView(ImageDescription description)
    : View(detail::makeImage(description)), description_(std::move(description)) {}

ImageView ImageView::resizable() const {
    ImageDescription description = description_;
    description.resizable = true;
    return ImageView(std::move(description));
}

ImageView ImageView::renderingMode(ImageRenderingMode mode) const {
    ImageDescription description = description_;
    description.renderingMode = mode;
    return ImageView(std::move(description));
}

ImageView ImageView::interpolation(ImageInterpolation interpolation) const {
    ImageDescription description = description_;
    description.interpolation = interpolation;
    return ImageView(std::move(description));
}

// The other fields keep their defaults: fixed size, original rendering and medium interpolation.
ImageView image(Image picture) {
    ImageDescription description;
    description.image = std::move(picture);
    return ImageView(std::move(description));
}

}  // namespace ombrix::ui
