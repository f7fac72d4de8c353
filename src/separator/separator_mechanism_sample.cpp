// The divider's use of the quiet-bar sampler: what it samples with, the second look after a recent
// mouse-up, the verdict and its evidence, and the person between two drags.
#include <cmath>

#include "runtime/runtime.h"
#include "runtime/sleep_awaiter.h"
#include "runtime/task.h"
#include "separator/detail/mechanism_support.h"
#include "separator/quiet_bar_sampler.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

using separator_detail::now;

}  // namespace

QuietBarSampler::Input SeparatorMechanism::samplerInput(const Environment& env) {
    QuietBarSampler::Input input;
    input.program = env.program;
    input.geometry = env.geometry;
    input.windowList = env.windowList;
    input.hidState = env.hidState;
    input.windows = env.windows;
    input.application = env.application;
    input.loginSession = env.loginSession;
    input.runningApplications = env.runningApplications;
    input.menuSessions = env.menuSessions;
    input.panel = env.panel;
    return input;
}

Task<SeparatorMechanism::Sample> SeparatorMechanism::sample(std::optional<BarLayoutRead> lastRead) {
    std::optional<Date> sessionReturnedAt;
    {
        std::lock_guard lock(mutex_);
        sessionReturnedAt = state_.sessionReturnedAt;
    }
    co_return co_await sampler_.sample(std::move(lastRead), sessionReturnedAt);
}

Task<SeparatorMechanism::Sample> SeparatorMechanism::quietSample(bool needsMoves,
                                                                 std::optional<BarLayoutRead> lastRead,
                                                                 QuietRule rule) {
    Sample first = co_await sample(lastRead);
    if (!needsMoves || rule != QuietRule::requested) {
        co_return first;
    }
    const std::optional<double> left = first.activity.mouseUpWaitLeft();
    if (!left) {
        co_return first;
    }
    // A cancelled sleep still leads to the second sample, which sees whatever the person did since.
    // Rounded up, so that the second sample is not taken a hair before the mouse-up is old enough.
    co_await sleepFor(std::chrono::ceil<std::chrono::microseconds>(seconds(*left)));
    co_return co_await sample(std::move(lastRead));
}

MenuBarActivity::Verdict SeparatorMechanism::busyVerdict(const Sample& sample, bool needsMoves,
                                                         QuietRule rule, Report& report) {
    MenuBarActivity::Verdict verdict = sample.activity.verdict(needsMoves, rule);
    if (verdict) {
        report.evidence = QuietBarSampler::evidence(sample);
    }
    return verdict;
}

bool SeparatorMechanism::toleratesHiddenBar(const MenuBarActivity& activity, bool needsMoves, QuietRule rule,
                                            const Start& start, Instant at) {
    std::optional<double> readAge;
    if (start.lastReadAt) {
        readAge = toSeconds(at - *start.lastReadAt);
    }
    double waited = 0;
    if (start.wait && !(at - start.wait->last > SeparatorWait::kCurrentFor)) {
        waited = toSeconds(at - start.wait->since);
    }
    return activity.toleratesHiddenBar(needsMoves, rule, readAge, start.barChanged, waited);
}

std::optional<std::string> SeparatorMechanism::betweenDrags(Instant since, Point home) const {
    if (env_.pointerLocation) {
        if (const std::optional<Point> pointer = env_.pointerLocation()) {
            if (std::hypot(pointer->x - home.x, pointer->y - home.y) > kPointerSlack) {
                return "the pointer moved between drags";
            }
        }
    }
    if (env_.hidState->buttonState(HIDMouseButton::left)) {
        return "a mouse button went down between drags";
    }
    if (env_.hidState->secondsSinceLastEventType(HIDEventType::keyDown) < toSeconds(now() - since)) {
        return "a key was pressed between drags";
    }
    return std::nullopt;
}

}  // namespace ombrix
