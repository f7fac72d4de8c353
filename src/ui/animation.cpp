/*
 * Builds animation values and runs changes under a transaction. Each factory turns its times into
 * finite, non-negative seconds, and `settlingDuration` estimates how long the motion lasts, delay
 * included. `withAnimation` and `withTransaction` make a transaction current on this thread for
 * exactly the length of the change, and `currentTransaction` reads it.
 */
#include "ui/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrix::ui {

namespace {

// Per thread, so changes on different threads never see each other's transaction; null outside any
// change.
thread_local const Transaction* tTransaction = nullptr;

// A spring has settled once its swing is below a thousandth of the change.
constexpr double kSettledFraction = 0.001;

// NaN and infinities become 0, as do negative values.
double nonNegative(double value) {
    return std::isfinite(value) ? std::max(value, 0.0) : 0.0;
}

class TransactionScope {
public:
    // Saves the enclosing transaction and restores it on exit, so nested changes unwind in order,
    // also when the change throws.
    explicit TransactionScope(const Transaction& transaction) : previous_(tTransaction) {
        tTransaction = &transaction;
    }
    ~TransactionScope() { tTransaction = previous_; }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

private:
    const Transaction* previous_;
};

}  // namespace

Animation Animation::linear(double duration) {
    Animation animation;
    animation.curve_ = Curve::linear;
    animation.duration_ = nonNegative(duration);
    return animation;
}

Animation Animation::easeIn(double duration) {
    Animation animation = linear(duration);
    animation.curve_ = Curve::easeIn;
    return animation;
}

Animation Animation::easeOut(double duration) {
    Animation animation = linear(duration);
    animation.curve_ = Curve::easeOut;
    return animation;
}

Animation Animation::easeInOut(double duration) {
    Animation animation = linear(duration);
    animation.curve_ = Curve::easeInOut;
    return animation;
}

// A spring has no fixed duration; its length comes from response and damping in
// `settlingDuration`.
Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
    Animation animation;
    animation.curve_ = Curve::spring;
    animation.duration_ = 0;
    animation.response_ = nonNegative(response);
    animation.dampingFraction_ = nonNegative(dampingFraction);
    animation.blendDuration_ = nonNegative(blendDuration);
    return animation;
}

// Returns a copy; the original keeps its delay.
Animation Animation::delay(double seconds) const {
    Animation animation = *this;
    animation.delay_ = nonNegative(seconds);
    return animation;
}

Duration Animation::settlingDuration() const {
    double seconds = duration_;
    // The swing decays as exp(-decay·t), reaching a thousandth after -ln(0.001)/decay seconds.
    // With response 0.5 and damping 1, omega is about 12.57 and the spring settles in about 0.55
    // s. Damping is clamped to 0.05–1, so near-zero damping cannot stretch it without bound and
    // overdamped springs count as critical. A zero response uses duration_ 0, leaving only the
    // delay.
    if (curve_ == Curve::spring && response_ > 0) {
        const double omega = 2 * std::numbers::pi / response_;
        const double decay = omega * std::clamp(dampingFraction_, 0.05, 1.0);
        seconds = -std::log(kSettledFraction) / decay;
    }
    return ombrix::seconds(seconds + delay_);
}

void withAnimation(std::optional<Animation> animation, const std::function<void()>& change) {
    Transaction transaction;
    transaction.animation = animation;
    // No animation marks the change as disabling animations, rather than merely leaving it
    // unanimated.
    transaction.disablesAnimations = !animation.has_value();
    withTransaction(transaction, change);
}

void withTransaction(const Transaction& transaction, const std::function<void()>& change) {
    TransactionScope scope(transaction);
    change();
}

const Transaction* currentTransaction() {
    return tTransaction;
}

}  // namespace ombrix::ui
