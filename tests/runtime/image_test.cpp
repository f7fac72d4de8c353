/*
 * Tests the image value type and the PNG encoder, decoder and header reader that work on it.
 * Images are made through makeImage and filled by makePattern so that neighbouring pixels differ,
 * then encoded whole or row by row and decoded back for pixel-exact comparison. Files in other
 * colour types come from libpng's simplified writer, and malformed files come from patching the
 * header with a recomputed checksum or from assembling chunks by hand with zlib. The failure tests
 * require an error message rather than a crash, and require that declared sizes over an
 * ImageLimits cap are refused.
 */
#include "runtime/image.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "runtime/png.h"

namespace ombrix {
namespace {
namespace image_test {

// On failure the EXPECT records the error but an empty Image is still returned, so the calling
// test carries on and fails on its own checks instead of dereferencing an empty optional.
Image makeImage(int width, int height, double scale = 1) {
    ImageResult made = Image::create(width, height, scale);
    EXPECT_TRUE(made.ok()) << made.error;
    return made.ok() ? *made.image : Image();
}

// Every pixel different, every alpha value used somewhere, partial alpha with colour behind it.
Image makePattern(int width, int height, double scale = 1) {
    Image image = makeImage(width, height, scale);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts below wrap modulo 256. For 17 x 15 = 255 pixels, i * 31 gives 255
            // different alpha values because 31 is odd, and pixel 0 gets alpha 0 with blue 255.
            const int i = y * width + x;
            image.setPixel(x, y,
                           Rgba8{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13 + 5),
                                 static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 31)});
        }
    }
    return image;
}

std::vector<uint8_t> encodeOrFail(const Image& image) {
    auto bytes = encodePng(image);
    EXPECT_TRUE(bytes.has_value());
    // An empty vector stands in for a failed encode, so the comparisons that follow fail rather
    // than throw.
    return bytes.value_or(std::vector<uint8_t>{});
}

// ---- Image

TEST(ImageTest, CreateRefusesBadSizesAndScales) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int width;
        int height;
        double scale;
        ImageLimits limits;
    };
    // Each case breaks exactly one rule. The custom cap case needs 10 * 10 * 4 = 400 bytes against
    // a cap of 399, which shows the byte cap counts four bytes per pixel and is inclusive.
    const Case cases[] = {
        {"negative width", -1, 4, 1, {}},
        {"negative height", 4, -1, 1, {}},
        {"over the width limit", ImageLimits::kMaxDimension + 1, 1, 1, {}},
        {"over the height limit", 1, ImageLimits::kMaxDimension + 1, 1, {}},
        {"both sides at the limit pass the side test but not the byte cap",
         ImageLimits::kMaxDimension,
         ImageLimits::kMaxDimension,
         1,
         {}},
        {"custom byte cap", 10, 10, 1, ImageLimits{100, 100, 399}},
        {"zero scale", 4, 4, 0, {}},
        {"negative scale", 4, 4, -2, {}},
        {"NaN scale", 4, 4, nan, {}},
        {"infinite scale", 4, 4, inf, {}},
    };
    for (const Case& c : cases) {
        ImageResult result = Image::create(c.width, c.height, c.scale, c.limits);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
    }
}

TEST(ImageTest, NewImageIsTransparentAndMeasuresInPoints) {
    // At scale 2, 32 x 18 pixels measure 16 x 9 points, and storage is 32 * 18 * 4 = 2304 bytes.
    Image image = makeImage(32, 18, 2);
    EXPECT_EQ(image.width(), 32);
    EXPECT_EQ(image.height(), 18);
    EXPECT_DOUBLE_EQ(image.pointWidth(), 16);
    EXPECT_DOUBLE_EQ(image.pointHeight(), 9);
    EXPECT_EQ(image.bytes().size(), 32u * 18u * 4u);
    EXPECT_EQ(image.pixel(31, 17), Rgba8{});

    // A zero side is a valid size that makes an empty image, unlike a negative side, which create
    // refuses.
    ImageResult zero = Image::create(0, 7, 2);
    ASSERT_TRUE(zero.ok());
    EXPECT_TRUE(zero.image->isEmpty());
    EXPECT_TRUE(zero.image->bytes().empty());
    EXPECT_TRUE(Image().isEmpty());
}

TEST(ImageTest, FromPixelsChecksTheByteCount) {
    // A 2 x 2 image needs exactly 16 bytes, so one byte short and one byte over are both refused.
    EXPECT_FALSE(Image::fromPixels(2, 2, std::vector<uint8_t>(15)).ok());
    EXPECT_FALSE(Image::fromPixels(2, 2, std::vector<uint8_t>(17)).ok());
    ImageResult ok = Image::fromPixels(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    ASSERT_TRUE(ok.ok()) << ok.error;
    // Pixel (1, 1) is the fourth pixel in row-major order, so it holds bytes 13 to 16.
    EXPECT_EQ(ok.image->pixel(1, 1), (Rgba8{13, 14, 15, 16}));
}

TEST(ImageTest, PixelAccessOutsideTheImageIsHarmless) {
    Image image = makeImage(3, 3);
    image.setPixel(-1, 0, Rgba8{1, 2, 3, 4});
    image.setPixel(0, 3, Rgba8{1, 2, 3, 4});
    // With int max coordinates, a naive y * width + x would overflow, so this checks the bounds
    // test runs before any index arithmetic.
    image.setPixel(std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), Rgba8{1, 2, 3, 4});
    EXPECT_EQ(image, makeImage(3, 3));
    EXPECT_EQ(image.pixel(3, 0), Rgba8{});
    EXPECT_EQ(image.pixel(0, -1), Rgba8{});
}

TEST(ImageTest, CopiesAreIndependentValues) {
    Image original = makePattern(4, 4);
    Image copy = original;
    copy.setPixel(0, 0, Rgba8{9, 9, 9, 9});
    EXPECT_NE(original.pixel(0, 0), (Rgba8{9, 9, 9, 9}));
    EXPECT_NE(copy, original);

    Image filled = original;
    filled.fill(Rgba8{1, 1, 1, 1});
    EXPECT_EQ(original, makePattern(4, 4));

    // Writing through mutableBytes must also leave the original untouched, just as setPixel and
    // fill do.
    Image written = original;
    written.mutableBytes()[0] = 77;
    EXPECT_EQ(original, makePattern(4, 4));
}

// A kept picture takes another size in its own memory, never in memory another image reads.
TEST(ImageTest, ReshapeKeepsTheMemoryForSizesItHolds) {
    // The image holds 40 * 30 = 1200 pixels. Any reshape to at most 1200 pixels, such as 20 x 50 =
    // 1000, reuses the same buffer.
    Image image = Image::create(40, 30, 2).image.value();
    const std::uint8_t* memory = image.bytes().data();
    EXPECT_TRUE(image.reshape(20, 50, 1));
    EXPECT_EQ(image.width(), 20);
    EXPECT_EQ(image.height(), 50);
    EXPECT_EQ(image.scale(), 1);
    EXPECT_EQ(image.bytes().size(), std::size_t{20} * 50 * Image::kBytesPerPixel);
    EXPECT_EQ(image.bytes().data(), memory);
    // Back to the size it was made at: the memory was kept whole.
    EXPECT_TRUE(image.reshape(30, 40, 2));
    EXPECT_EQ(image.bytes().data(), memory);
    // More than it holds, an empty or refused size: no change.
    for (const auto& [width, height, scale] : {std::tuple{41, 30, 2.0}, std::tuple{0, 10, 1.0},
                                               std::tuple{-1, 10, 1.0}, std::tuple{10, 10, 0.0}}) {
        // 41 x 30 = 1230 pixels exceeds the 1200 held. The other tuples are an empty size, a
        // negative side and a zero scale. None of them may change the size.
        EXPECT_FALSE(image.reshape(width, height, scale)) << width << " x " << height << " @" << scale;
        EXPECT_EQ(image.width(), 30);
        EXPECT_EQ(image.height(), 40);
    }
    // Once a copy shares the memory, reshape refuses even a small size, so the copy never sees its
    // pixels change.
    const Image copy = image;
    EXPECT_FALSE(image.reshape(10, 10, 1));
    EXPECT_EQ(image, copy);
    EXPECT_FALSE(Image().reshape(1, 1, 1));
}

TEST(ImageTest, EqualityComparesSizeScaleAndPixels) {
    Image a = makePattern(4, 3);
    Image b = makePattern(4, 3);
    EXPECT_EQ(a, b);
    ASSERT_TRUE(b.setScale(2));
    EXPECT_NE(a, b);
    // hasSamePixels ignores scale. The 3 x 4 pattern has the same byte count as 4 x 3 yet still
    // differs, so shape counts as well.
    EXPECT_TRUE(a.hasSamePixels(b));
    EXPECT_FALSE(a.hasSamePixels(makePattern(3, 4)));
    // A refused scale leaves the previous scale in place.
    EXPECT_FALSE(b.setScale(0));
    EXPECT_DOUBLE_EQ(b.scale(), 2);
}

TEST(ImageTest, CropClipsToTheImageAndKeepsTheScale) {
    const Image image = makePattern(6, 5, 2);
    struct Case {
        const char* name;
        PixelRect rect;
        PixelRect expectedSource;  // the part of `image` the crop must equal; empty for none
    };
    const int big = std::numeric_limits<int>::max();
    // The 6 x 5 image clips each rect. For example, {4, 3, 10, 10} keeps x 4..5 and y 3..4, giving
    // 2 x 2, and {-3, -2, 5, 4} ends at x 2 and y 2, giving the 2 x 2 at the origin. The big cases
    // would overflow int if x + width were summed directly.
    const Case cases[] = {
        {"inside", {1, 2, 3, 2}, {1, 2, 3, 2}},
        {"whole", {0, 0, 6, 5}, {0, 0, 6, 5}},
        {"over the right and bottom edges", {4, 3, 10, 10}, {4, 3, 2, 2}},
        {"over the left and top edges", {-3, -2, 5, 4}, {0, 0, 2, 2}},
        {"outside", {7, 0, 2, 2}, {}},
        {"zero width", {1, 1, 0, 3}, {}},
        {"negative size", {2, 2, -1, -1}, {}},
        {"extreme values do not overflow", {big - 1, big - 1, big, big}, {}},
        {"extreme origin and size", {-big, -big, big, big}, {}},
    };
    for (const Case& c : cases) {
        Image crop = image.cropped(c.rect);
        // Scale is kept even when the crop is empty.
        EXPECT_DOUBLE_EQ(crop.scale(), 2) << c.name;
        if (c.expectedSource.isEmpty()) {
            EXPECT_TRUE(crop.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(crop.width(), c.expectedSource.width) << c.name;
        ASSERT_EQ(crop.height(), c.expectedSource.height) << c.name;
        for (int y = 0; y < crop.height(); ++y) {
            for (int x = 0; x < crop.width(); ++x) {
                EXPECT_EQ(crop.pixel(x, y), image.pixel(c.expectedSource.x + x, c.expectedSource.y + y))
                    << c.name;
            }
        }
    }
}

// ---- PNG

TEST(PngTest, RoundTripsPixelExactIncludingPartialAlpha) {
    const Image image = makePattern(17, 15);  // 255 pixels: every alpha step, odd row length
    std::vector<uint8_t> bytes = encodeOrFail(image);
    ImageResult decoded = decodePng(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(*decoded.image, image);
    // pngSize must agree with the dimensions the encoder wrote.
    EXPECT_EQ(pngSize(bytes), (PngSize{17, 15}));
}

TEST(PngTest, DecodingTakesTheCallersScale) {
    std::vector<uint8_t> bytes = encodeOrFail(makePattern(8, 4));
    ImageResult decoded = decodePng(bytes, 2);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_DOUBLE_EQ(decoded.image->scale(), 2);
    EXPECT_DOUBLE_EQ(decoded.image->pointWidth(), 4);
    // Scale is not stored in the file. The caller supplies it, and it is validated like create's
    // scale.
    EXPECT_FALSE(decodePng(bytes, 0).ok());
}

TEST(PngTest, EmptyImageIsNotEncoded) {
    EXPECT_FALSE(encodePng(Image()).has_value());
    // The row source does nothing because encodePngRows must refuse before asking for any row,
    // whether a side is zero or the source is empty.
    const PngRowSource nothing = [](int, std::span<uint8_t>) {};
    EXPECT_FALSE(encodePngRows(0, 4, nothing).has_value());
    EXPECT_FALSE(encodePngRows(4, 0, nothing).has_value());
    EXPECT_FALSE(encodePngRows(4, 4, PngRowSource()).has_value());
}

// Rows asked for one by one, from the top, give the file the whole image gives.
TEST(PngTest, RowsFromASourceEncodeAsTheWholeImageDoes) {
    const Image image = makePattern(17, 15);
    std::vector<int> asked;
    const auto bytes = encodePngRows(17, 15, [&](int y, std::span<uint8_t> rgba) {
        asked.push_back(y);
        // An ASSERT inside the lambda only returns from this callback, so a wrong row length shows
        // up as a failure rather than stopping the encode.
        ASSERT_EQ(rgba.size(), image.bytesPerRow());
        std::memcpy(rgba.data(), image.bytes().data() + static_cast<std::size_t>(y) * image.bytesPerRow(),
                    rgba.size());
    });
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, encodeOrFail(image));
    std::vector<int> everyRow(15);
    std::iota(everyRow.begin(), everyRow.end(), 0);
    // Rows must be asked for exactly once each, top to bottom, from 0 through 14.
    EXPECT_EQ(asked, everyRow);
}

// Writes test files in other colour types and depths with libpng's own simplified writer.
std::vector<uint8_t> writeWithLibpng(int width, int height, png_uint_32 format, const void* pixels,
                                     const void* colormap = nullptr, int colormapEntries = 0) {
    png_image description;
    // The simplified API requires a zeroed struct with the version set before any other field is
    // read.
    std::memset(&description, 0, sizeof description);
    description.version = PNG_IMAGE_VERSION;
    description.width = static_cast<png_uint_32>(width);
    description.height = static_cast<png_uint_32>(height);
    description.format = format;
    description.colormap_entries = static_cast<png_uint_32>(colormapEntries);
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only reports the size it needs. The second call writes into a
    // buffer of that size and may report a smaller final size, hence the resize afterwards.
    EXPECT_TRUE(png_image_write_to_memory(&description, nullptr, &size, 0, pixels, 0, colormap));
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&description, bytes.data(), &size, 0, pixels, 0, colormap))
        << description.message;
    bytes.resize(size);
    return bytes;
}

TEST(PngTest, EveryColourTypeDecodesToRgba8) {
    const uint8_t grey[] = {0x00, 0x40, 0xFF};
    const uint8_t greyAlpha[] = {0x80, 0x20, 0x10, 0xFF, 0xFF, 0x00};
    const uint8_t rgb[] = {1, 2, 3, 200, 100, 50, 0, 0, 0};
    const uint16_t grey16[] = {0, 0xFFFF, 0};
    // Two entries: written as a 1-bit palette with a transparency chunk.
    const uint8_t palette[] = {255, 0, 0, 255, 0, 0, 255, 64};
    const uint8_t indices[] = {1, 0, 1};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<Rgba8> expected;
    };
    // Grey expands to equal red, green and blue. Missing alpha becomes 255. The 16-bit value
    // 0xFFFF reduces to 255. Palette pixels take the full RGBA entry chosen by each index.
    const Case cases[] = {
        {"grey",
         writeWithLibpng(3, 1, PNG_FORMAT_GRAY, grey),
         {{0, 0, 0, 255}, {0x40, 0x40, 0x40, 255}, {255, 255, 255, 255}}},
        {"grey with alpha",
         writeWithLibpng(3, 1, PNG_FORMAT_GA, greyAlpha),
         {{0x80, 0x80, 0x80, 0x20}, {0x10, 0x10, 0x10, 0xFF}, {0xFF, 0xFF, 0xFF, 0}}},
        {"RGB",
         writeWithLibpng(3, 1, PNG_FORMAT_RGB, rgb),
         {{1, 2, 3, 255}, {200, 100, 50, 255}, {0, 0, 0, 255}}},
        {"16-bit grey",
         writeWithLibpng(3, 1, PNG_FORMAT_LINEAR_Y, grey16),
         {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}},
        {"1-bit palette with transparency",
         writeWithLibpng(3, 1, PNG_FORMAT_RGBA_COLORMAP, indices, palette, 2),
         {{0, 0, 255, 64}, {255, 0, 0, 255}, {0, 0, 255, 64}}},
    };
    for (const Case& c : cases) {
        ImageResult decoded = decodePng(c.bytes);
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error;
        ASSERT_EQ(decoded.image->width(), 3) << c.name;
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(decoded.image->pixel(x, 0), c.expected[static_cast<std::size_t>(x)])
                << c.name << " x=" << x;
        }
    }
}

uint32_t crc32Of(const uint8_t* data, std::size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // This is the bit-at-a-time CRC-32 that PNG chunks carry. The mask is all ones when
            // the low bit is set and zero otherwise, which avoids a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void putBigEndian32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

// A valid file whose header claims other dimensions (with a correct checksum).
std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
    constexpr std::size_t kHeaderChunkType = 12;  // signature (8) and length (4)
    // This assumes the header chunk directly follows the 8-byte signature. Its data starts at 16,
    // width at 16 and height at 20, then five one-byte fields, so the checksum sits at 29.
    putBigEndian32(bytes.data() + 16, width);
    putBigEndian32(bytes.data() + 20, height);
    // The checksum covers the 4-byte type and 13 data bytes, starting after the signature and
    // length at offset 12.
    putBigEndian32(bytes.data() + 29, crc32Of(bytes.data() + kHeaderChunkType, 4 + 13));
    return bytes;
}

TEST(PngTest, CorruptDataGivesAnErrorNotACrash) {
    const std::vector<uint8_t> valid = encodeOrFail(makePattern(9, 7));
    std::vector<uint8_t> wrongSignature = valid;
    wrongSignature[1] = 'Q';
    std::vector<uint8_t> damagedPixels = valid;
    // The last 12 bytes are the empty end chunk and the 4 before them a checksum, so when the data
    // chunk comes last before the end chunk, this byte lies in its compressed data.
    damagedPixels[valid.size() - 20] ^= 0x5A;  // inside the image data; its checksum no longer matches
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"wrong signature", wrongSignature},
        {"signature only", std::vector<uint8_t>(valid.begin(), valid.begin() + 8)},
        {"damaged image data", damagedPixels},
        {"header says zero width", withDeclaredSize(valid, 0, 7)},
        {"header says more rows than there are", withDeclaredSize(valid, 9, 70)},
    };
    for (const Case& c : cases) {
        ImageResult result = decodePng(c.bytes);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
    }
    // Every truncation of a valid file, through the header, the pixels and the end chunk.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        std::span<const uint8_t> truncated(valid.data(), length);
        EXPECT_FALSE(decodePng(truncated).ok()) << "truncated to " << length << " bytes";
    }
}

TEST(PngTest, OverLargeDimensionsAreRefusedBeforeDecoding) {
    const std::vector<uint8_t> valid = encodeOrFail(makePattern(9, 7));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ImageLimits limits;
    };
    const Case cases[] = {
        {"wider than the default limit", withDeclaredSize(valid, ImageLimits::kMaxDimension + 1, 1), {}},
        {"taller than the default limit", withDeclaredSize(valid, 1, 1'000'000), {}},
        {"the largest a PNG can declare", withDeclaredSize(valid, 0x7FFFFFFF, 0x7FFFFFFF), {}},
        {"within sides but over the byte cap", withDeclaredSize(valid, 16000, 16000), {}},
        {"over a caller's width limit", valid, ImageLimits{8, 100, ImageLimits::kMaxBytes}},
        {"over a caller's byte cap", valid, ImageLimits{100, 100, 9 * 7 * 4 - 1}},
    };
    for (const Case& c : cases) {
        ImageResult result = decodePng(c.bytes, 1, c.limits);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_NE(result.error.find("limit"), std::string::npos) << c.name << ": " << result.error;
    }
    // Limits equal to the real size pass, so every limit is inclusive.
    EXPECT_TRUE(decodePng(valid, 1, ImageLimits{9, 7, 9 * 7 * 4}).ok());
}

TEST(PngTest, SizeIsReadFromTheHeaderOnly) {
    const std::vector<uint8_t> valid = encodeOrFail(makePattern(9, 7));
    EXPECT_EQ(pngSize(withDeclaredSize(valid, 3000, 2000)), (PngSize{3000, 2000}));
    // Reading both dimensions needs 8 signature + 4 length + 4 type + 8 size bytes = 24, so 23
    // bytes is one short.
    EXPECT_EQ(pngSize(std::span<const uint8_t>(valid.data(), 23)), std::nullopt);
    EXPECT_EQ(pngSize(withDeclaredSize(valid, 0, 5)), std::nullopt);
    // Forty zero bytes fail the signature check before any header is read.
    EXPECT_EQ(pngSize(std::vector<uint8_t>(40, 0)), std::nullopt);
}

// A file built chunk by chunk, with correct checksums, so libpng reads as far as the chunks go.
std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    const auto put32 = [&chunk](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            chunk.push_back(static_cast<uint8_t>(v >> shift));
        }
    };
    put32(static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    put32(static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(data.size() + 4))));
    return chunk;
}

// An 8-bit RGBA file declaring `side` x `side` pixels, an ancillary chunk before its header, and as image
// data the deflated `dataBytes` zero bytes.
std::vector<uint8_t> pngWithAncillaryChunkFirst(uint32_t side, std::size_t dataBytes) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto append = [&file](const std::vector<uint8_t>& chunk) {
        file.insert(file.end(), chunk.begin(), chunk.end());
    };
    // A lowercase first letter marks the chunk as ancillary, so a reader must step over it to
    // reach the header.
    append(pngChunk("vpAg", {0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const std::vector<uint8_t> header = {static_cast<uint8_t>(side >> 24),
                                         static_cast<uint8_t>(side >> 16),
                                         static_cast<uint8_t>(side >> 8),
                                         static_cast<uint8_t>(side),
                                         static_cast<uint8_t>(side >> 24),
                                         static_cast<uint8_t>(side >> 16),
                                         static_cast<uint8_t>(side >> 8),
                                         static_cast<uint8_t>(side),
                                         8,
                                         6,
                                         0,
                                         0,
                                         0};
    // The last five header bytes give bit depth 8 and RGBA colour type 6, with default
    // compression, filter and interlace.
    append(pngChunk("IHDR", header));
    const std::vector<uint8_t> zeros(dataBytes, 0);
    // compressBound gives the worst-case output size, and the vector is trimmed to the real size
    // after compress.
    std::vector<uint8_t> deflated(compressBound(static_cast<uLong>(zeros.size())));
    uLongf deflatedSize = static_cast<uLongf>(deflated.size());
    EXPECT_EQ(compress(deflated.data(), &deflatedSize, zeros.data(), static_cast<uLong>(zeros.size())), Z_OK);
    deflated.resize(deflatedSize);
    append(pngChunk("IDAT", deflated));
    append(pngChunk("IEND", {}));
    return file;
}

TEST(PngTest, SizeIsFoundPastAncillaryChunksBeforeTheHeader) {
    // Each of the 2 rows is one filter byte plus 2 pixels * 4 bytes, so 2 * 9 = 18 zero bytes make
    // a complete, decodable image.
    const std::vector<uint8_t> small = pngWithAncillaryChunkFirst(2, 2 * (1 + 2 * 4));
    EXPECT_EQ(pngSize(small), (PngSize{2, 2}));
    ImageResult decoded = decodePng(small);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.image->width(), 2);

    // Only 1000 data bytes back an 8192 x 8192 header. pngSize must still report the header's
    // size, and the decoder must refuse on the caller's 100 x 100 limit.
    const std::vector<uint8_t> large = pngWithAncillaryChunkFirst(8192, 1000);
    EXPECT_EQ(pngSize(large), (PngSize{8192, 8192}));
    ImageResult refused = decodePng(large, 1, ImageLimits{100, 100, ImageLimits::kMaxBytes});
    EXPECT_NE(refused.error.find("over the limit of 100 x 100"), std::string::npos) << refused.error;
}

TEST(PngTest, DataTooShortForTheDeclaredPixelsIsRefusedBeforeTheyAreReserved) {
    // 2000 zero bytes deflate to far less than 8192 rows of 32769 bytes could, so the decoder must
    // refuse from the compressed length before reserving the pixels.
    const std::vector<uint8_t> file = pngWithAncillaryChunkFirst(8192, 2000);
    ImageResult result = decodePng(file);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("far too few for the 8192 x 8192 pixels"), std::string::npos) << result.error;

    // The most compressible image there is still decodes.
    const std::vector<uint8_t> zeros = pngWithAncillaryChunkFirst(1024, 1024 * (1 + 1024 * 4));
    ImageResult decoded = decodePng(zeros);
    EXPECT_TRUE(decoded.ok()) << decoded.error << " from " << zeros.size() << " bytes";
}

}  // namespace image_test
}  // namespace
}  // namespace ombrix
