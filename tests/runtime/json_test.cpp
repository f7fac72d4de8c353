/*
 * Checks the JSON helpers: dumpCompactSorted writes compact text with object keys sorted and
 * replaces invalid UTF-8 instead of throwing, parseJson returns an empty optional rather than
 * throwing on malformed, too deep or badly encoded input, and firstRepeatedKey reports the first
 * key repeated within one object along with the path to that object. The dumper's output is fed
 * back to the parser, so the two must agree on what valid text is.
 */
#include "runtime/json.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace json_test {

TEST(JsonTest, DumpIsCompactSortedAndKeepsUtf8) {
    // Keys are given out of order at both levels, so the expected text shows sorting inside the
    // nested object too; the non-ASCII name must come out as raw UTF-8 bytes, not as escapes.
    Json value = {{"zeta", 1}, {"alpha", {{"b", true}, {"a", nullptr}}}, {"name", "Yeniden Adlandır ⌘"}};
    EXPECT_EQ(dumpCompactSorted(value),
              R"({"alpha":{"a":null,"b":true},"name":"Yeniden Adlandır ⌘","zeta":1})");
}

TEST(JsonTest, DumpReplacesInvalidUtf8InsteadOfThrowing) {
    Json value = std::string("ok\xFF\xFEtail");
    std::string dumped;
    ASSERT_NO_THROW(dumped = dumpCompactSorted(value));
    // Each of the two invalid bytes becomes its own three-byte replacement sequence, so the two
    // bad bytes grow the string by four.
    EXPECT_EQ(dumped, "\"ok\xEF\xBF\xBD\xEF\xBF\xBDtail\"");
    // Round trip: whatever the dumper writes must be valid input for the parser.
    EXPECT_TRUE(parseJson(dumped).has_value());
}

TEST(JsonTest, ParseRefusesBadInputWithoutThrowing) {
    // Balanced and well formed apart from its 100,000 levels of nesting, so only the depth can
    // make the parser refuse it.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The NUL case passes an explicit length of 15 (7 + 1 + 7), so the string keeps the NUL byte
    // and the second object after it.
    const std::vector<std::string> bad = {
        "",
        "   ",
        "{",
        "{\"a\":}",
        "[1,2,]",
        "{} trailing",
        "nul",
        "'single'",
        "\"\xFF\"",                               // invalid UTF-8 inside a string
        "\"\\uD800\"",                            // lone surrogate escape
        std::string("{\"a\":1}\0{\"b\":2}", 15),  // garbage hidden behind a NUL byte
        deep,
    };
    for (const auto& text : bad) {
        std::optional<Json> parsed;
        // Only the first 40 characters are printed on failure, which keeps the 200,000-character
        // deep case readable.
        ASSERT_NO_THROW(parsed = parseJson(text)) << text.substr(0, 40);
        EXPECT_FALSE(parsed.has_value()) << text.substr(0, 40);
    }
}

TEST(JsonTest, ParseAcceptsNestingUpToTheLimitAndBracketsInStrings) {
    // Exactly kMaxJsonDepth nested arrays are accepted and one more wrapping level is refused, so
    // the limit is inclusive and counts containers.
    std::string atLimit = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_TRUE(parseJson(atLimit).has_value());
    std::string beyond = "[" + atLimit + "]";
    EXPECT_FALSE(parseJson(beyond).has_value());

    // Brackets inside strings (also after an escaped quote) do not count as nesting.
    std::string text = "[\"\\\"" + std::string(kMaxJsonDepth + 10, '[') + "\"]";
    auto parsed = parseJson(text);
    ASSERT_TRUE(parsed.has_value());
    // The decoded string holds the unescaped quote plus kMaxJsonDepth + 10 brackets, hence
    // kMaxJsonDepth + 11 characters.
    EXPECT_EQ((*parsed)[0].get<std::string>().size(), kMaxJsonDepth + 11);
}

TEST(JsonTest, ParseReadsValues) {
    auto parsed = parseJson(R"( {"b": [1, 2.5, "x"], "a": true} )");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE((*parsed)["a"].get<bool>());
    // The middle element 2.5 must be kept as a floating-point number, not read as an integer.
    EXPECT_TRUE((*parsed)["b"][1].is_number_float());
}

// Place is the path from the root to the object holding the repeat: strings are object keys and
// size_t values are array indices.
TEST(JsonTest, TheFirstRepeatedKeyIsFoundWithWhereItsObjectLies) {
    using Place = std::vector<std::variant<std::string, std::size_t>>;
    // In the fourth case the inner z pair closes before the second top-level x, so the repeat that
    // comes first in reading order is the one reported.
    const struct {
        const char* text;
        std::optional<JsonRepeatedKey> expected;
    } cases[] = {
        {R"({"a": 1, "b": 2})", std::nullopt},
        {R"({"a": 1, "a": 1})", JsonRepeatedKey{Place{}, "a"}},
        // The index counts nested values whole; a key repeated in another object is no repeat.
        {R"({"list": [{"a": 1}, [1, {"a": 2}], {"a": 1, "b": {"c": 1}, "b": 2}]})",
         JsonRepeatedKey{Place{"list", std::size_t{2}}, "b"}},
        {R"({"x": {"y": [0, {"z": 1, "z": 2}]}, "x": 0})",
         JsonRepeatedKey{Place{"x", "y", std::size_t{1}}, "z"}},
        // Keys in strings are text; text is followed only as far as it is JSON.
        {R"(["{\"a\": 1, \"a\": 2}"])", std::nullopt},
        {R"({"a": 1, "b" 2, "a": 3})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstRepeatedKey(c.text), c.expected) << c.text;
    }
}

}  // namespace json_test
}  // namespace
}  // namespace ombrix
