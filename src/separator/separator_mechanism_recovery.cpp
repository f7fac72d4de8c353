#include "runtime/runtime.h"
#include "runtime/task.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

// The recovery's expansion is read like the expand phase's: its first reading this long after.
constexpr Duration kExpandFirstReading = std::chrono::milliseconds(100);

}  // namespace

Task<ApplyOutcome> SeparatorMechanism::recoverFromInterruption(Interruption in, Report& report) {
    report.interrupted = in.reason;
    auto ending = [&](ApplyOutcome outcome) {
        return logStep(outcome, in.startedAt, in.generation, report, in.hiddenKeys, in.target);
    };
    {
        std::lock_guard lock(mutex_);
        if (in.generation == state_.generation && !state_.stopLatched) {
            state_.memory.noteInterruption(Runtime::current().clock().now(), in.loweredKeys);
        }
    }
    // Forgets the held target while current, so the next apply starts from what shows.
    auto holdNothing = [&] {
        std::lock_guard lock(mutex_);
        if (in.generation == state_.generation && !state_.stopLatched) {
            state_.held.reset();
        }
    };
    const bool hadHidden = in.start.previous.has_value();
    bool expandAgain = false;
    if (in.narrowed && !hadHidden) {
        // Nothing was hidden before: the narrowed divider goes back to collapsed.
        if (!in.start.bar || !collapse(in.generation, *in.start.bar)) {
            co_return ending(ApplyOutcome::superseded());
        }
        holdNothing();
        co_return ending(ApplyOutcome::postponed());
    }
    if (in.narrowed && hadHidden) {
        expandAgain = isCurrent(in.generation);
    } else if (hadHidden && isCurrent(in.generation)) {
        // Collapsed for the drags: hide again only when nothing of the person's holds the bar.
        const Sample sample = co_await this->sample(in.read);
        expandAgain = !sample.activity.verdict(false, QuietRule::automatic) && isCurrent(in.generation);
    }
    if (!expandAgain) {
        holdNothing();
        co_return ending(ApplyOutcome::postponed());
    }

    const std::optional<Instant> expandedAt =
        in.start.bar ? expand(in.generation, *in.start.bar) : std::nullopt;
    if (!expandedAt) {
        co_return ending(ApplyOutcome::superseded());
    }
    SettleRequest request;
    request.base = *expandedAt;
    request.firstDelay = kExpandFirstReading;
    request.expectsExpanded = true;
    request.generation = in.generation;
    const Rect baselineSeparator = in.baseline.separator;
    request.settleTest = [baselineSeparator](const SeparatorLayout& layout) {
        return SeparatorPolicy::sameSeparator(layout.separator, baselineSeparator);
    };
    request.quickTest = [baseline = in.baseline](const SeparatorLayout& layout) {
        return hiddenSideSettled(layout, baseline);
    };
    const Settling settling = co_await settle(in.read, std::move(request));
    report.expandSettle = settleText(settling);
    {
        std::lock_guard lock(mutex_);
        if (in.generation == state_.generation && !state_.stopLatched) {
            state_.held = in.start.previous;
        }
    }
    co_return ending(ApplyOutcome::postponed());
}

}  // namespace ombrix
