/*
 * Implements `Canvas` on Qt over a `QImage` surface, painted through a stack of `PaintLevel`s. The
 * bottom level draws on the surface, and each later level is a transparency layer with pixels of
 * its own that is composited onto the level below when it ends. Drawing calls drop non-finite
 * numbers, empty rectangles and zero widths, convert their input to Qt types, and most go through
 * `paint`. While a shadow is set, `paint` wraps the draw in a temporary layer so the shadow is
 * cast from that layer's pixels. `save`/`restore` pair the painter's state with each level's own
 * shadow and blend, and layers end in the reverse order of their begin. Surface, layer and blur
 * memory is kept in the `Impl` for reuse.
 */
#include "render/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

#include "render/qt_font.h"
#include "render/qt_image_bridge.h"
#include "render/qt_text_measurer.h"
#include "render/render_setup.h"
#include "render/shadow_blur.h"

namespace ombrix::render {

namespace {

double unit(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

bool isFinite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool isFinite(Rect r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}
// Fills require this; strokes test only finiteness, so a rectangle of zero width can still be
// stroked as a line.
bool isDrawableRect(Rect r) {
    return isFinite(r) && !r.isEmpty();
}
bool isDrawableWidth(double lineWidth) {
    return std::isfinite(lineWidth) && lineWidth > 0;
}

QColor toQColor(Color c) {
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}
QRectF toQRect(Rect r) {
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}
QPointF toQPoint(Point p) {
    return QPointF(p.x, p.y);
}

// Null when any point is not finite: Qt's rasteriser has no answer for NaN.
std::optional<QPainterPath> toQPath(const Path& path) {
    QPainterPath result;
    // Non-zero winding: where subpaths of the same direction overlap, the overlap stays filled
    // instead of becoming a hole.
    result.setFillRule(Qt::WindingFill);
    for (const Path::Element& e : path.elements()) {
        using Kind = Path::Element::Kind;
        // How many entries of `points` this kind of element uses. Only those are tested, so unused
        // slots, whatever they hold, never reject the path.
        const int count = e.kind == Kind::close     ? 0
                          : e.kind == Kind::quadTo  ? 2
                          : e.kind == Kind::cubicTo ? 3
                                                    : 1;
        for (int i = 0; i < count; ++i) {
            if (!isFinite(e.points[i])) {
                return std::nullopt;
            }
        }
        switch (e.kind) {
            case Kind::moveTo:
                result.moveTo(toQPoint(e.points[0]));
                break;
            case Kind::lineTo:
                result.lineTo(toQPoint(e.points[0]));
                break;
            case Kind::quadTo:
                result.quadTo(toQPoint(e.points[0]), toQPoint(e.points[1]));
                break;
            case Kind::cubicTo:
                result.cubicTo(toQPoint(e.points[0]), toQPoint(e.points[1]), toQPoint(e.points[2]));
                break;
            case Kind::close:
                result.closeSubpath();
                break;
        }
    }
    return result;
}

QGradientStops toQStops(std::vector<LinearGradient::Stop> stops) {
    // Qt wants stops in ascending order. The stable sort on the clamped location keeps stops that
    // share a location in their given order, so two stops at 0.5 make a hard edge as written. For
    // example, locations 0.8, -1 and 0.5 sort to -1 (used as 0), 0.5 and 0.8.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return unit(a.location) < unit(b.location); });
    QGradientStops qstops;
    for (const auto& stop : stops) {
        qstops.append({unit(stop.location), toQColor(stop.color)});
    }
    return qstops;
}

std::optional<QBrush> toQBrush(const LinearGradient& gradient) {
    // A gradient line with a non-finite end gives no brush, and the fill that asked for it draws
    // nothing.
    if (!isFinite(gradient.start) || !isFinite(gradient.end)) {
        return std::nullopt;
    }
    QLinearGradient ramp(toQPoint(gradient.start), toQPoint(gradient.end));
    ramp.setStops(toQStops(gradient.stops));
    return QBrush(ramp);
}

std::optional<QBrush> toQBrush(const RadialGradient& gradient) {
    // Empty stops are refused here because the case below reads the last stop.
    if (!isFinite(gradient.center) || !std::isfinite(gradient.startRadius) ||
        !std::isfinite(gradient.endRadius) || gradient.stops.empty()) {
        return std::nullopt;
    }
    // A negative start radius counts as 0.
    const double start = std::max(gradient.startRadius, 0.0);
    // The end circle does not reach beyond the start circle, so there is no ring to spread the
    // ramp over. The whole fill takes the colour of the highest location after sorting; for
    // example, radii 5 and 3 paint that single colour.
    if (gradient.endRadius <= start) {
        const QGradientStops stops = toQStops(gradient.stops);
        return QBrush(stops.back().second);
    }
    // The centre is also the focal point and `start` is the focal radius, so the ramp runs from
    // the start circle out to the end circle.
    QRadialGradient ramp(toQPoint(gradient.center), gradient.endRadius, toQPoint(gradient.center), start);
    ramp.setStops(toQStops(gradient.stops));
    return QBrush(ramp);
}

Qt::PenCapStyle toQCap(LineCap cap) {
    switch (cap) {
        case LineCap::butt:
            return Qt::FlatCap;
        case LineCap::round:
            return Qt::RoundCap;
        case LineCap::square:
            return Qt::SquareCap;
    }
    // Reached only for a value outside the enumerators.
    return Qt::FlatCap;
}

Qt::PenJoinStyle toQJoin(LineJoin join) {
    switch (join) {
        case LineJoin::miter:
            return Qt::SvgMiterJoin;
        case LineJoin::round:
            return Qt::RoundJoin;
        case LineJoin::bevel:
            return Qt::BevelJoin;
    }
    return Qt::MiterJoin;
}

// A pen for the style, or none when it draws nothing. Qt measures dashes in line widths; its SVG miter
// join bevels past the limit as the style means (the plain one would cut the miter short instead).
std::optional<QPen> toQPen(const QBrush& brush, const StrokeStyle& style) {
    if (!isDrawableWidth(style.lineWidth)) {
        return std::nullopt;
    }
    QPen pen(brush, style.lineWidth, Qt::SolidLine, toQCap(style.cap), toQJoin(style.join));
    // A non-finite limit, or one below 1, is pinned at 1.
    const double miterLimit = std::isfinite(style.miterLimit) ? std::max(style.miterLimit, 1.0) : 1.0;
    pen.setMiterLimit(miterLimit);
    // Dashes apply only when every length is finite and non-negative and their sum is above zero;
    // otherwise the line is solid. For example, {4, -1} and {0, 0} both stroke solid.
    bool dashes = !style.dash.empty();
    double total = 0;
    for (double length : style.dash) {
        dashes = dashes && std::isfinite(length) && length >= 0;
        total += std::isfinite(length) ? length : 0;
    }
    if (dashes && total > 0) {
        QList<qreal> pattern;
        // Qt reads entries as dash, gap pairs, so a list of odd length is repeated once. {3}
        // becomes 3 on, 3 off; {2, 1, 4} becomes 2 on, 1 off, 4 on, 2 off, 1 on, 4 off.
        const int repeats = style.dash.size() % 2 == 1 ? 2 : 1;
        for (int r = 0; r < repeats; ++r) {
            for (double length : style.dash) {
                // A 6-point dash on a 2-point line enters as 3.
                pattern.append(length / style.lineWidth);
            }
        }
        pen.setDashPattern(pattern);
        if (std::isfinite(style.dashPhase)) {
            // A non-finite phase leaves the pattern starting at its beginning.
            pen.setDashOffset(style.dashPhase / style.lineWidth);
        }
    }
    return pen;
}

QPainter::CompositionMode toQMode(BlendMode mode) {
    switch (mode) {
        case BlendMode::normal:
            return QPainter::CompositionMode_SourceOver;
        case BlendMode::copy:
            return QPainter::CompositionMode_Source;
        case BlendMode::clear:
            return QPainter::CompositionMode_Clear;
        case BlendMode::sourceIn:
            return QPainter::CompositionMode_SourceIn;
        case BlendMode::destinationIn:
            return QPainter::CompositionMode_DestinationIn;
        case BlendMode::destinationOut:
            return QPainter::CompositionMode_DestinationOut;
        case BlendMode::sourceAtop:
            return QPainter::CompositionMode_SourceAtop;
    }
    return QPainter::CompositionMode_SourceOver;
}

}  // namespace

// One surface being painted: the canvas's own, or a transparency layer over it.
struct PaintLevel {
    // What `save` keeps besides the painter's own state.
    struct State {
        std::optional<Shadow> shadow;
        BlendMode blend = BlendMode::normal;
    };

    QImage surface;  // a layer's pixels; unused for the canvas's own level
    QPainter painter;
    QPoint origin;  // a layer's top-left pixel on the level below
    // How a layer is composited, fixed at its begin.
    double opacity = 1;
    BlendMode blend = BlendMode::normal;
    std::optional<Shadow> shadow;

    // The shadow and blend in force for drawing on this level now; `saved` holds one copy for each
    // `save` not yet restored.
    State state;
    std::vector<State> saved;
};

struct Canvas::Impl {
    // The memory first, so that it goes after the surfaces and painters over it.
    // Where `surface` is painted when the canvas was made blank or reset, kept for the next reset.
    SurfaceMemory memory;
    // Where the layers open at each depth are painted: one layer per depth is open at a time, and the
    // next one there reuses the memory.
    std::vector<SurfaceMemory> layerMemory;
    // What shadows and blurs behind work in.
    BlurBuffers blur;
    // Where what lies behind a blur is copied to when it is blurred at full size.
    SurfaceMemory behind;
    // Null when the size was refused or no memory could be had. `beginPainting` then opens no
    // level, so every drawing call finds nothing active and does nothing.
    QImage surface;
    double scale = 1;
    // levels[0] paints on `surface`; later ones are open transparency layers.
    std::vector<std::unique_ptr<PaintLevel>> levels;
    // The target itself when no surface could be made, so `image()` still answers it.
    Image unpainted;

    // Callers check first that `levels` is not empty.
    PaintLevel& top() { return *levels.back(); }
    QPainter& painter() { return levels.back()->painter; }
    // False with no level at all, or when the top layer got no pixels and so never began its
    // painter.
    bool active() const { return !levels.empty() && levels.back()->painter.isActive(); }
    // A fully transparent shadow colour counts as no shadow, so `paint` skips the layer it would
    // otherwise need.
    bool castsShadow() const {
        const auto& shadow = levels.back()->state.shadow;
        return shadow && shadow->color.a > 0;
    }
};

namespace {

// Each painter begun, the base one and every layer's, gets the same hints, so layers antialias as
// the base does.
void configure(QPainter& painter) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
}

// A finite rectangle, grown by `outset` on every side, or none.
std::optional<Rect> grown(Rect rect, double outset) {
    if (!isFinite(rect) || !std::isfinite(outset)) {
        return std::nullopt;
    }
    // Insetting by a negative amount grows the rectangle: 0,0,10,10 grown by 2 is -2,-2,14,14.
    return rect.insetBy(-outset, -outset);
}

}  // namespace

// Paints on the surface `makeSurface` gives for `target`. When none can be made, the target itself
// is kept so `image()` still returns it.
Canvas::Canvas(const Image& target) : impl_(std::make_unique<Impl>()) {
    impl_->scale = target.scale();
    impl_->surface = makeSurface(target);
    if (impl_->surface.isNull()) {
        impl_->unpainted = target;
    }
    beginPainting();
}

Canvas::Canvas(int width, int height, double scale) : impl_(std::make_unique<Impl>()) {
    // A refused size leaves the surface null and the scale at 1, so the canvas paints nothing and
    // answers an empty image.
    if (!Image::sizeError(width, height, scale)) {
        impl_->scale = scale;
        // Transparent from the start: no image is made only to be converted.
        impl_->surface = impl_->memory.surface(width, height);
        if (impl_->surface.isNull()) {
            // With no surface from the memory, an image of the requested size is kept instead, so
            // `image()` and `size()` still report the size asked for.
            impl_->unpainted = Image::create(width, height, scale).image.value_or(Image());
        }
    }
    beginPainting();
}

void Canvas::beginPainting() {
    // The first canvas on the main thread sets up fonts, so text drawn later on other threads works.
    if (!isInitialized()) {
        initialize();
    }
    if (impl_->surface.isNull()) {
        return;
    }
    // The base transform maps points to pixels: at scale 2, a point at (10, 5) paints pixel (20,
    // 10).
    auto base = std::make_unique<PaintLevel>();
    base->painter.begin(&impl_->surface);
    configure(base->painter);
    base->painter.scale(impl_->scale, impl_->scale);
    impl_->levels.push_back(std::move(base));
}

void Canvas::endPainting() {
    // Layers first: each painter ends before the surface under it goes.
    while (!impl_->levels.empty()) {
        // A layer that got no pixels never began its painter, so only active painters are ended.
        if (impl_->levels.back()->painter.isActive()) {
            impl_->levels.back()->painter.end();
        }
        impl_->levels.pop_back();
    }
}

// `impl_` is null only in a canvas that was moved from.
Canvas::~Canvas() {
    if (impl_) {
        endPainting();
    }
}

// Ends every painter, open layers included, before the surface is replaced, since they paint into
// it. The return value tells whether the size was accepted; a refused size leaves a canvas that
// paints nothing. `fill` is applied only when a surface was made.
bool Canvas::reset(int width, int height, double scale, std::optional<Color> fill) {
    // This lets a canvas that was moved from be used again.
    if (!impl_) {
        impl_ = std::make_unique<Impl>();
    }
    endPainting();
    // The old surface is dropped before `memory` hands out pixels for the new one, since both may
    // lie in the same memory.
    impl_->surface = QImage();
    impl_->unpainted = Image();
    const bool usable = !Image::sizeError(width, height, scale);
    if (usable) {
        impl_->scale = scale;
        impl_->surface = impl_->memory.surface(width, height);
        if (impl_->surface.isNull()) {
            impl_->unpainted = Image::create(width, height, scale).image.value_or(Image());
        } else if (fill) {
            impl_->surface.fill(toQColor(*fill));
        }
    }
    beginPainting();
    return usable;
}

Canvas::Canvas(Canvas&& other) noexcept = default;

Canvas& Canvas::operator=(Canvas&& other) noexcept {
    if (this != &other) {
        // This canvas's old contents move into `dropped`. Its destructor ends their painters when
        // this block closes, before the other canvas's state is taken over.
        Canvas dropped(std::move(*this));
        impl_ = std::move(other.impl_);
    }
    return *this;
}

// Converts the painted pixels at the canvas's scale; without a surface it returns what `unpainted`
// holds.
Image Canvas::image() const {
    if (!impl_) {
        return Image();
    }
    if (impl_->surface.isNull()) {
        return impl_->unpainted;
    }
    return imageFromSurface(impl_->surface, impl_->scale);
}

Image Canvas::image(PixelRect region) const {
    if (!impl_ || impl_->surface.isNull()) {
        return image().cropped(region);
    }
    // The region is cut to the surface, so a region partly outside gives only the overlap. For
    // example, 90,0,20,20 on a 100-pixel-wide surface gives a 10 by 20 image.
    const QRect area = QRect(region.x, region.y, region.width, region.height) & impl_->surface.rect();
    if (area.isEmpty()) {
        // No overlap at all gives an empty image at the canvas's scale.
        return Image::create(0, 0, impl_->scale).image.value_or(Image());
    }
    ImageResult made = Image::create(area.width(), area.height(), impl_->scale);
    if (!made.ok()) {
        return Image();
    }
    // Straight from the surface: no copy of the area is made on the way.
    copySurfaceArea(impl_->surface, area, *made.image, QPoint(0, 0), true);
    return std::move(*made.image);
}

// Only a target of exactly the surface's pixel size is accepted, because the area is copied to the
// same position in it. Anything else returns false and leaves the target untouched.
bool Canvas::copyInto(PixelRect region, Image& target) const {
    if (!impl_ || impl_->surface.isNull() || target.width() != impl_->surface.width() ||
        target.height() != impl_->surface.height()) {
        return false;
    }
    const QRect area = QRect(region.x, region.y, region.width, region.height) & impl_->surface.rect();
    copySurfaceArea(impl_->surface, area, target, area.topLeft());
    return true;
}

// Copies the region to the target's top-left corner, cut to what fits in both.
void Canvas::copyArea(PixelRect region, Image& target) const {
    if (!impl_ || target.isEmpty()) {
        return;
    }
    if (impl_->surface.isNull()) {
        const Image area = impl_->unpainted.cropped(region);
        // Row by row, each row limited to the narrower of the two widths and the loop to the
        // shorter height, so a smaller target gets the top-left part.
        for (int y = 0; y < std::min(area.height(), target.height()); ++y) {
            const std::size_t bytes =
                static_cast<std::size_t>(std::min(area.width(), target.width())) * Image::kBytesPerPixel;
            std::memcpy(target.mutableBytes().data() + static_cast<std::size_t>(y) * target.bytesPerRow(),
                        area.bytes().data() + static_cast<std::size_t>(y) * area.bytesPerRow(), bytes);
        }
        return;
    }
    const QRect area = QRect(region.x, region.y, region.width, region.height) & impl_->surface.rect();
    if (!area.isEmpty()) {
        copySurfaceArea(impl_->surface, area, target, QPoint(0, 0));
    }
}

std::size_t Canvas::memoryBytes() const {
    if (!impl_) {
        return 0;
    }
    // A surface made over a target's copy owns its pixels; one made blank or reset lies in `memory`.
    std::size_t bytes = impl_->surface.isNull() || impl_->surface.constBits() == impl_->memory.data()
                            ? impl_->memory.capacity()
                            : static_cast<std::size_t>(impl_->surface.sizeInBytes());
    // Layer and blur memory is counted by capacity, so it includes room that earlier, larger
    // layers left reserved.
    for (const SurfaceMemory& layer : impl_->layerMemory) {
        bytes += layer.capacity();
    }
    // The blur planes hold floats, so their capacities count in floats, not bytes.
    bytes += (impl_->blur.plane.capacity() + impl_->blur.scratch.capacity()) * sizeof(float);
    bytes += impl_->blur.picture.capacity() + impl_->behind.capacity();
    return bytes;
}

Size Canvas::size() const {
    if (!impl_) {
        return Size{};
    }
    const Image& source = impl_->unpainted;
    if (impl_->surface.isNull()) {
        return Size{source.pointWidth(), source.pointHeight()};
    }
    // Pixels divided by scale: 200 by 100 pixels at scale 2 is 100 by 50 points.
    return Size{impl_->surface.width() / impl_->scale, impl_->surface.height() / impl_->scale};
}

double Canvas::scale() const {
    return impl_ ? impl_->scale : 1.0;
}

// The level's own state is saved even when its painter is inactive, so saves and restores still
// pair up on a layer that got no pixels.
void Canvas::save() {
    if (!impl_ || impl_->levels.empty()) {
        return;
    }
    PaintLevel& level = impl_->top();
    level.saved.push_back(level.state);
    if (level.painter.isActive()) {
        level.painter.save();
    }
}

void Canvas::restore() {
    // A restore with no matching save on the top level is ignored. Each level keeps its own saves,
    // so saves made inside a layer end with it.
    if (!impl_ || impl_->levels.empty() || impl_->top().saved.empty()) {
        return;
    }
    PaintLevel& level = impl_->top();
    level.state = level.saved.back();
    level.saved.pop_back();
    if (level.painter.isActive()) {
        level.painter.restore();
    }
}

void Canvas::translate(double dx, double dy) {
    if (!impl_ || !impl_->active() || !std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    impl_->painter().translate(dx, dy);
}

void Canvas::scale(double sx, double sy) {
    if (!impl_ || !impl_->active() || !std::isfinite(sx) || !std::isfinite(sy)) {
        return;
    }
    impl_->painter().scale(sx, sy);
}

void Canvas::clipToRect(Rect rect) {
    if (!impl_ || !impl_->active() || !isFinite(rect)) {
        return;
    }
    // An empty rectangle clips everything away, as intersecting with nothing should.
    impl_->painter().setClipRect(toQRect(rect.isEmpty() ? Rect{} : rect), Qt::IntersectClip);
}

void Canvas::clipToRoundedRect(Rect rect, double cornerRadius) {
    // Same empty-rectangle rule as `clipToRect`, then the clip is applied as a path.
    clipToPath(Path().addRoundedRect(rect.isEmpty() ? Rect{} : rect, cornerRadius));
}

void Canvas::clipToPath(const Path& path) {
    if (!impl_ || !impl_->active()) {
        return;
    }
    // A path that cannot be drawn clips everything away rather than nothing.
    const QPainterPath qpath = toQPath(path).value_or(QPainterPath());
    impl_->painter().setClipPath(qpath, Qt::IntersectClip);
}

void Canvas::setOpacity(double opacity) {
    if (!impl_ || !impl_->active()) {
        return;
    }
    // Replaces the painter's opacity rather than multiplying it; `restore` brings back the earlier
    // value.
    impl_->painter().setOpacity(unit(opacity));
}

void Canvas::setBlendMode(BlendMode mode) {
    if (!impl_ || impl_->levels.empty()) {
        return;
    }
    // Also kept in the level's state, so a layer begun later composites with this mode.
    impl_->top().state.blend = mode;
    if (impl_->active()) {
        impl_->painter().setCompositionMode(toQMode(mode));
    }
}

void Canvas::setShadow(std::optional<Shadow> shadow) {
    if (!impl_ || impl_->levels.empty()) {
        return;
    }
    if (shadow) {
        // A non-finite or negative radius becomes 0 and non-finite offsets become 0, so the shadow
        // code never sees NaN.
        shadow->radius = std::isfinite(shadow->radius) ? std::max(shadow->radius, 0.0) : 0.0;
        shadow->offsetX = std::isfinite(shadow->offsetX) ? shadow->offsetX : 0.0;
        shadow->offsetY = std::isfinite(shadow->offsetY) ? shadow->offsetY : 0.0;
    }
    impl_->top().state.shadow = shadow;
}

// The layer takes pixels only for the part of the parent's device that both the bounds and the
// current clip cover, mapped to device pixels. It therefore costs no more than the area it can
// reach.
void Canvas::beginTransparencyLayer(std::optional<Rect> bounds, double opacity) {
    if (!impl_ || impl_->levels.empty()) {
        return;
    }
    PaintLevel& parent = impl_->top();
    auto layer = std::make_unique<PaintLevel>();
    layer->opacity = unit(opacity);
    // The parent's blend and shadow are captured now and used when the layer ends. The layer's own
    // state starts with normal blend and no shadow, so what is drawn inside casts no shadow of its
    // own; the shadow is cast once for the whole layer.
    layer->blend = parent.state.blend;
    layer->shadow = parent.state.shadow;
    // An unbounded layer covers the whole device; non-finite bounds, or an inactive parent, give a
    // layer without pixels.
    if (parent.painter.isActive() && (!bounds || isFinite(*bounds))) {
        const QTransform transform = parent.painter.worldTransform();
        const QPaintDevice* device = parent.painter.device();
        QRect area(0, 0, device->width(), device->height());
        if (bounds) {
            // mapRect gives the axis-aligned box of the transformed bounds, and toAlignedRect
            // rounds it outward to whole pixels.
            area &= transform.mapRect(toQRect(*bounds)).toAlignedRect();
        }
        if (parent.painter.hasClipping()) {
            area &= transform.mapRect(parent.painter.clipBoundingRect()).toAlignedRect();
        }
        if (!area.isEmpty()) {
            // Levels below this one: the canvas's own and the layers open over it.
            const std::size_t depth = impl_->levels.size() - 1;
            // With only the base level open, depth is 0, so the first layer uses layerMemory[0]
            // and a layer nested in it uses layerMemory[1].
            if (impl_->layerMemory.size() <= depth) {
                impl_->layerMemory.resize(depth + 1);
            }
            layer->surface = impl_->layerMemory[depth].surface(area.width(), area.height());
        }
        if (!layer->surface.isNull()) {
            layer->origin = area.topLeft();
            QPainter& painter = layer->painter;
            painter.begin(&layer->surface);
            configure(painter);
            // The parent's transform, then a shift that makes the area's top-left pixel 0,0 of the
            // layer, so user coordinates land on the same pixels they would on the parent.
            painter.setWorldTransform(transform * QTransform::fromTranslate(-area.x(), -area.y()));
            if (parent.painter.hasClipping()) {
                // The clip path is in logical coordinates, which the layer shares with its parent,
                // so the same path clips the same pixels.
                painter.setClipPath(parent.painter.clipPath());
            }
        }
    }
    // A layer with no room still counts, so that its end matches; drawing into it does nothing.
    impl_->levels.push_back(std::move(layer));
}

void Canvas::endTransparencyLayer() {
    if (!impl_ || impl_->levels.size() < 2) {
        return;
    }
    // Popped before compositing, so `impl_->painter()` below is the parent's.
    std::unique_ptr<PaintLevel> layer = std::move(impl_->levels.back());
    impl_->levels.pop_back();
    // A layer without pixels leaves nothing to composite.
    if (!layer->painter.isActive()) {
        return;
    }
    layer->painter.end();
    QPainter& painter = impl_->painter();
    if (!painter.isActive()) {
        return;
    }
    painter.save();
    // The layer's pixels and `origin` are already in device pixels.
    painter.resetTransform();
    // Multiplies into the opacity in force: 0.5 in force and a layer of 0.5 composite at 0.25.
    painter.setOpacity(painter.opacity() * layer->opacity);
    painter.setCompositionMode(toQMode(layer->blend));
    if (layer->shadow) {
        const double scale = impl_->scale;
        // The radius is converted to pixels and halved, the same conversion `blurBehind` makes for
        // its deviation. The shadow picture is larger than the layer by `margin` on each side,
        // hence the shift back by `margin`.
        const ShadowPicture shadow = makeShadowPicture(layer->surface, layer->shadow->color,
                                                       layer->shadow->radius * scale / 2, impl_->blur);
        // Drawn before the layer's own pixels, so the content lies on its shadow; the offsets in
        // points are scaled to pixels.
        if (!shadow.image.isNull()) {
            painter.drawImage(QPointF(layer->origin.x() - shadow.margin + layer->shadow->offsetX * scale,
                                      layer->origin.y() - shadow.margin + layer->shadow->offsetY * scale),
                              shadow.image);
        }
    }
    painter.drawImage(layer->origin, layer->surface);
    painter.restore();
}

// Runs `draw` with the painter that draws now; while a shadow is set, inside a layer of `bounds` that
// casts it.
template <class Draw>
void Canvas::paint(std::optional<Rect> bounds, Draw&& draw) {
    if (!impl_ || !impl_->active()) {
        return;
    }
    // No shadow in force: the draw goes straight to the current painter, without a layer.
    if (!impl_->castsShadow()) {
        draw(impl_->painter());
        return;
    }
    // The bounds limit how many pixels the layer takes; with none, the layer covers the whole
    // device.
    beginTransparencyLayer(bounds);
    // The layer may have no pixels, for instance when the bounds lie off the device. Nothing is
    // drawn then, but the layer is still ended.
    if (impl_->active()) {
        draw(impl_->painter());
    }
    endTransparencyLayer();
}

void Canvas::fillRect(Rect rect, Color color) {
    if (!isDrawableRect(rect)) {
        return;
    }
    paint(rect, [&](QPainter& p) { p.fillRect(toQRect(rect), toQColor(color)); });
}

void Canvas::fillRect(Rect rect, const LinearGradient& gradient) {
    if (!isDrawableRect(rect)) {
        return;
    }
    if (auto brush = toQBrush(gradient)) {
        paint(rect, [&](QPainter& p) { p.fillRect(toQRect(rect), *brush); });
    }
}

void Canvas::fillRect(Rect rect, const RadialGradient& gradient) {
    if (!isDrawableRect(rect)) {
        return;
    }
    if (auto brush = toQBrush(gradient)) {
        paint(rect, [&](QPainter& p) { p.fillRect(toQRect(rect), *brush); });
    }
}

void Canvas::strokeRect(Rect rect, Color color, double lineWidth) {
    if (!isFinite(rect)) {
        return;
    }
    // Only finiteness is tested here, so an empty rectangle still strokes; `strokePath` judges the
    // width.
    strokePath(Path().addRect(rect), color, lineWidth);
}

void Canvas::fillRoundedRect(Rect rect, double cornerRadius, Color color) {
    if (!isDrawableRect(rect)) {
        return;
    }
    fillPath(Path().addRoundedRect(rect, cornerRadius), color);
}

void Canvas::strokeRoundedRect(Rect rect, double cornerRadius, Color color, double lineWidth) {
    if (!isFinite(rect)) {
        return;
    }
    strokePath(Path().addRoundedRect(rect, cornerRadius), color, lineWidth);
}

void Canvas::fillEllipse(Rect rect, Color color) {
    if (!isDrawableRect(rect)) {
        return;
    }
    fillPath(Path().addEllipse(rect), color);
}

void Canvas::strokeEllipse(Rect rect, Color color, double lineWidth) {
    if (!isFinite(rect)) {
        return;
    }
    strokePath(Path().addEllipse(rect), color, lineWidth);
}

void Canvas::fillPath(const Path& path, Color color) {
    if (path.isEmpty()) {
        return;
    }
    if (auto qpath = toQPath(path)) {
        // A Bézier curve lies inside its control points' hull, so a shadow layer over their bounds
        // holds all of the fill.
        paint(path.controlPointBounds(), [&](QPainter& p) { p.fillPath(*qpath, toQColor(color)); });
    }
}

void Canvas::fillPath(const Path& path, const LinearGradient& gradient) {
    if (path.isEmpty()) {
        return;
    }
    auto qpath = toQPath(path);
    auto brush = toQBrush(gradient);
    if (qpath && brush) {
        paint(path.controlPointBounds(), [&](QPainter& p) { p.fillPath(*qpath, *brush); });
    }
}

void Canvas::fillPath(const Path& path, const RadialGradient& gradient) {
    if (path.isEmpty()) {
        return;
    }
    auto qpath = toQPath(path);
    auto brush = toQBrush(gradient);
    if (qpath && brush) {
        paint(path.controlPointBounds(), [&](QPainter& p) { p.fillPath(*qpath, *brush); });
    }
}

void Canvas::strokePath(const Path& path, Color color, double lineWidth) {
    if (path.isEmpty() || !isDrawableWidth(lineWidth)) {
        return;
    }
    if (auto qpath = toQPath(path)) {
        const QPen pen(QBrush(toQColor(color)), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt's default miter limit reaches twice the line width from the join.
        paint(grown(path.controlPointBounds(), 2 * lineWidth),
              [&](QPainter& p) { p.strokePath(*qpath, pen); });
    }
}

void Canvas::strokePath(const Path& path, Color color, const StrokeStyle& style) {
    strokePath(path, QBrush(toQColor(color)), style);
}

void Canvas::strokePath(const Path& path, const LinearGradient& gradient, const StrokeStyle& style) {
    if (auto brush = toQBrush(gradient)) {
        strokePath(path, *brush, style);
    }
}

void Canvas::strokePath(const Path& path, const QBrush& brush, const StrokeStyle& style) {
    if (path.isEmpty()) {
        return;
    }
    auto qpath = toQPath(path);
    auto pen = toQPen(brush, style);
    if (qpath && pen) {
        // Room for the stroke's spread beyond the path's bounds: width 2 with limit 4 gives 2 * (4
        // / 2 + 1) = 6 points on each side.
        const double reach = style.lineWidth * (pen->miterLimit() / 2 + 1);
        paint(grown(path.controlPointBounds(), reach), [&](QPainter& p) { p.strokePath(*qpath, *pen); });
    }
}

void Canvas::drawText(std::string_view text, Point baseline, const Font& font, Color color) {
    if (!impl_ || !impl_->active() || text.empty() || !isFinite(baseline) || !std::isfinite(font.size) ||
        font.size <= 0 || !fontsAvailable()) {
        return;
    }
    paint(std::nullopt, [&](QPainter& painter) {
        const QFont qfont = makeQFont(font);
        painter.setFont(qfont);
        painter.setPen(QPen(toQColor(color)));
        double width = 0;
        const std::vector<TextRun> runs =
            layoutRuns(toQString(text), makeFontMetrics(qfont), font.monospacedDigits, width);
        // Each run is drawn at its own x offset from the baseline's start, on the same baseline.
        for (const TextRun& run : runs) {
            painter.drawText(QPointF(baseline.x + run.x, baseline.y), run.text);
        }
    });
}

void Canvas::drawText(std::string_view text, Rect rect, const Font& font, Color color,
                      HorizontalAlignment horizontal, VerticalAlignment vertical) {
    if (!isFinite(rect) || text.empty()) {
        return;
    }
    const TextMetrics metrics = QtTextMeasurer::shared().measure(text, font);
    double x = rect.minX();
    switch (horizontal) {
        case HorizontalAlignment::leading:
            break;
        case HorizontalAlignment::center:
            // A text 40 wide in a rectangle from 0 to 100 starts at 30.
            x = rect.midX() - metrics.width / 2;
            break;
        case HorizontalAlignment::trailing:
            x = rect.maxX() - metrics.width;
            break;
    }
    // Top, the default: the baseline sits one ascent below the rectangle's top.
    double y = rect.minY() + metrics.ascent;
    switch (vertical) {
        case VerticalAlignment::top:
            break;
        case VerticalAlignment::center:
            // The line's height is centred and the baseline placed an ascent below the line's top.
            // For example, rectangle height 20 and line height 12 with ascent 9 give y = minY + 4
            // + 9.
            y = rect.minY() + (rect.height() - metrics.height()) / 2 + metrics.ascent;
            break;
        case VerticalAlignment::bottom:
            // Bottom: the baseline sits one descent above the rectangle's bottom.
            y = rect.maxY() - metrics.descent;
            break;
    }
    drawText(text, Point{x, y}, font, color);
}

void Canvas::drawImage(const Image& image, Rect destination, const ImageStyle& style) {
    if (image.isEmpty() || !isDrawableRect(destination)) {
        return;
    }
    // With a template tint the image goes through `makeTemplateMask` with that tint, otherwise
    // through `wrapImage`; a null result draws nothing.
    const QImage source =
        style.templateTint ? makeTemplateMask(image, *style.templateTint) : wrapImage(image);
    if (source.isNull()) {
        return;
    }
    paint(destination, [&](QPainter& painter) {
        // The save keeps this image's opacity and smoothing from outliving the draw.
        painter.save();
        painter.setOpacity(painter.opacity() * unit(style.opacity));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, style.smooth);
        // The whole source is stretched to fill the destination.
        painter.drawImage(toQRect(destination), source, QRectF(0, 0, source.width(), source.height()));
        painter.restore();
    });
}

// The standard deviation, in pixels, at which a blur runs on a shrunk picture.
constexpr double kBlurDetailPixels = 4;

void Canvas::blurBehind(Rect rect, double cornerRadius, double radius) {
    if (!impl_ || !impl_->active() || !isDrawableRect(rect) || !std::isfinite(radius) || radius <= 0) {
        return;
    }
    const std::optional<QPainterPath> shape = toQPath(Path().addRoundedRect(rect, cornerRadius));
    if (!shape) {
        return;
    }
    QPainter& painter = impl_->painter();
    // The pixels under the top level: the canvas's surface, or the open layer's own. An active
    // layer always has pixels.
    QImage& pixels = impl_->levels.size() == 1 ? impl_->surface : impl_->top().surface;
    const QTransform transform = painter.worldTransform();
    // The rectangle in device pixels, cut to the pixels and then to the clip's box.
    QRect area = transform.mapRect(toQRect(rect)).toAlignedRect() & pixels.rect();
    if (painter.hasClipping()) {
        area &= transform.mapRect(painter.clipBoundingRect()).toAlignedRect();
    }
    if (area.isEmpty()) {
        return;
    }
    // The blur reaches three standard deviations beyond the area, so what lies just outside it blends in.
    const double sigma = radius * impl_->scale / 2;
    // For example, radius 8 at scale 2 gives sigma 8 and a reach of ceil(24) + 1 = 25 pixels.
    const int reach = static_cast<int>(std::ceil(3 * sigma)) + 1;
    const QRect sampled = area.adjusted(-reach, -reach, reach, reach) & pixels.rect();
    // A wide blur keeps no detail finer than a few pixels of its own, so it runs on a picture shrunk to
    // where its deviation is about that, and the result is stretched back smoothly: the same look for a
    // fraction of the work.
    const int shrink = std::max(1, static_cast<int>(sigma / kBlurDetailPixels));
    // The sampled pixels as they lie in the surface, read where they are rather than copied first.
    const QImage source(pixels.constBits() + static_cast<qsizetype>(sampled.y()) * pixels.bytesPerLine() +
                            static_cast<qsizetype>(sampled.x()) * 4,
                        sampled.width(), sampled.height(), pixels.bytesPerLine(), pixels.format());
    QImage blurred;
    // Sigma 8 gives a shrink of 2, so the picture is halved and blurred at deviation 4; sigma 3
    // gives a shrink of 1, at full size.
    if (shrink > 1) {
        blurred = source.scaled(std::max(1, sampled.width() / shrink), std::max(1, sampled.height() / shrink),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        // At full size the sampled pixels are copied into `behind`, because the blur works in
        // place and the surface around the shape must stay sharp.
        blurred = impl_->behind.surface(sampled.width(), sampled.height());
        if (blurred.isNull()) {
            return;
        }
        const auto rowBytes = static_cast<std::size_t>(sampled.width()) * 4;
        for (int y = 0; y < sampled.height(); ++y) {
            // Copied row by row, because the source's rows lie a whole surface row apart.
            std::memcpy(blurred.scanLine(y), source.constScanLine(y), rowBytes);
        }
    }
    // The deviation shrinks with the picture: 8 on a picture half as wide becomes 4.
    blurInPlace(blurred, sigma * blurred.width() / sampled.width(), impl_->blur);
    painter.save();
    // Only the rounded shape takes the blurred pixels; the ring sampled around it stays as it was.
    painter.setClipPath(*shape, Qt::IntersectClip);
    // `sampled` is in device pixels, so the draw needs no transform.
    painter.resetTransform();
    // The blurred pixels replace the sharp ones (weighted by the opacity and the clip's soft edge).
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Drawing into the sampled rectangle stretches a shrunk picture back to full size.
    painter.drawImage(QRectF(sampled), blurred);
    painter.restore();
}

}  // namespace ombrix::render
