/*
 * Checks that filePathOfURL turns file URLs with an empty host into absolute paths. It must decode
 * percent escapes and refuse broken or NUL escapes, hosts and other schemes. It also checks that
 * fileURLOfPath round trips with it.
 */
#include "runtime/file_url.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/unicode.h"

namespace ombrix {
namespace {
namespace file_url_test {

TEST(FileURLTest, FilePathOfURLDecodesEscapesAndRefusesBrokenOnes) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///Applications/Tune%20Well.app/", "/Applications/Tune Well.app/"},
        {"file:///Users/al/%e2%9c%93.png", "/Users/al/\xe2\x9c\x93.png"},  // either case of hex digit
        {"file:///a/100%25", "/a/100%"},
        {"file:///a/%2", std::nullopt},        // an escape cut short
        {"file:///a/%zz", std::nullopt},       // not hexadecimal
        {"file:///a/%00b", std::nullopt},      // a NUL would end the path early
        {"file://localhost/a", std::nullopt},  // not an absolute path
        {"http:///a", std::nullopt},
        {"/Applications/Foo.app", std::nullopt},
        {"file://", std::nullopt},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(filePathOfURL(url), expected) << url;
    }
}

TEST(FileURLTest, HexDigitValues) {
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15},
                                          {'g', -1}, {'%', -1}, {'\0', -1}};
    for (const auto& [c, expected] : cases) {
        // Characters outside 0-9, a-f and A-F, including NUL, give -1.
        EXPECT_EQ(unicode::hexDigitValue(c), expected) << c;
    }
}

TEST(FileURLTest, PathsRoundTripThroughTheirURL) {
    // A literal percent sign, non-ASCII letters and the bare root path must all survive encoding
    // and then decoding.
    for (const char* path : {"/Users/al/Pictures/a b.jpg", "/Volumes/Work/100%/x", "/é/ü.png", "/"}) {
        EXPECT_EQ(filePathOfURL(fileURLOfPath(path)), std::string(path)) << path;
    }
    // Slashes stay as they are, while a space becomes %20.
    EXPECT_EQ(fileURLOfPath("/a b/c"), "file:///a%20b/c");
}

}  // namespace file_url_test
}  // namespace
}  // namespace ombrix
