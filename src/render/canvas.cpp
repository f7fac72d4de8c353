#include "render/canvas.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "render/qt_font.h"
#include "render/qt_image_bridge.h"
#include "render/qt_text_measurer.h"
#include "render/render_setup.h"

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
    result.setFillRule(Qt::WindingFill);
    for (const Path::Element& e : path.elements()) {
        using Kind = Path::Element::Kind;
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

std::optional<QBrush> toQBrush(const LinearGradient& gradient) {
    if (!isFinite(gradient.start) || !isFinite(gradient.end)) {
        return std::nullopt;
    }
    std::vector<LinearGradient::Stop> stops = gradient.stops;
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return unit(a.location) < unit(b.location); });
    QLinearGradient ramp(toQPoint(gradient.start), toQPoint(gradient.end));
    QGradientStops qstops;
    for (const auto& stop : stops) {
        qstops.append({unit(stop.location), toQColor(stop.color)});
    }
    ramp.setStops(qstops);
    return QBrush(ramp);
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
    }
    return QPainter::CompositionMode_SourceOver;
}

}  // namespace

struct Canvas::Impl {
    QImage surface;
    QPainter painter;
    double scale = 1;
    int savedStates = 0;
    // The target itself when no surface could be made, so `image()` still answers it.
    Image unpainted;

    bool active() const { return painter.isActive(); }
};

Canvas::Canvas(const Image& target) : impl_(std::make_unique<Impl>()) {
    // The first canvas on the main thread sets up fonts, so text drawn later on other threads works.
    if (!isInitialized()) {
        initialize();
    }
    impl_->scale = target.scale();
    impl_->surface = makeSurface(target);
    if (impl_->surface.isNull()) {
        impl_->unpainted = target;
        return;
    }
    impl_->painter.begin(&impl_->surface);
    impl_->painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                  QPainter::SmoothPixmapTransform);
    impl_->painter.scale(impl_->scale, impl_->scale);
}

Canvas::~Canvas() {
    if (impl_ && impl_->active()) {
        impl_->painter.end();
    }
}

Canvas::Canvas(Canvas&& other) noexcept = default;

Canvas& Canvas::operator=(Canvas&& other) noexcept {
    if (this != &other) {
        if (impl_ && impl_->active()) {
            impl_->painter.end();
        }
        impl_ = std::move(other.impl_);
    }
    return *this;
}

Image Canvas::image() const {
    if (!impl_) {
        return Image();
    }
    if (impl_->surface.isNull()) {
        return impl_->unpainted;
    }
    return imageFromSurface(impl_->surface, impl_->scale);
}

Size Canvas::size() const {
    if (!impl_) {
        return Size{};
    }
    const Image& source = impl_->unpainted;
    if (impl_->surface.isNull()) {
        return Size{source.pointWidth(), source.pointHeight()};
    }
    return Size{impl_->surface.width() / impl_->scale, impl_->surface.height() / impl_->scale};
}

double Canvas::scale() const {
    return impl_ ? impl_->scale : 1.0;
}

void Canvas::save() {
    if (!impl_ || !impl_->active()) {
        return;
    }
    impl_->painter.save();
    ++impl_->savedStates;
}

void Canvas::restore() {
    if (!impl_ || !impl_->active() || impl_->savedStates == 0) {
        return;
    }
    impl_->painter.restore();
    --impl_->savedStates;
}

void Canvas::translate(double dx, double dy) {
    if (!impl_ || !impl_->active() || !std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    impl_->painter.translate(dx, dy);
}

void Canvas::scale(double sx, double sy) {
    if (!impl_ || !impl_->active() || !std::isfinite(sx) || !std::isfinite(sy)) {
        return;
    }
    impl_->painter.scale(sx, sy);
}

void Canvas::clipToRect(Rect rect) {
    if (!impl_ || !impl_->active() || !isFinite(rect)) {
        return;
    }
    // An empty rectangle clips everything away, as intersecting with nothing should.
    impl_->painter.setClipRect(toQRect(rect.isEmpty() ? Rect{} : rect), Qt::IntersectClip);
}

void Canvas::clipToRoundedRect(Rect rect, double cornerRadius) {
    clipToPath(Path().addRoundedRect(rect.isEmpty() ? Rect{} : rect, cornerRadius));
}

void Canvas::clipToPath(const Path& path) {
    if (!impl_ || !impl_->active()) {
        return;
    }
    // A path that cannot be drawn clips everything away rather than nothing.
    const QPainterPath qpath = toQPath(path).value_or(QPainterPath());
    impl_->painter.setClipPath(qpath, Qt::IntersectClip);
}

void Canvas::setOpacity(double opacity) {
    if (!impl_ || !impl_->active()) {
        return;
    }
    impl_->painter.setOpacity(unit(opacity));
}

void Canvas::setBlendMode(BlendMode mode) {
    if (!impl_ || !impl_->active()) {
        return;
    }
    impl_->painter.setCompositionMode(toQMode(mode));
}

void Canvas::fillRect(Rect rect, Color color) {
    if (!impl_ || !impl_->active() || !isDrawableRect(rect)) {
        return;
    }
    impl_->painter.fillRect(toQRect(rect), toQColor(color));
}

void Canvas::fillRect(Rect rect, const LinearGradient& gradient) {
    if (!impl_ || !impl_->active() || !isDrawableRect(rect)) {
        return;
    }
    if (auto brush = toQBrush(gradient)) {
        impl_->painter.fillRect(toQRect(rect), *brush);
    }
}

void Canvas::strokeRect(Rect rect, Color color, double lineWidth) {
    if (!isFinite(rect)) {
        return;
    }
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
    if (!impl_ || !impl_->active() || path.isEmpty()) {
        return;
    }
    if (auto qpath = toQPath(path)) {
        impl_->painter.fillPath(*qpath, toQColor(color));
    }
}

void Canvas::fillPath(const Path& path, const LinearGradient& gradient) {
    if (!impl_ || !impl_->active() || path.isEmpty()) {
        return;
    }
    auto qpath = toQPath(path);
    auto brush = toQBrush(gradient);
    if (qpath && brush) {
        impl_->painter.fillPath(*qpath, *brush);
    }
}

void Canvas::strokePath(const Path& path, Color color, double lineWidth) {
    if (!impl_ || !impl_->active() || path.isEmpty() || !isDrawableWidth(lineWidth)) {
        return;
    }
    if (auto qpath = toQPath(path)) {
        const QPen pen(QBrush(toQColor(color)), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        impl_->painter.strokePath(*qpath, pen);
    }
}

void Canvas::drawText(std::string_view text, Point baseline, const Font& font, Color color) {
    if (!impl_ || !impl_->active() || text.empty() || !isFinite(baseline) || !std::isfinite(font.size) ||
        font.size <= 0 || !fontsAvailable()) {
        return;
    }
    QPainter& painter = impl_->painter;
    painter.setFont(makeQFont(font));
    painter.setPen(QPen(toQColor(color)));
    painter.drawText(toQPoint(baseline), toQString(text));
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
            x = rect.midX() - metrics.width / 2;
            break;
        case HorizontalAlignment::trailing:
            x = rect.maxX() - metrics.width;
            break;
    }
    double y = rect.minY() + metrics.ascent;
    switch (vertical) {
        case VerticalAlignment::top:
            break;
        case VerticalAlignment::center:
            y = rect.minY() + (rect.height() - metrics.height()) / 2 + metrics.ascent;
            break;
        case VerticalAlignment::bottom:
            y = rect.maxY() - metrics.descent;
            break;
    }
    drawText(text, Point{x, y}, font, color);
}

void Canvas::drawImage(const Image& image, Rect destination, const ImageStyle& style) {
    if (!impl_ || !impl_->active() || image.isEmpty() || !isDrawableRect(destination)) {
        return;
    }
    const QImage source =
        style.templateTint ? makeTemplateMask(image, *style.templateTint) : wrapImage(image);
    if (source.isNull()) {
        return;
    }
    QPainter& painter = impl_->painter;
    painter.save();
    painter.setOpacity(painter.opacity() * unit(style.opacity));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, style.smooth);
    painter.drawImage(toQRect(destination), source, QRectF(0, 0, source.width(), source.height()));
    painter.restore();
}

}  // namespace ombrix::render
