// A picture as a view. Unless resizable it takes its size in points (pixels over its scale); resizable
// it takes the size it is offered and stretches to it (pair it with `aspectRatio(ContentMode::fit)` to
// keep its shape). As a template only its alpha counts, filled with the foreground colour.
#pragma once

#include "runtime/image.h"
#include "ui/view.h"

namespace ombrix::ui {

enum class ImageRenderingMode { original, asTemplate };
// Interpolation when scaled: none samples the nearest pixel, the others smooth.
enum class ImageInterpolation { none, low, medium, high };

struct ImageDescription {
    Image image;
    bool resizable = false;
    ImageRenderingMode renderingMode = ImageRenderingMode::original;
    ImageInterpolation interpolation = ImageInterpolation::medium;

    bool operator==(const ImageDescription&) const = default;
};

class ImageView : public View {
public:
    explicit ImageView(ImageDescription description);

    ImageView resizable() const;
    ImageView renderingMode(ImageRenderingMode mode) const;
    ImageView interpolation(ImageInterpolation interpolation) const;

    const ImageDescription& description() const { return description_; }

private:
    ImageDescription description_;
};

ImageView image(Image picture);

}  // namespace ombrix::ui
