// The editor's whole column: its name field with the limit, Return and Escape, Reset, the note about
// several icons, the preview's size and picture, and where the keyboard and VoiceOver start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/personalise_name_rules.h"
#include "menubar/os_version_flags.h"
#include "personalise/app_editor_model.h"
#include "personalise/app_editor_view.h"
#include "personalise/icon_caption.h"
#include "personalise/symbol_picker_view.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/platform_environment.h"
#include "ui/platform_symbol_source.h"
#include "ui/view_harness.h"

#include "editor_popover_fixture.h"

namespace ombrix {
namespace {
namespace app_editor_view_test {

using Kind = IconChoice::Kind;

// This is the owner under which every case stores and reads its label and icon.
constexpr const char* kViewOwner = "com.example.weather";

// The announcement sink records each spoken text in order and ignores its priority.
struct HeardAnnouncements final : Announcements {
    void announce(const std::string& text, AnnouncementPriority) override { heard.push_back(text); }
    std::vector<std::string> heard;
};

class AppEditorViewTest : public testing::WorldTest {
protected:
    // The world runs at OS version 26.0. The editor's preferences, renderer and store come from
    // the shared EditorWorld helper. The symbol source wraps the platform's symbols, and the
    // harness draws symbols through it.
    void SetUp() override {
        world = build(testing::WorldBuilder().version(26, 0));
        platform = world->platform();
        const testing::EditorWorld editing = testing::EditorWorld::make(platform, *world);
        preferences = editing.preferences;
        renderer = editing.renderer;
        store = editing.store;
        symbols = std::make_unique<ui::PlatformSymbolSource>(platform.symbols);
    }

    // A fresh model is built for each case. It gets a 64 × 64 icon at scale 2 in one flat colour.
    // iconCount feeds the note about several icons. The close callback counts closes, so Return
    // and Escape can be checked.
    std::shared_ptr<AppEditorModel> open(SettingsHandoff::Focus focus = SettingsHandoff::Focus::name,
                                         int64_t iconCount = 1) {
        AppEditorContext context;
        Image icon = *Image::create(64, 64, 2).image;
        icon.fill(Rgba8{20, 90, 220, 255});
        context.appIcon = icon;
        context.iconCount = iconCount;
        return AppEditorModel::make(
            {preferences, store, renderer, platform.application, OSVersionFlags(OSVersion{26, 0, 0})},
            generations, {kViewOwner, "WeatherDrop", std::move(context), focus},
            {.close = [this] { ++closes; }});
    }

    // The harness is the editor's width by 600 points high. The pasteboard and input method go
    // into the environment so that Command-V and typing work. The view is updated, queued work
    // runs, and then it is updated again, so work started by the first pass is drawn before a case
    // looks.
    std::unique_ptr<ui::ViewHarness> show(const std::shared_ptr<AppEditorModel>& model,
                                          bool fullKeyboardAccess = false) {
        ui::ViewHarness::Options options;
        options.size = Size{AppEditorView::kWidth, 600};
        options.symbols = symbols.get();
        options.environment.set(ui::pasteboardKey, platform.pasteboard);
        options.environment.set(ui::inputMethodKey, platform.inputMethod);
        auto harness = std::make_unique<ui::ViewHarness>(
            AppEditorView{.model = model,
                          .announcements = announcements,
                          .fullKeyboardAccess = [fullKeyboardAccess] { return fullKeyboardAccess; }},
            options);
        harness->update();
        runUntilIdle();
        harness->update();
        return harness;
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<CustomIconRenderer> renderer;
    std::shared_ptr<CustomIconStore> store;
    std::shared_ptr<AppEditorModel::IconGenerations> generations =
        std::make_shared<AppEditorModel::IconGenerations>();
    std::unique_ptr<ui::PlatformSymbolSource> symbols;
    std::shared_ptr<HeardAnnouncements> announcements = std::make_shared<HeardAnnouncements>();
    int closes = 0;
};

// The picture is scaled by min(36/w, 28/h), with the scale capped at 2. For 72 × 14: min(0.5, 2) =
// 0.5, giving 36 × 7. For 10 × 10: min(3.6, 2.8) is capped at 2, giving 20 × 20. For 14 × 56:
// min(2.57, 0.5) gives 7 × 28. A zero, negative, NaN or infinite side gives 28 × 28.
TEST(AppEditorPreviewSizeTest, APictureFitsThirtySixByTwentyEightAndAtMostDoubles) {
    const struct {
        Size given;
        Size drawn;
    } cases[] = {
        {{72, 14}, {36, 7}},  {{10, 10}, {20, 20}},          {{14, 56}, {7, 28}},  {{0, 10}, {28, 28}},
        {{-3, 10}, {28, 28}}, {{std::nan(""), 1}, {28, 28}}, {{36, 28}, {36, 28}}, {{INFINITY, 2}, {28, 28}},
    };
    for (const auto& c : cases) {
        const Size drawn = AppEditorView::previewSize(c.given);
        EXPECT_DOUBLE_EQ(drawn.width, c.drawn.width) << c.given.width << " × " << c.given.height;
        EXPECT_DOUBLE_EQ(drawn.height, c.drawn.height) << c.given.width << " × " << c.given.height;
    }
}

// The caption shows from 40 counted characters. Whitespace is collapsed before counting.
// Thirty-nine letters plus three trailing spaces count as 39, with no caption. Twenty letters, two
// spaces and nineteen letters collapse to 20 + 1 + 19 = 40, which shows the caption. The column's
// width and the usage line hold in every case.
TEST_F(AppEditorViewTest, TheColumnIsThreeHundredSeventyTwoWideWithTheLimitCaptionFromFortyCharacters) {
    const struct {
        std::string name;
        bool caption;
    } cases[] = {
        {std::string(39, 'a'), false},
        {std::string(40, 'a'), true},
        // Whitespace collapses before it counts.
        {std::string(39, 'a') + "   ", false},
        {std::string(20, 'a') + "  " + std::string(19, 'b'), true},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<AppEditorModel> model = open();
        model->setName(c.name);
        const auto harness = show(model);
        const std::optional<ui::ViewNode> column = harness->find<AppEditorView>();
        ASSERT_TRUE(column);
        EXPECT_DOUBLE_EQ(column->frame().width(), AppEditorView::kWidth);
        EXPECT_EQ(harness->findText(PersonaliseNameRules::limitCaption()).has_value(), c.caption)
            << c.name.size();
        EXPECT_TRUE(harness->findText("Used only in the Ombrix panel."));
    }
}

// The static setName keeps the first 40 characters of an edit. It beeps and announces the limit
// once for an edit that went past the limit. Exactly 40 passes without either.
TEST_F(AppEditorViewTest, AnEditPastTheLimitKeepsFortyBeepsOnceAndSaysTheLimit) {
    const struct {
        const char* name;
        std::string before;
        std::string typed;
        std::string kept;
        int beeps;
    } cases[] = {
        {"a paste of fifty letters", "", std::string(50, 'x'), std::string(40, 'x'), 1},
        {"the forty-first letter", std::string(40, 'x'), std::string(40, 'x') + "y", std::string(40, 'x'), 1},
        {"forty stands", std::string(39, 'x'), std::string(40, 'x'), std::string(40, 'x'), 0},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<AppEditorModel> model = open();
        model->setName(c.before);
        announcements->heard.clear();
        const int beepsBefore = world->beepCount();
        // The announcements sink is passed in directly, so these cases need no harness.
        AppEditorView::setName(*model, c.typed, announcements.get());
        EXPECT_EQ(model->name(), c.kept) << c.name;
        EXPECT_EQ(world->beepCount() - beepsBefore, c.beeps) << c.name;
        EXPECT_EQ(announcements->heard, c.beeps == 0
                                            ? std::vector<std::string>{}
                                            : std::vector<std::string>{"Names can have up to 40 characters."})
            << c.name;
    }

    // Through the field itself: a paste of fifty letters into the empty field.
    const std::shared_ptr<AppEditorModel> model = open();
    const auto harness = show(model);
    // The pasteboard is emptied before the fifty letters are set, so only they can be pasted.
    platform.pasteboard->clearContents();
    platform.pasteboard->setString(std::string(50, 'z'));
    const int beepsBefore = world->beepCount();
    // Key code 9 with Command and "v" is the paste shortcut, sent to the focused name field.
    EXPECT_TRUE(harness->key(9, "v", ModifierFlag::command));
    runUntilIdle();
    EXPECT_EQ(model->name(), std::string(40, 'z'));
    EXPECT_EQ(world->beepCount() - beepsBefore, 1);
}

// Both keys close the editor once. Return stores what was typed. Escape restores the name the
// field had when focus arrived, which here is the stored "Forecast".
TEST_F(AppEditorViewTest, ReturnStoresTheNameAndEscapePutsBackTheNameAtFocusBothClosing) {
    preferences->setEditorLabel("Forecast", kViewOwner);
    const struct {
        const char* name;
        uint16_t keyCode;
        const char* characters;
        std::optional<std::string> stored;
    } cases[] = {
        {"Return", ui::KeyCode::returnKey, "\r", "Rain"},
        {"Escape", ui::KeyCode::escape, "\x1B", "Forecast"},
    };
    for (const auto& c : cases) {
        closes = 0;
        const std::shared_ptr<AppEditorModel> model = open();
        const auto harness = show(model);
        ASSERT_EQ(model->nameAtFocus(), "Forecast") << c.name;
        // Command-A selects the whole field, so typing replaces "Forecast" instead of appending to
        // it.
        harness->key(0, "a", ModifierFlag::command);
        EXPECT_TRUE(harness->type("Rain")) << c.name;
        EXPECT_EQ(model->name(), "Rain") << c.name;
        harness->key(c.keyCode, c.characters);
        runUntilIdle();
        EXPECT_EQ(closes, 1) << c.name;
        EXPECT_EQ(preferences->panelConfig().appOverrides.at(kViewOwner).label, c.stored) << c.name;
        // The Return case stored "Rain", so "Forecast" is put back for the next case.
        preferences->setEditorLabel("Forecast", kViewOwner);
    }
}

// Reset is enabled while a label or an icon is stored. canReset and the drawn button's enabled
// state must agree. The button is present even when disabled.
TEST_F(AppEditorViewTest, ResetActsOnlyWhileANameOrAPictureIsStored) {
    const struct {
        const char* name;
        std::optional<std::string> label;
        std::optional<IconChoice> icon;
        bool enabled;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false},
        {"a name", "Forecast", std::nullopt, true},
        {"a symbol", std::nullopt, IconChoice{Kind::symbol, "cloud"}, true},
    };
    for (const auto& c : cases) {
        preferences->setEditorLabel(c.label, kViewOwner);
        preferences->setCustomIcon(c.icon, kViewOwner);
        const std::shared_ptr<AppEditorModel> model = open();
        EXPECT_EQ(AppEditorView::canReset(*model), c.enabled) << c.name;
        const auto harness = show(model);
        const std::optional<ui::ViewNode> reset = harness->find("Reset Name and Icon");
        ASSERT_TRUE(reset) << c.name;
        EXPECT_EQ(reset->environment()->isEnabled, c.enabled) << c.name;
    }
}

// The note needs an app with two or more icons and a custom picture, either stored (a symbol) or
// pending (the Emoji or Image tile). The App icon, Automatic and a pressed Menu Bar tile show
// none. The note names the app and its icon count.
TEST_F(AppEditorViewTest, TheNoteOnSeveralIconsShowsOnlyForACustomPictureOfAnAppWithTwoOrMore) {
    const struct {
        const char* name;
        int64_t icons;
        std::optional<IconChoice> stored;
        std::optional<IconTile> pressed;
        bool note;
    } cases[] = {
        {"one icon, a symbol stored", 1, IconChoice{Kind::symbol, "cloud"}, std::nullopt, false},
        {"three icons, a symbol stored", 3, IconChoice{Kind::symbol, "cloud"}, std::nullopt, true},
        {"three icons, Emoji pending", 3, std::nullopt, IconTile::emoji, true},
        {"three icons, Image pending", 3, std::nullopt, IconTile::image, true},
        {"two icons, App chosen", 2, IconChoice{Kind::appIcon, std::nullopt}, std::nullopt, false},
        {"three icons, Automatic", 3, std::nullopt, std::nullopt, false},
        {"three icons, Menu Bar pressed", 3, std::nullopt, IconTile::menuBar, false},
    };
    for (const auto& c : cases) {
        preferences->setCustomIcon(c.stored, kViewOwner);
        const std::shared_ptr<AppEditorModel> model = open(SettingsHandoff::Focus::name, c.icons);
        if (c.pressed) {
            // choose presses a tile without storing anything, which makes that tile pending.
            model->choose(*c.pressed);
        }
        const std::optional<std::string> note = AppEditorView::multiIconNote(*model);
        EXPECT_EQ(note.has_value(), c.note) << c.name;
        if (note) {
            EXPECT_EQ(*note,
                      fmt::format("WeatherDrop shows {} icons. This icon replaces all of them in the panel.",
                                  c.icons))
                << c.name;
        }
    }
}

// The Symbol tile is pressed with no symbol stored. The picker appears, but the preview still
// matches the picture taken before the press.
TEST_F(AppEditorViewTest, APendingSymbolShowsThePickerWhileThePreviewKeepsTheStoredPicture) {
    const std::shared_ptr<AppEditorModel> model = open();
    const EditorPicture before = AppEditorView::previewPicture(*model);
    model->choose(IconTile::symbol);
    const auto harness = show(model);
    EXPECT_TRUE(harness->find<SymbolPickerView>());
    EXPECT_EQ(AppEditorView::previewPicture(*model), before);
}

// The automatic picture is taken first, from a model opened with nothing stored. The stored image
// name points at a file never written, so its copy is missing. The preview falls back to that
// automatic picture, and the editor shows the missing-file line.
TEST_F(AppEditorViewTest, AStoredImageWhoseCopyIsGoneShowsTheAutomaticPictureAndSaysSo) {
    const std::shared_ptr<AppEditorModel> automatic = open();
    const EditorPicture automaticPicture = AppEditorView::previewPicture(*automatic);
    preferences->setCustomIcon(IconChoice{Kind::image, "0F3C2B1A-0000-4000-8000-000000000001.png"},
                               kViewOwner);
    const std::shared_ptr<AppEditorModel> model = open();
    EXPECT_EQ(AppEditorView::previewPicture(*model), automaticPicture);
    const auto harness = show(model);
    EXPECT_TRUE(harness->findText("The image file is missing. Choose the image again."));
}

// Keyboard focus goes to the name field unless the hand-off asks for the icon and Full Keyboard
// Access is on. Then it goes to the stored choice's tile, and a built-in choice maps to the
// Automatic tile. An icon hand-off always puts VoiceOver on the strip, even when the keyboard
// stays in the name field.
TEST_F(AppEditorViewTest, TheKeyboardStartsInTheNameFieldAndMovesToTheStoredTileOnlyWithFullKeyboardAccess) {
    const struct {
        const char* name;
        SettingsHandoff::Focus focus;
        bool fullKeyboardAccess;
        std::optional<IconChoice> stored;
        std::optional<IconTile> tile;
        bool voiceOverOnStrip;
    } cases[] = {
        {"the name", SettingsHandoff::Focus::name, true, std::nullopt, std::nullopt, false},
        {"the icon, no Full Keyboard Access", SettingsHandoff::Focus::icon, false, std::nullopt, std::nullopt,
         true},
        {"the icon, nothing stored", SettingsHandoff::Focus::icon, true, std::nullopt, IconTile::automatic,
         true},
        {"the icon, an emoji stored", SettingsHandoff::Focus::icon, true, IconChoice{Kind::emoji, "☂️"},
         IconTile::emoji, true},
        {"the icon, built in", SettingsHandoff::Focus::icon, true, IconChoice{Kind::builtIn, std::nullopt},
         IconTile::automatic, true},
    };
    for (const auto& c : cases) {
        preferences->setCustomIcon(c.stored, kViewOwner);
        const std::shared_ptr<AppEditorModel> model = open(c.focus);
        const auto harness = show(model, c.fullKeyboardAccess);
        const std::optional<ui::ViewNode> view = harness->find<AppEditorView>();
        ASSERT_TRUE(view) << c.name;
        // value reads the view's own state, so the focus flags can be checked directly alongside
        // the harness's focused node.
        const AppEditorView* value = view->value<AppEditorView>();
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->isNameFocused.get(), !c.tile.has_value()) << c.name;
        EXPECT_EQ(value->focusedTile.get(), c.tile) << c.name;
        EXPECT_EQ(value->isStripAccessibilityFocused.get(), c.voiceOverOnStrip) << c.name;
        const std::optional<ui::ViewNode> focused = harness->focused();
        ASSERT_TRUE(focused) << c.name;
        // The focused node must be the text field exactly when no tile is expected.
        EXPECT_EQ(focused->kind() == "TextField", !c.tile.has_value()) << c.name;
    }
}

}  // namespace app_editor_view_test
}  // namespace
}  // namespace ombrix
