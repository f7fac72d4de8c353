// Reads fuzzer bytes as a sequence of choices, so a fuzzer can build structured values field by field.
// Past the end every read gives its smallest value, so any input builds some value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ombrix::fuzz {

class FuzzInput {
public:
    explicit FuzzInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint8_t byte();
    bool flag();
    // From `lowest` to `highest`, both included.
    int64_t integer(int64_t lowest, int64_t highest);
    // Any double, NaN and the infinities included, from eight bytes.
    double real();
    // Valid UTF-8 of up to `maxCharacters` pieces (a length byte, then one byte per piece), each an ASCII
    // character or one of a few that text rules care about: whitespace of every kind, controls, a
    // combining mark, a prefix mark, emoji parts and regional indicators.
    std::string text(std::size_t maxCharacters);

private:
    std::span<const uint8_t> bytes_;
    std::size_t offset_ = 0;
};

}  // namespace ombrix::fuzz
