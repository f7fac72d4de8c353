// A canvas draws shapes, paths, text and images into an `Image`.
//
// User space is in points with the origin at the top-left corner, y growing down. A canvas over an
// image of scale 2 starts with a 2x transform, so a 10 × 10 point rectangle covers 20 × 20 pixels and
// the same drawing code serves 1x and 2x pictures. `translate` and `scale` change user space further;
// `save` and `restore` bracket changes of the transform, the clip, the opacity and the blend mode.
//
// Drawing is antialiased; colours are sRGB with straight alpha and blend over what is there ("source
// over") unless another blend mode is set. Clipping intersects: a clip never grows until the `restore`
// that undoes it, and nothing outside it changes. Text is one line in the render layer's font (see
// font.h) with its size in points; text and images draw in user space like everything else.
//
// Inside, the canvas paints premultiplied pixels; `image()` converts back to straight alpha. A pixel
// of partial alpha that goes into a canvas and comes out may shift by a step of rounding; opaque and
// fully transparent pixels come back exactly.
//
// A canvas is used by one thread at a time and may be moved between threads. Drawing text needs the
// toolkit set up (render_setup.h); the first canvas made on the main thread does that. A canvas over
// the empty image draws nothing and gives the empty image back.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "render/color.h"
#include "render/font.h"
#include "render/geometry.h"
#include "render/path.h"
#include "runtime/image.h"

namespace ombrix::render {

// How drawn pixels combine with the ones already there (source: what is drawn; destination: the
// canvas).
enum class BlendMode {
    normal,          // source over destination
    copy,            // source replaces destination, alpha included
    clear,           // what is covered becomes transparent
    sourceIn,        // source where the destination is, weighted by its alpha
    destinationIn,   // destination kept where the source is, weighted by the source's alpha
    destinationOut,  // destination kept where the source is not: drawing cuts holes
};

// A colour ramp along the line from `start` to `end` (user space); stops are at 0...1 along it.
struct LinearGradient {
    struct Stop {
        double location = 0;
        Color color;

        bool operator==(const Stop&) const = default;
    };

    Point start;
    Point end;
    std::vector<Stop> stops;

    bool operator==(const LinearGradient&) const = default;
};

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

// How an image is drawn.
struct ImageStyle {
    double opacity = 1;
    // Draws the image as a template: its alpha is a mask filled with this colour (the colour's own
    // alpha multiplies the mask); its colour channels are ignored.
    std::optional<Color> templateTint;
    // Smooth (bilinear) sampling when the image is scaled; off gives nearest-neighbour pixels.
    bool smooth = true;
};

class Canvas {
public:
    // A canvas drawing over a copy of `target`'s pixels, at `target`'s scale.
    explicit Canvas(const Image& target);
    ~Canvas();
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The picture drawn so far, straight alpha, at the target's size and scale.
    Image image() const;
    // The canvas size in points (the target's pixel size divided by its scale).
    Size size() const;
    double scale() const;

    // State: transform, clip, opacity and blend mode. A `restore` without a matching `save` does
    // nothing.
    void save();
    void restore();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void clipToRect(Rect rect);
    void clipToRoundedRect(Rect rect, double cornerRadius);
    void clipToPath(const Path& path);
    // The opacity (0...1) everything drawn afterwards is drawn with; an image's own opacity multiplies
    // into it.
    void setOpacity(double opacity);
    void setBlendMode(BlendMode mode);

    // Shapes. Stroke widths are in user space and centred on the outline; a width of 0 or less
    // draws nothing.
    void fillRect(Rect rect, Color color);
    void fillRect(Rect rect, const LinearGradient& gradient);
    void strokeRect(Rect rect, Color color, double lineWidth = 1);
    void fillRoundedRect(Rect rect, double cornerRadius, Color color);
    void strokeRoundedRect(Rect rect, double cornerRadius, Color color, double lineWidth = 1);
    void fillEllipse(Rect rect, Color color);
    void strokeEllipse(Rect rect, Color color, double lineWidth = 1);
    // A path fills by the non-zero winding rule.
    void fillPath(const Path& path, Color color);
    void fillPath(const Path& path, const LinearGradient& gradient);
    // Strokes with flat ends and mitred corners.
    void strokePath(const Path& path, Color color, double lineWidth = 1);

    // Text as one line whose baseline starts at `baseline`.
    void drawText(std::string_view text, Point baseline, const Font& font, Color color);
    // Text as one line placed in `rect` by the alignments (its line box measured as `QtTextMeasurer`
    // does); it is not clipped to the rectangle.
    void drawText(std::string_view text, Rect rect, const Font& font, Color color,
                  HorizontalAlignment horizontal = HorizontalAlignment::leading,
                  VerticalAlignment vertical = VerticalAlignment::center);

    // An image stretched to fill `destination`.
    void drawImage(const Image& image, Rect destination, const ImageStyle& style = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ombrix::render
