// ChevronBadgeView: the notification dot drawn over the chevron's symbol, with its breathing effect.
//
// Main thread. It never takes a click (every press goes to the button) and is no accessibility
// element. The breathing runs in a main-thread task that holds the view weakly and redraws at most
// once per 16 ms, only when the opacity changed; it always ends fully opaque.
#pragma once

#include <memory>
#include <optional>

#include "config/rgba_color.h"
#include "platform/status_bar.h"
#include "runtime/task.h"
#include "ui/custom_view.h"

namespace ombrix {

class ChevronOverlayHost;

class ChevronBadgeView : public ui::CustomView, public std::enable_shared_from_this<ChevronBadgeView> {
public:
    static constexpr Duration kFrameInterval = milliseconds(16);

    ChevronBadgeView() = default;
    ~ChevronBadgeView() override;

    bool showsDot() const { return showsDot_; }
    const std::optional<RGBAColor>& tint() const { return tint_; }
    double opacity() const { return opacity_; }
    bool isHidden() const { return !showsDot_; }
    bool isBreathing() const { return breathTask_.has_value() && !breathTask_->isFinished(); }

    // Shows or hides the dot and sets its tint (none: the system red).
    void update(bool showsDot, std::optional<RGBAColor> tint);
    // One breathing animation: the dot fades out and back in once per period.
    void breathe(int cycles, Duration period);
    // Ends it and restores full opacity.
    void stopBreathing();

    // The chevron's button it lies over, and where its pictures go.
    void setButton(StatusBarButton* button) { button_ = button; }
    void setHost(std::weak_ptr<ChevronOverlayHost> host) { host_ = std::move(host); }
    void markNeedsDisplay();
    // Where the dot goes in the view's bounds.
    Rect dotRect(const Rect& bounds) const;

    void draw(render::Canvas& canvas, const Rect& bounds) override;
    bool hitTest(Point /*point*/) const override { return false; }

private:
    static Task<void> runBreathing(std::weak_ptr<ChevronBadgeView> weak, int cycles, Duration period,
                                   Instant start);

    bool showsDot_ = false;
    std::optional<RGBAColor> tint_;
    double opacity_ = 1.0;
    std::optional<TaskHandle> breathTask_;
    StatusBarButton* button_ = nullptr;
    std::weak_ptr<ChevronOverlayHost> host_;
};

// The opacity of a breathing dot `t` seconds into `cycles` periods.
double breathingOpacity(double t, double period, int cycles);

}  // namespace ombrix
