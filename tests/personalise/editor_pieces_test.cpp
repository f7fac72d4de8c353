// The pieces of the name and icon editor under its name field: the six icon tiles, with their rings,
// pictures and spoken labels, the symbol grid, the emoji well and the image well, seen in light and dark
// appearance.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "menubar/os_version_flags.h"
#include "personalise/app_editor_model.h"
#include "personalise/editor_well.h"
#include "personalise/emoji_field.h"
#include "personalise/emoji_part.h"
#include "personalise/icon_strip_view.h"
#include "personalise/image_part.h"
#include "personalise/symbol_picker_view.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/containers.h"
#include "ui/hosting_view.h"
#include "ui/key_press.h"
#include "ui/platform_environment.h"
#include "ui/platform_symbol_source.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace editor_pieces_test {

using Kind = IconChoice::Kind;

// This owner identifies the stored overrides in every case of the fixture.
constexpr const char* kPiecesOwner = "com.example.mail";
// The accent is handed to every harness, so rings drawn in it can be found again in rendered
// pixels.
constexpr render::Color kPiecesAccent = render::Color::fromRgb8(0, 122, 255);

// Each channel must lie within 40 of the accent's component scaled to 0–255. For green, 0.478 ×
// 255 ≈ 122, so a pixel green of 150 passes (difference 28) and one of 170 fails (difference 48).
bool isAccent(const Rgba8& pixel) {
    const auto close = [](uint8_t value, double expected) { return std::abs(value - expected * 255) <= 40; };
    return close(pixel.r, kPiecesAccent.r) && close(pixel.g, kPiecesAccent.g) &&
           close(pixel.b, kPiecesAccent.b);
}

// The fixture builds its preferences, renderer and icon store directly from the simulated
// platform, instead of through the editor-world helper.
class EditorPiecesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(testing::WorldBuilder().version(26, 0));
        platform = world->platform();
        preferences =
            std::make_shared<Preferences>(platform.standardDefaults, OSVersionFlags(world->version()));
        renderer = std::make_shared<CustomIconRenderer>(CustomIconRenderer::Services::from(platform));
        store =
            CustomIconStore::make({platform.openPanels, platform.application, platform.fileManager,
                                   platform.bundles, platform.imageSources, platform.pdfDocuments, renderer});
        symbols = std::make_unique<ui::PlatformSymbolSource>(platform.symbols);
    }

    // An empty context gets a 64 × 64 flat icon at scale 2. Every model opens with the icon
    // hand-off focus and has no close callback.
    std::shared_ptr<AppEditorModel> open(AppEditorContext context = {},
                                         const std::string& owner = kPiecesOwner) {
        if (context.appIcon.isEmpty()) {
            Image icon = *Image::create(64, 64, 2).image;
            icon.fill(Rgba8{20, 90, 220, 255});
            context.appIcon = icon;
        }
        return AppEditorModel::make(
            {preferences, store, renderer, platform.application, OSVersionFlags(OSVersion{26, 0, 0})},
            generations, {owner, "Mail", std::move(context), SettingsHandoff::Focus::icon});
    }

    // Each harness gets the colour scheme, the fixed accent and the input method, the last so that
    // typing and composing reach the emoji field.
    ui::ViewHarness::Options options(ui::ColorScheme scheme = ui::ColorScheme::light,
                                     Size size = {400, 120}) const {
        ui::ViewHarness::Options made;
        made.size = size;
        made.symbols = symbols.get();
        made.environment.colorScheme = scheme;
        made.environment.accentColor = kPiecesAccent;
        made.environment.set(ui::inputMethodKey, platform.inputMethod);
        return made;
    }

    // The pixels along the left edge of a rounded square, past its corners, that `matches` takes, as a
    // share of the edge.
    static double shareOfEdge(const Image& picture, const Rect& square, double inset, double cornerRadius,
                              const std::function<bool(const Rgba8&)>& matches) {
        // The walk goes down the left edge from minY + cornerRadius to maxY − cornerRadius in
        // half-point steps. This skips the rounded corners, where the edge bends away from the
        // sampled column. Rendered images are at scale 2, so point coordinates are doubled to find
        // pixels. For a 56-point square with a radius of 10, y runs from 10 to 45.5, which is 72
        // samples.
        int matching = 0;
        int total = 0;
        for (double y = square.minY() + cornerRadius; y < square.maxY() - cornerRadius; y += 0.5) {
            ++total;
            matching +=
                matches(picture.pixel(static_cast<int>((square.minX() + inset) * 2), static_cast<int>(y * 2)))
                    ? 1
                    : 0;
        }
        return static_cast<double>(matching) / total;
    }
    // The accent pixels along the left edge of a tile's square, as a share of the edge.
    static double accentShareOfEdge(const Image& picture, const Rect& square, double inset) {
        return shareOfEdge(picture, square, inset, IconStripView::kCornerRadius, isAccent);
    }

    // Puts a file at "~/Pictures/<name>" and gives its file URL.
    std::string place(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The file goes under the home folder's Pictures. Missing folders are created first, so
        // the write can succeed on a fresh simulated disk.
        const std::string path = platform.fileSystem->homeDirectory() + "/Pictures/" + name;
        const std::filesystem::path host = platform.fileSystem->fileSystemRepresentation(path);
        EXPECT_TRUE(makeFolders(host.parent_path()));
        EXPECT_TRUE(writeFileAtomically(host, std::string(bytes.begin(), bytes.end())));
        return "file://" + path;
    }
    // A PNG of a square of `colour`, on transparency around it when `inset`.
    std::string placePicture(const std::string& name, Rgba8 colour, int inset = 0) {
        // The image is 40 × 40 at scale 1. Only the part inset from every side gets the colour;
        // the rest stays as created. An inset of 8 leaves a 24 × 24 square.
        Image image = *Image::create(40, 40, 1).image;
        for (int y = inset; y < 40 - inset; ++y) {
            for (int x = inset; x < 40 - inset; ++x) {
                image.setPixel(x, y, colour);
            }
        }
        return place(name, *encodePng(image));
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<CustomIconRenderer> renderer;
    std::shared_ptr<CustomIconStore> store;
    std::shared_ptr<AppEditorModel::IconGenerations> generations =
        std::make_shared<AppEditorModel::IconGenerations>();
    std::unique_ptr<ui::PlatformSymbolSource> symbols;
};

// The picture is scaled by min(30/w, 22/h), capped at 2. For 60 × 10: min(0.5, 2.2) gives 30 × 5.
// For 8 × 8: min(3.75, 2.75) is capped at 2, giving 16 × 16. For 10 × 40: min(3, 0.55) gives 5.5 ×
// 22. A zero, negative, NaN or infinite side gives 22 × 22.
TEST(IconStripPictureSizeTest, APictureFitsThirtyByTwentyTwoAndAtMostDoubles) {
    const struct {
        Size given;
        Size drawn;
    } cases[] = {
        {{60, 10}, {30, 5}},        {{8, 8}, {16, 16}},   {{10, 40}, {5.5, 22}},
        {{0, 0}, {22, 22}},         {{-4, 10}, {22, 22}}, {{std::nan(""), 10}, {22, 22}},
        {{INFINITY, 10}, {22, 22}},
    };
    for (const auto& c : cases) {
        const Size drawn = IconStripView::pictureSize(c.given);
        EXPECT_DOUBLE_EQ(drawn.width, c.drawn.width) << c.given.width << " × " << c.given.height;
        EXPECT_DOUBLE_EQ(drawn.height, c.drawn.height) << c.given.width << " × " << c.given.height;
    }
}

// A solid ring marks the current tile, the one matching what is stored. A dashed ring marks a
// pressed tile not yet stored. VoiceOver's selected trait follows only what is stored. Pressing
// Symbol with nothing stored therefore rings Symbol dashed, while Automatic stays selected for
// VoiceOver. Pressing the stored Emoji tile again leaves it simply current.
TEST_F(EditorPiecesTest, TheStripRingsTheCurrentTileOrThePendingOneAndVoiceOverHearsTheStoredOne) {
    const struct {
        const char* name;
        std::optional<IconChoice> stored;
        std::optional<IconTile> pressed;
        std::optional<IconTile> current;
        std::optional<IconTile> pending;
        IconTile spokenSelection;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, IconTile::automatic, std::nullopt,
         IconTile::automatic},
        {"built in reads as Automatic", IconChoice{Kind::builtIn, std::nullopt}, std::nullopt,
         IconTile::automatic, std::nullopt, IconTile::automatic},
        {"Symbol pressed with none stored", std::nullopt, IconTile::symbol, std::nullopt, IconTile::symbol,
         IconTile::automatic},
        {"Emoji pressed with an emoji stored", IconChoice{Kind::emoji, "😀"}, IconTile::emoji, IconTile::emoji,
         std::nullopt, IconTile::emoji},
        {"Image pressed over App", IconChoice{Kind::appIcon, std::nullopt}, IconTile::image, std::nullopt,
         IconTile::image, IconTile::app},
    };
    for (const auto& c : cases) {
        preferences->setCustomIcon(c.stored, kPiecesOwner);
        const std::shared_ptr<AppEditorModel> model = open();
        if (c.pressed) {
            model->choose(*c.pressed);
        }
        ui::ViewHarness harness(IconStripView{.model = model}, options());
        const Image picture = harness.render();
        EXPECT_DOUBLE_EQ(harness.root().frame().width(), 400);
        ui::AccessibilityNode tree = harness.accessibility();
        // Every tile is checked in each case, so a ring or selection on the wrong tile also fails.
        for (const IconTile tile : kAllIconTiles) {
            const bool current = c.current == tile;
            const bool pending = c.pending == tile;
            EXPECT_EQ(IconStripView::isCurrent(tile, *model), current) << c.name;
            const ui::AccessibilityNode* radio =
                tree.find(IconStripView::tileAccessibilityLabel(tile, *model));
            ASSERT_NE(radio, nullptr) << c.name;
            EXPECT_EQ(radio->traits.contains(ui::AccessibilityTrait::selected), tile == c.spokenSelection)
                << c.name;

            // The rings, by the accent along the square's left edge: solid, dashed or none.
            const std::string label = IconStripView::tileLabel(tile);
            const std::optional<ui::ViewNode> text = harness.findText(label);
            ASSERT_TRUE(text) << c.name;
            const double middle = text->frame().midX();
            // The tile's square is rebuilt from its label: centred on the label's midX, with its
            // bottom kLabelSpacing above the label's top. The y values here run downward, as
            // harness frames do.
            const Rect square(middle - IconStripView::kSquareWidth / 2, 0, IconStripView::kSquareWidth,
                              IconStripView::kSquareHeight);
            const Rect placed(square.minX(),
                              text->frame().minY() - IconStripView::kLabelSpacing - square.height(),
                              square.width(), square.height());
            // An inset of 0.5 point samples the pixel column just inside the square's left edge,
            // where a ring is drawn. Over 95% accent counts as solid, 30–80% as dashed, under 5%
            // as no ring.
            const double share = accentShareOfEdge(picture, placed, 0.5);
            if (current) {
                EXPECT_GT(share, 0.95) << c.name << ": a solid ring on " << label;
            } else if (pending) {
                EXPECT_GT(share, 0.3) << c.name << ": a dashed ring on " << label;
                EXPECT_LT(share, 0.8) << c.name << ": a dashed ring on " << label;
            } else {
                EXPECT_LT(share, 0.05) << c.name << ": no ring on " << label;
            }
        }
    }
}

TEST_F(EditorPiecesTest, SixTilesOfFiftySixPointsAndPlaceholdersWithoutAPicture) {
    const std::shared_ptr<AppEditorModel> model = open();
    // fixedSize keeps the strip at its ideal width, so the row measures six tiles instead of the
    // harness's 400 points.
    ui::ViewHarness harness(ui::View(IconStripView{.model = model}).fixedSize(), options());
    harness.update();
    EXPECT_DOUBLE_EQ(harness.root().findKind("HStack")->frame().width(), 6 * IconStripView::kTileWidth);
    std::vector<std::string> placeholders;
    // Only the tiles with no picture to show draw a placeholder symbol at 17 points. Here there
    // are three, in strip order.
    for (const ui::ViewNode& symbol : harness.root().findAllKind("Symbol")) {
        placeholders.push_back(*symbol.property("symbol"));
        EXPECT_EQ(*symbol.property("pointSize"), "17");
    }
    EXPECT_EQ(placeholders, (std::vector<std::string>{"star", "face.smiling", "photo"}));
}

// A tile's spoken label adds a description of the stored choice only when that choice belongs to
// the tile. An emoji stored reads as bare "Symbol" on the Symbol tile. A stored image is spoken as
// "custom image", never by its file name. An unknown symbol name is still read back as stored.
TEST_F(EditorPiecesTest, SpokenLabelsNameTheStoredChoiceButNeverAFileName) {
    const struct {
        std::optional<IconChoice> stored;
        IconTile tile;
        std::string label;
    } cases[] = {
        {std::nullopt, IconTile::app, "App icon"},
        {std::nullopt, IconTile::menuBar, "Menu bar icon"},
        {IconChoice{Kind::symbol, "bell"}, IconTile::symbol, "Symbol, symbol: bell"},
        {IconChoice{Kind::symbol, "no.such.symbol"}, IconTile::symbol, "Symbol, symbol: no.such.symbol"},
        {IconChoice{Kind::emoji, "😀"}, IconTile::emoji, "Emoji, emoji: 😀"},
        {IconChoice{Kind::emoji, "😀"}, IconTile::symbol, "Symbol"},
        {IconChoice{Kind::image, "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11.png"}, IconTile::image,
         "Image, custom image"},
    };
    for (const auto& c : cases) {
        preferences->setCustomIcon(c.stored, kPiecesOwner);
        EXPECT_EQ(IconStripView::tileAccessibilityLabel(c.tile, *open()), c.label);
    }
    // Automatic and built-in have no value description, whatever name comes with them. A symbol
    // with no name still gets its "symbol: " prefix.
    for (const Kind kind : {Kind::automatic, Kind::builtIn}) {
        EXPECT_EQ(IconStripView::valueDescription(kind, "star"), std::nullopt);
    }
    EXPECT_EQ(IconStripView::valueDescription(Kind::symbol, std::nullopt), "symbol: ");
    EXPECT_EQ(IconStripView::valueDescription(Kind::appIcon, std::nullopt), "App icon");
}

// The Automatic tile's label and tooltip name the panel's current icon source. They follow a
// change while the strip is showing, after one run-loop pass and an update. The Symbol tile has no
// tooltip.
TEST_F(EditorPiecesTest, AutomaticFollowsThePanelsIconSourceWhileOpen) {
    const std::shared_ptr<AppEditorModel> model = open();
    ui::ViewHarness harness(IconStripView{.model = model}, options());
    harness.update();
    EXPECT_TRUE(harness.accessibility().find("Automatic, Same as the panel (Menu bar icons)"));
    EXPECT_EQ(IconStripView::tooltip(IconTile::automatic, *model), "Same as the panel (Menu bar icons)");
    preferences->setPanelIconSource(PanelIconSource::appIcon);
    runUntilIdle();
    harness.update();
    EXPECT_TRUE(harness.accessibility().find("Automatic, Same as the panel (App icons)"));
    EXPECT_EQ(IconStripView::tooltip(IconTile::automatic, *model), "Same as the panel (App icons)");
    EXPECT_EQ(IconStripView::tooltip(IconTile::symbol, *model), std::nullopt);
}

TEST_F(EditorPiecesTest, PressingATileAndChoosingItsRadioButtonBothGoToTheModel) {
    const std::shared_ptr<AppEditorModel> model = open();
    ui::ViewHarness harness(IconStripView{.model = model}, options());
    harness.update();
    // The click lands on the App label's centre, which lies inside the tile's pressable area.
    harness.click(harness.findText("App")->frame().center());
    EXPECT_EQ(model->storedTile(), IconTile::app);
    // The second path is the accessibility action on the tile's radio button.
    ASSERT_TRUE(harness.performAction("Menu bar icon"));
    EXPECT_EQ(model->storedTile(), IconTile::menuBar);
}

// The cells the picker's grid shows, as VoiceOver meets them.
std::vector<ui::AccessibilityNode> symbolCells(ui::ViewHarness& harness) {
    // The grid is found by its "Symbols" label. When it is absent the result is empty, so a query
    // with no match counts zero cells.
    const ui::AccessibilityNode tree = harness.accessibility();
    const ui::AccessibilityNode* grid = tree.find("Symbols");
    return grid ? grid->children : std::vector<ui::AccessibilityNode>{};
}

// The query decides how many cells appear. An empty or all-space query shows all 120. "chat" shows
// as many as CuratedSymbol::search returns. An unmatched query shows none. The asserts after the
// loop make sure the "chat" count lies strictly between 0 and 120, so that case really filters.
TEST_F(EditorPiecesTest, TheSymbolGridListsWhatTheQueryLetsThrough) {
    const struct {
        const char* query;
        std::size_t rows;
    } cases[] = {
        {"", 120},
        {"   ", 120},
        {"chat", CuratedSymbol::search("chat").size()},
        {"zzqx", 0},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<AppEditorModel> model = open();
        model->setSymbolQuery(c.query);
        ui::ViewHarness harness(SymbolPickerView{.model = model},
                                options(ui::ColorScheme::light, {360, 260}));
        harness.update();
        EXPECT_EQ(symbolCells(harness).size(), c.rows) << c.query;
    }
    ASSERT_GT(CuratedSymbol::search("chat").size(), 0u);
    ASSERT_LT(CuratedSymbol::search("chat").size(), 120u);
}

// Cells are 34 points wide at a 43-point pitch, which leaves 9 points between them. The ninth cell
// (index 8) returns to the first column one 43-point row lower, which makes eight columns. Nine
// cells are required so that the second row exists.
TEST_F(EditorPiecesTest, TheGridHasEightColumnsOfThirtyFourPointsInA163PointView) {
    const std::shared_ptr<AppEditorModel> model = open();
    ui::ViewHarness harness(SymbolPickerView{.model = model}, options(ui::ColorScheme::light, {360, 260}));
    harness.update();
    const ui::AccessibilityNode tree = harness.accessibility();
    const ui::AccessibilityNode* grid = tree.find("Symbols");
    ASSERT_NE(grid, nullptr);
    EXPECT_DOUBLE_EQ(grid->frame.height(), SymbolPickerView::kGridHeight);
    const std::vector<ui::AccessibilityNode>& cells = grid->children;
    ASSERT_GE(cells.size(), 9u);
    EXPECT_DOUBLE_EQ(cells[0].frame.width(), 34);
    EXPECT_DOUBLE_EQ(cells[1].frame.minX() - cells[0].frame.minX(), 43);
    EXPECT_DOUBLE_EQ(cells[8].frame.minX(), cells[0].frame.minX()) << "the ninth starts the second line";
    EXPECT_DOUBLE_EQ(cells[8].frame.minY() - cells[0].frame.minY(), 43);
    EXPECT_EQ(cells[0].label, CuratedSymbol::all()[0].name);
}

TEST_F(EditorPiecesTest, NoMatchSaysSoWithTheQueryAsTypedInTheGridsHeight) {
    const std::shared_ptr<AppEditorModel> model = open();
    // The spaces before, inside and after the query are kept, to show that the message quotes it
    // exactly as typed.
    model->setSymbolQuery("  zz qx ");
    // The picker is fixed vertically, so the heights found are the picker's own rather than the
    // harness's 260 points.
    ui::ViewHarness harness(ui::View(SymbolPickerView{.model = model}).fixedSize(false, true),
                            options(ui::ColorScheme::light, {360, 260}));
    harness.update();
    const std::optional<ui::ViewNode> line = harness.findText("No symbols match “  zz qx ”.");
    ASSERT_TRUE(line);
    EXPECT_TRUE(harness.findText("For a letter or a number, choose Emoji."));
    bool gridHigh = false;
    // The walk climbs from the message through its parents and passes if any one of them is
    // exactly the grid's height.
    for (std::optional<ui::ViewNode> node = line; node; node = node->parent()) {
        gridHigh = gridHigh || node->frame().height() == SymbolPickerView::kGridHeight;
    }
    EXPECT_TRUE(gridHigh) << "the two lines stand in the grid's own height";
}

// The stored symbol's cell is the only one marked selected and carries the check. Pressing it
// again changes no preferences. Pressing another symbol changes them once and moves the mark. A
// stored name outside the curated table marks no cell.
TEST_F(EditorPiecesTest, TheChosenSymbolIsRingedAndCheckedAndPressingItAgainStoresNothing) {
    const CuratedSymbol first = CuratedSymbol::all()[0];
    const CuratedSymbol second = CuratedSymbol::all()[1];
    preferences->setCustomIcon(IconChoice{Kind::symbol, first.symbol}, kPiecesOwner);
    const std::shared_ptr<AppEditorModel> model = open();
    ui::ViewHarness harness(SymbolPickerView{.model = model}, options(ui::ColorScheme::light, {360, 260}));
    harness.update();
    const auto chosenLabels = [&] {
        std::vector<std::string> labels;
        for (const ui::AccessibilityNode& cell : symbolCells(harness)) {
            if (cell.traits.contains(ui::AccessibilityTrait::selected)) {
                labels.push_back(cell.label);
            }
        }
        return labels;
    };
    EXPECT_EQ(chosenLabels(), std::vector<std::string>{first.name});
    const Rect cell = symbolCells(harness)[0].frame;
    std::optional<ui::ViewNode> check;
    for (const ui::ViewNode& symbol : harness.root().findAllKind("Symbol")) {
        if (symbol.property("symbol") == SymbolPickerView::kCheckSymbol) {
            check = symbol;
        }
    }
    ASSERT_TRUE(check);
    // The check sits kCheckOffset past the first cell's right edge and the same distance above its
    // top, within 1.5 points.
    EXPECT_NEAR(check->frame().maxX(), cell.maxX() + SymbolPickerView::kCheckOffset, 1.5);
    EXPECT_NEAR(check->frame().minY(), cell.minY() - SymbolPickerView::kCheckOffset, 1.5);

    int edits = 0;
    // The first closure reads the panel configuration and the second runs on each change to it, so
    // edits counts stores. The subscription lives in watching until the test ends.
    Subscription watching =
        observeContinuously([this] { (void)preferences->panelConfig(); }, [&edits] { ++edits; });
    ASSERT_TRUE(harness.performAction(first.name));
    runUntilIdle();
    EXPECT_EQ(edits, 0) << "the chosen symbol again stores nothing new";
    ASSERT_TRUE(harness.performAction(second.name));
    runUntilIdle();
    harness.update();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(chosenLabels(), std::vector<std::string>{second.name});

    preferences->setCustomIcon(IconChoice{Kind::symbol, "no.such.symbol"}, kPiecesOwner);
    runUntilIdle();
    harness.update();
    EXPECT_TRUE(chosenLabels().empty()) << "a symbol outside the table marks no cell";
}

// What the emoji field shows and what is stored for the app.
struct EmojiSeen {
    std::string shown;
    std::optional<IconChoice> stored;
};

// The harness is updated first so that the field shows the model's latest state. The field is held
// weakly, and "(no field)" is reported once it is gone. The stored value is the override's icon,
// or nothing when there is no override.
EmojiSeen emojiSeen(ui::ViewHarness& harness, const AppEditorModel& model) {
    harness.update();
    const std::shared_ptr<EmojiFieldControl> field = model.emojiField().field.lock();
    const std::optional<AppOverride> stored = model.storedOverride();
    return {field ? field->text() : "(no field)", stored ? stored->icon : std::nullopt};
}

// US layout key codes.
constexpr uint16_t kPiecesKeyE = 14;
const std::string kSmile = "\xF0\x9F\x98\x80";
const std::string kRocket = "\xF0\x9F\x9A\x80";
const std::string kFlag = "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7";
const std::string kKeycap = "1\xEF\xB8\x8F\xE2\x83\xA3";

// The field keeps only the character entered last, wherever the caret was, and stores it as the
// emoji. type goes through keystrokes and insertText through a palette pick. A space, a deletion
// or spaces alone change what is shown but leave the stored emoji as it was.
TEST_F(EditorPiecesTest, TheEmojiFieldKeepsAndStoresTheCharacterJustEntered) {
    using Edit = std::function<void(ui::ViewHarness&)>;
    const auto typing = [](std::string text) {
        return Edit([text](ui::ViewHarness& harness) { harness.type(text); });
    };
    const auto picking = [](std::string text) {
        return Edit([text](ui::ViewHarness& harness) { harness.insertText(text); });
    };
    const Edit caretFirst = [](ui::ViewHarness& harness) { harness.key(ui::KeyCode::leftArrow, ""); };
    const Edit deleting = [](ui::ViewHarness& harness) { harness.key(ui::KeyCode::deleteKey, "\x7F"); };
    const struct {
        const char* name;
        std::optional<std::string> stored;
        std::vector<Edit> edits;
        std::string shown;
        std::optional<std::string> storedAfter;
    } cases[] = {
        {"a letter after the emoji", kSmile, {typing("a")}, "a", "a"},
        {"the caret before the emoji", kSmile, {caretFirst, typing("b")}, "b", "b"},
        {"an emoji before the caret, counted in UTF-16",
         kSmile,
         {caretFirst, picking(kRocket)},
         kRocket,
         kRocket},
        {"a flag from the palette", std::nullopt, {picking(kFlag)}, kFlag, kFlag},
        {"a keycap typed", kSmile, {typing(kKeycap)}, kKeycap, kKeycap},
        {"a space after the emoji keeps the emoji", kSmile, {typing(" ")}, kSmile, kSmile},
        {"a deletion", kSmile, {deleting}, "", kSmile},
        {"only spaces after a deletion", kSmile, {deleting, typing("  ")}, "  ", kSmile},
    };
    for (const auto& c : cases) {
        // A case with no stored string clears the icon, so the flag case starts from nothing.
        preferences->setCustomIcon(
            c.stored ? std::optional<IconChoice>(IconChoice{Kind::emoji, *c.stored}) : std::nullopt,
            kPiecesOwner);
        const std::shared_ptr<AppEditorModel> model = open();
        ui::ViewHarness harness(EmojiPart{.model = model}, options());
        harness.update();
        const std::optional<ui::ViewNode> field = harness.find("Emoji");
        ASSERT_TRUE(field) << c.name;
        // Pressed right of the middle: the caret after what the field shows.
        harness.click(Point{field->frame().maxX() - 2, field->frame().midY()});
        for (const Edit& edit : c.edits) {
            edit(harness);
        }
        const EmojiSeen seen = emojiSeen(harness, *model);
        EXPECT_EQ(seen.shown, c.shown) << c.name;
        const std::optional<IconChoice> expected =
            c.storedAfter ? std::optional<IconChoice>(IconChoice{Kind::emoji, *c.storedAfter}) : std::nullopt;
        EXPECT_EQ(seen.stored, expected) << c.name;

        // Once editing ends the field shows what is stored.
        std::static_pointer_cast<EmojiNSTextField>(model->emojiField().field.lock())->releaseFirstResponder();
        EXPECT_EQ(emojiSeen(harness, *model).shown, c.storedAfter.value_or("")) << c.name;
    }
}

// Option with the E key starts a composition, shown as marked text, and nothing new is stored
// meanwhile. A preferences change during the composition must leave the marked text in place. The
// plain E that follows completes it, and only then is the result shown and stored.
TEST_F(EditorPiecesTest, WhileAnAccentIsComposedTheEmojiFieldStoresNothing) {
    preferences->setCustomIcon(IconChoice{Kind::emoji, kSmile}, kPiecesOwner);
    const std::shared_ptr<AppEditorModel> model = open();
    ui::ViewHarness harness(EmojiPart{.model = model}, options());
    harness.update();
    harness.click(harness.find("Emoji")->frame().center());
    harness.key(
        ui::KeyPress{.keyCode = kPiecesKeyE, .characters = "\xC2\xB4", .modifiers = ModifierFlag::option});
    EXPECT_TRUE(model->emojiField().field.lock()->hasMarkedText());
    EXPECT_EQ(emojiSeen(harness, *model).stored, (IconChoice{Kind::emoji, kSmile}));
    // An update while composing leaves the composition alone.
    preferences->setEditorLabel("Post", kPiecesOwner);
    runUntilIdle();
    EXPECT_TRUE(model->emojiField().field.lock()->hasMarkedText());
    harness.key(kPiecesKeyE, "e");
    const EmojiSeen seen = emojiSeen(harness, *model);
    EXPECT_EQ(seen.shown, "\xC3\xA9");
    EXPECT_EQ(seen.stored, (IconChoice{Kind::emoji, "\xC3\xA9"}));
}

// A stored symbol is no emoji, so the field opens empty and the prompt line shows.
TEST_F(EditorPiecesTest, AnOwnerWithAStoredSymbolOpensAnEmptyEmojiField) {
    preferences->setCustomIcon(IconChoice{Kind::symbol, "star"}, kPiecesOwner);
    const std::shared_ptr<AppEditorModel> model = open();
    ui::ViewHarness harness(EmojiPart{.model = model}, options());
    EXPECT_EQ(emojiSeen(harness, *model).shown, "");
    EXPECT_TRUE(harness.findText("Type an emoji or any single character."));
}

// The palette opens only for a field that can take the keyboard. With no field, or with a field in
// no window, the command only beeps. The beep count goes from 1 to 2 across the two scopes.
TEST_F(EditorPiecesTest, EmojiAndSymbolsFocusesTheFieldAndOpensThePaletteOrOnlyBeeps) {
    const std::shared_ptr<AppEditorModel> model = open();
    {
        SCOPED_TRACE("no field");
        EmojiPart::openCharacterPalette(*model);
        EXPECT_EQ(world->beepCount(), 1);
        EXPECT_EQ(world->characterPaletteOrders(), 0);
    }
    {
        SCOPED_TRACE("a field in no window");
        ui::ViewHarness harness(EmojiPart{.model = model}, options());
        harness.update();
        EXPECT_TRUE(harness.click("Emoji & Symbols…"));
        EXPECT_EQ(world->beepCount(), 2);
        EXPECT_EQ(world->characterPaletteOrders(), 0);
    }
    const std::shared_ptr<Window> window =
        platform.windows->makeWindow(Rect(300, 500, 320, 90), WindowStyleMask::nonactivatingPanel);
    window->setCanBecomeKey(true);
    ui::HostingView::Options hosting;
    hosting.environment = options().environment;
    ui::HostingView host(EmojiPart{.model = model}, window, hosting);
    window->orderFront();
    runUntilIdle();
    ASSERT_TRUE(host.graph().root().findText("Emoji & Symbols…"));
    // The press goes through accessibility on the hosted window, as VoiceOver would send it.
    ASSERT_TRUE(world->performAccessibilityAction("Emoji & Symbols…", "AXPress"));
    runUntilIdle();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(model->emojiField().field.lock()->isEditing());
    EXPECT_EQ(world->characterPaletteOrders(), 1);
    EXPECT_EQ(world->beepCount(), 2);
    // The palette pick must reach the field that was focused, be stored as the emoji and show in
    // the field.
    ASSERT_TRUE(world->pickFromCharacterPalette(kFlag));
    runUntilIdle();
    EXPECT_EQ(model->storedOverride()->icon, (IconChoice{Kind::emoji, kFlag}));
    EXPECT_EQ(model->emojiField().field.lock()->text(), kFlag);
}

// The image well as the person meets it.
struct ImageWellSeen {
    std::string label;
    Rect frame;
};

// The well is found by whichever of its two labels it carries. When neither is found the result is
// empty, with an empty label and frame.
ImageWellSeen imageWell(ui::ViewHarness& harness) {
    harness.update();
    for (const char* label : {"Custom image", "No image yet"}) {
        if (const std::optional<ui::ViewNode> well = harness.find(label)) {
            return {label, well->frame()};
        }
    }
    return {};
}

// Only the first file URL in a drop is tried. Web links are skipped, not counted as first. A text
// file first gives the unreadable error and one beep, and stores nothing even though pictures
// follow it. A web link followed by a picture imports the picture. A web link alone refuses the
// drop without an error.
TEST_F(EditorPiecesTest, TheImageWellImportsTheFirstFileDroppedAndRefusesWebLinks) {
    const std::string text = place("notes.txt", {'n', 'o'});
    const std::string red = placePicture("red.png", Rgba8{200, 30, 30, 255});
    const std::string link = "https://example.com/red.png";
    const struct {
        const char* name;
        std::vector<std::string> urls;
        bool taken;
        std::optional<CustomIconStore::ImportError> error;
        bool stored;
    } cases[] = {
        {"three files: only the first, which is no picture",
         {text, red, red},
         true,
         CustomIconStore::ImportError::unreadable,
         false},
        {"a picture after a web link", {link, red}, true, std::nullopt, true},
        {"a web link alone", {link}, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        preferences->setCustomIcon(std::nullopt, kPiecesOwner);
        const std::shared_ptr<AppEditorModel> model = open();
        model->choose(IconTile::image);
        ui::ViewHarness harness(ImagePart{.model = model}, options());
        const int beeps = world->beepCount();
        EXPECT_EQ(harness.dropFiles(c.urls, imageWell(harness).frame.center()), c.taken) << c.name;
        runUntilIdle();
        EXPECT_EQ(model->imageError(), c.error) << c.name;
        EXPECT_EQ(world->beepCount() - beeps, c.error ? 1 : 0) << c.name;
        EXPECT_EQ(ImagePart::storedImageName(*model).has_value(), c.stored) << c.name;
        EXPECT_EQ(imageWell(harness).label, c.stored ? "Custom image" : "No image yet") << c.name;
    }
    // Called with no file URL at all, the drop reaches no store.
    const std::shared_ptr<AppEditorModel> model = open();
    // A plain path, a web link and an ftp URL include no file URL, so acceptDrop refuses them.
    EXPECT_FALSE(ImagePart::acceptDrop(*model, {"/Users/ada/red.png", link, "ftp://example.com/a.png"}));
}

// A failed drop replaces the format caption with the error line and leaves the well empty. A good
// image chosen through the open panel clears the error, brings the caption back and fills the
// well.
TEST_F(EditorPiecesTest, AFailedDropShowsItsLineUntilAChosenImageBringsTheCaptionAndThePicture) {
    const std::shared_ptr<AppEditorModel> model = open();
    model->choose(IconTile::image);
    ui::ViewHarness harness(ImagePart{.model = model}, options());
    const std::string caption =
        "PNG, JPEG, HEIC, TIFF or PDF. You can also drop an image file here. Ombrix keeps its own copy.";
    const std::string unreadable =
        "Ombrix can’t read this file as an image. Choose a PNG, JPEG, HEIC, TIFF or PDF file.";
    harness.update();
    EXPECT_TRUE(harness.findText(caption));
    harness.dropFiles({place("notes.txt", {'n', 'o'})}, imageWell(harness).frame.center());
    runUntilIdle();
    harness.update();
    EXPECT_TRUE(harness.findText(unreadable));
    EXPECT_FALSE(harness.findText(caption));
    EXPECT_EQ(imageWell(harness).label, "No image yet");
    // The good one comes through the file chooser.
    const std::string red = placePicture("red.png", Rgba8{200, 30, 30, 255});
    ASSERT_TRUE(harness.click("Choose Image…"));
    ASSERT_EQ(world->openPanels().size(), 1u);
    // The open panel takes a path, so the file URL's scheme prefix is cut off.
    ASSERT_TRUE(world->chooseFile(red.substr(std::string("file://").size())));
    runUntilIdle();
    harness.update();
    EXPECT_TRUE(harness.findText(caption));
    EXPECT_FALSE(harness.findText(unreadable));
    EXPECT_EQ(imageWell(harness).label, "Custom image");
}

// A black square on an untouched border is stored as a template copy: its name ends in "-t.png"
// and the well draws it as a template. A full-colour square is neither.
TEST_F(EditorPiecesTest, AOneColourCopyIsDrawnAsATemplateAndAFullColourOneIsNot) {
    const struct {
        const char* name;
        Rgba8 colour;
        int inset;
        bool isTemplate;
    } cases[] = {
        {"full colour", Rgba8{200, 30, 30, 255}, 0, false},
        {"black over transparency", Rgba8{0, 0, 0, 255}, 8, true},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<AppEditorModel> model = open();
        model->importImage(placePicture(std::string(c.name) + ".png", c.colour, c.inset));
        runUntilIdle();
        const std::optional<std::string> name = ImagePart::storedImageName(*model);
        ASSERT_TRUE(name) << c.name;
        EXPECT_EQ(name->ends_with("-t.png"), c.isTemplate) << c.name;
        const std::optional<EditorPicture> picture = ImagePart::wellPicture(*model);
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->isTemplate, c.isTemplate) << c.name;
    }
}

TEST_F(EditorPiecesTest, TheWellsBordersShowWhatItHoldsAndWhetherADragIsOverIt) {
    // A pixel counts as drawn when its alpha is above 8.
    const auto seen = [](const Rgba8& pixel) { return pixel.a > 8; };
    const std::shared_ptr<AppEditorModel> model = open();
    ui::ViewHarness harness(ImagePart{.model = model}, options());
    const Rect well = imageWell(harness).frame;
    const auto share = [&](const std::function<bool(const Rgba8&)>& matches) {
        return shareOfEdge(harness.render(), well, 0.5, EditorWell::kCornerRadius, matches);
    };
    // An empty well's edge is drawn in 40–80% of samples, which reads as dashed, with no accent in
    // it.
    const double dashed = share(seen);
    EXPECT_GT(dashed, 0.4) << "an empty well draws a dashed edge";
    EXPECT_LT(dashed, 0.8) << "an empty well draws a dashed edge";
    EXPECT_LT(share(isAccent), 0.05);

    const std::string red = placePicture("red.png", Rgba8{200, 30, 30, 255});
    // Hovering a file over the well turns its whole edge accent. A drag outside is refused and
    // clears the accent, and so does a cancelled drag.
    EXPECT_TRUE(harness.dragFiles({red}, well.center()));
    EXPECT_GT(share(isAccent), 0.95) << "the accent border while the drag is over the well";
    EXPECT_FALSE(harness.dragFiles({red}, Point{well.maxX() + 20, well.midY()}));
    EXPECT_LT(share(isAccent), 0.05) << "and not once it left";
    EXPECT_TRUE(harness.dragFiles({red}, well.center()));
    harness.cancelFileDrag();
    EXPECT_LT(share(isAccent), 0.05) << "nor once it ended";

    // After a real drop the well holds the picture and is edged along its full length, still
    // without the accent.
    harness.dropFiles({red}, well.center());
    runUntilIdle();
    EXPECT_GT(share(seen), 0.95) << "a well with a picture is filled and edged all along";
    EXPECT_LT(share(isAccent), 0.05);
}

// The drag comes through the simulated window server, as from another app. The web link listed
// first is skipped, and the file after it is imported into the well hosted in a real window.
TEST_F(EditorPiecesTest, AFileDraggedFromAnotherAppWithAWebLinkLandsInTheHostedWell) {
    const std::shared_ptr<AppEditorModel> model = open();
    const std::shared_ptr<Window> window =
        platform.windows->makeWindow(Rect(300, 500, 320, 90), WindowStyleMask::nonactivatingPanel);
    ui::HostingView::Options hosting;
    hosting.environment = options().environment;
    ui::HostingView host(ImagePart{.model = model}, window, hosting);
    window->orderFront();
    runUntilIdle();
    const ui::AccessibilityNode tree = host.graph().accessibilityTree();
    const ui::AccessibilityNode* empty = tree.find("No image yet");
    ASSERT_NE(empty, nullptr);
    // The well's middle in window-server points: the window's top-left plus the view's place in it.
    const double screenHeight = platform.screens->screens().front().frame.height();
    const Rect frame = window->frame();
    const Point middle{frame.minX() + empty->frame.midX(), screenHeight - frame.maxY() + empty->frame.midY()};

    const std::string red = placePicture("red.png", Rgba8{200, 30, 30, 255});
    world->dragFiles({"https://example.com/red.png", red}, middle);
    world->endFileDrag();
    runUntilIdle();
    EXPECT_TRUE(ImagePart::storedImageName(*model));
    EXPECT_TRUE(host.graph().accessibilityTree().find("Custom image"));
}

// Every element of the tree labelled `label`, in reading order.
void collectLabelled(const ui::AccessibilityNode& node, const std::string& label,
                     std::vector<ui::AccessibilityNode>& out) {
    if (node.label == label) {
        out.push_back(node);
    }
    for (const ui::AccessibilityNode& child : node.children) {
        collectLabelled(child, label, out);
    }
}

// The test renders the six pieces in light and in dark: the strip with Symbol pending, a filtered
// grid, an empty grid, the flag emoji, and a forced-targeted and a plain image well. Each sheet is
// written as a PNG to the test output folder and then checked by pixels.
TEST_F(EditorPiecesTest, PicturesInLightAndDark) {
    const std::shared_ptr<AppEditorModel> model = open();
    model->choose(IconTile::symbol);
    const std::shared_ptr<AppEditorModel> chat = open();
    chat->setSymbolQuery("chat");
    const std::shared_ptr<AppEditorModel> none = open();
    none->setSymbolQuery("zzqx");
    preferences->setCustomIcon(IconChoice{Kind::emoji, kFlag}, "com.example.flags");
    const std::shared_ptr<AppEditorModel> flag = open({}, "com.example.flags");
    const std::shared_ptr<AppEditorModel> image = open();
    for (const auto& [scheme, file] : {std::pair{ui::ColorScheme::light, "editor-pieces-light.png"},
                                       std::pair{ui::ColorScheme::dark, "editor-pieces-dark.png"}}) {
        SCOPED_TRACE(file);
        // Each sheet is drawn on a flat grey standing in for the window background, dark or light
        // to match the scheme.
        const render::Color window =
            scheme == ui::ColorScheme::dark ? render::Color::grey(0.16) : render::Color::grey(0.93);
        const ui::View sheet =
            ui::vstack(ui::HorizontalAlignment::leading, 16,
                       {ui::View(IconStripView{.model = model}), ui::View(SymbolPickerView{.model = chat}),
                        ui::View(SymbolPickerView{.model = none}), ui::View(EmojiPart{.model = flag}),
                        ui::View(ImagePart{.model = image, .isTargeted = ui::State<bool>(true)}),
                        ui::View(ImagePart{.model = image})})
                .padding(12)
                .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity},
                       ui::Alignment::topLeading())
                .background(ui::ShapeStyle::color(window));
        ui::ViewHarness harness(sheet, options(scheme, {380, 760}));
        const Image picture = harness.render();
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        ASSERT_TRUE(
            writeFileAtomically(std::filesystem::path(OMBRIX_PERSONALISE_TEST_OUTPUT_DIR) / file, *png));

        // The emoji well: filled with the text background, the flag in its field.
        const Rgba8 backdrop = picture.pixel(4, 4);
        // Only red is compared. A difference above 4 from the grey counts as drawn.
        const auto offBackdrop = [backdrop](const Rgba8& pixel) {
            return std::abs(pixel.r - backdrop.r) > 4;
        };
        // The strip's Emoji tile is labelled so too; the field comes after it.
        std::vector<ui::AccessibilityNode> emoji;
        collectLabelled(harness.accessibility(), "Emoji", emoji);
        ASSERT_FALSE(emoji.empty());
        // In reading order the strip's Emoji tile comes first, so the last "Emoji" element is the
        // field.
        const Rect field = emoji.back().frame;
        EXPECT_EQ(emoji.back().value, kFlag);
        const Rect emojiWell(field.midX() - EditorWell::kSide / 2, field.midY() - EditorWell::kSide / 2,
                             EditorWell::kSide, EditorWell::kSide);
        const render::Color fill = EditorWell::textBackground(scheme);
        // Just inside the top edge, above the character, which may fill the well's width.
        const Rgba8 inside = picture.pixel(static_cast<int>(emojiWell.midX() * 2),
                                           static_cast<int>((emojiWell.minY() + 3) * 2));
        EXPECT_NEAR(inside.r, fill.r * 255, 3);
        EXPECT_GT(shareOfEdge(picture, emojiWell, 0.5, EditorWell::kCornerRadius, offBackdrop), 0.95);

        // The image wells: the targeted one ringed in the accent, the other only dashed.
        std::vector<ui::AccessibilityNode> wells;
        collectLabelled(harness.accessibility(), "No image yet", wells);
        // Both image wells are empty, and reading order matches the stack, so the targeted one
        // comes first.
        ASSERT_EQ(wells.size(), 2u);
        EXPECT_GT(shareOfEdge(picture, wells[0].frame, 0.5, EditorWell::kCornerRadius, isAccent), 0.95);
        EXPECT_LT(shareOfEdge(picture, wells[1].frame, 0.5, EditorWell::kCornerRadius, isAccent), 0.05);
        const double dashed =
            shareOfEdge(picture, wells[1].frame, 0.5, EditorWell::kCornerRadius, offBackdrop);
        EXPECT_GT(dashed, 0.4);
        EXPECT_LT(dashed, 0.8);
    }
}

}  // namespace editor_pieces_test
}  // namespace
}  // namespace ombrix
