// UUIDs: 128-bit identifiers of reveal leases and stored custom icons.
//
// `random()` makes a version-4 UUID (RFC 4122 variant) from the current runtime's random source (runtime.h:
// the operating system's in the running program, a seeded generator on virtual time), or from the
// operating system's when no runtime is installed. The text form is what the Mac prints: 36 characters,
// upper-case hexadecimal in groups of 8-4-4-4-12 ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"). Parsing
// accepts either case and nothing else. UUIDs compare and order by their bytes. Values; thread-safe.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix {

class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID, all zero.
    constexpr UUID() = default;
    constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    static UUID random();
    static std::optional<UUID> fromString(std::string_view text);

    std::string uuidString() const;
    const Bytes& bytes() const { return bytes_; }

    constexpr auto operator<=>(const UUID&) const = default;
    constexpr bool operator==(const UUID&) const = default;

private:
    Bytes bytes_{};
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::UUID> {
    std::size_t operator()(const ombrix::UUID& uuid) const noexcept;
};
