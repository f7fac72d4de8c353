/*
 * Checks base64 encoding and decoding against known vectors in both directions, and that decoding
 * gives an empty optional for malformed text.
 */
#include "runtime/base64.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace base64_test {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64Test, RoundTripsKnownVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    for (const auto& [plain, encoded] : vectors) {
        auto bytes = bytesOf(plain);
        EXPECT_EQ(base64Encode(bytes), encoded) << encoded;
        EXPECT_EQ(base64Decode(encoded), bytes) << encoded;
    }
}

TEST(Base64Test, RejectsMalformedText) {
    // Each is rejected: lengths not a multiple of four, padding that is misplaced or too long,
    // whitespace, characters outside the alphabet, and all padding.
    for (std::string_view bad : {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zm=v", "Zm9*", "===="}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
}

}  // namespace base64_test
}  // namespace
}  // namespace ombrix
