/*
 * Turns a view's identity into text for messages, and into a hash that is the standard variant
 * hash, so equal ids always hash equally.
 */
#include "ui/view_id.h"

namespace ombrix::ui {

std::string ViewId::description() const {
    if (const auto* number = std::get_if<int64_t>(&value_)) {
        return std::to_string(*number);
    }
    if (const auto* text = std::get_if<std::string>(&value_)) {
        return "\"" + *text + "\"";
    }
    return "none";
}

std::size_t ViewId::hash() const {
    return std::hash<std::variant<std::monostate, int64_t, std::string>>{}(value_);
}

}  // namespace ombrix::ui
