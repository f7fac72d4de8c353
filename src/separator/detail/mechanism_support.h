// Small helpers that the divider mechanism's sources share: the runtime clock's reading, and how its
// log lines write a duration and a length in points.
#pragma once

#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "runtime/clock.h"
#include "runtime/runtime.h"

namespace ombrix::separator_detail {

// Settle waits after narrowing or collapsing take their first look this long after the change.
inline constexpr Duration kSettleFirstLook = std::chrono::milliseconds(100);

inline Instant now() {
    return Runtime::current().clock().now();
}

// Whole milliseconds, rounded, with the unit: "250 ms".
std::string ms(Duration duration);

// Whole points: the fraction cut off toward zero, plain decimal, no minus sign on a zero.
inline std::string points(double value) {
    return fmt::format("{:.0f}", std::trunc(value) + 0.0);
}

}  // namespace ombrix::separator_detail
