/*
 * Implements ThemeStopSlider. The platform slider shows the bound `value`, and every value it
 * proposes goes through `propose`. `propose` snaps a dragged value to a nearby stop, taps the
 * trackpad when a stop is crossed and hands the result to `set`. `lastSet` holds the slider's own
 * last value, so each crossing is judged from where the slider itself last was; `valueChanged`
 * forgets it once the bound value moves somewhere else.
 */
#include "settings/theme/theme_stop_slider.h"

#include <array>
#include <cmath>

#include "themes/panel_theme.h"
#include "ui/platform_environment.h"
#include "ui/slider.h"

namespace ombrix {

namespace {

constexpr std::array<double, 5> kStops{0, 0.25, 0.5, 0.75, 1};

}  // namespace

double ThemeStopSlider::caught(double proposed, bool dragging) {
    if (!dragging) {
        return proposed;
    }
    double nearest = kStops.front();
    for (double stop : kStops) {
        if (std::abs(proposed - stop) < std::abs(proposed - nearest)) {
            nearest = stop;
        }
    }
    return std::abs(proposed - nearest) <= kCatchDistance ? nearest : proposed;
}

void ThemeStopSlider::propose(double proposed,
                              const std::shared_ptr<HapticFeedbackPerformer>& haptics) const {
    const double next = caught(proposed, isDragging.get());
    // Until the slider has set a value of its own, crossings are judged from the bound value.
    const double before = lastSet.get().value_or(value);
    if (PanelTheme::detentCrossed(before, next) && haptics) {
        haptics->perform(HapticFeedbackPattern::alignment, HapticPerformanceTime::now);
    }
    lastSet.set(next);
    if (set) {
        set(next);
    }
}

void ThemeStopSlider::valueChanged(double now) const {
    const std::optional<double> own = lastSet.get();
    if (own && std::abs(*own - now) > kOwnValueTolerance) {
        lastSet.set(std::nullopt);
    }
}

ui::View ThemeStopSlider::body() const {
    const std::shared_ptr<HapticFeedbackPerformer> haptics = ui::environment()[ui::hapticsKey];
    const ThemeStopSlider self = *this;
    ui::Binding<double> binding([current = value] { return current; },
                                [self, haptics](double proposed) { self.propose(proposed, haptics); });
    return ui::slider(binding, 0, 1,
                      {.onEditingChanged =
                           [dragging = isDragging, report = onEditingChanged](bool editing) {
                               dragging.set(editing);
                               if (report) {
                                   report(editing);
                               }
                           }})
        .onChange<double>(value, [self](const double&, const double& now) { self.valueChanged(now); });
}

}  // namespace ombrix
