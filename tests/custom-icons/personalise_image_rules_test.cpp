/*
 * Tests PersonaliseImageRules on four jobs: recognising stored and one-colour copy names, fitting
 * an image's aspect into a pixel square, deciding whether a premultiplied RGBA buffer holds one
 * shade over transparency, and picking stale stored copies. The Pixels helper builds such buffers
 * row by row and writes single pixels premultiplied, so tests can state colours straight.
 */
#include "custom-icons/personalise_image_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runtime/unicode.h"
#include "runtime/uuid.h"

namespace ombrix {
namespace {
namespace personalise_image_rules_test {

using PersonaliseImageRules::StoredFile;

TEST(PersonaliseImageRulesTest, OnlyACanonicalUUIDWithItsEndingIsAStoredName) {
    // A fresh random UUID for each run, in the canonical form uuidString returns. Its lowercased
    // form is rejected, so only that exact form followed by .png or -t.png passes.
    const std::string uuid = UUID::random().uuidString();
    const struct {
        std::string name;
        bool expected;
    } cases[] = {
        {uuid + ".png", true},
        {uuid + "-t.png", true},
        {unicode::lowercased(uuid) + ".png", false},
        {"icon.png", false},
        {uuid + "-t-t.png", false},
        {"../x.png", false},
        {"../" + uuid + ".png", false},
        {"{" + uuid + "}.png", false},
        {"." + uuid + ".png", false},
        {uuid, false},
        {uuid + ".PNG", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersonaliseImageRules::isStoredFileName(c.name), c.expected) << c.name;
    }
    // A one-colour copy name needs both the -t ending and a stored UUID base, so "icon-t.png"
    // fails.
    EXPECT_TRUE(PersonaliseImageRules::isOneColourCopyName(uuid + "-t.png"));
    EXPECT_FALSE(PersonaliseImageRules::isOneColourCopyName(uuid + ".png"));
    EXPECT_FALSE(PersonaliseImageRules::isOneColourCopyName("icon-t.png"));
}

// fittedSize(128, w, h) keeps the aspect inside a 128-pixel square and centres it. 300 × 100 gives
// height 128 / 3 = 42.67, rounded to 43, and y = (128 − 43) / 2 = 42.5 taken as 42, leaving the
// odd pixel below. 1 × 1000 gives width 0.128, raised to 1, at x = 63. A zero, negative, infinite
// or NaN side yields the whole square.
TEST(PersonaliseImageRulesTest, AnImageIsFittedIntoTheSquareByItsAspect) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const PixelRect whole{0, 0, 128, 128};
    const struct {
        const char* name;
        double width;
        double height;
        PixelRect expected;
    } cases[] = {
        {"wide: 42.67 rounds to 43, the odd pixel below", 300, 100, {0, 42, 128, 43}},
        {"a hair: 0.128 raised to 1", 1, 1000, {63, 0, 1, 128}},
        {"square", 64, 64, whole},
        {"width 0", 0, 100, whole},
        {"negative", -5, 100, whole},
        {"infinite", kInfinity, 100, whole},
        {"not a number", 100, kNaN, whole},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersonaliseImageRules::fittedSize(128, c.width, c.height), c.expected) << c.name;
    }
}

// A premultiplied RGBA image of `width` × `height` filled with `background`.
struct Pixels {
    // The background is copied as given, so it must already be premultiplied; the buffer ends up
    // width × height × 4 bytes.
    Pixels(int width, int height, std::array<uint8_t, 4> background) : width(width), height(height) {
        for (int i = 0; i < width * height; ++i) {
            bytes.insert(bytes.end(), background.begin(), background.end());
        }
    }
    // Sets one pixel from a straight colour.
    void set(int x, int y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        const auto premultiplied = [&](uint8_t channel) {
            // channel * alpha is computed in int, so 255 × 255 cannot overflow, and the division
            // truncates: red 100 at alpha 47 stores 4700 / 255 = 18.
            return static_cast<uint8_t>(channel * alpha / 255);
        };
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        bytes[at] = premultiplied(red);
        bytes[at + 1] = premultiplied(green);
        bytes[at + 2] = premultiplied(blue);
        bytes[at + 3] = alpha;
    }
    bool isOneColour(std::optional<Rect> crop = std::nullopt) const {
        return PersonaliseImageRules::isOneColour(bytes, width, height, crop);
    }

    int width;
    int height;
    std::vector<uint8_t> bytes;
};

constexpr std::array<uint8_t, 4> kClear{0, 0, 0, 0};
constexpr std::array<uint8_t, 4> kOpaqueWhite{255, 255, 255, 255};

TEST(PersonaliseImageRulesTest, OneColourMeansOneShadeOverTransparency) {
    // A black square on a clear 4 × 4 background.
    const auto square = [](std::array<uint8_t, 4> background) {
        Pixels image(4, 4, background);
        image.set(1, 1, 0, 0, 0, 255);
        image.set(2, 1, 0, 0, 0, 255);
        return image;
    };
    EXPECT_TRUE(square(kClear).isOneColour()) << "black on clear";
    EXPECT_FALSE(square(kOpaqueWhite).isOneColour()) << "black on opaque white";
    EXPECT_FALSE(Pixels(4, 4, {30, 60, 90, 255}).isOneColour()) << "uniform and opaque";
    EXPECT_FALSE(Pixels(4, 4, kClear).isOneColour()) << "nothing drawn";

    // Two opaque pixels differ only in red: a gap of 24 still counts as one shade, while 25 does
    // not. A magenta pixel at alpha 47 is left out of the shade check, but at alpha 48 it takes
    // part and breaks the single colour.
    const struct {
        const char* name;
        uint8_t secondShade;
        uint8_t fringeAlpha;
        bool expected;
    } cases[] = {
        {"shades 24 apart", 124, 0, true},
        {"shades 25 apart", 125, 0, false},
        {"a fringe of alpha 47 with odd colours is ignored", 100, 47, true},
        {"alpha 48 takes part", 100, 48, false},
    };
    for (const auto& c : cases) {
        Pixels image(4, 4, kClear);
        image.set(0, 0, 100, 100, 100, 255);
        image.set(1, 0, c.secondShade, 100, 100, 255);
        if (c.fringeAlpha > 0) {
            image.set(3, 3, 255, 0, 255, c.fringeAlpha);
        }
        EXPECT_EQ(image.isOneColour(), c.expected) << c.name;
    }

    // Transparency comes from alpha 0 or a counted alpha below 255, never from a faint fringe alone.
    Pixels fringed(2, 1, {0, 0, 0, 255});
    fringed.set(1, 0, 0, 0, 0, 20);
    EXPECT_FALSE(fringed.isOneColour()) << "alpha 20 is no transparency";
    Pixels translucent(2, 1, {0, 0, 0, 255});
    translucent.set(1, 0, 0, 0, 0, 200);
    EXPECT_TRUE(translucent.isOneColour()) << "alpha 200 counts as transparency";
}

TEST(PersonaliseImageRulesTest, TheOneColourTestReadsOnlyItsRegion) {
    Pixels image(4, 4, kClear);
    image.set(0, 0, 0, 0, 0, 255);
    image.set(3, 3, 255, 255, 255, 255);
    EXPECT_FALSE(image.isOneColour()) << "black and white";
    EXPECT_TRUE(image.isOneColour(Rect{0, 0, 2, 2})) << "the white corner left out";
    EXPECT_TRUE(image.isOneColour(Rect{0.5, 0.5, 1, 1})) << "widened to (0, 0, 2, 2)";
    EXPECT_FALSE(image.isOneColour(Rect{0.5, 0.5, 2.6, 2.6})) << "widened to (0, 0, 4, 4): white comes in";
    EXPECT_FALSE(image.isOneColour(Rect{10, 10, 2, 2})) << "outside the image";
    EXPECT_FALSE(image.isOneColour(Rect{1, 1, 0, 0})) << "no area";

    // A buffer one byte short of width × height × 4, or a zero width, makes the test answer false.
    Pixels shortBuffer(4, 4, kClear);
    shortBuffer.set(0, 0, 0, 0, 0, 255);
    shortBuffer.bytes.resize(shortBuffer.bytes.size() - 1);
    EXPECT_FALSE(shortBuffer.isOneColour()) << "shorter than width × height × 4";
    EXPECT_FALSE(PersonaliseImageRules::isOneColour(image.bytes, 0, 4, std::nullopt)) << "no width";
}

TEST(PersonaliseImageRulesTest, StaleCopiesAreUnusedOwnCopiesWrittenBeforeTheCleanUp) {
    const std::string used = UUID::random().uuidString() + ".png";
    const std::string groupIcon = UUID::random().uuidString() + "-t.png";
    const std::string unusedA = UUID::random().uuidString() + ".png";
    const std::string unusedB = UUID::random().uuidString() + "-t.png";
    const std::string fresh = UUID::random().uuidString() + ".png";
    const std::string atCutoff = UUID::random().uuidString() + ".png";
    const Date cutoff = Date::fromTimeIntervalSince1970(1'800'000'000);
    const Date earlier = cutoff - seconds(60);

    PanelConfig config;
    // Only image-kind choices count as references, so the symbol whose value looks like a stored
    // name leaves unusedA unreferenced. The group icon goes on the first ombrixs entry of a
    // default config.
    config.appOverrides["com.example.a"].icon = IconChoice{IconChoice::Kind::image, used};
    config.appOverrides["com.example.b"].icon = IconChoice{IconChoice::Kind::symbol, unusedA};
    config.ombrixs.front().icon = IconChoice{IconChoice::Kind::image, groupIcon};
    EXPECT_EQ(PersonaliseImageRules::referencedImageNames(config), (std::set<std::string>{used, groupIcon}));

    // A file is stale when it has a stored name, is not referenced and is dated strictly before
    // the cutoff. notes.txt fails the name test, atCutoff equals the cutoff and fresh is one
    // second after it, so only unusedA and unusedB remain.
    const std::vector<StoredFile> files = {
        {unusedB, earlier},     {used, earlier},    {groupIcon, earlier},
        {"notes.txt", earlier}, {unusedA, earlier}, {fresh, cutoff + seconds(1)},
        {atCutoff, cutoff},
    };
    std::vector<std::string> expected = {unusedA, unusedB};
    // The test expects staleFiles to return names in sorted order, whatever the input order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PersonaliseImageRules::staleFiles(files, config, false, false, cutoff), expected);
    // With the third or fourth flag set, labelled read-only and unreadable, no file is reported
    // stale.
    EXPECT_TRUE(PersonaliseImageRules::staleFiles(files, config, true, false, cutoff).empty()) << "read-only";
    EXPECT_TRUE(PersonaliseImageRules::staleFiles(files, config, false, true, cutoff).empty())
        << "unreadable";
}

}  // namespace personalise_image_rules_test
}  // namespace
}  // namespace ombrix
