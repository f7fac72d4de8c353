// Fingerprints of pictured items, and the crop rules that keep neighbours out of a cut.
#include "pictures/glyph_fingerprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pictures/capture_crop_rules.h"

namespace ombrix {
namespace {
namespace glyph_fingerprint_test {

// Shorthand for a fingerprint made of an item count and an optional width and height in points.
GlyphFingerprint fp(int items, std::optional<int> width, std::optional<int> height) {
    return GlyphFingerprint{items, width, height};
}

TEST(GlyphFingerprintTest, SizesRoundHalfAwayFromZeroAndOnlyUsableSizesCount) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        std::optional<Size> size;
        GlyphFingerprint expected;
    };
    // Halves round away from zero, so 21.5 becomes 22 and 22.5 becomes 23, while 21.49 becomes 21
    // and 0.6 becomes 1. A zero, negative, NaN or infinite side drops both sizes but keeps the
    // item count, and a huge finite width clamps to the int maximum.
    const std::vector<Case> cases = {
        {"halves", Size{21.5, 22.5}, fp(2, 22, 23)},
        {"below half", Size{21.49, 0.6}, fp(2, 21, 1)},
        {"no size", std::nullopt, fp(2, std::nullopt, std::nullopt)},
        {"zero width", Size{0, 22}, fp(2, std::nullopt, std::nullopt)},
        {"negative height", Size{22, -1}, fp(2, std::nullopt, std::nullopt)},
        {"not a number", Size{nan, 22}, fp(2, std::nullopt, std::nullopt)},
        {"infinite", Size{22, inf}, fp(2, std::nullopt, std::nullopt)},
        {"beyond an int", Size{1e300, 22}, fp(2, std::numeric_limits<int>::max(), 22)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphFingerprint::make(2, c.size), c.expected) << c.name;
    }
}

TEST(GlyphFingerprintTest, MatchesWithinAPointOnlyForTheSameItemCount) {
    struct Case {
        std::string name;
        GlyphFingerprint a;
        GlyphFingerprint b;
        bool ignoringSize;
        bool matches;
    };
    // Sizes match within 1 pt either way (22 against 23) but not at 2 pt. The item count must be
    // equal even when sizes are ignored. A size missing on either side, even only the height,
    // skips the size test.
    const std::vector<Case> cases = {
        {"within 1 pt", fp(2, 22, 24), fp(2, 23, 23), false, true},
        {"2 pt wider", fp(2, 22, 24), fp(2, 24, 24), false, false},
        {"2 pt wider, sizes ignored", fp(2, 22, 24), fp(2, 24, 24), true, true},
        {"other count", fp(2, 22, 24), fp(3, 22, 24), false, false},
        {"other count, sizes ignored", fp(2, 22, 24), fp(3, 22, 24), true, false},
        {"one side without size", fp(2, std::nullopt, std::nullopt), fp(2, 90, 3), false, true},
        {"only a height missing", fp(2, 22, std::nullopt), fp(2, 90, 24), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.matches(c.b, c.ignoringSize), c.matches) << c.name;
        // Each case also runs with the sides swapped, so matching must be symmetric.
        EXPECT_EQ(c.b.matches(c.a, c.ignoringSize), c.matches) << c.name << " (reversed)";
    }
}

TEST(GlyphFingerprintTest, JsonWritesSizesOnlyWhenPresentAndRoundTrips) {
    // Keys come out sorted and compact, and absent sizes are left out rather than written as null.
    EXPECT_EQ(dumpCompactSorted(fp(2, 22, 23).toJson()), R"({"height":23,"itemsOfProcess":2,"width":22})");
    EXPECT_EQ(dumpCompactSorted(fp(1, std::nullopt, std::nullopt).toJson()), R"({"itemsOfProcess":1})");
    for (const GlyphFingerprint& f :
         {fp(2, 22, 23), fp(1, std::nullopt, std::nullopt), fp(3, 22, std::nullopt)}) {
        EXPECT_EQ(GlyphFingerprint::fromJson(f.toJson()), f);
    }
    struct Case {
        std::string text;
        std::optional<GlyphFingerprint> expected;
    };
    // fromJson needs an integer itemsOfProcess; a missing or string count, a fractional width, a
    // height beyond int range or a non-object each give none.
    const std::vector<Case> cases = {
        {R"({"itemsOfProcess":4,"width":16})", fp(4, 16, std::nullopt)},
        {R"({"width":16,"height":16})", std::nullopt},
        {R"({"itemsOfProcess":"4"})", std::nullopt},
        {R"({"itemsOfProcess":4,"width":16.5})", std::nullopt},
        {R"({"itemsOfProcess":4,"height":99999999999})", std::nullopt},
        {R"([4])", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphFingerprint::fromJson(*parseJson(c.text)), c.expected) << c.text;
    }
}

TEST(GlyphFingerprintTest, EqualFingerprintsHashAlikeAndPresenceCounts) {
    const std::hash<GlyphFingerprint> hash;
    EXPECT_EQ(hash(fp(2, 22, 23)), hash(fp(2, 22, 23)));
    // A present 0 hashes apart from an absent size, and width-only hashes apart from height-only,
    // so both presence and position feed the hash.
    EXPECT_NE(hash(fp(2, 0, std::nullopt)), hash(fp(2, std::nullopt, std::nullopt)));
    EXPECT_NE(hash(fp(2, 22, std::nullopt)), hash(fp(2, std::nullopt, 22)));
}

using CaptureCropRules::Wrapper;

TEST(CaptureCropRulesTest, StacksAreDifferentItemsOverlappingByMoreThanTwoPoints) {
    struct Case {
        std::string name;
        std::vector<Wrapper> wrappers;
        std::vector<Rect> stacked;
    };
    // a spans x 100–120; the neighbours below overlap it by the amounts their names give.
    const Rect a(100, 0, 20, 24);
    // A key read twice with the same trailing number is one item and not a stack, while the same
    // key with 0 and 1 gives two items. Overlap must exceed 2 pt horizontally, and frames that
    // only touch vertically are not stacked. An item in two stacks is listed once for each pair,
    // each pair in order.
    const std::vector<Case> cases = {
        {"one item read twice", {{"k", a, false, 3}, {"k", a, false, 3}}, {}},
        {"two unlabelled items of one app", {{"pid7", a, false, 0}, {"pid7", a, false, 1}}, {a, a}},
        {"2 pt", {{"k", a, false}, {"m", Rect(118, 0, 20, 24), false}}, {}},
        {"2.5 pt", {{"k", a, false}, {"m", Rect(117.5, 0, 20, 24), false}}, {a, Rect(117.5, 0, 20, 24)}},
        {"wide but no height", {{"k", a, false}, {"m", Rect(100, 24, 20, 24), false}}, {}},
        {"one item in two stacks",
         {{"k", a, false}, {"m", Rect(110, 0, 20, 24), false}, {"n", Rect(90, 0, 20, 24), false}},
         {a, Rect(110, 0, 20, 24), a, Rect(90, 0, 20, 24)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureCropRules::stackedFrames(c.wrappers), c.stacked) << c.name;
    }
}

TEST(CaptureCropRulesTest, ACropIsUnsafeNearWhatMustNotBePicturedOrWithoutTheWholeLayout) {
    // The crop spans x 100–120, and each neighbour is placed by how far it reaches into it.
    const Rect crop(100, 0, 20, 24);
    const Wrapper self{"me", crop, false};
    struct Case {
        std::string name;
        std::optional<std::vector<Wrapper>> wrappers;
        std::vector<Rect> overflow;
        bool hasEveryFrame;
        bool unsafe;
    };
    // A missing layout or a missing frame makes any crop unsafe. A never-pictured wrapper may
    // overlap by 1 pt but not by 1.5, and a crop that is itself never pictured is unsafe. An
    // overflow button may overlap by 2 pt but not by 2.5. Sharing a stack is unsafe, while
    // touching one by 2 pt is not.
    const std::vector<Case> cases = {
        {"alone", std::vector<Wrapper>{self}, {}, true, false},
        {"no layout", std::nullopt, {}, true, true},
        {"a frame missing", std::vector<Wrapper>{self}, {}, false, true},
        {"never pictured, 1 pt",
         std::vector<Wrapper>{self, {"x", Rect(119, 0, 20, 24), true}},
         {},
         true,
         false},
        {"never pictured, 1.5 pt",
         std::vector<Wrapper>{self, {"x", Rect(118.5, 0, 20, 24), true}},
         {},
         true,
         true},
        {"itself never pictured", std::vector<Wrapper>{{"me", crop, true}}, {}, true, true},
        {"overflow button, 2 pt", std::vector<Wrapper>{self}, {Rect(118, 0, 20, 24)}, true, false},
        {"overflow button, 2.5 pt", std::vector<Wrapper>{self}, {Rect(117.5, 0, 20, 24)}, true, true},
        {"itself in a stack", std::vector<Wrapper>{self, {"o", Rect(110, 0, 20, 24), false}}, {}, true, true},
        {"touching a stack by 2 pt",
         std::vector<Wrapper>{self, {"o", Rect(118, 0, 20, 24), false}, {"p", Rect(130, 0, 20, 24), false}},
         {},
         true,
         false},
    };
    // In the last case o and p overlap each other by 8 pt and form a stack, but the crop reaches o
    // by only 2 pt.
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureCropRules::isUnsafe(crop, c.wrappers, c.overflow, c.hasEveryFrame), c.unsafe)
            << c.name;
    }
}

}  // namespace glyph_fingerprint_test
}  // namespace
}  // namespace ombrix
