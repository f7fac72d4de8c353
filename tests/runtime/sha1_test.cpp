/*
 * Checks sha1Hex against known digests for short, empty, two-block and million-byte inputs. It
 * also checks that hashing a byte vector matches hashing the same text, and that sha1's raw digest
 * starts with the byte the hex form begins with.
 */
#include "runtime/sha1.h"

#include <vector>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace sha1_test {

TEST(Sha1Test, KnownDigests) {
    struct Case {
        std::string text;
        std::string hex;
    };
    const std::vector<Case> cases = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha1Hex(c.text), c.hex) << c.text.substr(0, 20);
    }
}

TEST(Sha1Test, BytesAndTextAgree) {
    const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
    EXPECT_EQ(sha1Hex(bytes), sha1Hex("abc"));
    EXPECT_EQ(sha1(bytes)[0], 0xa9);
}

}  // namespace sha1_test
}  // namespace
}  // namespace ombrix
