/*
 * Writes numbers as property text with printf's %g form, six significant digits at most, and an
 * empty optional as "none".
 */
#include "ui/detail/property_format.h"

#include <cstdio>

namespace ombrix::ui::detail {

std::string formatProperty(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string formatProperty(std::optional<double> value) {
    return value ? formatProperty(*value) : "none";
}

}  // namespace ombrix::ui::detail
