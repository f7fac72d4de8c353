/*
 * Checks UUID's random drawing, its text form, and its ordering and hashing. Random values must
 * print as upper-case version-4 text and must not repeat. Two fresh VirtualRuntimes must draw the
 * same sequence, while a LiveRuntime draws a different one. Parsing takes either case but only the
 * exact dashed 8-4-4-4-12 form, and it round-trips with uuidString().
 */
#include "runtime/uuid.h"

#include <algorithm>
#include <regex>
#include <set>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/live_runtime.h"
#include "runtime/virtual_runtime.h"

namespace ombrix {
namespace {
namespace uuid_test {

bool isVersion4Text(const UUID& uuid) {
    // The third group must start with 4 (the version), and the fourth group must start with one of
    // 8, 9, A or B (the variant). Only upper-case hex is allowed, so lower-case output would fail
    // the match.
    static const std::regex format("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    return std::regex_match(uuid.uuidString(), format);
}

// Calls UUID::random() at call time, so the test below gets each runtime's own sequence by scoping
// a runtime around each call.
std::vector<UUID> draw(int count) {
    std::vector<UUID> drawn;
    for (int i = 0; i < count; ++i) {
        drawn.push_back(UUID::random());
    }
    return drawn;
}

TEST(UUIDTest, RandomIsVersion4InUpperCaseText) {
    std::set<UUID> seen;
    for (const UUID& uuid : draw(100)) {
        EXPECT_TRUE(isVersion4Text(uuid)) << uuid.uuidString();
        seen.insert(uuid);
    }
    // The set drops duplicates, so a size of 100 means all 100 draws differed.
    EXPECT_EQ(seen.size(), 100u);
}

// A headless run names what it makes alike every time; the running program never repeats itself.
TEST(UUIDTest, EveryVirtualRuntimeDrawsTheSameSequenceAndTheLiveOneItsOwn) {
    std::vector<UUID> first;
    std::vector<UUID> second;
    std::vector<UUID> live;
    {
        // Each runtime is destroyed at its closing brace before the next one is made, so both
        // virtual draws start from a fresh runtime.
        VirtualRuntime runtime;
        first = draw(50);
    }
    {
        VirtualRuntime runtime;
        second = draw(50);
    }
    {
        LiveRuntime runtime;
        live = draw(50);
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::set<UUID>(first.begin(), first.end()).size(), first.size()) << "no repeats in a run";
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), isVersion4Text));
    // The live draw must not reproduce the virtual sequence.
    EXPECT_NE(live, first);
}

TEST(UUIDTest, ParsesEitherCaseAndPrintsUpperCase) {
    auto upper = UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    auto lower = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // bytes() keeps text order, so "E6" is byte 0 and "5F" is byte 15.
    EXPECT_EQ(upper->bytes()[0], 0xE6);
    EXPECT_EQ(upper->bytes()[15], 0x5F);
    EXPECT_EQ(UUID().uuidString(), "00000000-0000-0000-0000-000000000000");

    UUID random = UUID::random();
    // Printing a random value and parsing it back must give the same value, compared through the
    // optional.
    EXPECT_EQ(UUID::fromString(random.uuidString()), random);
}

TEST(UUIDTest, RejectsMalformedText) {
    // Each string breaks the exact 36-character dashed form by one feature: length, a separator, a
    // dash's place, a non-hex digit, or extra characters.
    const std::vector<std::string> bad = {
        "",
        "E621E1F8C36C495A93FC0C247A3E6E5F",       // no dashes
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",    // short
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",  // long
        "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",   // wrong separator
        "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",   // dash misplaced
        "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",   // not hexadecimal
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}",  // braces
        " E621E1F8-C36C-495A-93FC-0C247A3E6E5",   // space
    };
    for (const auto& text : bad) {
        EXPECT_FALSE(UUID::fromString(text).has_value()) << text;
    }
}

TEST(UUIDTest, OrdersByBytesAndHashes) {
    auto a = *UUID::fromString("00000000-0000-0000-0000-000000000001");
    auto b = *UUID::fromString("00000000-0000-0000-0000-000000000002");
    auto c = *UUID::fromString("10000000-0000-0000-0000-000000000000");
    // Ordering compares bytes from the first. a ends in 01 and b ends in 02, so a < b. c's first
    // byte 0x10 puts it above b, even though b has a larger last byte.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_NE(a, b);
    // The repeated a collapses, so three distinct values remain. This needs std::hash<UUID> and
    // equality to agree.
    std::unordered_set<UUID> set = {a, b, c, a};
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace uuid_test
}  // namespace
}  // namespace ombrix
