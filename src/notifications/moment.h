// Moment: a point in time on the two clocks the notification rules use.
//
// Durations (baselines, confirmations, cooldowns) are measured on the monotonic clock that keeps
// counting while the Mac sleeps, so a lid closed for an hour counts as an hour and a change of the
// wall clock counts as nothing; the wall-clock date is kept only for times shown to the person.
#pragma once

#include "runtime/clock.h"

namespace ombrix {

struct Moment {
    Date date;          // wall clock: for what is shown and stored in states
    double uptime = 0;  // seconds of the continuous monotonic clock: for every duration

    bool operator==(const Moment&) const = default;

    // The present moment: the date, then the monotonic seconds, read one after the other.
    static Moment now(const Clock& clock) {
        const Date date = clock.date();
        return Moment{date, toSeconds(clock.now().sinceOrigin)};
    }
};

}  // namespace ombrix
