/*
 * Tests the custom icon renderer over a simulated Mac, with an Icons folder under the test home.
 * Symbols and emoji become images of the asked point width, each with a template flag. Stored
 * copies are read from the folder through a cache that also remembers a miss, until forget clears
 * it or markMissing drops the copy. Names that are not of the stored form never become file reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "personalise/icons/custom_icon_renderer.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::WorldBuilder;

// A name in the form the renderer accepts for a stored copy. The test expects it to read as a
// one-colour (template) copy.
constexpr const char* kOneColourCopy = "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11-t.png";

class CustomIconRendererTest : public testing::WorldTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so the runtime and its home exist before the folder is made.
        testing::WorldTest::SetUp();
        world = build(WorldBuilder());
        folder = runtime().home() / "Icons";
        ASSERT_TRUE(makeFolders(folder));
        renderer = std::make_unique<CustomIconRenderer>(world->platform().symbols, folder, 2);
    }
    // Writes a blank PNG of side × side pixels under the given name in the icons folder. Whether
    // the write succeeded is asserted.
    void store(const std::string& name, int side) {
        Image image = *Image::create(side, side).image;
        const std::vector<uint8_t> bytes = *encodePng(image);
        ASSERT_TRUE(writeFileAtomically(folder / name, std::span<const uint8_t>(bytes)));
    }

    std::shared_ptr<SimWorld> world;
    std::filesystem::path folder;
    std::unique_ptr<CustomIconRenderer> renderer;
};

// hasImage is true at 22 points once image has drawn the star there, but false at 16, which was
// never asked for. An unknown symbol, an empty symbol name and the app icon all give nothing from
// this renderer.
TEST_F(CustomIconRendererTest, SymbolsAreTemplatesAndAMissingOneDrawsNothing) {
    const std::optional<TemplatedImage> star = renderer->image(PanelPicture::symbol("star"), 22);
    ASSERT_TRUE(star);
    EXPECT_TRUE(star->isTemplate);
    EXPECT_DOUBLE_EQ(star->image.pointWidth(), 22);
    EXPECT_TRUE(renderer->hasImage(PanelPicture::symbol("star"), 22));
    EXPECT_FALSE(renderer->hasImage(PanelPicture::symbol("star"), 16));
    EXPECT_FALSE(renderer->image(PanelPicture::symbol("no.such.symbol"), 22));
    EXPECT_FALSE(renderer->symbolExists(""));
    EXPECT_FALSE(renderer->image(PanelPicture::appIcon(), 22));
}

TEST_F(CustomIconRendererTest, EmojiAreTemplatesUnlessTheyShowInColour) {
    // One emoji shows in colour and keeps its colours. The other draws as a template.
    EXPECT_FALSE(renderer->image(PanelPicture::emoji("\U0001F600"), 22)->isTemplate);
    EXPECT_TRUE(renderer->image(PanelPicture::emoji("\u263A"), 22)->isTemplate);
}

// The order is the point of this test. The first look misses and the miss is remembered, so
// writing the file changes nothing until forget. After that the copy is read at 28 points.
// markMissing then drops it from both hasImage and storedImage.
TEST_F(CustomIconRendererTest, StoredCopiesAreReadOnceUntilTheStoreForgetsThem) {
    EXPECT_FALSE(renderer->storedImage(kOneColourCopy)) << "not written yet";
    store(kOneColourCopy, 128);
    EXPECT_FALSE(renderer->storedImage(kOneColourCopy)) << "a missing copy is remembered";
    renderer->forget(kOneColourCopy);
    const std::optional<TemplatedImage> copy = renderer->image(PanelPicture::image(kOneColourCopy), 28);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isTemplate) << "a one-colour copy";
    EXPECT_DOUBLE_EQ(copy->image.pointWidth(), 28);
    renderer->markMissing({kOneColourCopy});
    EXPECT_FALSE(renderer->hasImage(PanelPicture::image(kOneColourCopy), 28));
    EXPECT_FALSE(renderer->storedImage(kOneColourCopy));
    // Writing "../escape.png" puts a real file beside the folder. The refusal therefore comes from
    // the name, not from the file's absence.
    store("../escape.png", 8);
    EXPECT_FALSE(renderer->storedImage("../escape.png")) << "only stored names become files";
}

}  // namespace
}  // namespace ombrix
