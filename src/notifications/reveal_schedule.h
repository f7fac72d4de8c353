// RevealSchedule: when a showing's shown time began, how long it first was, and when it ends now.
//
// A value in monotonic seconds (`Moment::uptime`), so a lengthening measures the same clock the end is
// held against.
#pragma once

namespace ombrix {

struct RevealSchedule {
    double startedAt = 0;
    double firstSeconds = 0;
    double until = 0;

    bool operator==(const RevealSchedule&) const = default;
};

}  // namespace ombrix
