// Internal to the render layer: the picture of a shadow cast by a drawn surface, and the blurred
// backdrop a translucent material shows.
//
// Both blur by a Gaussian (approximated by three box blurs, which is within a few percent of the true
// curve). The shadow is the surface's alpha blurred and filled with the shadow colour. Nothing outside
// src/render includes this header.
#pragma once

#include <vector>

#include <QImage>

#include "render/color.h"
#include "render/qt_image_bridge.h"

namespace ombrix::render {

// The buffers a blur works in, kept by whoever blurs again and again (a canvas), so that blurring a
// large picture frame after frame does not take them afresh each time: they grow to the largest blur.
struct BlurBuffers {
    std::vector<float> plane;
    std::vector<float> scratch;
    // Where a shadow's picture is painted.
    SurfaceMemory picture;
};

struct ShadowPicture {
    QImage image;    // premultiplied; null when the shadow shows nothing
    int margin = 0;  // pixels the picture reaches beyond the surface on every side
};

// The shadow of `surface` (premultiplied ARGB32) for a blur of standard deviation `sigma` pixels. Its
// picture lies in `buffers` and is good until they blur again.
ShadowPicture makeShadowPicture(const QImage& surface, Color color, double sigma, BlurBuffers& buffers);

// Blurs every channel of `pixels` (premultiplied ARGB32) in place by a Gaussian of standard deviation
// `sigma` pixels. Beyond its edges the image counts as its border pixels repeated, so a blurred picture
// does not darken towards its sides.
void blurInPlace(QImage& pixels, double sigma, BlurBuffers& buffers);

}  // namespace ombrix::render
