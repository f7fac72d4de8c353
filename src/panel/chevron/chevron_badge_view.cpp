/*
 * Draws the chevron's notification dot in its tint over the button's glyph and fades it in and out
 * on request. `update` and `stopBreathing` change the state and ask the host for a redraw.
 * `breathe` spawns a coroutine that samples the clock each frame, writes `opacity_`, and ends
 * after its cycles, on cancellation, or once the view is gone. `draw` reads the state only when
 * the host redraws.
 */
#include "panel/chevron/chevron_badge_view.h"

#include <cmath>
#include <numbers>

#include "panel/chevron/chevron_badge_geometry.h"
#include "panel/chevron/chevron_count_image.h"
#include "panel/chevron/chevron_overlay_host.h"
#include "runtime/runtime.h"

namespace ombrix {

double breathingOpacity(double t, double period, int cycles) {
    // With no period, or outside the span from 0 to period × cycles, the dot is opaque. Inside it
    // follows a cosine: with period 1 and t 0.5 this gives (1 + cos π) / 2 = 0.
    if (period > 0 && t > 0 && t < period * cycles) {
        return (1 + std::cos(2 * std::numbers::pi * std::fmod(t, period) / period)) / 2;
    }
    return 1;
}

ChevronBadgeView::~ChevronBadgeView() {
    if (breathTask_) {
        breathTask_->cancel();
    }
}

void ChevronBadgeView::markNeedsDisplay() {
    if (auto host = host_.lock()) {
        host->setNeedsDisplay();
    }
}

void ChevronBadgeView::update(bool showsDot, std::optional<RGBAColor> tint) {
    // An unchanged dot and tint cost no redraw.
    if (showsDot == showsDot_ && tint == tint_) {
        return;
    }
    // Hiding the dot ends any breathing and restores full opacity, so the dot shows fully opaque
    // the next time.
    if (!showsDot) {
        stopBreathing();
    }
    showsDot_ = showsDot;
    tint_ = tint;
    markNeedsDisplay();
}

void ChevronBadgeView::stopBreathing() {
    if (breathTask_) {
        breathTask_->cancel();
        breathTask_.reset();
    }
    if (opacity_ != 1) {
        opacity_ = 1;
        markNeedsDisplay();
    }
}

void ChevronBadgeView::breathe(int cycles, Duration period) {
    if (!showsDot_) {
        return;
    }
    // A restart cancels the running task, so only one task writes `opacity_` at a time.
    if (breathTask_) {
        breathTask_->cancel();
    }
    breathTask_ = spawn(runBreathing(weak_from_this(), cycles, period, Runtime::current().clock().now()));
}

Task<void> ChevronBadgeView::runBreathing(std::weak_ptr<ChevronBadgeView> weak, int cycles, Duration period,
                                          Instant start) {
    while (true) {
        if (co_await isCancelled()) {
            co_return;
        }
        // The view is locked for each frame and released before the sleep, so a sleeping task
        // never keeps the view alive.
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        const double t = toSeconds(Runtime::current().clock().now() - start);
        const double opacity = breathingOpacity(t, toSeconds(period), cycles);
        if (opacity != self->opacity_) {
            self->opacity_ = opacity;
            self->markNeedsDisplay();
        }
        // The sample taken at or past the end gives an opacity of 1, so the loop stops on a fully
        // opaque dot.
        if (t >= toSeconds(period) * cycles) {
            co_return;
        }
        self.reset();
        // A false result from the sleep ends the task.
        if (!co_await sleepFor(kFrameInterval)) {
            co_return;
        }
    }
}

Rect ChevronBadgeView::dotRect(const Rect& bounds) const {
    // Without an image rect, the glyph is taken as centred in the bounds, sized from the button's
    // image or else the whole bounds.
    Rect glyph = button_ ? button_->imageRect() : Rect();
    if (glyph.isEmpty()) {
        std::optional<Image> image = button_ ? button_->image() : std::nullopt;
        const Size size = image ? Size{image->pointWidth(), image->pointHeight()} : bounds.size;
        glyph =
            Rect(bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height);
    }
    return badgeDotRect(isFlipped(), glyph, bounds);
}

void ChevronBadgeView::draw(render::Canvas& canvas, const Rect& bounds) {
    if (!showsDot_) {
        return;
    }
    // With no tint the dot uses the system red, and its alpha is the breathing opacity rather than
    // the tint's alpha.
    const RGBAColor colour = tint_.value_or(kSystemRed);
    canvas.fillEllipse(dotRect(bounds), render::Color{colour.red, colour.green, colour.blue, opacity_});
}

}  // namespace ombrix
