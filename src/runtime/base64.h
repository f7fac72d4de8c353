// Base64 in the standard alphabet with padding, as property-list data is written in JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

std::string base64Encode(std::span<const std::uint8_t> bytes);

// Strict: only the standard alphabet, a length that is a multiple of four, and at most two "=" at the
// end. Anything else gives none rather than a guess at what was meant.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace ombrix
