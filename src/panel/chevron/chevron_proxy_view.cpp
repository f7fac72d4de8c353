/*
 * Keeps three pieces of state: the laid-out proxy list, the set of keys still live, and the index
 * of a pressed proxy. setProxies replaces the layout and makes every proxy live. refreshProxies
 * only swaps records in place and can shrink the live set. Frames come from segmentFrames over the
 * widths, shifted to the leading edge of the button's image. Hit testing, the mouse handlers and
 * drawing all share that geometry. Redraws and whether presses are taken go through the weakly
 * held overlay host and are skipped once it is gone.
 */
#include "panel/chevron/chevron_proxy_view.h"

#include <cmath>

#include "panel/chevron/chevron_badge_geometry.h"
#include "panel/chevron/chevron_overlay_host.h"
#include "platform/application.h"

namespace ombrix {

namespace {

// The pressed highlight is the proxy's frame inset by 1 point sideways and 2 vertically, with
// corners of radius 4, in the selected-content colour at 0.35 alpha.
constexpr double kPressedInsetX = 1;
constexpr double kPressedInsetY = 2;
constexpr double kPressedRadius = 4;
constexpr double kPressedAlpha = 0.35;
// White backing behind a light-bar picture on a dark bar, black behind a dark-bar picture on a
// light bar.
constexpr double kLightBackingAlpha = 0.75;
constexpr double kDarkBackingAlpha = 0.6;
// The system's selected-content background colour.
constexpr render::Color kSelectedContent{0.0, 0.392, 0.882, 1};

}  // namespace

void ChevronProxyView::markNeedsDisplay() {
    if (auto host = host_.lock()) {
        host->setNeedsDisplay();
    }
}

void ChevronProxyView::updatePresses() {
    if (auto host = host_.lock()) {
        // Presses reach the view only while it shows something to press.
        host->setTakesPresses(!live_.empty());
    }
}

// Without a host, the view's own bounds.
Rect ChevronProxyView::viewBounds() const {
    if (auto host = host_.lock()) {
        return host->bounds();
    }
    return bounds();
}

std::vector<double> ChevronProxyView::widths() const {
    std::vector<double> result;
    result.reserve(proxies_.size());
    for (const ChevronProxy& proxy : proxies_) {
        result.push_back(proxy.width);
    }
    return result;
}

// Proxies start at the left edge of the button's image rect when it has one. Otherwise they start
// at the left edge of an image centred in bounds, e.g. midX − 8 for a 16-point image. Without a
// button they start at the bounds' left edge.
double ChevronProxyView::leadingEdge(const Rect& bounds) const {
    if (!button_) {
        return bounds.minX();
    }
    const Rect imageRect = button_->imageRect();
    if (!imageRect.isEmpty()) {
        return imageRect.minX();
    }
    std::optional<Image> image = button_->image();
    const double width = image ? image->pointWidth() : 0;
    return bounds.midX() - width / 2;
}

void ChevronProxyView::setProxies(std::vector<ChevronProxy> proxies) {
    // The press index points into the old list, so it is dropped when any key or width moves; a
    // list with the same layout keeps it.
    if (!sameProxyLayout(proxies, proxies_)) {
        pressed_.reset();
    }
    proxies_ = std::move(proxies);
    live_.clear();
    for (const ChevronProxy& proxy : proxies_) {
        live_.insert(proxy.key);
    }
    updatePresses();
    markNeedsDisplay();
}

// Each shown proxy takes the first fresh record with its key. A shown proxy absent from the fresh
// list keeps its place and width but leaves the live set, so it stops being drawn or hit while its
// room stays. Fresh keys not already shown are ignored.
void ChevronProxyView::refreshProxies(const std::vector<ChevronProxy>& proxies) {
    std::set<std::string> live;
    for (ChevronProxy& shown : proxies_) {
        for (const ChevronProxy& fresh : proxies) {
            if (fresh.key == shown.key) {
                shown = fresh;
                live.insert(fresh.key);
                break;
            }
        }
    }
    if (live != live_) {
        live_ = std::move(live);
        // A press survives only while its proxy is still live; the size check keeps the index
        // inside the list.
        if (pressed_ && (*pressed_ >= proxies_.size() || !live_.count(proxies_[*pressed_].key))) {
            pressed_.reset();
        }
    }
    updatePresses();
    markNeedsDisplay();
}

std::vector<Rect> ChevronProxyView::proxyFrames(const Rect& bounds) const {
    const double leading = leadingEdge(bounds);
    // The segment frames are relative, so each is offset by the leading edge and the bounds' minY.
    std::vector<Rect> frames = segmentFrames(widths(), bounds.height());
    for (Rect& frame : frames) {
        frame = frame.offsetBy(leading, bounds.minY());
    }
    return frames;
}

std::optional<size_t> ChevronProxyView::proxyIndex(Point point, const Rect& bounds) const {
    // Points on the top and bottom edges still count; only points beyond them miss.
    if (point.y < bounds.minY() || point.y > bounds.maxY()) {
        return std::nullopt;
    }
    std::optional<size_t> index = segmentIndex(widths(), point.x - leadingEdge(bounds));
    // A segment whose proxy is no longer live is treated as empty space.
    if (!index || !live_.count(proxies_[*index].key)) {
        return std::nullopt;
    }
    return index;
}

std::optional<ChevronProxy> ChevronProxyView::proxy(Point screenPoint,
                                                    const std::optional<Rect>& windowFrame) const {
    if (isHidden() || !windowFrame) {
        return std::nullopt;
    }
    // Converts the screen point into the window's coordinates and hit-tests against a rect of the
    // window's size at the origin.
    const Point inView{screenPoint.x - windowFrame->minX(), screenPoint.y - windowFrame->minY()};
    std::optional<size_t> index = proxyIndex(inView, Rect(Point{}, windowFrame->size));
    if (!index) {
        return std::nullopt;
    }
    return proxies_[*index];
}

bool ChevronProxyView::hitTest(Point point) const {
    if (isHidden()) {
        return false;
    }
    // Only points over a live proxy belong to the view; any other press falls through.
    return proxyIndex(point, viewBounds()).has_value();
}

void ChevronProxyView::mouseDown(const ui::MouseEvent& event) {
    if (event.modifiers & ModifierFlag::command) {
        // A ⌘-press belongs to the status item, so the person can ⌘-drag the chevron from a proxy too.
        if (auto host = host_.lock()) {
            host->passCommandPressToButton();
        }
        return;
    }
    // A press off any live proxy stores nullopt, so the matching mouse-up runs nothing.
    pressed_ = proxyIndex(event.location, viewBounds());
    markNeedsDisplay();
}

void ChevronProxyView::mouseUp(const ui::MouseEvent& event) {
    std::optional<size_t> pressed = pressed_;
    // Cleared and redrawn before any check, so every release removes the highlight.
    pressed_.reset();
    markNeedsDisplay();
    if (!pressed || *pressed >= proxies_.size()) {
        return;
    }
    std::optional<size_t> released = proxyIndex(event.location, viewBounds());
    // Acts only when released over the same index, which proxyIndex returns only for a live proxy.
    if (released == pressed && proxies_[*pressed].onClick) {
        // The action may replace the list; it runs on a copy.
        std::function<void()> onClick = proxies_[*pressed].onClick;
        onClick();
    }
}

void ChevronProxyView::draw(render::Canvas& canvas, const Rect& bounds) {
    // Without a button the bar counts as light.
    const bool darkBar = button_ && isDark(button_->effectiveAppearance());
    const std::vector<Rect> frames = proxyFrames(bounds);
    for (size_t i = 0; i < proxies_.size() && i < frames.size(); ++i) {
        const ChevronProxy& proxy = proxies_[i];
        if (!live_.count(proxy.key)) {
            continue;
        }
        const Rect& frame = frames[i];
        if (pressed_ == i) {
            canvas.fillRoundedRect(
                frame.insetBy(kPressedInsetX, kPressedInsetY), kPressedRadius,
                render::Color{kSelectedContent.r, kSelectedContent.g, kSelectedContent.b, kPressedAlpha});
        }
        const double w = proxy.image.pointWidth();
        const double h = proxy.image.pointHeight();
        // The picture is centred in its frame with offsets rounded to whole points; e.g. a 20-wide
        // frame and a 15-wide picture give round(2.5) = 3.
        const Rect picture(frame.minX() + std::round((frame.width() - w) / 2),
                           frame.minY() + std::round((frame.height() - h) / 2), w, h);
        // A backing, outset 2 points on each side, is drawn only when the picture's bar tone is
        // the opposite of the bar it now sits on.
        if (proxy.barTone == GlyphExtractor::BarTone::light && darkBar) {
            canvas.fillRoundedRect(picture.insetBy(-kBackingOutset, -kBackingOutset), kBackingRadius,
                                   render::Color{1, 1, 1, kLightBackingAlpha});
        } else if (proxy.barTone == GlyphExtractor::BarTone::dark && !darkBar) {
            canvas.fillRoundedRect(picture.insetBy(-kBackingOutset, -kBackingOutset), kBackingRadius,
                                   render::Color{0, 0, 0, kDarkBackingAlpha});
        }
        render::ImageStyle style;
        if (proxy.isTemplate) {
            // A template takes the label colour of the bar it sits on.
            style.templateTint = darkBar ? render::Color::white() : render::Color{0, 0, 0, 0.85};
        }
        // The canvas runs upward here; pictures are stored top row first.
        canvas.save();
        // Translating by minY + maxY and flipping maps y to minY + maxY − y, swapping the
        // picture's top and bottom within the same rect.
        canvas.translate(0, picture.minY() + picture.maxY());
        canvas.scale(1, -1);
        canvas.drawImage(proxy.image, picture, style);
        canvas.restore();
    }
}

}  // namespace ombrix
