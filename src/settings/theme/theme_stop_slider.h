// ThemeStopSlider: the Theme section's 0...1 slider (Strength, Glass level, Tint). Dragged, it catches
// at the stops 0, 0.25, 0.5, 0.75 and 1 and taps the trackpad each time a move passes or reaches one;
// set from the keyboard or by VoiceOver it takes the value as given.
//
// A view value; it holds no model and reports through `set` and `onEditingChanged` (true as a drag
// begins, false as it ends). The taps go to the environment's haptic performer (`ui::hapticsKey`). Main
// thread, as every view.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/haptic_feedback.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

struct ThemeStopSlider {
    // How near a dragged value must come to a stop to land on it. Slightly above 0.015, so that a value
    // 0.015 from a stop, which binary fractions put a hair beyond it, still catches.
    static constexpr double kCatchDistance = 0.015000001;
    // An outside change closer than this to the slider's own last value is its own value coming back.
    static constexpr double kOwnValueTolerance = 0.000000001;

    double value = 0;
    std::function<void(double)> set;
    std::function<void(bool)> onEditingChanged;
    ui::State<bool> isDragging{false};
    // The last value this slider set itself.
    ui::State<std::optional<double>> lastSet{std::nullopt};

    // The value a proposed one becomes: the nearest stop (the lower on a tie) when dragged within the
    // catch distance of it, else the proposal.
    static double caught(double proposed, bool dragging);
    // The slider proposes `proposed`: caught, a tap when a stop was passed since the last value, then
    // `set`.
    void propose(double proposed, const std::shared_ptr<HapticFeedbackPerformer>& haptics) const;
    // The bound value changed from outside: the next tap is judged from it.
    void valueChanged(double now) const;

    ui::View body() const;
};

}  // namespace ombrix
