// Internal to the render layer: moving pixels between `Image` and the QImage surfaces Qt paints on.
// Nothing outside src/render includes this header (Qt is private to the render library).
//
// Surfaces are premultiplied ARGB32, Qt's fastest raster format, at 72 dots per inch so that a font's
// point size is one unit of user space. The conversions are Qt's own (vectorised): an opaque or fully
// transparent pixel survives the trip unchanged; a pixel of partial alpha may move by a step of rounding.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#include <QImage>

#include "render/color.h"
#include "runtime/image.h"

namespace ombrix::render {

// Dots per metre that make 72 dots per inch.
inline constexpr int kSurfaceDotsPerMeter = 2835;

// A premultiplied surface holding a copy of the image's pixels; a null QImage for the empty image or
// when the memory cannot be had.
QImage makeSurface(const Image& image);

// A transparent premultiplied surface of the given pixel size; null when the memory cannot be had.
QImage makeBlankSurface(int width, int height);

// Memory a surface is painted in that outlives the surface, so that the next surface of the same or a
// smaller size is painted in the same memory: a canvas redrawn frame after frame, or its transparency
// layers, then neither allocate nor fault in fresh pages each time, and the allocator is not left holding
// freed blocks of every size a window passed through. The memory grows to the largest surface asked for
// and is kept until it goes.
class SurfaceMemory {
public:
    SurfaceMemory() = default;
    SurfaceMemory(SurfaceMemory&&) noexcept = default;
    SurfaceMemory& operator=(SurfaceMemory&&) noexcept = default;
    SurfaceMemory(const SurfaceMemory&) = delete;
    SurfaceMemory& operator=(const SurfaceMemory&) = delete;

    // A transparent premultiplied surface of the given pixel size over this memory; null when the size
    // is not positive or the memory cannot be had. Only the surface's own bytes are cleared. The
    // surface does not own the memory: it stays usable until the next call or until this goes, and the
    // caller ends its painting before either.
    QImage surface(int width, int height);

    // Where the memory starts and how many bytes it holds; null and 0 before the first surface.
    const void* data() const { return block_.get(); }
    std::size_t capacity() const { return bytes_; }

private:
    struct Free {
        void operator()(void* block) const { std::free(block); }
    };

    std::unique_ptr<void, Free> block_;
    std::size_t bytes_ = 0;
};

// The surface's pixels as a straight-alpha image of the given scale.
Image imageFromSurface(const QImage& surface, double scale);

// Writes the straight-alpha pixels of `area` into `target`, the area's top-left at `at`; what lies
// outside the surface or would land outside `target` is left out. Converts a band of rows at a time, so
// no buffer of the whole area is made. A `target` known to be transparent there is not written where
// the surface is transparent too.
void copySurfaceArea(const QImage& surface, QRect area, Image& target, QPoint at, bool targetIsClear = false);

// A read-only view of the image's pixels as a non-premultiplied QImage, without copying. Valid while
// `image` lives unchanged.
QImage wrapImage(const Image& image);

// The image's alpha as a mask filled with `tint`: every pixel takes the tint's colour and the product of
// its own alpha and the tint's. Premultiplied.
QImage makeTemplateMask(const Image& image, Color tint);

}  // namespace ombrix::render
