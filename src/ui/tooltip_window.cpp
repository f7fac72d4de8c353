#include "ui/tooltip_window.h"

#include <cmath>

#include "render/canvas.h"
#include "render/qt_text_measurer.h"

namespace ombrix::ui {

namespace {

// A tooltip's pale fill, its hairline edge and its text; in the dark appearance a dark fill and light text.
constexpr render::Color kFill{0.98, 0.98, 0.92, 1};
constexpr render::Color kEdge{0.6, 0.6, 0.6, 1};
constexpr render::Color kText{0.1, 0.1, 0.1, 1};
constexpr render::Color kDarkFill{0.17, 0.17, 0.18, 1};
constexpr render::Color kDarkEdge{0.35, 0.35, 0.36, 1};
constexpr render::Color kDarkText{0.92, 0.92, 0.92, 1};

}  // namespace

TooltipWindow::TooltipWindow(std::shared_ptr<Windows> windows, std::weak_ptr<Window> host,
                             const render::TextMeasurer* measurer)
    : windows_(std::move(windows)),
      host_(std::move(host)),
      measurer_(measurer != nullptr ? *measurer : render::QtTextMeasurer::shared()) {}

TooltipWindow::~TooltipWindow() {
    hide();
}

void TooltipWindow::show(const std::string& text, const Rect& anchor, std::optional<ColorScheme> appearance) {
    auto host = host_.lock();
    // A tooltip belongs to a window the person sees: one that has gone (a panel closed by the click that
    // cut the pointer's rest short) takes none.
    if (!host || !windows_ || !host->isVisible()) {
        return;
    }
    const render::Font font{kFontSize, render::FontWeight::regular};
    const render::TextMetrics metrics = measurer_.measure(text, font);
    const double width = std::ceil(metrics.width + 2 * kPadding);
    const double height = std::ceil(metrics.height() + 2 * kPadding);
    // The host's frame is Cocoa (y up); the anchor counts down from the host's top.
    const Rect hostFrame = host->frame();
    const Rect frame(hostFrame.minX() + anchor.minX(), hostFrame.maxY() - anchor.maxY() - kGap - height,
                     width, height);
    if (!window_) {
        window_ = windows_->makeWindow(frame, WindowStyleMask::borderless);
        window_->setLevel(kLevel);
        window_->setIgnoresMouseEvents(true);
        window_->setHasShadow(true);
        host->addChildWindow(window_);
    } else {
        window_->setFrame(frame);
    }
    const double scale = host->backingScaleFactor();
    ImageResult blank = Image::create(static_cast<int>(std::ceil(width * scale)),
                                      static_cast<int>(std::ceil(height * scale)), scale);
    if (blank.ok()) {
        render::Canvas canvas(*blank.image);
        const Rect bounds(0, 0, width, height);
        const bool dark = appearance == ColorScheme::dark;
        canvas.fillRect(bounds, dark ? kDarkFill : kFill);
        canvas.strokeRect(bounds.insetBy(0.5, 0.5), dark ? kDarkEdge : kEdge, 1);
        canvas.drawText(text, Point{kPadding, kPadding + metrics.ascent}, font, dark ? kDarkText : kText);
        window_->setPicture(canvas.image());
    }
    window_->orderFront();
}

void TooltipWindow::hide() {
    if (window_) {
        window_->orderOut();
    }
}

}  // namespace ombrix::ui
