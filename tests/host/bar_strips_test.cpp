/*
 * Tests BarStrips::write, which takes a strip from the top of each PNG and stacks the strips in
 * request order with a gap of kGapColour between them. The stacked image is written as one PNG. On
 * bad input it returns a failure message that names the problem and writes no file. The picture
 * helper fills each file so that every output pixel shows its source: red is the tint, green the
 * row and blue the column.
 */
#include "host/bar_strips.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/files.h"
#include "runtime/png.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace bar_strips_test {

class BarStripsTest : public ::testing::Test {
protected:
    // A picture whose every row has its own colour: row y of picture `tint` is (tint, y, 0).
    std::filesystem::path picture(const std::string& name, int width, int height, uint8_t tint) {
        Image image = *Image::create(width, height).image;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.setPixel(x, y, Rgba8{tint, static_cast<uint8_t>(y), static_cast<uint8_t>(x), 255});
            }
        }
        const auto file = folder.path() / name;
        // The picture lands in the temporary folder, and the test fails if it cannot be encoded or
        // written.
        EXPECT_TRUE(writeFileAtomically(file, std::span<const uint8_t>(*encodePng(image))));
        return file;
    }

    testing::TempDir folder;
};

TEST_F(BarStripsTest, StacksTheTopStripOfEachPictureInOrderWithAGapBetween) {
    const auto before = picture("before.png", 6, 5, 10);
    const auto after = picture("after.png", 6, 5, 20);
    const auto output = folder.path() / "docs" / "bar.png";
    // The request gives strip height 2 and left edge 1. The output is 6 − 1 = 5 pixels wide and 2
    // + kGap + 2 rows tall, and nullopt means success. The output's docs folder does not exist
    // beforehand.
    ASSERT_EQ(BarStrips::write({{before, after}, 2, 1}, output), std::nullopt);

    // The read is capped at the same byte limit that BarStrips applies to pictures.
    const ReadFileResult read = readFile(output, BarStrips::kMaxPictureBytes);
    ASSERT_TRUE(read.ok());
    const std::string& bytes = *read.bytes;
    Image made =
        *decodePng(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
             .image;
    ASSERT_EQ(made.width(), 5);
    ASSERT_EQ(made.height(), 2 + BarStrips::kGap + 2);
    // Output (0,0) comes from column 1, row 0 of before.png, which gives (10, 0, 1).
    EXPECT_EQ(made.pixel(0, 0), (Rgba8{10, 0, 1, 255}));  // the left pixel column is left out
    // Output (4,1) comes from column 5, row 1 of the first picture, which gives (10, 1, 5).
    EXPECT_EQ(made.pixel(4, 1), (Rgba8{10, 1, 5, 255}));
    EXPECT_EQ(made.pixel(2, 2), BarStrips::kGapColour);
    // Row 2 + kGap is the first row of the second strip, taken from after.png with tint 20.
    EXPECT_EQ(made.pixel(0, 2 + BarStrips::kGap), (Rgba8{20, 0, 1, 255}));
    EXPECT_EQ(made.pixel(4, made.height() - 1), (Rgba8{20, 1, 5, 255}));
}

TEST_F(BarStripsTest, RefusesWhatCannotMakeOnePicture) {
    const auto wide = picture("wide.png", 6, 5, 10);
    const auto narrow = picture("narrow.png", 4, 5, 20);
    // The file has a .png name but text content, so only decoding can reject it.
    const auto text = folder.path() / "notes.png";
    std::ofstream(text) << "not a picture";
    struct Case {
        const char* name;
        BarStrips::Request request;
        const char* mentions;
    };
    // In the last two cases the strip height 6 exceeds the 5 rows, and the left edge 6 leaves no
    // column of the 6-pixel width. Both are reported as too small.
    const std::vector<Case> cases = {
        {"no picture", {{}, 2, 0}, "no picture"},
        {"no height", {{wide}, 0, 0}, "height"},
        {"a missing file", {{wide, folder.path() / "gone.png"}, 2, 0}, "gone.png"},
        {"a file that is not a PNG", {{text}, 2, 0}, "notes.png"},
        {"pictures of different widths", {{wide, narrow}, 2, 0}, "narrow.png"},
        {"a strip taller than a picture", {{wide}, 6, 0}, "too small"},
        {"a left edge past a picture", {{wide}, 2, 6}, "too small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = folder.path() / "out.png";
        const std::optional<std::string> failure = BarStrips::write(c.request, output);
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->find(c.mentions), std::string::npos) << *failure;
        // A failed write must leave no output file, even a partial one.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

}  // namespace bar_strips_test
}  // namespace
}  // namespace ombrix
