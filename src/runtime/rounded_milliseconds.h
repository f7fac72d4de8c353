// The millisecond form of a duration that every log line and reason text of the program uses: whole
// milliseconds, halves rounded away from zero (0.3 s gives 300, 1.5 ms gives 2, -1.5 ms gives -2).
//
// Pure; any thread. A `Duration` counts whole nanoseconds, so the rounding is exact integer arithmetic:
// no precision is lost on long durations, and no value can overflow or be non-finite.
#pragma once

#include <cstdint>

#include "runtime/clock.h"

namespace ombrix {

int64_t roundedMilliseconds(Duration duration);

}  // namespace ombrix
