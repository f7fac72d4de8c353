// SHA-1 digests (FIPS 180-4) as 40 lower-case hexadecimal digits, used to name cached picture files.
// Not for security: only for stable, collision-unlikely names. Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ombrix {

inline constexpr std::size_t kSha1DigestLength = 20;

std::array<std::uint8_t, kSha1DigestLength> sha1(std::span<const std::uint8_t> bytes);

// Each digest byte as "%02x", joined without separator.
std::string sha1Hex(std::span<const std::uint8_t> bytes);
// Of the text's UTF-8 bytes.
std::string sha1Hex(std::string_view text);

}  // namespace ombrix
