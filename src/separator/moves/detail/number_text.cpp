/*
 * Formats a double with a printf format in two steps: one snprintf call measures the text and a
 * second writes it. NaN and the infinities get fixed texts, and a negative zero is turned into 0
 * before printing.
 */
#include "separator/moves/detail/number_text.h"

#include <cmath>
#include <cstdio>

namespace ombrix::detail {

namespace {

std::string printed(const char* format, double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // + 0.0 turns a negative zero (also one rounded or truncated from a small negative value) into 0.
    value += 0.0;
    // The first call, with no buffer, only counts the characters. The second writes them, and
    // size() + 1 leaves room for the terminating zero.
    const int length = std::snprintf(nullptr, 0, format, value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

}  // namespace

std::string roundedWholeText(double value) {
    return printed("%.0f", std::round(value));
}

std::string truncatedWholeText(double value) {
    return printed("%.0f", std::trunc(value));
}

std::string oneDecimalText(double value) {
    return printed("%.1f", value);
}

std::string shortestText(double value) {
    return printed("%g", value);
}

}  // namespace ombrix::detail
