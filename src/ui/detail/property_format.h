// Internal to the view layer: how elements write numbers into their described properties.
#pragma once

#include <optional>
#include <string>

namespace ombrix::ui::detail {

// The shortest form that reads back as the same value ("2", "0.85", "inf"); "none" for no value.
std::string formatProperty(double value);
std::string formatProperty(std::optional<double> value);

}  // namespace ombrix::ui::detail
