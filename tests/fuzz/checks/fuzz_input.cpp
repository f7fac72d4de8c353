/*
 * Turns fuzzer bytes into choices read in sequence. Every method draws its bytes through byte(),
 * so the offset only moves forward and values built from the same input are always the same.
 */
#include "fuzz/checks/fuzz_input.h"

#include <bit>
#include <iterator>

namespace ombrix::fuzz {

uint8_t FuzzInput::byte() {
    // Past the end, the result is 0 and the offset stays put.
    return offset_ < bytes_.size() ? bytes_[offset_++] : 0;
}

bool FuzzInput::flag() {
    return (byte() & 1) != 0;
}

int64_t FuzzInput::integer(int64_t lowest, int64_t highest) {
    // Unsigned arithmetic lets the span and the final sum wrap, so a negative `lowest` works. For
    // example, integer(-1, 10) has a span of 11, reads one byte, and maps 200 to -1 + 200 % 12 =
    // 7.
    const uint64_t span = static_cast<uint64_t>(highest) - static_cast<uint64_t>(lowest);
    uint64_t raw = 0;
    // Reads one byte for each byte the span needs. A span of 0 (lowest == highest) reads nothing
    // and gives `lowest`.
    for (uint64_t left = span; left != 0; left >>= 8) {
        raw = (raw << 8) | byte();
    }
    // For the full 64-bit range, span + 1 would overflow to 0, so the raw value is used directly.
    const uint64_t offset = span == UINT64_MAX ? raw : raw % (span + 1);
    return static_cast<int64_t>(static_cast<uint64_t>(lowest) + offset);
}

double FuzzInput::real() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        // The eight bytes are read big-endian, and bit_cast reinterprets them as a double.
        bits = (bits << 8) | byte();
    }
    return std::bit_cast<double>(bits);
}

std::string FuzzInput::text(std::size_t maxCharacters) {
    static constexpr const char* kPieces[] = {
        " ",          "\t",         "\n",         "\r",     "\u00a0", "\u3000", "\u2028",
        "\u0085",     "\u0007",     "\u200b",     "\u0301", "\u0600", "\u200d", "\U0001F44B",
        "\U0001F3FD", "\U0001F1F9", "\U0001F1F7", "\u00e9", "\u0130", "\uFFFD"};
    // The length byte is taken modulo maxCharacters + 1, so it ranges from 0 to maxCharacters.
    const std::size_t length = byte() % (maxCharacters + 1);
    std::string result;
    // The loop also stops when the input runs out, so a short input gives shorter text instead of
    // padding.
    for (std::size_t i = 0; i < length && offset_ < bytes_.size(); ++i) {
        const uint8_t choice = byte();
        // A printable ASCII byte stands for itself: 0x41 gives "A". Any other byte picks a piece
        // by its value modulo the number of pieces, so 0 gives the first piece, a space.
        if (choice >= 0x20 && choice < 0x7F) {
            result.push_back(static_cast<char>(choice));
        } else {
            result += kPieces[choice % std::size(kPieces)];
        }
    }
    return result;
}

}  // namespace ombrix::fuzz
