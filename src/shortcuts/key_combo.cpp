/*
 * Writes a combination as a JSON object of its two fields and reads one back, accepting only
 * integers that fit in unsigned 32 bits.
 */
#include "shortcuts/key_combo.h"

#include <limits>

namespace ombrix {

namespace {

std::optional<uint32_t> unsigned32(const Json& json, const char* key) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto it = json.find(key);
    // Missing keys, floats and strings give none rather than a truncated value.
    if (it == json.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    // Unsigned and signed integers are read separately, so out-of-range values such as -1 or
    // 4294967296 are refused rather than wrapped.
    if (it->is_number_unsigned()) {
        const auto value = it->get<uint64_t>();
        if (value > std::numeric_limits<uint32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<uint32_t>(value);
    }
    const auto value = it->get<int64_t>();
    if (value < 0 || value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

Json KeyCombo::toJson() const {
    return Json{{"keyCode", keyCode}, {"modifiers", modifiers}};
}

std::optional<KeyCombo> KeyCombo::fromJson(const Json& json) {
    const auto keyCode = unsigned32(json, "keyCode");
    const auto modifiers = unsigned32(json, "modifiers");
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return KeyCombo{*keyCode, *modifiers};
}

}  // namespace ombrix
