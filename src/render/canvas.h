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
// Transparency layers: between `beginTransparencyLayer` and `endTransparencyLayer` drawing goes to an
// offscreen layer that starts transparent; the end composites the layer in one step with the opacity,
// blend mode and shadow that were in force at the begin, so overlapping shapes inside a half-opaque
// layer fade as one picture. Inside a layer those three start afresh (1, normal, none) while the
// transform and the clip carry on. Layers nest; an end without a begin does nothing, and a `restore`
// never reaches back past the begin of the layer it is in. `image()` shows only what has been
// composited.
//
// Shadows: while a shadow is set, everything drawn casts it: the drawn alpha, blurred by the shadow's
// radius (a Gaussian of standard deviation radius / 2), moved by its offset and filled with its colour,
// goes under the drawing. Radius and offset are in points of the canvas (its scale applies, `scale()`
// and `translate()` do not), so a shadow looks the same however user space was changed.
//
// Inside, the canvas paints premultiplied pixels; `image()` converts back to straight alpha. A pixel
// of partial alpha that goes into a canvas and comes out may shift by a step of rounding; opaque and
// fully transparent pixels come back exactly.
//
// A canvas is used by one thread at a time and may be moved between threads. Drawing text needs the
// toolkit set up (render_setup.h); the first canvas made on the main thread does that. A canvas over
// the empty image draws nothing and gives the empty image back.
#pragma once

#include <cstddef>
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

class QBrush;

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
    sourceAtop,      // source over destination only where the destination is; its alpha is kept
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

// A colour ramp from the circle of `startRadius` around `center` to the circle of `endRadius` (user
// space); stops are at 0...1 between them. Inside the start circle the first stop's colour holds,
// outside the end circle the last one's. When the end radius is not larger than the start radius there
// is no ramp: everything takes the last stop's colour.
struct RadialGradient {
    using Stop = LinearGradient::Stop;

    Point center;
    double startRadius = 0;
    double endRadius = 0;
    std::vector<Stop> stops;

    bool operator==(const RadialGradient&) const = default;
};

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

// How a line is stroked, in user space. `miterLimit` is the longest miter allowed as a multiple of
// the line width; a sharper corner is bevelled. `dash` lists lengths on and off, repeating from the
// start (an odd count is read twice), shifted by `dashPhase`; empty, or any length that is negative or
// not finite, or all zero, strokes a solid line. Each dash gets the line's caps.
struct StrokeStyle {
    static constexpr double kDefaultMiterLimit = 10;

    double lineWidth = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = kDefaultMiterLimit;
    std::vector<double> dash;
    double dashPhase = 0;

    bool operator==(const StrokeStyle&) const = default;
};

// A shadow cast by what is drawn (see the class comment); offsets grow right and down.
struct Shadow {
    Color color = Color{0, 0, 0, 1.0 / 3.0};
    double radius = 0;
    double offsetX = 0;
    double offsetY = 0;

    bool operator==(const Shadow&) const = default;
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
    // A fully transparent canvas of that many pixels at `scale`, as over `Image::create`'s image but
    // without one to convert; sides or a scale `Image::create` refuses give the canvas over the empty image.
    Canvas(int width, int height, double scale);
    ~Canvas();
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Starts the canvas afresh, as a canvas of that many pixels at `scale` made now would start: every
    // layer and saved state dropped, the transform back to the scale, every pixel `fill` (transparent
    // when none). The pixels are painted where the canvas painted before, when they fit there, so a
    // canvas kept and reset for every picture of the same or a smaller size takes no new memory; the
    // memory grows to the largest size asked for and goes with the canvas. Sides or a scale
    // `Image::create` refuses give the canvas over the empty image, and false.
    bool reset(int width, int height, double scale, std::optional<Color> fill = std::nullopt);

    // The picture drawn so far, straight alpha, at the target's size and scale.
    Image image() const;
    // The pixels of `region` (clipped to the canvas), for a caller that repainted only part of it.
    Image image(PixelRect region) const;
    // Writes the pixels of `region` (clipped to the canvas) into `target` at the same place, for a caller
    // that keeps its own picture of the canvas; false, and `target` untouched, unless `target` has the
    // canvas's pixel size. A `target` sharing its pixels with other images gets its own copy first.
    bool copyInto(PixelRect region, Image& target) const;
    // Writes the pixels of `region` (clipped to the canvas) into `target` from its top-left corner, for a
    // caller that reads a large canvas a band at a time into one buffer it keeps; what does not fit in
    // `target` is left out, and the rest of `target` is untouched.
    void copyArea(PixelRect region, Image& target) const;
    // The bytes the canvas holds to paint in: its surface, and what its layers, shadows and blurs keep
    // for the next time.
    std::size_t memoryBytes() const;
    // The canvas size in points (the target's pixel size divided by its scale).
    Size size() const;
    double scale() const;

    // State: transform, clip, opacity, blend mode and shadow. A `restore` without a matching `save`
    // does nothing.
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
    // The shadow everything drawn afterwards casts; none ends it. A radius below 0 counts as 0.
    void setShadow(std::optional<Shadow> shadow);

    // Starts a layer (see the class comment). Drawing outside `bounds` (user space), when given, is
    // dropped: it keeps the layer small. `opacity` multiplies the opacity in force.
    void beginTransparencyLayer(std::optional<Rect> bounds = std::nullopt, double opacity = 1);
    void endTransparencyLayer();

    // Shapes. Stroke widths are in user space and centred on the outline; a width of 0 or less
    // draws nothing.
    void fillRect(Rect rect, Color color);
    void fillRect(Rect rect, const LinearGradient& gradient);
    void fillRect(Rect rect, const RadialGradient& gradient);
    void strokeRect(Rect rect, Color color, double lineWidth = 1);
    void fillRoundedRect(Rect rect, double cornerRadius, Color color);
    void strokeRoundedRect(Rect rect, double cornerRadius, Color color, double lineWidth = 1);
    void fillEllipse(Rect rect, Color color);
    void strokeEllipse(Rect rect, Color color, double lineWidth = 1);
    // A path fills by the non-zero winding rule.
    void fillPath(const Path& path, Color color);
    void fillPath(const Path& path, const LinearGradient& gradient);
    void fillPath(const Path& path, const RadialGradient& gradient);
    // Strokes with flat ends and mitred corners.
    void strokePath(const Path& path, Color color, double lineWidth = 1);
    void strokePath(const Path& path, Color color, const StrokeStyle& style);
    void strokePath(const Path& path, const LinearGradient& gradient, const StrokeStyle& style);

    // Text as one line whose baseline starts at `baseline`.
    void drawText(std::string_view text, Point baseline, const Font& font, Color color);
    // Text as one line placed in `rect` by the alignments (its line box measured as `QtTextMeasurer`
    // does); it is not clipped to the rectangle.
    void drawText(std::string_view text, Rect rect, const Font& font, Color color,
                  HorizontalAlignment horizontal = HorizontalAlignment::leading,
                  VerticalAlignment vertical = VerticalAlignment::center);

    // An image stretched to fill `destination`.
    void drawImage(const Image& image, Rect destination, const ImageStyle& style = {});

    // Blurs what has been drawn inside the rounded rectangle by a Gaussian of standard deviation
    // `radius` / 2 (points of the canvas, as a shadow's radius), as a translucent material shows what
    // lies behind it. Inside a transparency layer it blurs what the layer holds. The clip and the opacity
    // apply, a shadow does not; a radius of 0 or less does nothing.
    void blurBehind(Rect rect, double cornerRadius, double radius);

private:
    struct Impl;

    // Starts painting on the surface, or keeps `unpainted` when there is none.
    void beginPainting();
    // Ends every painter, the layers' first.
    void endPainting();
    template <class Draw>
    void paint(std::optional<Rect> bounds, Draw&& draw);
    void strokePath(const Path& path, const QBrush& brush, const StrokeStyle& style);

    std::unique_ptr<Impl> impl_;
};

}  // namespace ombrix::render
