// The editor's picture captions and its way of drawing a picture, in light and dark appearance.
#include "personalise/icon_caption.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "personalise/editor_picture.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/containers.h"
#include "ui/platform_symbol_source.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace icon_caption_test {

using Caption = PanelPictureCaption;

// All eight captions, none included, in one order. The sheet draws them and the link test walks
// them.
constexpr Caption kCaptions[] = {Caption::samePanelMenuBar, Caption::samePanelApp, Caption::noScreenRecording,
                                 Caption::noPicture,        Caption::noPicture26,  Caption::symbolUnavailable,
                                 Caption::imageMissing,     Caption::none};
// Both pictures are stretched over a square of this side, in points.
constexpr double kPictureSide = 48;

TEST(IconCaptionTextTest, EveryCaptionHasItsText) {
    testing::TestRuntime runtime;
    const struct {
        Caption caption;
        const char* text;
    } cases[] = {
        {Caption::samePanelMenuBar, "Same as the panel (Menu bar icons)"},
        {Caption::samePanelApp, "Same as the panel (App icons)"},
        {Caption::noScreenRecording,
         "Menu bar icons need Screen Recording. Until it is allowed, the panel shows the app icon."},
        {Caption::noPicture,
         "No picture of its menu bar icon yet. Until one is taken, the panel shows the app icon."},
        {Caption::noPicture26,
         "No picture of its menu bar icon yet. It is taken the next time the icon shows in the menu bar."},
        {Caption::symbolUnavailable,
         "This symbol isn’t available on this version of macOS. Choose another one."},
        {Caption::imageMissing, "The image file is missing. Choose the image again."},
        {Caption::none, ""},
    };
    for (const auto& c : cases) {
        // The caption's number is printed on failure, so a wrong row can be told apart.
        EXPECT_EQ(IconCaption::text(c.caption), c.text) << static_cast<int>(c.caption);
    }
}

// Each 8-bit channel is compared against the colour's 0-to-1 channel scaled to 255. Alpha must be
// above 200, so a transparent pixel never matches. For example, a red of 1.0 is 255, and a pixel
// red of 240 passes the default tolerance of 24.
bool near(const Rgba8& pixel, const render::Color& colour, int tolerance = 24) {
    const auto close = [&](uint8_t value, double expected) {
        return std::abs(value - expected * 255) <= tolerance;
    };
    return pixel.a > 200 && close(pixel.r, colour.r) && close(pixel.g, colour.g) && close(pixel.b, colour.b);
}

double luminance(const Rgba8& pixel) {
    // A plain mean of the three channels, from 0 to 255, with no weighting. It is only used to
    // tell light from dark.
    return (pixel.r + pixel.g + pixel.b) / 3.0;
}

class IconCaptionViewTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build();
        // The symbol source wraps the sim world's platform symbols, so the captions' warning
        // symbols can be drawn.
        symbols = std::make_unique<ui::PlatformSymbolSource>(world->platform().symbols);
    }

    // The default sheet is 420 × 480 points, tall enough for every caption and the two pictures.
    ui::ViewHarness::Options options(ui::ColorScheme scheme, Size size = {420, 480}) const {
        ui::ViewHarness::Options made;
        made.size = size;
        made.symbols = symbols.get();
        made.environment.colorScheme = scheme;
        return made;
    }

    // Every caption, one under the other, then a template picture and a full-colour one, each stretched
    // over a square.
    ui::View sheet(ui::ColorScheme scheme) {
        // Each caption gets the identifier "caption." plus its number. Its safety closure counts
        // into safetyOpened.
        std::vector<ui::View> rows;
        for (const Caption caption : kCaptions) {
            rows.push_back(
                ui::View(IconCaption{caption, [this] { ++safetyOpened; }})
                    .accessibilityIdentifier("caption." + std::to_string(static_cast<int>(caption))));
        }
        // A wide black picture, 40 by 20, and below it a tall red one, 20 by 40. Their opposite
        // proportions show whether each is stretched or kept to its own shape.
        Image glyph = *Image::create(40, 20, 2).image;
        glyph.fill(Rgba8{0, 0, 0, 255});
        Image colour = *Image::create(20, 40, 2).image;
        colour.fill(Rgba8{220, 40, 40, 255});
        rows.push_back(ui::hstack(ui::VerticalAlignment::center, 12,
                                  {ui::View(EditorPicture{glyph, true})
                                       .frame(kPictureSide, kPictureSide)
                                       .accessibilityIdentifier("template"),
                                   ui::View(EditorPicture{colour, false})
                                       .frame(kPictureSide, kPictureSide)
                                       .accessibilityIdentifier("colour")}));
        // The window's own background, so the picture reads as the editor would.
        const render::Color window =
            scheme == ui::ColorScheme::dark ? render::Color::grey(0.16) : render::Color::grey(0.93);
        // The infinite frame with top-leading alignment makes the background fill the whole
        // harness, with the rows pinned to the top left.
        return ui::vstack(ui::HorizontalAlignment::leading, 8, std::move(rows))
            .padding(12)
            .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity},
                   ui::Alignment::topLeading())
            .background(ui::ShapeStyle::color(window));
    }

    std::shared_ptr<SimWorld> world;
    std::unique_ptr<ui::PlatformSymbolSource> symbols;
    int safetyOpened = 0;
};

TEST_F(IconCaptionViewTest, PicturesInLightAndDark) {
    // templateIsLight is the expected brightness of the template picture's middle. The black glyph
    // should stay dark in light appearance and come out light in dark.
    const struct {
        ui::ColorScheme scheme;
        const char* file;
        render::Color orange;
        bool templateIsLight;
    } cases[] = {
        {ui::ColorScheme::light, "editor-captions-light.png", IconCaption::kLightOrange, false},
        {ui::ColorScheme::dark, "editor-captions-dark.png", IconCaption::kDarkOrange, true},
    };
    for (const auto& c : cases) {
        ui::ViewHarness harness(sheet(c.scheme), options(c.scheme));
        const Image picture = harness.render();
        // Each rendering is also written as a PNG to the test output folder, so it can be looked
        // at by eye. A failed encode or write stops the case.
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        ASSERT_TRUE(
            writeFileAtomically(std::filesystem::path(OMBRIX_PERSONALISE_TEST_OUTPUT_DIR) / c.file, *png));
        // The harness renders two pixels per point. pixelAt turns a point into its pixel, so
        // (10.25, 5) reads pixel (20, 10).
        const double scale = 2;
        const auto pixelAt = [&](double x, double y) {
            return picture.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };

        // The warning triangle is orange exactly where a caption tells of something missing.
        const std::vector<ui::ViewNode> warnings = harness.root().findAllKind("Symbol");
        // Exactly three symbols are expected on the sheet, one warning triangle per caption that
        // tells of something missing.
        ASSERT_EQ(warnings.size(), 3u) << c.file;
        for (const ui::ViewNode& warning : warnings) {
            const Rect frame = warning.frame();
            int orange = 0;
            // Stepping by half a point visits every pixel at scale 2. More than 10 pixels must
            // match the scheme's orange, so a triangle drawn in some other colour fails.
            for (double y = frame.minY(); y < frame.maxY(); y += 0.5) {
                for (double x = frame.minX(); x < frame.maxX(); x += 0.5) {
                    orange += near(pixelAt(x, y), c.orange) ? 1 : 0;
                }
            }
            EXPECT_GT(orange, 10) << c.file;
        }

        // Both pictures fill their whole square, whatever their own proportions.
        for (const char* id : {"template", "colour"}) {
            const Rect frame = harness.findIdentifier(id)->frame();
            EXPECT_DOUBLE_EQ(frame.width(), kPictureSide);
            const Rgba8 middle = pixelAt(frame.midX(), frame.midY());
            // The corners are sampled one point in from the edge. A picture kept at its own
            // proportions would leave the background showing there, so a corner would differ from
            // the middle.
            for (const Point corner :
                 {Point{frame.minX() + 1, frame.minY() + 1}, Point{frame.maxX() - 1, frame.maxY() - 1}}) {
                EXPECT_EQ(pixelAt(corner.x, corner.y), middle) << c.file << " " << id;
            }
        }
        const Point templateMiddle = harness.findIdentifier("template")->frame().center();
        // This checks that the template picture follows the appearance: a middle brighter than 128
        // counts as light.
        EXPECT_EQ(luminance(pixelAt(templateMiddle.x, templateMiddle.y)) > 128, c.templateIsLight) << c.file;
        const Point colourMiddle = harness.findIdentifier("colour")->frame().center();
        // The tight tolerance of 4 checks that the full-colour picture is not tinted at all in
        // either appearance.
        EXPECT_TRUE(near(pixelAt(colourMiddle.x, colourMiddle.y), render::Color::fromRgb8(220, 40, 40), 4))
            << c.file << ": full colour keeps its own";
    }
}

TEST_F(IconCaptionViewTest, OnlyTheScreenRecordingCaptionLinksToSafety) {
    for (const Caption caption : kCaptions) {
        // The counter is fresh for each caption, so a click is counted against its own caption
        // only.
        int opened = 0;
        ui::ViewHarness harness(IconCaption{caption, [&opened] { ++opened; }},
                                options(ui::ColorScheme::light));
        const bool links = caption == Caption::noScreenRecording;
        // The link must exist for the Screen Recording caption and must be missing from every
        // other caption.
        ASSERT_EQ(harness.find("Open Safety…").has_value(), links) << static_cast<int>(caption);
        if (links) {
            EXPECT_TRUE(harness.click("Open Safety…"));
            EXPECT_EQ(opened, 1);
            EXPECT_TRUE(harness.click("Open Safety…"));
            EXPECT_EQ(opened, 2) << "once per click";
        }
    }
}

TEST_F(IconCaptionViewTest, NoCaptionTakesNoRoom) {
    ui::ViewHarness harness(
        ui::vstack(ui::HorizontalAlignment::leading, 0,
                   {ui::color(ui::ShapeStyle::primary()).frame(10, 10).accessibilityIdentifier("above"),
                    ui::View(IconCaption{Caption::none, {}}),
                    ui::color(ui::ShapeStyle::primary()).frame(10, 10).accessibilityIdentifier("below")}),
        options(ui::ColorScheme::light, {100, 100}));
    // update lays the stack out before the frames are read.
    harness.update();
    // The stack has no spacing, so any height the empty caption took would push "below" down from
    // "above".
    EXPECT_DOUBLE_EQ(harness.findIdentifier("below")->frame().minY(),
                     harness.findIdentifier("above")->frame().maxY());
}

}  // namespace icon_caption_test
}  // namespace
}  // namespace ombrix
