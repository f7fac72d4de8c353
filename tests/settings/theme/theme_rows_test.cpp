// The Theme section's slider rows and Reset, driven as the person drives them: pointer, VoiceOver and
// the Mac's settings.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "render/color.h"
#include "runtime/string_catalog.h"
#include "scenario_wallpaper.h"
#include "settings/theme/colour_names.h"
#include "settings/theme/colour_swatch_row.h"
#include "settings/theme/reset_row.h"
#include "settings/theme/strength_warning_caption.h"
#include "settings/theme/theme_settings_model.h"
#include "settings/theme/theme_slider_rows.h"
#include "settings/theme/theme_stop_slider.h"
#include "settings/theme/theme_text.h"
#include "settings/theme/theme_tile_ring.h"
#include "sim/sim_world.h"
#include "stored_adjustment.h"
#include "support/world_builder.h"
#include "theme_editing_fixture.h"
#include "themes/panel_theme_environment.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/key_press.h"
#include "ui/platform_symbol_source.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace theme_rows_test {

using PanelTheme::Preset;
using testing::WorldBuilder;

// A choice of `preset` with one stored adjustment, keyed by that same preset name.
ThemeChoice tuned(const char* preset, ThemeAdjustment adjustment) {
    return ThemeChoice{.preset = preset, .adjustments = {{{preset, adjustment}}}};
}

// The caption showing (the unseen one that holds the room is no accessibility element).
std::optional<ui::ViewNode> shownCaption(ui::ViewHarness& harness) {
    // Tries each strength warning and both clear-tint captions by accessibility label. The first
    // one found in the tree is looked up again as a view, so a caption that only holds its room is
    // never returned.
    const ui::AccessibilityNode tree = harness.accessibility();
    for (const std::string& text :
         {*ThemeText::warningText(PanelTheme::StrengthWarning::both),
          *ThemeText::warningText(PanelTheme::StrengthWarning::light),
          *ThemeText::warningText(PanelTheme::StrengthWarning::dark),
          ThemeText::clearTintCaption(ThemeSettingsModel::ClearTintCaption::overLight),
          ThemeText::clearTintCaption(ThemeSettingsModel::ClearTintCaption::overDark)}) {
        if (tree.find(ThemeText::warningLabel(text)) != nullptr) {
            return harness.find(ThemeText::warningLabel(text));
        }
    }
    return std::nullopt;
}

// The opacity animations of the node and the views around it.
std::vector<ui::AnimationRecord> fadesOf(std::optional<ui::ViewNode> node) {
    // Walks from the node up through every parent, keeping only opacity animations.
    std::vector<ui::AnimationRecord> fades;
    for (; node; node = node->parent()) {
        for (const ui::AnimationRecord& record : node->animations()) {
            if (record.property == "opacity") {
                fades.push_back(record);
            }
        }
    }
    return fades;
}

// The row's slider as VoiceOver sees it: the element with a value (the row's label bears the same name).
const ui::AccessibilityNode* sliderIn(const ui::AccessibilityNode& node) {
    // Depth-first, the first node whose value holds a '%' is taken as the slider. A search by name
    // could stop at the row's label instead.
    if (!node.value.empty() && node.value.find('%') != std::string::npos) {
        return &node;
    }
    for (const ui::AccessibilityNode& child : node.children) {
        if (const ui::AccessibilityNode* found = sliderIn(child)) {
            return found;
        }
    }
    return nullptr;
}

class ThemeRowsTest : public testing::ThemeEditingTest {
protected:
    // Each row is framed at 420 × 120 from the top left, with reduceMotion passed into the
    // environment for the fade tests.
    std::unique_ptr<ui::ViewHarness> harness(ui::View row, bool reduceMotion = false) {
        ui::ViewHarness::Options options;
        options.size = Size{420, 120};
        options.environment.accessibilityReduceMotion = reduceMotion;
        return std::make_unique<ui::ViewHarness>(std::move(row).frame(420, 120, ui::Alignment::topLeading()),
                                                 options);
    }
    // The stored adjustment for `preset`, or none if there is no stored adjustment for it.
    std::optional<ThemeAdjustment> stored(Preset preset) const {
        return testing::storedAdjustment(*model, preset);
    }
};

TEST_F(ThemeRowsTest, TheColumnHoldsTheSliderAndItsPercentAndKeepsTheCaptionsRoom) {
    // Unadjusted Frost shows 12% in the strength column.
    start(ThemeChoice{.preset = "frost"});
    auto row = harness(StrengthRow{model});
    const Rect slider = row->find<ThemeStopSlider>()->frame();
    EXPECT_EQ(slider.width(), ThemeSliderRowLayout::kSlider);
    const std::optional<ui::ViewNode> percent = row->findText("12%");
    ASSERT_TRUE(percent);
    // The percent's right edge sits kColumn from the slider's left edge, within half a point.
    EXPECT_NEAR(percent->frame().maxX(), slider.minX() + ThemeSliderRowLayout::kColumn, 0.5);
    // The row's frame before any warning, kept to show that the caption uses room already
    // reserved.
    const Rect without = row->find<StrengthRow>()->frame();
    EXPECT_FALSE(shownCaption(*row));

    // A warning comes into the room kept for it: nothing grows.
    model->setStrength(1);
    row->update();
    const std::optional<std::string> caption = ThemeText::warningText(model->strengthWarning());
    ASSERT_TRUE(caption);
    EXPECT_TRUE(row->find(ThemeText::warningLabel(*caption)));
    EXPECT_EQ(row->find<StrengthRow>()->frame(), without);
}

TEST_F(ThemeRowsTest, TheStrengthCaptionFadesInUnlessMotionIsReducedAndLeavesAtOnce) {
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        start(ThemeChoice{.preset = "frost"});
        auto row = harness(StrengthRow{model}, reduceMotion);
        // Strength 1 brings a warning. Its single fade is ease-out over 0.15 seconds, or there is
        // none when motion is reduced.
        model->setStrength(1);
        row->update();
        const std::optional<ui::ViewNode> shown = shownCaption(*row);
        ASSERT_TRUE(shown);
        const std::vector<ui::AnimationRecord> fades = fadesOf(shown);
        if (reduceMotion) {
            EXPECT_TRUE(fades.empty());
        } else {
            ASSERT_EQ(fades.size(), 1u);
            EXPECT_EQ(fades[0].animation.curve(), ui::Animation::Curve::easeOut);
            EXPECT_DOUBLE_EQ(fades[0].animation.duration(), 0.15);
        }
        // Back at 0.12, the caption is gone after a single update; no leaving fade is waited for.
        model->setStrength(0.12);
        row->update();
        EXPECT_FALSE(shownCaption(*row));
    }
}

TEST_F(ThemeRowsTest, ADragAcrossTheThresholdChangesTheCaptionOnlyOnRelease) {
    start(ThemeChoice{.preset = "frost"});
    auto row = harness(StrengthRow{model});
    const Rect slider = row->find<ThemeStopSlider>()->frame();
    const double y = slider.midY();
    // Pressing 30 points into the track and dragging to 2 points from its end carries the value to
    // 100%. While the press is held, neither the caption nor the stored adjustment changes.
    row->pointerDown(Point{slider.minX() + 30, y});
    row->pointerDragged(Point{slider.maxX() - 2, y});
    EXPECT_FALSE(shownCaption(*row));
    EXPECT_FALSE(stored(Preset::frost));
    // Release stores the adjustment, shows the caption and makes exactly one announcement.
    row->pointerUp(Point{slider.maxX() - 2, y});
    EXPECT_TRUE(stored(Preset::frost));
    const std::optional<std::string> caption = ThemeText::warningText(model->strengthWarning());
    ASSERT_TRUE(caption);
    EXPECT_TRUE(row->find(ThemeText::warningLabel(*caption)));
    EXPECT_EQ(world->announcements().size(), 1u);
    // VoiceOver hears the value with the warning.
    const ui::AccessibilityNode tree = row->accessibility();
    const ui::AccessibilityNode* element = sliderIn(tree);
    ASSERT_TRUE(element);
    // The slider's spoken value is 100% joined with the warning through warningValue.
    EXPECT_EQ(element->value, ThemeText::warningValue("100%"));
}

TEST_F(ThemeRowsTest, TheTintCaptionFollowsTheTintAndNeverFades) {
    struct Case {
        const char* name;
        std::optional<ThemeChoice> theme;
        bool dark;
        std::optional<std::string> caption;
    };
    // With no tint, the caption depends on the Mac: overDark on a light Mac, overLight on a dark
    // one. A tint of 0.994 still gets the caption while 0.996 gets none, so the cut lies between
    // them. Whenever a caption shows, the slider's value carries ", may be hard to read".
    const Case cases[] = {
        {"no tint on a light Mac", ThemeChoice{.preset = "clear"}, false,
         ThemeText::clearTintCaption(ThemeSettingsModel::ClearTintCaption::overDark)},
        {"no tint on a dark Mac", ThemeChoice{.preset = "clear"}, true,
         ThemeText::clearTintCaption(ThemeSettingsModel::ClearTintCaption::overLight)},
        {"99.4 %", tuned("clear", {.tint = 0.994}), false,
         ThemeText::clearTintCaption(ThemeSettingsModel::ClearTintCaption::overDark)},
        {"99.6 %", tuned("clear", {.tint = 0.996}), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.theme, c.dark);
        auto row = harness(ClearTintRow{model});
        ASSERT_EQ(shownCaption(*row).has_value(), c.caption.has_value());
        const ui::AccessibilityNode tree = row->accessibility();
        const ui::AccessibilityNode* element = sliderIn(tree);
        ASSERT_TRUE(element);
        if (c.caption) {
            EXPECT_TRUE(row->find(ThemeText::warningLabel(*c.caption)));
            EXPECT_NE(element->value.find(", may be hard to read"), std::string::npos);
        } else {
            EXPECT_EQ(element->value.find(", may be hard to read"), std::string::npos);
        }
    }

    // Tint set to 0 from the slider stores no tint, and the caption comes at once.
    start(tuned("clear", {.tint = 0.996}));
    auto row = harness(ClearTintRow{model});
    model->setClearTint(0);
    row->update();
    EXPECT_FALSE(stored(Preset::clear));
    const std::optional<ui::ViewNode> shown = shownCaption(*row);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(fadesOf(shown).empty());
}

TEST_F(ThemeRowsTest, GlassLevelShowsOneMinusFrostAndHasNoCaptionArea) {
    start(tuned("frost", {.frost = 0.3}));
    auto row = harness(GlassLevelRow{model});
    // Frost 0.3 shows as a glass level of 1 − 0.3 = 70%, both as text and as the slider's spoken
    // value. This row has no caption to find.
    EXPECT_TRUE(row->findText("70%"));
    EXPECT_TRUE(row->findText(localized("theme.glassLevel.min")));
    EXPECT_FALSE(shownCaption(*row));
    const ui::AccessibilityNode tree = row->accessibility();
    const ui::AccessibilityNode* element = sliderIn(tree);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->value, "70%");
}

TEST_F(ThemeRowsTest, VoiceOverMovesTheGlassLevelSliderAndTheChangeIsStored) {
    start(tuned("frost", {.frost = 0.3}));
    auto row = harness(GlassLevelRow{model});
    const std::string label = localized("theme.glassLevel.a11y");
    const ui::AccessibilityNode tree = row->accessibility();
    const ui::AccessibilityNode* element = tree.find(label);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->effectiveRole(), "AXSlider");
    // One VoiceOver increment raises the level by 10 points: the stored frost goes from 0.3 to
    // 0.2, and the row reads 80%.
    ASSERT_TRUE(row->increment(label));
    row->update();
    ASSERT_TRUE(stored(Preset::frost));
    EXPECT_NEAR(stored(Preset::frost)->frost.value_or(-1), 0.2, 1e-9);
    EXPECT_TRUE(row->findText("80%"));
}

TEST_F(ThemeRowsTest, ResetRemovesThePresetsTuningAndIsDimmedWithoutIt) {
    struct Case {
        const char* name;
        std::optional<ThemeChoice> theme;
        Preset preset;
        bool enabled;
    };
    // Reset is enabled only for tuned Frost and tinted clear. Plain Frost has no tuning, and
    // Custom is dimmed even with a frost value, so for both a click leaves the stored theme
    // unchanged.
    const Case cases[] = {
        {"tuned Frost", tuned("frost", {.strengthOffset = 0.2, .glassStyle = "tinted"}), Preset::frost, true},
        {"tinted Liquid Glass", tuned("clear", {.tint = 0.4}), Preset::clear, true},
        {"plain Frost", ThemeChoice{.preset = "frost"}, Preset::frost, false},
        {"Custom", tuned("custom", {.frost = 0.5}), Preset::custom, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.theme);
        const std::optional<ThemeChoice> before = model->storedTheme();
        auto row = harness(ResetRow{model});
        // The button's accessibility label carries the preset's name.
        EXPECT_TRUE(
            row->accessibility().find(localized("theme.reset.a11y", {ThemeText::presetName(c.preset)})));
        row->click(localized("theme.reset.a11y", {ThemeText::presetName(c.preset)}));
        if (c.enabled) {
            EXPECT_FALSE(stored(c.preset));
            // After a reset the preset stays chosen; only its adjustment is gone.
            EXPECT_EQ(model->preset(), c.preset);
        } else {
            EXPECT_EQ(model->storedTheme(), before);
        }
    }
}

TEST_F(ThemeRowsTest, FrostsRowsWithTheWarning) {
    for (bool dark : {false, true}) {
        // strengthOffset 0.88 on Frost's 12% gives 100%, which brings the warning, and frost 0.3
        // gives a glass level of 70%.
        start(tuned("frost", {.strengthOffset = 0.88, .frost = 0.3}), dark);
        const ui::PlatformSymbolSource symbols(world->platform().symbols);
        ui::ViewHarness::Options options;
        options.size = Size{560, 280};
        options.symbols = &symbols;
        options.environment.colorScheme = dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
        // Behind the form, the window's own background.
        ui::ViewHarness harness(
            ui::form({ui::section({StrengthRow{model}, GlassLevelRow{model}, ResetRow{model}}),
                      ui::section({ui::labeledRow(localized("theme.tint.label"), ColourSwatchRow{model})})})
                .background(
                    ui::ShapeStyle::color(dark ? render::Color::grey(0.16) : render::Color::grey(0.93))),
            options);
        const Image picture = harness.render();
        // Saves the light and dark renders as preview pictures; the checks below look only at the
        // view tree.
        testing::savePreviewPicture(picture, dark ? "theme-rows-dark.png" : "theme-rows-light.png");
        const std::optional<std::string> caption = ThemeText::warningText(model->strengthWarning());
        ASSERT_TRUE(caption);
        EXPECT_TRUE(harness.find(ThemeText::warningLabel(*caption)));
        EXPECT_TRUE(harness.findText("100%"));
        EXPECT_TRUE(harness.findText("70%"));
        EXPECT_TRUE(harness.find(localized("theme.tint.add.a11y")));
    }
}

// ---- Custom's colour wells

const RGBAColor kTeal{0.18, 0.5, 0.47, 1};
const RGBAColor kOrange{1, 0.58, 0, 1};
const RGBAColor kPink{1, 0.6, 0.75, 1};

class ColourSwatchRowTest : public testing::ThemeEditingTest {
protected:
    // Commits standard Custom values with the given colours, then shows the row at 300 × 40. The
    // fixture's options put the shared colour panel and the menus into its environment.
    std::unique_ptr<ui::ViewHarness> show(std::vector<RGBAColor> colours) {
        PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
        values.colors = std::move(colours);
        start(values);
        return std::make_unique<ui::ViewHarness>(ui::View(ColourSwatchRow{model}).frame(300, 40),
                                                 options(Size{300, 40}));
    }
    // The colours the model holds now; stored() reads what was written, which lags by
    // kColorWriteDelay.
    std::vector<RGBAColor> colours() const { return model->custom().colors; }
};

TEST_F(ColourSwatchRowTest, WellsAreNamedByPlaceAndRemovableFromTwo) {
    struct Case {
        std::vector<RGBAColor> colours;
        std::vector<std::string> labels;
        bool removable;
        bool plus;
    };
    const std::string top = localized("theme.tint.well.top.a11y");
    const std::string bottom = localized("theme.tint.well.bottom.a11y");
    // With one colour, the lone well takes the row's label and cannot be removed. With two, the
    // wells are top and bottom and both removable. With three they are top, middle and bottom, and
    // the add tile is gone. Each well is 24 × 24 and speaks its colour's name.
    const Case cases[] = {
        {{kTeal}, {localized("theme.tint.label")}, false, true},
        {{kTeal, kOrange}, {top, bottom}, true, true},
        {{kTeal, kOrange, kPink}, {top, localized("theme.tint.well.middle.a11y"), bottom}, true, false},
    };
    const std::string remove = localized("theme.freeform.remove.a11y");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours.size());
        auto harness = show(c.colours);
        const ui::AccessibilityNode tree = harness->accessibility();
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            const ui::AccessibilityNode* well = tree.find(c.labels[i]);
            ASSERT_TRUE(well);
            EXPECT_EQ(well->value, ColourNames::spokenName(c.colours[i]));
            EXPECT_EQ(well->action(remove) != nullptr, c.removable);
            EXPECT_EQ(harness->find(c.labels[i])->frame().size, (Size{24, 24}));
        }
        EXPECT_EQ(harness->find(localized("theme.tint.add.a11y")).has_value(), c.plus);
        // Delete is taken only where it removes.
        ASSERT_TRUE(focus(*harness, c.labels[0]));
        EXPECT_EQ(harness->key(ui::KeyCode::deleteKey, "\x7F"), c.removable);
        EXPECT_EQ(colours().size(), c.colours.size() - (c.removable ? 1 : 0));
    }
}

TEST_F(ColourSwatchRowTest, PlusAppendsThePalettesNextColourAndOpensThePanelOnIt) {
    auto harness = show({kTeal});
    const std::string add = localized("theme.tint.add.a11y");
    // Clicking + appends the first palette colour, rings the new bottom well and shows the colour
    // panel on it with alpha 1.
    ASSERT_TRUE(harness->click(add));
    EXPECT_EQ(colours(), (std::vector<RGBAColor>{kTeal, PanelTheme::kAddedColourPalette[0]}));
    EXPECT_TRUE(ringed(*harness, localized("theme.tint.well.bottom.a11y")));
    const RGBAColor purple = PanelTheme::kAddedColourPalette[0];
    EXPECT_EQ(world->colorPanelShownColor(), (SRGBComponents{purple.red, purple.green, purple.blue, 1}));
    EXPECT_EQ(ColourNames::spokenName(purple), localized("theme.colour.name.purple"));
    EXPECT_EQ(ColourNames::spokenName(PanelTheme::kAddedColourPalette[1]),
              localized("theme.colour.name.darkBlue"));

    // Held Return on the focused "+" adds up to three, and the tile goes.
    ASSERT_TRUE(focus(*harness, add));
    // Return adds the second palette colour, making three. The repeat adds nothing more, and the
    // add tile is gone.
    EXPECT_TRUE(harness->key({.keyCode = ui::KeyCode::returnKey, .characters = "\r"}));
    harness->key({.keyCode = ui::KeyCode::returnKey, .characters = "\r", .isRepeat = true});
    EXPECT_EQ(colours(), (std::vector<RGBAColor>{kTeal, PanelTheme::kAddedColourPalette[0],
                                                 PanelTheme::kAddedColourPalette[1]}));
    EXPECT_FALSE(harness->find(add));
}

TEST_F(ColourSwatchRowTest, PanelColoursGoToTheWellOpenedLastUntilAWellIsRemoved) {
    const std::string top = localized("theme.tint.well.top.a11y");
    const std::string middle = localized("theme.tint.well.middle.a11y");
    const std::string bottom = localized("theme.tint.well.bottom.a11y");
    for (const bool removeTheEditedOne : {true, false}) {
        SCOPED_TRACE(removeTheEditedOne);
        auto harness = show({kTeal, kOrange, kPink});
        // Top is opened, then middle. The panel's colour goes to middle, the one opened last, and
        // reaches the store after kColorWriteDelay.
        ASSERT_TRUE(harness->click(top));
        ASSERT_TRUE(harness->click(middle));
        ASSERT_TRUE(world->pickColor({0.2, 0.6, 1, 1, PanelColorSpace::sRGB}));
        EXPECT_EQ(colours(), (std::vector<RGBAColor>{kTeal, {0.2, 0.6, 1, 1}, kPink}));
        advance(ThemeSettingsModel::kColorWriteDelay);
        EXPECT_EQ(stored().colors[1], (RGBAColor{0.2, 0.6, 1, 1}));

        // Removing a well, from the context menu, lets go of the panel and of the ring.
        harness->rightClick(harness->find(removeTheEditedOne ? middle : bottom)->frame().center());
        ASSERT_TRUE(world->chooseMenuItem(localized("theme.freeform.remove.a11y")));
        runUntilIdle();
        harness->update();
        ASSERT_EQ(stored().colors.size(), 2u);
        // Focus goes to the add tile, so a ring could only come from editing; neither remaining
        // well may show one. A later panel colour then changes nothing in the store.
        EXPECT_FALSE(ringedAwayFromFocus(*harness, localized("theme.tint.add.a11y"), {top, bottom}));
        const std::vector<RGBAColor> before = colours();
        EXPECT_TRUE(world->pickColor({1, 1, 0, 1, PanelColorSpace::sRGB}));
        advance(ThemeSettingsModel::kColorWriteDelay);
        EXPECT_EQ(stored().colors, before);
    }
}

TEST_F(ColourSwatchRowTest, TheContextMenuOffersChangeThenRemoveOnlyWhileRemovable) {
    // With one well the context menu offers only Change…; with two it also offers Remove. Choosing
    // Change… shows the colour panel once.
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(count);
        auto harness = show(std::vector<RGBAColor>(count, kTeal));
        const std::string first =
            count == 1 ? localized("theme.tint.label") : localized("theme.tint.well.top.a11y");
        harness->rightClick(harness->find(first)->frame().center());
        std::vector<std::string> titles;
        // The entries of the last menu window on the screen are taken as the menu just opened.
        for (const SimWindowView& window : world->screen().windows) {
            if (window.kind == SimWindowKind::menu) {
                titles = window.menuEntries;
            }
        }
        std::vector<std::string> expected{localized("theme.freeform.change.a11y") + "…"};
        if (count > 1) {
            expected.push_back(localized("theme.freeform.remove.a11y"));
        }
        EXPECT_EQ(titles, expected);
        ASSERT_TRUE(world->chooseMenuItem(expected[0]));
        runUntilIdle();
        EXPECT_EQ(world->colorPanelShownCount(), 1);
    }
}

}  // namespace theme_rows_test
}  // namespace
}  // namespace ombrix
