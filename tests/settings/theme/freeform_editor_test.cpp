// The Blend editor driven as the person drives it: the pointer in the square, the keyboard on its tiles,
// VoiceOver's actions, and the shared colour panel.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "render/color.h"
#include "runtime/string_catalog.h"
#include "scenario_wallpaper.h"
#include "settings/theme/freeform_editor.h"
#include "settings/theme/theme_text.h"
#include "settings/theme/theme_tile_ring.h"
#include "theme_editing_fixture.h"
#include "ui/containers.h"
#include "ui/key_press.h"
#include "ui/platform_symbol_source.h"

namespace ombrix {
namespace {
namespace freeform_editor_test {

// The editor is padded by this much on every side and aligned top-leading. A point in the square's
// own space therefore sits kInset points further right and further down in the harness.
constexpr double kInset = 40;
const RGBAColor kRed{0.9, 0.1, 0.1, 1};
const RGBAColor kGreen{0.1, 0.8, 0.2, 1};
const RGBAColor kBlue{0.1, 0.2, 0.9, 1};

// Standard custom values switched to the Blend tint style with the given points. Each test starts
// its model from this, so only the tint style and the points differ from the defaults.
PanelTheme::CustomValues blend(std::vector<FreeformPoint> points) {
    PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
    values.tintStyle = PanelTheme::TintStyle::freeform;
    values.freeform = std::move(points);
    return values;
}

const std::vector<FreeformPoint> kThree{{kRed, 0.25, 0.25}, {kGreen, 0.75, 0.25}, {kBlue, 0.5, 0.75}};

// From the square's "freeform" space to the harness's points.
Point at(Point inSquare) {
    return Point{inSquare.x + kInset, inSquare.y + kInset};
}
// Unit coordinates are multiplied by the square's side. The drag checks divide by 140, so kThree's
// first point at 0.25 lands on 35 in the square and on 75 in the harness.
Point at(const FreeformPoint& point) {
    return at(Point{FreeformEditor::kSide * point.x, FreeformEditor::kSide * point.y});
}

// Tiles are found by this label. It takes the 1-based number and the current count, so after an
// add or a remove the names must be rebuilt with the new count.
std::string pointName(int number, int count) {
    return ThemeText::pointLabel(number, count);
}

// The editor while `shows` holds, as the Theme section shows it while the tint style is Blend.
struct ShownEditor {
    std::shared_ptr<ThemeSettingsModel> model;
    std::shared_ptr<Observable<bool>> shows;
    // ui::when drops the editor from the tree once shows turns false, while the model it edits
    // stays alive.
    ui::View body() const { return ui::when(shows->get(), FreeformEditor{model}); }
};

class FreeformEditorTest : public testing::ThemeEditingTest {
protected:
    // Each call restarts the model from the given points and builds a new 260×260 harness. Loop
    // cases therefore don't share a harness.
    std::unique_ptr<ui::ViewHarness> show(const std::vector<FreeformPoint>& points) {
        start(blend(points));
        return std::make_unique<ui::ViewHarness>(
            ui::View(FreeformEditor{model}).padding(kInset).frame(260, 260, ui::Alignment::topLeading()),
            options(Size{260, 260}));
    }
    // These are the model's live values, which include a drag's unstored place. stored() gives
    // what was written, and the tests compare the two.
    std::vector<FreeformPoint> points() const { return model->custom().freeform; }
    // The tile's opacity as drawn.
    static double opacityOf(ui::ViewHarness& harness, const std::string& name) {
        // A missing tile, or one without an Opacity node, counts as fully opaque, so an undimmed
        // tile reads 1.
        const std::optional<ui::ViewNode> tile = harness.find(name);
        const std::optional<ui::ViewNode> opacity = tile ? tile->findKind("Opacity") : std::nullopt;
        return opacity ? std::stod(opacity->property("opacity").value_or("1")) : 1;
    }
};

TEST_F(FreeformEditorTest, DraggingAPointClampsItFollowsThePointerAndDropsOffBeyondTheMargin) {
    struct Case {
        const char* name;
        std::vector<FreeformPoint> start;
        Point to;  // in the square's space
        double opacityWhileDragged;
        std::size_t countAfter;
        double x;  // the dragged point's stored place, when it stays
        double y;
        bool staysSelected;
    };
    const std::vector<FreeformPoint> two{kThree[0], kThree[1]};
    // At a side of 140, x = 150 clamps to 1 and y = 35 gives 0.25. The -24 and 164 cases pin where
    // the drop-off margin ends on each side. With two points, a drag past the margin still dims
    // the tile to 0.3, but the release keeps both points.
    const Case cases[] = {
        {"inside", kThree, {70, 105}, 1, 3, 0.5, 0.75, true},
        {"past the right edge, inside the margin", kThree, {150, 35}, 1, 3, 1, 0.25, true},
        {"released at x = -24 counts as inside", kThree, {-24, 35}, 1, 3, 0, 0.25, true},
        {"released at x = 164 counts as outside", kThree, {164, 35}, 0.3, 2, 0, 0, false},
        {"two points keep both, at the last clamped place", two, {190, 35}, 0.3, 2, 1, 0.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto harness = show(c.start);
        const std::string name = pointName(1, static_cast<int>(c.start.size()));
        harness->pointerDown(at(c.start[0]));
        // This is a 4-point move from the tile's centre at (35, 35), past the 3-point start, so
        // the press becomes a drag before the real target is reached.
        harness->pointerDragged(at(Point{39, 35}));  // past the 3-point start
        harness->pointerDragged(at(c.to));
        harness->update();
        // The tile sits on the pointer; the point is clamped and shown, not stored.
        const std::optional<ui::ViewNode> tile = harness->find(name);
        ASSERT_TRUE(tile);
        EXPECT_NEAR(tile->frame().midX(), at(c.to).x, 1e-9);
        EXPECT_DOUBLE_EQ(opacityOf(*harness, name), c.opacityWhileDragged);
        // The live value is clamped: 150 / 140 ≈ 1.07 becomes 1, -24 / 140 becomes 0, and 164 also
        // shows as 1 while it is dragged.
        EXPECT_DOUBLE_EQ(points()[0].x, std::clamp(c.to.x / 140, 0.0, 1.0));
        EXPECT_EQ(stored().freeform, c.start);
        // Only the release writes to the stored theme. It keeps the point at its clamped place or,
        // in the 164 case, removes the point.
        harness->pointerUp(at(c.to));
        harness->update();
        ASSERT_EQ(stored().freeform.size(), c.countAfter);
        // No draft is left behind after the release, whichever way the drag ended.
        EXPECT_FALSE(model->draft());
        if (c.countAfter == c.start.size()) {
            EXPECT_DOUBLE_EQ(stored().freeform[0].x, c.x);
            EXPECT_DOUBLE_EQ(stored().freeform[0].y, c.y);
        } else {
            // The removed point was the first one, so the old second point moves up to index 0.
            EXPECT_EQ(stored().freeform[0], c.start[1]);
        }
        // A drag off the square clears the selection, even when the point stays.
        const int after = static_cast<int>(c.countAfter);
        // The helper gets the "+" label and the first and last remaining point names, rebuilt for
        // the count after release. It must report a ring only in the cases that keep the
        // selection.
        EXPECT_EQ(ringedAwayFromFocus(*harness, localized("theme.tint.add.a11y"),
                                      {pointName(1, after), pointName(after, after)}),
                  c.staysSelected);
    }
}

TEST_F(FreeformEditorTest, KeysOnAPointMoveItByAStepStoreAtOnceAndPassOnWhatTheyDoNotTake) {
    struct Case {
        const char* name;
        ui::KeyPress press;
        std::size_t point;  // the focused one
        bool handled;
        double x;  // its place afterwards
        double y;
    };
    // The second point starts at x = 1, so an arrow at the edge can be checked. That press is
    // still consumed even though the place cannot grow.
    const std::vector<FreeformPoint> start{{kRed, 0.5, 0.5}, {kGreen, 1, 0.2}, {kBlue, 0.2, 0.8}};
    const uint16_t right = ui::KeyCode::rightArrow;
    // A plain arrow moves a point by 0.01 and Shift moves it by 0.1 (0.5 → 0.6). Up decreases y.
    // Repeats and letters return false so the key is passed on, and they leave the point where it
    // was.
    const Case cases[] = {
        {"Right", {.keyCode = right}, 0, true, 0.51, 0.5},
        {"Shift-Right", {.keyCode = right, .modifiers = ModifierFlag::shift}, 0, true, 0.6, 0.5},
        {"Left", {.keyCode = ui::KeyCode::leftArrow}, 0, true, 0.49, 0.5},
        {"Up lowers y", {.keyCode = ui::KeyCode::upArrow}, 0, true, 0.5, 0.49},
        {"Down", {.keyCode = ui::KeyCode::downArrow}, 0, true, 0.5, 0.51},
        {"Right at the edge", {.keyCode = right}, 1, true, 1, 0.2},
        {"a held key does not repeat", {.keyCode = right, .isRepeat = true}, 0, false, 0.5, 0.5},
        {"a letter",
         {.keyCode = 0, .characters = "a", .charactersIgnoringModifiers = "a"},
         0,
         false,
         0.5,
         0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto harness = show(start);
        ASSERT_TRUE(focus(*harness, pointName(static_cast<int>(c.point) + 1, 3)));
        // stored() is read straight after the key, with no time advanced, so arrow moves are
        // written at once rather than through the delayed colour write.
        EXPECT_EQ(harness->key(c.press), c.handled);
        EXPECT_NEAR(stored().freeform[c.point].x, c.x, 1e-9);
        EXPECT_NEAR(stored().freeform[c.point].y, c.y, 1e-9);
    }
}

TEST_F(FreeformEditorTest, TabbingToAPointSelectsItWithoutThePanelAndReturnOpensIt) {
    auto harness = show(kThree);
    const std::string second = pointName(2, 3);
    ASSERT_TRUE(focus(*harness, second));
    EXPECT_TRUE(ringed(*harness, second));
    EXPECT_EQ(world->colorPanelShownCount(), 0);
    EXPECT_TRUE(harness->key(ui::KeyCode::returnKey, "\r"));
    EXPECT_EQ(world->colorPanelShownCount(), 1);
    // The panel opens on the selected point's colour, green's components with full alpha, and
    // offers an opacity control.
    EXPECT_EQ(world->colorPanelShownColor(), (SRGBComponents{kGreen.red, kGreen.green, kGreen.blue, 1}));
    EXPECT_TRUE(world->colorPanelShowsAlpha());

    // Delete removes it and clears the selection.
    EXPECT_TRUE(harness->key(ui::KeyCode::deleteKey, "\x7F"));
    // The middle point goes, and the other two keep their order.
    EXPECT_EQ(stored().freeform, (std::vector<FreeformPoint>{kThree[0], kThree[2]}));
    // The deleted point's link lets the panel go, so the panel is left with no target.
    EXPECT_FALSE(world->colorPanelHasTarget());
    // The names are rebuilt for two points, and no ring may be left.
    EXPECT_FALSE(
        ringedAwayFromFocus(*harness, localized("theme.tint.add.a11y"), {pointName(1, 2), pointName(2, 2)}));
}

TEST_F(FreeformEditorTest, ClicksAddWhereThePersonClicksUntilFiveAndTheFullBlendSaysSo) {
    auto harness = show(kThree);
    const std::optional<ui::ViewNode> help = harness->root().findKind("Help");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->property("help"), localized("theme.freeform.caption"));

    // (14, 126) in the square is (0.1, 0.9) in unit space at a side of 140. The new point is
    // appended as the fourth, selected, and opened in the panel.
    harness->click(at(Point{14, 126}));
    ASSERT_EQ(points().size(), 4u);
    EXPECT_NEAR(points()[3].x, 0.1, 1e-9);
    EXPECT_NEAR(points()[3].y, 0.9, 1e-9);
    EXPECT_TRUE(ringed(*harness, pointName(4, 4)));
    EXPECT_EQ(world->colorPanelShownCount(), 1);

    // The fifth add also opens the panel, bringing the shown count to 2. It fills the blend, so
    // the "+" tile goes and the help text changes.
    harness->click(at(Point{126, 126}));
    ASSERT_EQ(points().size(), 5u);
    EXPECT_FALSE(harness->find(localized("theme.tint.add.a11y")));
    EXPECT_EQ(harness->root().findKind("Help")->property("help"), localized("theme.freeform.add.full.help"));
    // A click on an empty spot of a full blend adds nothing and opens no panel, which is why the
    // count stays at 2.
    harness->click(at(Point{126, 14}));
    EXPECT_EQ(points().size(), 5u);
    EXPECT_EQ(world->colorPanelShownCount(), 2);
}

TEST_F(FreeformEditorTest, HoldingReturnOnPlusAddsUntilTheBlendIsFullThenPlusGoesAway) {
    auto harness = show(kThree);
    const std::string add = localized("theme.tint.add.a11y");
    ASSERT_TRUE(focus(*harness, add));
    EXPECT_TRUE(harness->key({.keyCode = ui::KeyCode::returnKey, .characters = "\r"}));
    // Unlike a point's arrow keys, a held Return on "+" acts on repeats. The first repeat makes
    // five points and the "+" tile goes, so the remaining repeats add nothing.
    for (int i = 0; i < 3; ++i) {
        harness->key({.keyCode = ui::KeyCode::returnKey, .characters = "\r", .isRepeat = true});
    }
    EXPECT_EQ(points().size(), 5u);
    EXPECT_FALSE(harness->find(add));
    // VoiceOver's press on "+" adds too.
    start(blend(kThree));
    ui::ViewHarness spoken(ui::View(FreeformEditor{model}), options(Size{200, 200}));
    EXPECT_TRUE(spoken.performAction(add));
    EXPECT_EQ(points().size(), 4u);
}

TEST_F(FreeformEditorTest, OnePointShowsTheCheckerboardAloneAndItsTile) {
    auto harness = show({{kRed, 0.5, 0.5}});
    // With one point no Image node is drawn, leaving the checkerboard and the single tile. With
    // three points the blended picture is drawn as an Image.
    EXPECT_FALSE(harness->findKind("Image"));
    EXPECT_TRUE(harness->find(pointName(1, 1)));
    harness = show(kThree);
    EXPECT_TRUE(harness->findKind("Image"));
}

TEST_F(FreeformEditorTest, VoiceOverReadsAndMovesAPoint) {
    auto harness = show(kThree);
    const std::string first = pointName(1, 3);
    const ui::AccessibilityNode tree = harness->accessibility();
    const ui::AccessibilityNode* square = tree.find(ThemeText::blendLabel(3));
    ASSERT_TRUE(square);
    const ui::AccessibilityNode* point = tree.find(first);
    ASSERT_TRUE(point);
    // Red is named through ColourNames, and 0.25 on each axis reads as 25%.
    EXPECT_EQ(point->value, ThemeText::pointValue(localized("theme.colour.name.red"), "25%", "25%"));
    // The move action steps by 0.1, the same as Shift with an arrow: 0.25 → 0.35.
    EXPECT_TRUE(harness->performAction(first, localized("theme.freeform.move.right")));
    EXPECT_NEAR(stored().freeform[0].x, 0.35, 1e-9);
    EXPECT_TRUE(harness->performAction(first, localized("theme.freeform.change.a11y")));
    EXPECT_EQ(world->colorPanelShownCount(), 1);
    // Remove leaves two of the three points.
    EXPECT_TRUE(harness->performAction(first, localized("theme.freeform.remove.a11y")));
    EXPECT_EQ(stored().freeform.size(), 2u);
}

TEST_F(FreeformEditorTest, PanelColoursReachTheOpenedPointOnlyWhileTheEditorShows) {
    start(blend(kThree));
    auto shows = std::make_shared<Observable<bool>>(true);
    // There is no padding here, so harness points are square points. (105, 35) is the green point
    // at (0.75, 0.25), and the click both selects it and opens the panel.
    ui::ViewHarness harness(ShownEditor{model, shows}, options(Size{140, 140}));
    harness.click(Point{105, 35});
    ASSERT_TRUE(world->pickColor({0.2, 0.6, 1, 1, PanelColorSpace::sRGB}));
    // Shown at once, stored 0.3 s after the last colour.
    EXPECT_EQ(points()[1].color, (RGBAColor{0.2, 0.6, 1, 1}));
    EXPECT_EQ(stored().freeform[1].color, kGreen);
    // Advancing by exactly the model's delay is enough for the pending write to land.
    advance(ThemeSettingsModel::kColorWriteDelay);
    EXPECT_EQ(stored().freeform[1].color, (RGBAColor{0.2, 0.6, 1, 1}));
    // A colour that does not convert changes nothing.
    ASSERT_TRUE(world->pickColor({1, 0, 0, 1, PanelColorSpace::other}));
    EXPECT_EQ(points()[1].color, (RGBAColor{0.2, 0.6, 1, 1}));

    // The editor goes: the panel stays open and edits no point.
    shows->set(false);
    harness.update();
    // Running until idle after the editor leaves the tree lets its link let the panel go before
    // the next colour is picked.
    runUntilIdle();
    EXPECT_TRUE(world->pickColor({1, 1, 0, 1, PanelColorSpace::sRGB}));
    advance(ThemeSettingsModel::kColorWriteDelay);
    EXPECT_EQ(stored().freeform[1].color, (RGBAColor{0.2, 0.6, 1, 1}));
    EXPECT_FALSE(world->colorPanelHasTarget());
}

TEST_F(FreeformEditorTest, TheSquareWithThreePointsTheSecondSelected) {
    // Each scheme gets the platform's symbols and a matching grey backdrop, so the saved pictures
    // show the editor as it appears in light and dark.
    for (bool dark : {false, true}) {
        start(blend(kThree), dark);
        const ui::PlatformSymbolSource symbols(world->platform().symbols);
        ui::ViewHarness::Options shown = options(Size{220, 220});
        shown.symbols = &symbols;
        shown.environment.colorScheme = dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
        ui::ViewHarness harness(ui::View(FreeformEditor{model})
                                    .padding(kInset)
                                    .frame(220, 220, ui::Alignment::topLeading())
                                    .background(ui::ShapeStyle::color(dark ? render::Color::grey(0.16)
                                                                           : render::Color::grey(0.93))),
                                shown);
        // Clicking the second point's centre selects it, so the picture shows its ring.
        harness.click(at(kThree[1]));
        EXPECT_TRUE(ringed(harness, pointName(2, 3)));
        testing::savePreviewPicture(harness.render(),
                                    dark ? "blend-editor-dark.png" : "blend-editor-light.png");
    }
}

}  // namespace freeform_editor_test
}  // namespace
}  // namespace ombrix
