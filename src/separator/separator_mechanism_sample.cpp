// The divider's use of the quiet-bar sampler: what it samples with, the session's last return on
// record, and the verdict and its evidence.

#include "runtime/runtime.h"
#include "runtime/task.h"
#include "separator/quiet_bar_sampler.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

// Copies into the sampler's input only the environment members the sampler reads.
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
    input.pointerLocation = env.pointerLocation;
    return input;
}

// Read under the state lock, since the value lives in the shared state.
std::optional<Date> SeparatorMechanism::sessionReturnedAt() const {
    std::lock_guard lock(mutex_);
    return state_.sessionReturnedAt;
}

// The session's return time is read once, before sampling starts.
Task<SeparatorMechanism::Sample> SeparatorMechanism::sample(std::optional<BarLayoutRead> lastRead) {
    co_return co_await sampler_.sample(std::move(lastRead), sessionReturnedAt());
}

Task<SeparatorMechanism::Sample> SeparatorMechanism::quietSample(bool needsMoves,
                                                                 std::optional<BarLayoutRead> lastRead,
                                                                 QuietRule rule) {
    // A function is passed instead of a value, so the sampler reads the session's return time
    // afresh each time it asks.
    co_return co_await sampler_.quietSample(needsMoves, std::move(lastRead), rule,
                                            [this] { return sessionReturnedAt(); });
}

// Evidence goes into the report only when the verdict says the bar is busy. Otherwise the report
// is untouched.
MenuBarActivity::Verdict SeparatorMechanism::busyVerdict(const Sample& sample, bool needsMoves,
                                                         QuietRule rule, Report& report) {
    MenuBarActivity::Verdict verdict = sample.activity.verdict(needsMoves, rule);
    if (verdict) {
        report.evidence = QuietBarSampler::evidence(sample);
    }
    return verdict;
}

// readAge is the seconds since the start's last read, or absent if there was none. waited counts
// the seconds since the wait began, but only if the wait was last seen within kCurrentFor of at.
// An older wait counts as zero.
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

}  // namespace ombrix
