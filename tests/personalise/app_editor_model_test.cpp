// The name and icon editor's model: what committing a name stores, what each tile press stores or
// leaves pending, how a later icon action wins over a running import, and what each tile shows.
#include "personalise/app_editor_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menubar/os_version_flags.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace app_editor_model_test {

using testing::WorldBuilder;
using Kind = IconChoice::Kind;
using ImportError = CustomIconStore::ImportError;

// Two owners, so that one owner's icon action can be checked against an import for the other.
constexpr const char* kOwner = "com.example.mail";
constexpr const char* kOtherOwner = "com.example.maps";

// A square image of `side` by `side`, filled with one colour; the created image is dereferenced
// with no check.
Image solid(int side, Rgba8 colour) {
    Image image = *Image::create(side, side, 2).image;
    image.fill(colour);
    return image;
}

// The glyph and the app icon differ in size and colour, so tile pictures can be told apart in
// comparisons.
const Image kGlyph = solid(32, Rgba8{0, 0, 0, 255});
const Image kAppIcon = solid(64, Rgba8{20, 90, 220, 255});

IconChoice icon(Kind kind, std::optional<std::string> value = std::nullopt) {
    return IconChoice{kind, std::move(value)};
}

class AppEditorModelTest : public testing::WorldTest {
protected:
    void SetUp() override {
        // The world reports version 26.0, and that version feeds both the preferences' flags and
        // each model's flags.
        world = build(WorldBuilder().version(26, 0));
        platform = world->platform();
        preferences =
            std::make_shared<Preferences>(platform.standardDefaults, OSVersionFlags(world->version()));
        renderer = std::make_shared<CustomIconRenderer>(CustomIconRenderer::Services::from(platform));
        store =
            CustomIconStore::make({platform.openPanels, platform.application, platform.fileManager,
                                   platform.bundles, platform.imageSources, platform.pdfDocuments, renderer});
        // Every change to panelConfig bumps `edits`; takeEdits reads and resets that count.
        saves = observeContinuously([this] { (void)preferences->panelConfig(); }, [this] { ++edits; });
    }

    // Each editor gets kAppIcon as its app icon when the context has none, opens with name focus,
    // and shares `generations` with every other editor in the test. The sharing lets a later
    // editor's icon action overrule an earlier editor's import.
    std::shared_ptr<AppEditorModel> open(const std::string& owner = kOwner, AppEditorContext context = {},
                                         const std::string& realName = "Mail") {
        if (context.appIcon.isEmpty()) {
            context.appIcon = kAppIcon;
        }
        return AppEditorModel::make(
            {preferences, store, renderer, platform.application, OSVersionFlags(world->version())},
            generations, {owner, realName, std::move(context), SettingsHandoff::Focus::name});
    }

    // The owner's override in the panel config, or nullopt when the owner has none.
    std::optional<AppOverride> stored(const std::string& owner = kOwner) const {
        const auto& overrides = preferences->panelConfig().appOverrides;
        const auto found = overrides.find(owner);
        return found == overrides.end() ? std::nullopt : std::optional<AppOverride>(found->second);
    }
    std::optional<IconChoice> storedIcon(const std::string& owner = kOwner) const {
        const std::optional<AppOverride> found = stored(owner);
        return found ? found->icon : std::nullopt;
    }
    std::optional<std::string> storedLabel() const {
        const std::optional<AppOverride> found = stored();
        return found ? found->label : std::nullopt;
    }
    // The document edits made since the last call.
    int takeEdits() {
        // Running until idle first lets any pending change notifications land in `edits` before it
        // is read and zeroed.
        runUntilIdle();
        return std::exchange(edits, 0);
    }

    // Puts a file at "~/Pictures/<name>" and gives its path.
    std::string place(const std::string& name, const std::string& bytes) {
        // The file goes under the simulated home folder and is written through its host path; a
        // failed write is reported by EXPECT, but the path is still returned.
        const std::string path = platform.fileSystem->homeDirectory() + "/Pictures/" + name;
        const std::filesystem::path host = platform.fileSystem->fileSystemRepresentation(path);
        EXPECT_TRUE(makeFolders(host.parent_path()));
        EXPECT_TRUE(writeFileAtomically(host, bytes));
        return path;
    }
    // A valid 40 × 40 red PNG at ~/Pictures/photo.png, for imports that succeed.
    std::string picture() {
        const std::vector<uint8_t> png = *encodePng(solid(40, Rgba8{200, 30, 30, 255}));
        return place("photo.png", std::string(png.begin(), png.end()));
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<CustomIconRenderer> renderer;
    std::shared_ptr<CustomIconStore> store;
    // One generations record for all models in a test, so icon actions are counted per owner
    // across editors.
    std::shared_ptr<AppEditorModel::IconGenerations> generations =
        std::make_shared<AppEditorModel::IconGenerations>();
    Subscription saves;
    int edits = 0;
};

// With no stored label the field starts empty; once a label is stored, both the field and its
// value at focus start with it.
TEST_F(AppEditorModelTest, TheNameFieldStartsWithTheStoredLabel) {
    EXPECT_EQ(open()->name(), "");
    preferences->setEditorLabel("Post", kOwner);
    const std::shared_ptr<AppEditorModel> model = open();
    EXPECT_EQ(model->name(), "Post");
    EXPECT_EQ(model->nameAtFocus(), "Post");
}

// Commit trims, collapses inner spaces and cuts to 40 characters. A result equal to the real name,
// with the same letter case, removes the label; "Mail    Client" collapses to "Mail Client" and
// counts as the real name. An edit is counted only when the stored label changes, so a name that
// was never stored, or one that is unchanged once cleaned, makes none.
TEST_F(AppEditorModelTest, CommittingANameStoresItsCleanFormAndShowsWhatWasStored) {
    const std::string fifty(50, 'x');
    const struct {
        const char* name;
        std::optional<std::string> before;
        std::string realName;
        std::string typed;
        std::optional<std::string> label;
        std::string field;
        int edits;
    } cases[] = {
        {"spaces collapse", std::nullopt, "Mail", "  New   Name  ", "New Name", "New Name", 1},
        {"cut to 40", std::nullopt, "Mail", fifty, fifty.substr(0, 40), fifty.substr(0, 40), 1},
        {"the app's own name", "Post", "Mail", "Mail", std::nullopt, "", 1},
        {"the own name with spaces around", "Post", "Mail", "  Mail ", std::nullopt, "", 1},
        {"the own name with spaces between", "Post", "Mail Client", "Mail    Client", std::nullopt, "", 1},
        {"the own name, never stored", std::nullopt, "Mail", "Mail", std::nullopt, "", 0},
        {"other letter case", std::nullopt, "Mail", "mail", "mail", "mail", 1},
        {"unchanged", "Post", "Mail", "Post", "Post", "Post", 0},
        {"unchanged once cleaned", "Post", "Mail", " Post  ", "Post", "Post", 0},
        {"emptied", "Post", "Mail", "   ", std::nullopt, "", 1},
    };
    for (const auto& c : cases) {
        // Each case starts with no stored name or icon.
        preferences->resetNameAndIcon(kOwner);
        if (c.before) {
            preferences->setEditorLabel(c.before, kOwner);
        }
        const std::shared_ptr<AppEditorModel> model = open(kOwner, {}, c.realName);
        model->setName(c.typed);
        // Drops whatever setup and setName caused, so only the commit's edits are counted below.
        takeEdits();
        model->commitName();
        EXPECT_EQ(storedLabel(), c.label) << c.name;
        EXPECT_EQ(model->name(), c.field) << c.name;
        EXPECT_EQ(takeEdits(), c.edits) << c.name;
    }
}

// A symbol, emoji or image tile stores nothing and becomes pending, unless a value of its own kind
// is already stored. Automatic, Menu Bar and App store at once, counting an edit only when the
// stored choice changes: Automatic over nothing makes none, while over a symbol it removes the
// icon.
TEST_F(AppEditorModelTest, ATilePressStoresAtOnceOrWaitsForItsValue) {
    const struct {
        const char* name;
        std::optional<IconChoice> before;
        IconTile tile;
        std::optional<IconTile> pending;
        std::optional<IconChoice> after;
        int edits;
    } cases[] = {
        {"Symbol over an emoji", icon(Kind::emoji, "😀"), IconTile::symbol, IconTile::symbol,
         icon(Kind::emoji, "😀"), 0},
        {"Symbol over a symbol", icon(Kind::symbol, "star"), IconTile::symbol, std::nullopt,
         icon(Kind::symbol, "star"), 0},
        {"Emoji over nothing", std::nullopt, IconTile::emoji, IconTile::emoji, std::nullopt, 0},
        {"Image over an image", icon(Kind::image, "A.png"), IconTile::image, std::nullopt,
         icon(Kind::image, "A.png"), 0},
        {"Automatic over nothing", std::nullopt, IconTile::automatic, std::nullopt, std::nullopt, 0},
        {"Automatic over a symbol", icon(Kind::symbol, "star"), IconTile::automatic, std::nullopt,
         std::nullopt, 1},
        {"Menu Bar", std::nullopt, IconTile::menuBar, std::nullopt, icon(Kind::menuBarIcon), 1},
        {"App over Menu Bar", icon(Kind::menuBarIcon), IconTile::app, std::nullopt, icon(Kind::appIcon), 1},
        {"App over App", icon(Kind::appIcon), IconTile::app, std::nullopt, icon(Kind::appIcon), 0},
    };
    for (const auto& c : cases) {
        preferences->setCustomIcon(c.before, kOwner);
        const std::shared_ptr<AppEditorModel> model = open();
        takeEdits();
        model->choose(c.tile);
        EXPECT_EQ(model->pendingTile(), c.pending) << c.name;
        EXPECT_EQ(storedIcon(), c.after) << c.name;
        // No case stores a label or badge, so the override exists exactly when an icon does.
        EXPECT_EQ(stored().has_value(), c.after.has_value()) << c.name << ": an override left empty goes";
        EXPECT_EQ(takeEdits(), c.edits) << c.name;
        // The sub-editor follows the pending tile, or else the pressed tile when that tile is
        // symbol, emoji or image; the other tiles have no sub-editor.
        EXPECT_EQ(model->subEditorTile(),
                  c.pending
                      ? c.pending
                      : (c.tile == IconTile::symbol || c.tile == IconTile::emoji || c.tile == IconTile::image
                             ? std::optional<IconTile>(c.tile)
                             : std::nullopt))
            << c.name;
    }
}

TEST_F(AppEditorModelTest, APickStoresTheValueAndEndsThePendingTile) {
    preferences->setCustomIcon(icon(Kind::emoji, "😀"), kOwner);
    const std::shared_ptr<AppEditorModel> model = open();
    model->choose(IconTile::symbol);
    // Picking a value stores it and ends the pending state, while the symbol sub-editor stays
    // shown.
    model->chooseSymbol("star");
    EXPECT_EQ(storedIcon(), icon(Kind::symbol, "star"));
    EXPECT_EQ(model->pendingTile(), std::nullopt);
    EXPECT_EQ(model->subEditorTile(), IconTile::symbol);

    // A pressed tile is forgotten by a tile that stores at once.
    model->choose(IconTile::emoji);
    // The emoji press leaves a pending tile, and App, which stores at once, drops it.
    model->choose(IconTile::app);
    EXPECT_EQ(model->pendingTile(), std::nullopt);
    EXPECT_EQ(storedIcon(), icon(Kind::appIcon));
}

// Empty or whitespace-only text stores nothing. Otherwise the last visible character is stored,
// with a flag or a skin-toned emoji kept whole. The generation count rises only when something is
// stored.
TEST_F(AppEditorModelTest, TheEmojiFieldStoresItsLastVisibleCharacter) {
    const struct {
        const char* text;
        std::optional<IconChoice> after;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\t\n", std::nullopt},
        {"ab😀", icon(Kind::emoji, "😀")},
        {"😀 ", icon(Kind::emoji, "😀")},
        {"🇹🇷", icon(Kind::emoji, "🇹🇷")},
        {"👍🏽", icon(Kind::emoji, "👍🏽")},
    };
    for (const auto& c : cases) {
        preferences->setCustomIcon(std::nullopt, kOwner);
        const std::shared_ptr<AppEditorModel> model = open();
        // The owner's icon-action count before the edit, to measure how much one setEmoji adds.
        const int64_t before = generations->count(kOwner);
        model->setEmoji(c.text);
        EXPECT_EQ(storedIcon(), c.after) << c.text;
        EXPECT_EQ(generations->count(kOwner) - before, c.after ? 1 : 0)
            << c.text << ": only a stored emoji counts as an icon action";
    }
}

TEST_F(AppEditorModelTest, ResetKeepsTheBadgeAndEmptiesTheEditor) {
    for (const bool withBadge : {true, false}) {
        preferences->setEditorLabel("Post", kOwner);
        preferences->setCustomIcon(icon(Kind::symbol, "star"), kOwner);
        if (withBadge) {
            // A hidden dot is a badge setting stored in the override, separate from label and
            // icon.
            preferences->setShowsDot(false, kOwner);
        }
        const std::shared_ptr<AppEditorModel> model = open();
        model->choose(IconTile::emoji);
        // A text file fails to import as unreadable, giving reset an error to clear.
        model->importImage(place("notes.txt", "not a picture"));
        runUntilIdle();
        ASSERT_EQ(model->imageError(), ImportError::unreadable);
        // Reset clears the label, the icon, the name field, the pending tile and the import error,
        // but keeps the badge.
        model->resetNameAndIcon();
        EXPECT_EQ(model->name(), "");
        EXPECT_EQ(model->nameAtFocus(), "");
        EXPECT_EQ(model->pendingTile(), std::nullopt);
        EXPECT_EQ(model->imageError(), std::nullopt);
        if (withBadge) {
            ASSERT_TRUE(stored());
            EXPECT_EQ(stored()->label, std::nullopt);
            EXPECT_EQ(stored()->icon, std::nullopt);
            ASSERT_TRUE(stored()->badge);
            EXPECT_EQ(stored()->badge->showsDot, false);
            // Puts the dot back before the case without a badge; that case expects no override at
            // all after reset, so a shown dot leaves nothing stored.
            preferences->setShowsDot(true, kOwner);
        } else {
            EXPECT_FALSE(stored()) << "nothing else was left";
        }
    }
}

// An import is applied only while no later icon action for the same owner has come, from the same
// editor or from one opened later, even if its editor has closed. Another owner's action does not
// cancel it.
TEST_F(AppEditorModelTest, AnImportIsAppliedOnlyWhileNoLaterIconActionForItsOwnerCame) {
    const std::string file = picture();
    // The image case compares only the kind, since an import stores a value naming the store's
    // copy rather than the picked file.
    const auto storedKind = [this](const std::string& owner) {
        const std::optional<IconChoice> found = storedIcon(owner);
        return found ? std::optional<Kind>(found->kind) : std::nullopt;
    };
    {
        SCOPED_TRACE("App chosen while the import runs");
        const std::shared_ptr<AppEditorModel> model = open();
        model->importImage(file);
        model->choose(IconTile::app);
        runUntilIdle();
        EXPECT_EQ(storedIcon(), icon(Kind::appIcon));
        EXPECT_EQ(model->imageError(), std::nullopt);
    }
    {
        SCOPED_TRACE("a symbol picked in an editor opened later for the same owner");
        std::shared_ptr<AppEditorModel> first = open();
        first->importImage(file);
        // The first editor is closed and released before the second editor acts, so only the
        // shared generations can tell the import it was overruled.
        first->setClosed();
        first.reset();
        open()->chooseSymbol("star");
        runUntilIdle();
        EXPECT_EQ(storedIcon(), icon(Kind::symbol, "star"));
    }
    {
        SCOPED_TRACE("another owner's action");
        std::shared_ptr<AppEditorModel> model = open();
        model->importImage(file);
        open(kOtherOwner)->chooseSymbol("star");
        model->setClosed();
        model.reset();
        runUntilIdle();
        EXPECT_EQ(storedKind(kOwner), Kind::image) << "the closed editor's import still lands";
        EXPECT_EQ(storedIcon(kOtherOwner), icon(Kind::symbol, "star"));
        const std::shared_ptr<AppEditorModel> reopened = open();
        // 22 is the tile size in points, the same size checked on the star symbol below.
        EXPECT_TRUE(reopened->tilePicture(IconTile::image, 22)) << "the stored copy draws in its tile";
    }
}

// A failed import always sets the error and keeps the old icon, but beeps only while the editor is
// still open; a tile press then clears the error.
TEST_F(AppEditorModelTest, AFailedImportBeepsOnlyWhileTheEditorIsOpen) {
    const std::string text = place("notes.txt", "not a picture");
    for (const bool closed : {false, true}) {
        preferences->setCustomIcon(icon(Kind::emoji, "😀"), kOwner);
        const std::shared_ptr<AppEditorModel> model = open();
        const int beeps = world->beepCount();
        model->importImage(text);
        if (closed) {
            model->setClosed();
        }
        runUntilIdle();
        EXPECT_EQ(model->imageError(), ImportError::unreadable) << closed;
        EXPECT_EQ(world->beepCount() - beeps, closed ? 0 : 1) << closed;
        EXPECT_EQ(storedIcon(), icon(Kind::emoji, "😀")) << "the previous picture stays";
        model->choose(IconTile::image);
        EXPECT_EQ(model->imageError(), std::nullopt) << "a tile press clears the error";
    }
}

TEST_F(AppEditorModelTest, TilesShowWhatThePanelWouldShow) {
    // A captured glyph and a bundle glyph both count as a real menu bar picture and should draw as
    // a template glyph.
    AppEditorContext captured{
        .menuBarPicture = kGlyph, .menuBarPictureIsTemplate = true, .hasCapturedGlyph = true};
    AppEditorContext bundle{
        .menuBarPicture = kGlyph, .menuBarPictureIsTemplate = true, .hasBundleGlyph = true};
    // Without a capture the rows hand in the app icon as the menu bar picture.
    AppEditorContext standIn{.menuBarPicture = kAppIcon};
    // The second field is the template flag: the glyph is drawn as a template and the app icon is
    // not.
    const EditorPicture glyph{kGlyph, true};
    const EditorPicture appIcon{kAppIcon, false};
    // Automatic shows the glyph only when the panel shows menu bar icons and a real glyph exists,
    // and otherwise the app icon. Menu Bar shows a glyph even when the panel shows app icons, and
    // falls back to the app icon with an empty context. Symbol, emoji and image tiles show nothing
    // when the stored value is of another kind, is missing here or is absent.
    const struct {
        const char* name;
        AppEditorContext context;
        PanelIconSource source;
        std::optional<IconChoice> stored;
        IconTile tile;
        std::optional<EditorPicture> expected;
    } cases[] = {
        {"Automatic, a captured glyph", captured, PanelIconSource::menuBarIcon, std::nullopt,
         IconTile::automatic, glyph},
        {"Automatic, a bundle glyph", bundle, PanelIconSource::menuBarIcon, std::nullopt, IconTile::automatic,
         glyph},
        {"Automatic, only the app icon standing in", standIn, PanelIconSource::menuBarIcon, std::nullopt,
         IconTile::automatic, appIcon},
        {"Automatic, the panel shows app icons", captured, PanelIconSource::appIcon, std::nullopt,
         IconTile::automatic, appIcon},
        {"Menu Bar, a glyph", captured, PanelIconSource::appIcon, std::nullopt, IconTile::menuBar, glyph},
        {"Menu Bar, no picture", AppEditorContext{}, PanelIconSource::menuBarIcon, std::nullopt,
         IconTile::menuBar, appIcon},
        {"App", captured, PanelIconSource::menuBarIcon, std::nullopt, IconTile::app, appIcon},
        {"Symbol while an emoji is stored", captured, PanelIconSource::menuBarIcon, icon(Kind::emoji, "😀"),
         IconTile::symbol, std::nullopt},
        {"Symbol missing on this macOS", captured, PanelIconSource::menuBarIcon,
         icon(Kind::symbol, "no.such"), IconTile::symbol, std::nullopt},
        {"Image whose copy is gone", captured, PanelIconSource::menuBarIcon,
         icon(Kind::image, "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11.png"), IconTile::image, std::nullopt},
        {"Emoji with nothing stored", captured, PanelIconSource::menuBarIcon, std::nullopt, IconTile::emoji,
         std::nullopt},
    };
    for (const auto& c : cases) {
        preferences->setPanelIconSource(c.source);
        preferences->setCustomIcon(c.stored, kOwner);
        const std::shared_ptr<AppEditorModel> model = open(kOwner, c.context);
        EXPECT_EQ(model->tilePicture(c.tile, 22), c.expected) << c.name;
    }

    // A stored symbol that exists is drawn by the renderer, as a template.
    preferences->setCustomIcon(icon(Kind::symbol, "star"), kOwner);
    const std::optional<EditorPicture> star = open(kOwner, captured)->tilePicture(IconTile::symbol, 22);
    ASSERT_TRUE(star);
    EXPECT_TRUE(star->isTemplate);
    EXPECT_DOUBLE_EQ(star->image.pointWidth(), 22);
}

// The rules input copies the icon and OS flags. symbolExists is false for a symbol with no value,
// imageCopyExists is false for a path outside the folder such as "../photo.png", and
// hasBundlePicture follows the context's bundle glyph. The caption follows from those values.
TEST_F(AppEditorModelTest, ThePictureRulesLearnWhatExistsHere) {
    AppEditorContext standIn{.menuBarPicture = kAppIcon, .screenRecordingGranted = false};
    AppEditorContext bundle{.menuBarPicture = kGlyph, .hasBundleGlyph = true, .screenRecordingGranted = true};
    const struct {
        const char* name;
        AppEditorContext context;
        std::optional<IconChoice> icon;
        bool symbolExists;
        bool imageCopyExists;
        bool hasBundlePicture;
        PanelPictureCaption caption;
    } cases[] = {
        {"nothing chosen, the app icon standing in", standIn, std::nullopt, true, true, false,
         PanelPictureCaption::noScreenRecording},
        {"nothing chosen, a bundle glyph", bundle, std::nullopt, true, true, true,
         PanelPictureCaption::samePanelMenuBar},
        {"a symbol without a value", bundle, icon(Kind::symbol), false, true, true,
         PanelPictureCaption::symbolUnavailable},
        {"a symbol that exists", bundle, icon(Kind::symbol, "star"), true, true, true,
         PanelPictureCaption::none},
        {"an image outside the folder", bundle, icon(Kind::image, "../photo.png"), true, false, true,
         PanelPictureCaption::imageMissing},
        {"Menu Bar with the app icon standing in", standIn, icon(Kind::menuBarIcon), true, true, false,
         PanelPictureCaption::noScreenRecording},
    };
    for (const auto& c : cases) {
        // Each case opens a new editor with its own context; the icon under test is passed in
        // directly rather than stored.
        const PanelPictureRules::Input input = open(kOwner, c.context)->pictureInput(c.icon);
        EXPECT_EQ(input.icon, c.icon) << c.name;
        EXPECT_EQ(input.symbolExists, c.symbolExists) << c.name;
        EXPECT_EQ(input.imageCopyExists, c.imageCopyExists) << c.name;
        EXPECT_EQ(input.hasBundlePicture, c.hasBundlePicture) << c.name;
        EXPECT_EQ(input.osVersion, OSVersionFlags(world->version())) << c.name;
        EXPECT_EQ(PanelPictureRules::caption(input), c.caption) << c.name;
    }
}

}  // namespace app_editor_model_test
}  // namespace
}  // namespace ombrix
