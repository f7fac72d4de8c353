/*
 * Makes, parses and prints 16-byte UUIDs. random fills the bytes from the installed runtime's
 * random source, or from the system's when none is installed, then stamps the version and variant
 * bits. fromString and uuidString convert between the bytes and the 36-character 8-4-4-4-12 text,
 * and the hash folds the bytes.
 */
#include "runtime/uuid.h"

#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The length is 32 hexadecimal digits plus 4 dashes.
constexpr std::size_t kTextLength = 36;

bool isDashPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

UUID UUID::random() {
    Bytes bytes{};
    if (Runtime* runtime = Runtime::currentOrNull()) {
        runtime->fillRandom(bytes);
    } else {
        Runtime::fillFromSystemRandom(bytes);
    }
    // Byte 6 keeps its low nibble and gets 4 as its high nibble, so 0xAB becomes 0x4B. Byte 8
    // keeps its low six bits under the top bits 10, so 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return UUID(bytes);
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t byteIndex = 0;
    // Because the length was checked, text[i + 1] stays in range: no digit pair crosses a dash
    // position or the end of the text.
    for (std::size_t i = 0; i < kTextLength;) {
        if (isDashPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        int high = unicode::hexDigitValue(text[i]);
        int low = unicode::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For example, "e6" gives 14 << 4 | 6 = 0xE6.
        bytes[byteIndex++] = static_cast<std::uint8_t>((high << 4) | low);
        i += 2;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, giving groups of 4, 2, 2, 2 and 6 bytes, which is
        // 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kDigits[bytes_[i] >> 4];
        text += kDigits[bytes_[i] & 0x0F];
    }
    return text;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::UUID>::operator()(const ombrix::UUID& uuid) const noexcept {
    // The bytes are random already; folding them is enough.
    std::size_t hash = 0;
    for (std::uint8_t byte : uuid.bytes()) {
        // Equal UUIDs have equal bytes, so they hash alike.
        hash = hash * 131 + byte;
    }
    return hash;
}
