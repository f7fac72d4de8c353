// Animations and transactions: how a change is shown over time.
//
// A change made inside `withAnimation(animation, ...)`, or under a view's `.animation(animation, value)`
// when that value changes, runs in a transaction carrying the animation. The graph applies the change at
// once and records, on every view whose frame or opacity it changes and on every view inserted or
// removed with a transition, an `AnimationRecord`: the curve, the value before and after, and the
// instant it started. The host runs the records; tests read them. Nothing is interpolated here, so
// layout and pictures always show the final state. A transaction without an animation (or one that
// disables animations, as a view does under Reduce Motion) records nothing.
//
// A view removed with a transition stays in the graph, out of layout and invisible, until its
// animation has run on the runtime's clock, so the host can fade it out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "render/color.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"

namespace ombrix::ui {

class Animation {
public:
    enum class Curve { linear, easeIn, easeOut, easeInOut, spring };

    static constexpr double kDefaultDuration = 0.35;
    static constexpr double kDefaultResponse = 0.5;
    static constexpr double kDefaultDampingFraction = 0.825;

    // An ease-in-out of the default duration.
    Animation() = default;

    static Animation linear(double duration = kDefaultDuration);
    static Animation easeIn(double duration = kDefaultDuration);
    static Animation easeOut(double duration = kDefaultDuration);
    static Animation easeInOut(double duration = kDefaultDuration);
    // A spring settling in about `response` seconds per oscillation, damped by `dampingFraction`
    // (1 does not overshoot).
    static Animation spring(double response = kDefaultResponse,
                            double dampingFraction = kDefaultDampingFraction, double blendDuration = 0);

    Animation delay(double seconds) const;

    Curve curve() const { return curve_; }
    // Seconds of a timing curve; 0 for a spring.
    double duration() const { return duration_; }
    double response() const { return response_; }
    double dampingFraction() const { return dampingFraction_; }
    double blendDuration() const { return blendDuration_; }
    double delaySeconds() const { return delay_; }
    // How long until the change has visibly settled: the duration of a timing curve, or for a spring the
    // time its swing takes to fall under a thousandth; plus the delay.
    Duration settlingDuration() const;

    bool operator==(const Animation&) const = default;

private:
    Curve curve_ = Curve::easeInOut;
    double duration_ = kDefaultDuration;
    double response_ = 0;
    double dampingFraction_ = 0;
    double blendDuration_ = 0;
    double delay_ = 0;
};

struct Transaction {
    std::optional<Animation> animation;
    // Set, the change is not animated whatever animation is asked for.
    bool disablesAnimations = false;

    bool isAnimated() const { return animation.has_value() && !disablesAnimations; }
    bool operator==(const Transaction&) const = default;
};

// Runs `change` in a transaction with `animation` (none: explicitly not animated).
void withAnimation(std::optional<Animation> animation, const std::function<void()>& change);
void withTransaction(const Transaction& transaction, const std::function<void()>& change);
// The transaction of the change running now, if any.
const Transaction* currentTransaction();

// How a view comes in and goes out when inserted or removed in an animated transaction.
enum class Transition { identity, opacity };

// One animated change of one property of one view.
struct AnimationRecord {
    using Value = std::variant<double, Rect>;

    std::string property;  // "frame", "opacity"
    Animation animation;
    Value from;
    Value to;
    Instant start;

    bool operator==(const AnimationRecord&) const = default;
};

}  // namespace ombrix::ui
