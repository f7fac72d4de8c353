// Whole numbers and durations in the divider's log and diagnostics texts.
//
// The rounding is done on the double and the result printed with no fraction digits, so no value is
// ever converted to an integer type: a value beyond every integer still prints its digits, and a value
// that is not a number at all prints "nan", "inf" or "-inf" instead of failing. Negative zero prints as
// "0".
#pragma once

#include <string>

namespace ombrix::detail {

// Rounded to the nearest whole number, halves away from zero.
std::string roundedWholeText(double value);
// Truncated toward zero.
std::string truncatedWholeText(double value);
// printf's "%.1f" (seconds with one decimal), non-finite values as "nan", "inf" or "-inf".
std::string oneDecimalText(double value);
// printf's "%g".
std::string shortestText(double value);

}  // namespace ombrix::detail
