#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;

}  // namespace

int64_t roundedMilliseconds(Duration duration) {
    const int64_t nanoseconds = duration.count();
    const int64_t whole = nanoseconds / kNanosecondsPerMillisecond;
    const int64_t rest = nanoseconds % kNanosecondsPerMillisecond;
    // `rest` carries the sign of the duration; a half or more moves one further from zero.
    if (rest >= kNanosecondsPerMillisecond / 2) {
        return whole + 1;
    }
    if (rest <= -kNanosecondsPerMillisecond / 2) {
        return whole - 1;
    }
    return whole;
}

}  // namespace ombrix
