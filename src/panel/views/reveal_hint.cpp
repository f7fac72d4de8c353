/*
 * RevealHint shows a one-line caption in a floating panel below a screen rectangle and takes it
 * down after a while. `show` builds the panel on first use and measures the text to size a
 * capsule. It picks a screen with `screenFor`, positions the panel with `placement`, and replaces
 * the label's content. It fades the panel in only when it was hidden, announces the text, and
 * restarts the dismiss timer. `dismissAfter` holds only a weak pointer, so a pending timer never
 * keeps the hint alive; `dismiss` cancels the timer and hides the panel.
 */
#include "panel/views/reveal_hint.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/qt_text_measurer.h"
#include "themes/glass_backdrop.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/shape_style.h"

namespace ombrix {

namespace {

// Frames the text to the given size and then pads it by the insets, so the view fills the whole
// hint: width 100 and height 14 give a 124 by 24 view.
ui::View labelView(const std::string& text, double width, double height) {
    return ui::text(text)
        .font(ui::Font::system(RevealHint::kFontSize, render::FontWeight::medium))
        .foregroundStyle(ui::ShapeStyle::primary())
        .lineLimit(1)
        .truncationMode(ui::TruncationMode::tail)
        .frame(width, height)
        .padding(ui::EdgeInsets{RevealHint::kTextInsetY, RevealHint::kTextInsetX, RevealHint::kTextInsetY,
                                RevealHint::kTextInsetX});
}

}  // namespace

// The constructor is private, so `make_shared` cannot reach it; shared ownership is needed because
// `show` calls `weak_from_this`.
std::shared_ptr<RevealHint> RevealHint::make(Services services) {
    return std::shared_ptr<RevealHint>(new RevealHint(std::move(services)));
}

RevealHint::RevealHint(Services services) : services_(std::move(services)) {}

// Called only from `show`, when `panel_` is still null.
void RevealHint::build() {
    panel_ = services_.windows->makeWindow(Rect(0, 0, kInitialWidth, kInitialHeight),
                                           WindowStyleMask::nonactivatingPanel);
    panel_->setLevel(kLevel);
    panel_->setHasShadow(true);
    panel_->setIgnoresMouseEvents(true);
    panel_->setHidesOnDeactivate(false);
    panel_->setCollectionBehavior(kCollectionBehavior);
    // A capsule: the corners are half the height.
    GlassBackdrop::make(*panel_, services_.osVersion, kInitialHeight / 2);
    ui::HostingView::Options options;
    options.measurer = services_.measurer;
    label_ = std::make_unique<ui::HostingView>(
        labelView("", kInitialWidth - 2 * kTextInsetX, kInitialHeight - 2 * kTextInsetY), panel_, options);
}

// Each pass returns its first match in list order; with an empty list the result is `mainScreen`,
// which may itself be empty.
std::optional<Rect> RevealHint::screenFor(const Rect& under, const std::vector<Rect>& screens,
                                          const std::optional<Rect>& mainScreen) {
    const Point centre = under.center();
    for (const Rect& screen : screens) {
        if (screen.contains(centre)) {
            return screen;
        }
    }
    for (const Rect& screen : screens) {
        if (screen.intersects(under)) {
            return screen;
        }
    }
    return mainScreen;
}

// Example: under.midX 100 and width 200 give x 0; a screen with minX 0 clamps it to 8, and with
// maxX 1000 the min(8, 792) keeps 8.
Rect RevealHint::placement(Size size, const Rect& under, const std::optional<Rect>& screen) {
    double x = under.midX() - size.width / 2;
    if (screen) {
        // The right margin is applied last, so it wins for a hint wider than the screen.
        x = std::max(x, screen->minX() + kScreenMargin);
        x = std::min(x, screen->maxX() - kScreenMargin - size.width);
    }
    // Cocoa y grows upward, so "below" subtracts the gap and the hint's own height from the
    // rectangle's bottom.
    const double y = under.minY() - kGap - size.height;
    return Rect(x, y, size.width, size.height);
}

void RevealHint::show(const std::string& text, Duration duration, const Rect& under) {
    if (!services_.windows) {
        return;
    }
    if (!panel_) {
        build();
    }
    const render::TextMeasurer& measurer =
        services_.measurer != nullptr ? *services_.measurer : render::QtTextMeasurer::shared();
    const render::TextMetrics fitting = measurer.measure(text, kFontSize, render::FontWeight::medium);
    // A text height of 14.3 rounds up to 15, plus 10 of inset, giving 25; the corner radius
    // becomes 12.5.
    const double height = std::ceil(fitting.height()) + 2 * kTextInsetY;
    const double width = std::ceil(fitting.width) + 2 * kTextInsetX;
    GlassBackdrop::setCornerRadius(*panel_, height / 2);

    std::vector<Rect> frames;
    std::optional<Rect> main;
    if (services_.screens) {
        for (const ScreenInfo& screen : services_.screens->screens()) {
            frames.push_back(screen.frame);
        }
        if (std::optional<ScreenInfo> screen = services_.screens->mainScreen()) {
            main = screen->frame;
        }
    }
    // Without a screens service, both inputs are empty, so no screen is found and the frame is not
    // clamped horizontally.
    panel_->setFrame(placement(Size{width, height}, under, screenFor(under, frames, main)));
    label_->setRoot(labelView(text, width - 2 * kTextInsetX, height - 2 * kTextInsetY));

    // An update of a shown hint takes effect at once, without a second fade.
    if (!panel_->isVisible()) {
        const bool reduceMotion = services_.appearance && services_.appearance->displayOptions().reduceMotion;
        // Alpha is set before `orderFront`, so a fading hint never appears at full opacity first.
        panel_->setAlphaValue(reduceMotion ? 1 : 0);
        panel_->orderFront();
        if (!reduceMotion) {
            WindowAnimation fade;
            fade.duration = kFadeIn;
            fade.alpha = 1;
            panel_->animate(fade, [] {});
        }
    }
    if (services_.announcements) {
        services_.announcements->announce(text, AnnouncementPriority::high);
    }
    // Cancelling the previous timer keeps an older show from taking down this one early.
    if (dismissTask_) {
        dismissTask_->cancel();
    }
    dismissTask_ = spawn(dismissAfter(weak_from_this(), duration));
}

void RevealHint::dismiss() {
    if (dismissTask_) {
        dismissTask_->cancel();
        dismissTask_.reset();
    }
    if (panel_ && panel_->isVisible()) {
        panel_->orderOut();
        // Leaves the panel opaque, even if it was hidden mid-fade.
        panel_->setAlphaValue(1);
    }
}

Task<void> RevealHint::dismissAfter(std::weak_ptr<RevealHint> hint, Duration duration) {
    // A false result ends the task without dismissing; the weak lock then skips a hint that no
    // longer exists.
    if (!co_await sleepFor(duration)) {
        co_return;
    }
    if (std::shared_ptr<RevealHint> strong = hint.lock()) {
        strong->dismiss();
    }
}

}  // namespace ombrix
