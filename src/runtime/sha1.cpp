#include "runtime/sha1.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <openssl/evp.h>

namespace ombrix {

std::array<std::uint8_t, kSha1DigestLength> sha1(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, kSha1DigestLength> digest{};
    unsigned int length = 0;
    // The digest of bytes in memory fails only when OpenSSL cannot allocate; a wrong name for a cached
    // file would be worse than stopping.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
        length != kSha1DigestLength) {
        std::fputs("ombrix: OpenSSL could not compute a SHA-1 digest\n", stderr);
        std::abort();
    }
    return digest;
}

std::string sha1Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    auto digest = sha1(bytes);
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::string sha1Hex(std::string_view text) {
    return sha1Hex(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace ombrix
