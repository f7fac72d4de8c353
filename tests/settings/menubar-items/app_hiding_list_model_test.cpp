// The Menu Bar Items list model over the hiding controller's fixture: the commit its switches run and
// the requests they refuse, its inputs and rows on macOS 15, 26, 27 and 28, its search, its pictures,
// and how it keeps itself current on the virtual clock.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "list_model_fixture.h"

namespace ombrix {
namespace {
namespace app_hiding_list_model_test {

using Row = AppHidingListModel::Row;

// Every kind of switch is tried on each macOS it applies to: hiding and showing apps, hiding and
// showing system items, and forgetting a system item's choice. Each case checks the order of the
// commit, the preference it leaves, and that the rows change at once while the generation rises by
// exactly one later.
TEST_F(AppHidingListModelTest, ASwitchRunsTheCommitInOrderThenRebuildsItsRows) {
    const struct {
        const char* name;
        OSVersion version;
        std::string id;
        bool hiddenBefore;
        // The switch: shown (true) or hidden; "forget" takes back a system item's choice.
        bool shown;
        // Defaults to false, so only the last case takes a choice back.
        bool forget = false;
    } cases[] = {
        {"hiding an app on 15", k15, "com.example.a", false, false},
        {"hiding an app on 26", k26, "com.example.a", false, false},
        {"hiding an app on 27", k27, "com.example.a", false, false},
        {"showing an app on 26", k26, "com.example.a", true, true},
        {"showing an app on 27", k27, "com.example.a", true, true},
        {"hiding a system item on 15", k15, "system:sound", false, false},
        {"hiding a system item on 27", k27, "system:sound", false, false},
        {"showing a system item on 26", k26, "system:sound", true, true},
        {"forgetting a choice on 27", k27, "system:focus", true, true, true},
    };
    for (const auto& c : cases) {
        // Each case builds a new model over kA and kB. The id starts hidden only when hiddenBefore
        // is set, and the same two system ids are used throughout.
        makeModel(c.version, {kA, kB},
                  c.hiddenBefore ? std::vector<std::string>{c.id} : std::vector<std::string>{},
                  {"com.apple.menuextra.sound"}, {"system:sound", "system:focus"});
        // Set before the request, because the recorded privacy call reports the shown state of
        // this id.
        watched = c.id;
        const std::string before = shownInRows(c.id);
        // The forget case asserts no row state before the request, and none after it at the later
        // check either.
        if (!c.forget) {
            ASSERT_EQ(before, c.hiddenBefore ? "off" : "on") << c.name;
        }
        // Read before the request so the checks below can tell the immediate row update apart from
        // the deferred rebuild.
        const int64_t generation = model->observationGeneration();
        if (c.forget) {
            model->forgetSystemItemChoice(c.id);
        } else if (c.id.starts_with("system:")) {
            model->setSystemItem(c.id, c.shown);
        } else {
            model->setApp(c.id, c.shown);
        }
        // Below 27 the change is also recorded as noted. For example, hiding com.example.a on 26,
        // which starts "on", should give "privacy false hidden=true noted=true reconcile=false
        // shown=on".
        const bool below27 = osVersion->usesSeparatorMechanism();
        // The preference and the noted change come before the privacy guard hears; the reconcile and the
        // rows after it.
        EXPECT_EQ(
            privacyCalls,
            (std::vector<std::string>{fmt::format("privacy false hidden={} noted={} reconcile=false shown={}",
                                                  !c.shown, below27, before)}))
            << c.name;
        EXPECT_TRUE(controller->needsReconcile()) << c.name;
        if (!c.forget) {
            EXPECT_EQ(shownInRows(c.id), c.shown ? "on" : "off") << c.name;
        }
        EXPECT_EQ(preferences->isHidden(c.id), !c.shown) << c.name;
        // Right after the request the rows already show the new state but the generation has not
        // moved. Draining the queue then adds exactly one rebuild.
        EXPECT_EQ(model->observationGeneration(), generation) << c.name << ": the rows alone, at once";
        runUntilIdle();
        EXPECT_EQ(model->observationGeneration(), generation + 1) << c.name << ": then one full rebuild";
        EXPECT_EQ(world->beepCount(), 0) << c.name;
    }
}

// Once the privacy guard is enabled in preferences, the one recorded call starts with "privacy
// true" rather than "privacy false".
TEST_F(AppHidingListModelTest, TheGuardFollowsThePrivacySetting) {
    makeModel(k26, {kA});
    preferences->setPrivacyGuardEnabled(true);
    watched = kA.bundleID;
    model->setApp(kA.bundleID, false);
    ASSERT_EQ(privacyCalls.size(), 1u);
    EXPECT_TRUE(privacyCalls[0].starts_with("privacy true")) << privacyCalls[0];
}

TEST_F(AppHidingListModelTest, RequestsThatDoNotApplyAreRefusedWithoutAWord) {
    // With an empty bundle id and an empty path, the app is listed under "path:Loose", as the
    // hasApp assertion below confirms.
    const AppItem pathApp = appItem("", "Loose", InstallLocation::outside, std::nullopt, "");
    const std::string pathID = "path:Loose";
    const AppItem own = appItem("com.velmorn.ombrix", "Ombrix");
    const struct {
        const char* name;
        OSVersion version;
        std::function<void(AppHidingListModel&)> request;
        // Both fields default off, so only the cases that name a hidden id or a pending removal
        // set them.
        std::vector<std::string> hidden = {};
        bool removalPending = false;
    } cases[] = {
        {"an id not in the list", k26, [](AppHidingListModel& m) { m.setApp("com.example.zzz", false); }},
        {"the program itself", k26, [](AppHidingListModel& m) { m.setApp("com.velmorn.ombrix", false); }},
        {"an app known by its path", k26, [&](AppHidingListModel& m) { m.setApp(pathID, false); }},
        {"showing a shown app", k26, [](AppHidingListModel& m) { m.setApp("com.example.a", true); }},
        {"hiding a hidden app",
         k27,
         [](AppHidingListModel& m) { m.setApp("com.example.a", false); },
         {"com.example.a"}},
        {"a system item where none apply", k28,
         [](AppHidingListModel& m) { m.setSystemItem("system:sound", false); }},
        {"a system item not listed", k27,
         [](AppHidingListModel& m) { m.setSystemItem("system:display", false); }},
        {"an app id as a system item", k27,
         [](AppHidingListModel& m) { m.setSystemItem("com.example.a", false); }},
        {"a gate macOS keeps", k27, [](AppHidingListModel& m) { m.setSystemItem("system:focus", false); }},
        {"a removal pending below 27",
         k26,
         [](AppHidingListModel& m) { m.setSystemItem("system:sound", false); },
         {},
         true},
        {"showing a shown system item", k26,
         [](AppHidingListModel& m) { m.setSystemItem("system:sound", true); }},
        {"forgetting a shown system item", k27,
         [](AppHidingListModel& m) { m.forgetSystemItemChoice("system:sound"); }},
        {"forgetting an app",
         k27,
         [](AppHidingListModel& m) { m.forgetSystemItemChoice("com.example.a"); },
         {"com.example.a"}},
    };
    for (const auto& c : cases) {
        // Each case builds a fresh model that lists the program's own app and the path app. The
        // two hasApp assertions show that those refusals are not caused by the id being missing.
        makeModel(c.version, {kA, own, pathApp}, c.hidden, {"com.apple.menuextra.sound"},
                  {"system:sound", "system:focus"});
        ASSERT_TRUE(model->hasApp(pathID)) << c.name;
        ASSERT_TRUE(model->hasApp(own.bundleID)) << c.name;
        // A stored removal below 27, seen by the model after the queue drains, is enough to refuse
        // hiding another system item.
        if (c.removalPending) {
            preferences->setSystemItemRemoval(
                SystemItemUnits::Move{"system:display", date(), "(missing)", {}});
            runUntilIdle();
        }
        // These values are taken before the request. The checks after it compare against them to
        // show that preferences, rows and generation are all untouched.
        const std::set<std::string> owners = preferences->hiddenOwnerIDs();
        const std::set<std::string> systemIDs = preferences->hiddenSystemItemIDs();
        const std::vector<Row> rows = model->rows();
        const int64_t generation = model->observationGeneration();
        c.request(*model);
        // Draining the queue gives any deferred rebuild a chance to run, so an unchanged
        // generation really means no rebuild was scheduled.
        runUntilIdle();
        EXPECT_TRUE(privacyCalls.empty()) << c.name;
        EXPECT_FALSE(controller->needsReconcile()) << c.name;
        EXPECT_EQ(preferences->hiddenOwnerIDs(), owners) << c.name;
        EXPECT_EQ(preferences->hiddenSystemItemIDs(), systemIDs) << c.name;
        EXPECT_EQ(model->rows(), rows) << c.name;
        EXPECT_EQ(model->observationGeneration(), generation) << c.name << ": no rebuild";
        EXPECT_EQ(world->beepCount(), 0) << c.name;
    }
}

// showSystemItemInPanel removes only system:focus from the excluded set. It makes no privacy call
// and needs no reconcile. Afterwards only system:user is marked as left out of the panel.
TEST_F(AppHidingListModelTest, ShowingASystemItemInThePanelEditsTheExcludedSetAlone) {
    makeModel(k27, {kA}, {}, {}, {"system:focus", "system:user"});
    preferences->setSystemItemsPanelExcluded({"system:focus", "system:user"});
    runUntilIdle();
    model->showSystemItemInPanel("system:focus");
    EXPECT_EQ(preferences->systemItemsPanelExcluded(), std::set<std::string>{"system:user"});
    EXPECT_TRUE(privacyCalls.empty());
    EXPECT_FALSE(controller->needsReconcile());
    for (const SystemItemRows::Row& row : model->systemRows()) {
        EXPECT_EQ(row.isLeftOutOfPanel, row.id == "system:user") << row.id;
    }
}

// kControlCenter and com.apple.Siri are never listed. com.apple.campo is listed on 15 and 26 but
// not on 27. On 27 only the app in the user's Applications folder cannot be shown. The fourth
// argument of appItem becomes the helper's row name.
TEST_F(AppHidingListModelTest, InputsLeaveOutMacOSAndNameEachApp) {
    const AppItem siri = appItem("com.apple.Siri", "Siri", InstallLocation::system);
    const AppItem campo = appItem("com.apple.campo", "Spotlight", InstallLocation::system);
    const AppItem helper = appItem("com.example.helper", "Helper", InstallLocation::applications, "Suite");
    const AppItem home = appItem("com.example.home", "Homebound", InstallLocation::userApplications);
    const AppItem sub = appItem("com.example.sub", "Nested", InstallLocation::applicationsSubfolder);
    const std::vector<AppItem> apps{kControlCenter, siri, campo, helper, home, sub};
    const struct {
        OSVersion version;
        std::vector<std::string> ids;
        // The apps macOS 27 cannot keep in the bar.
        std::set<std::string> notAllowlistable;
    } cases[] = {
        {k15, {"com.apple.campo", "com.example.helper", "com.example.home", "com.example.sub"}, {}},
        {k26, {"com.apple.campo", "com.example.helper", "com.example.home", "com.example.sub"}, {}},
        {k27, {"com.example.helper", "com.example.home", "com.example.sub"}, {"com.example.home"}},
    };
    for (const auto& c : cases) {
        makeModel(c.version, apps);
        std::vector<std::string> ids = rowIDs();
        // Sorted because only the set of ids is under test, not the order of the rows.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.version.major;
        for (const Row& r : model->rows()) {
            EXPECT_EQ(r.canBeShown, !c.notAllowlistable.contains(r.id)) << c.version.major << " " << r.id;
        }
        EXPECT_EQ(row("com.example.helper")->name, "Suite") << "the enclosing app's name";
        EXPECT_EQ(row("com.example.home")->name, "Homebound");
        EXPECT_TRUE(model->hasApps());
    }
}

// The label override from the panel config becomes the row's customName. The search "mine" then
// finds the row through that label despite the different case.
TEST_F(AppHidingListModelTest, TheLabelOfTheDocumentBecomesTheCustomName) {
    makeModel(k26, {kA, kB});
    preferences->editPanelConfig(
        [](PanelConfig& config) { config.appOverrides["com.example.a"].label = "Mine"; });
    runUntilIdle();
    EXPECT_EQ(row("com.example.a")->customName, "Mine");
    EXPECT_EQ(row("com.example.b")->customName, std::nullopt);
    model->setSearchText("mine");
    EXPECT_EQ(rowIDs(), std::vector<std::string>{"com.example.a"}) << "the search finds the label";
}

// hasHiddenIcons counts every input rather than only the rows the search leaves. An app that is
// hidden but not running counts for nothing, and a hidden system item counts only below 27.
TEST_F(AppHidingListModelTest, HiddenIconsCountOverEveryInputNotTheFilteredRows) {
    const AppItem gone = appItem("com.example.gone", "Gone");
    const struct {
        const char* name;
        OSVersion version;
        std::vector<std::string> hidden;
        std::string search;
        bool quitGone = false;
        bool expected;
    } cases[] = {
        {"nothing hidden", k26, {}, "", false, false},
        {"a running hidden app with items", k26, {"com.example.a"}, "", false, true},
        {"the same with a search that hides its row", k27, {"com.example.a"}, "zzz", false, true},
        {"a hidden app no longer running", k26, {"com.example.gone"}, "", true, false},
        {"a hidden system item seen below 27", k15, {"system:sound"}, "", false, true},
        {"a hidden system item on 27", k27, {"system:sound"}, "", false, false},
    };
    for (const auto& c : cases) {
        makeModel(c.version, {kA, gone}, c.hidden, {"com.apple.menuextra.sound"}, {"system:sound"});
        if (c.quitGone) {
            // The next reading misses it: the catalog keeps it as a known app that does not run.
            publish({itemOf(kA), systemItem("com.apple.menuextra.sound", 0)});
        }
        // The search is applied after the inputs are in place. The "zzz" case then shows that
        // hiding the row through the search leaves the answer unchanged.
        model->setSearchText(c.search);
        EXPECT_EQ(model->hasHiddenIcons(), c.expected) << c.name;
    }
}

TEST_F(AppHidingListModelTest, OnAMacOSWithoutSystemItemsNoneAreListedOrWatched) {
    // On 28 system items do not apply at all. The model lists none, and the preference changes
    // below cause no rebuild.
    makeModel(k28, {kA}, {}, {}, {"system:sound"});
    EXPECT_FALSE(model->systemItemsApply());
    EXPECT_TRUE(model->systemRows().empty());
    EXPECT_FALSE(model->hasSystemItems());
    const int64_t generation = model->observationGeneration();
    preferences->setHidden("system:sound", true);
    preferences->setSystemItemsPanelShowsHidden(false);
    runUntilIdle();
    EXPECT_EQ(model->observationGeneration(), generation);
    EXPECT_FALSE(model->hasHiddenIcons());
}

// A stored removal is named only below 27. The excluded system:focus is marked as left out only on
// 27 and only while the panel shows hidden items. On 26 nothing is marked as left out even though
// the excluded set is stored.
TEST_F(AppHidingListModelTest, SystemRowsShowTheRemovalOnlyBelow27AndTheExcludedOnlyWhileShown) {
    const SystemItemUnits::Move removal{
        "system:display", Date::fromTimeIntervalSince1970(1'700'000'000), "2", {}};
    const struct {
        const char* name;
        OSVersion version;
        bool showsHidden;
        std::optional<std::string> removedName;
        std::vector<std::string> leftOut;
    } cases[] = {
        {"below 27 the removal is named", k26, true, "Display", {}},
        {"on 27 never", k27, true, std::nullopt, {"system:focus"}},
        {"on 27 the panel not showing hidden items", k27, false, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        makeModel(c.version, {kA}, {}, {"com.apple.menuextra.sound"}, {"system:sound", "system:focus"});
        preferences->setSystemItemRemoval(removal);
        preferences->setSystemItemsPanelExcluded({"system:focus"});
        preferences->setSystemItemsPanelShowsHidden(c.showsHidden);
        runUntilIdle();
        EXPECT_EQ(model->removedSystemItemName(), c.removedName) << c.name;
        std::vector<std::string> leftOut;
        for (const SystemItemRows::Row& r : model->systemRows()) {
            if (r.isLeftOutOfPanel) {
                leftOut.push_back(r.id);
            }
        }
        EXPECT_EQ(leftOut, c.leftOut) << c.name;
        EXPECT_TRUE(model->hasSystemItems()) << c.name;
    }
}

TEST_F(AppHidingListModelTest, TheSearchFiltersRowsAndSpacesSearchNothing) {
    makeModel(k15, {kA, kB}, {}, {"com.apple.menuextra.sound"});
    ASSERT_EQ(rowIDs().size(), 2u);

    // While searching, system rows are filtered by the same text, yet hasSystemItems and hasApp
    // still see the full list. hasApp matches whole ids only, so "com.example" is not found.
    model->setSearchText("alp");
    EXPECT_TRUE(model->isSearching());
    EXPECT_EQ(rowIDs(), std::vector<std::string>{"com.example.a"});
    EXPECT_TRUE(model->systemRows().empty()) << "no system item matches";
    EXPECT_TRUE(model->hasSystemItems());
    EXPECT_TRUE(model->hasApp("com.example.b")) << "an app the search hides is still in the list";
    EXPECT_FALSE(model->hasApp("com.example"));

    bool notified = false;
    // Tracking reads rows(), so only a change that affects them sets the flag. Repeating the same
    // text leaves it unset, while switching to blanks does set it.
    withObservationTracking([&] { (void)model->rows(); }, [&] { notified = true; });
    model->setSearchText("alp");
    EXPECT_FALSE(notified) << "the same text again does nothing";

    // Text made only of spaces counts as no search, so every app row and the sound system row come
    // back.
    model->setSearchText("  ");
    EXPECT_TRUE(notified);
    EXPECT_FALSE(model->isSearching());
    EXPECT_EQ(rowIDs().size(), 2u);
    EXPECT_EQ(systemRowIDs(), std::vector<std::string>{"system:sound"});

    model->setSearchText("zzz");
    EXPECT_TRUE(model->rows().empty());
    // With no match the rows are empty, but hasApps still reports the apps behind them.
    EXPECT_TRUE(model->hasApps());
}

// Both sides are scaled by the same factor: 64×16 becomes 32×8 and 16×32 becomes 8×16, each at
// 0.5. A small picture like 10×12 is never enlarged. Zero, negative, infinite or NaN sides give
// 16×16.
TEST(AppHidingListModelGlyphTest, AGlyphIsScaledDownIntoItsStrip) {
    const struct {
        Size picture;
        Size expected;
    } cases[] = {
        {{64, 16}, {32, 8}},
        {{16, 32}, {8, 16}},
        {{10, 12}, {10, 12}},
        {{0, 16}, {16, 16}},
        {{16, -1}, {16, 16}},
        {{std::numeric_limits<double>::infinity(), 16}, {16, 16}},
        {{std::numeric_limits<double>::quiet_NaN(), 16}, {16, 16}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppHidingListModel::glyphSize(c.picture), c.expected)
            << c.picture.width << " x " << c.picture.height;
    }
}

// width and height are in pixels. With a scale of 2, the point size is half of each.
Image ink(int width, int height, double scale, Rgba8 colour) {
    Image image = *Image::create(width, height, scale).image;
    image.fill(colour);
    return image;
}

class AppHidingListModelPicturesTest : public AppHidingListModelTest {
public:
    // The model over a provider of captured pictures and the program's icon renderer.
    void makePictured(OSVersion version, const std::vector<AppItem>& apps) {
        pictured = true;
        makeModel(version, apps);
    }
    // The cache has no store, and the screen recording permission is read live from the fixture's
    // flag. readCopy counts each call and returns no image, so the caption tests can show that no
    // stored copy is ever read.
    void makePictures() override {
        cache = std::make_shared<ItemImageCache>(std::nullopt);
        CapturedImageProvider::Services pictures;
        pictures.screenRecordingAllowed = [this] { return screenRecording; };
        images = std::make_shared<CapturedImageProvider>(
            cache, catalog, std::make_shared<AppIconImageProvider>(world->platform().workspace),
            std::move(pictures));
        CustomIconRenderer::Services drawing = CustomIconRenderer::Services::from(world->platform());
        drawing.readCopy = [this](const std::filesystem::path&) -> std::optional<Image> {
            ++copyReads;
            return std::nullopt;
        };
        renderer = std::make_shared<CustomIconRenderer>(std::move(drawing));
    }
    // Stores a glyph of `w` × `h` points for the item.
    void capture(const AppItem& app, double width, double height, bool isTemplate) {
        const MenuBarItem icon = itemOf(app);
        CachedGlyph glyph;
        glyph.image = ink(static_cast<int>(width * 2), static_cast<int>(height * 2), 2,
                          isTemplate ? Rgba8{0, 0, 0, 255} : Rgba8{200, 40, 40, 255});
        glyph.scale = 2;
        glyph.isTemplate = isTemplate;
        glyph.capturedAt = Date::fromTimeIntervalSince1970(1'768'478'400);
        glyph.fingerprint = GlyphFingerprint::make(static_cast<int>(catalog->itemCount(icon)), std::nullopt);
        if (!isTemplate) {
            glyph.barTone = GlyphExtractor::BarTone::dark;
        }
        cache->store(glyph, icon.id);
    }

    std::shared_ptr<ItemImageCache> cache;
    bool screenRecording = true;
    int copyReads = 0;
};

// kA has four items, at indexes 0 to 3, and each gets a glyph. The row keeps only the first three,
// in item order, so a3 is dropped. kB has no captured picture and gets no glyph. raiseRevision
// prompts the model to read the cache again.
TEST_F(AppHidingListModelPicturesTest, GlyphsAreOnePerItemKeyAtMostThreeAndTemplatesHaveNoTone) {
    const AppItem a0 = kA;
    AppItem a1 = kA;
    a1.index = 1;
    AppItem a2 = kA;
    a2.index = 2;
    AppItem a3 = kA;
    a3.index = 3;
    makePictured(k26, {a0, a1, a2, a3, kB});
    capture(a0, 16, 16, true);
    capture(a1, 20, 16, false);
    capture(a2, 16, 16, true);
    capture(a3, 16, 16, true);
    images->raiseRevision();
    runUntilIdle();
    const std::vector<AppHidingListModel::Glyph>& glyphs = row(kA.bundleID)->glyphs;
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].id, itemOf(a0).id);
    EXPECT_TRUE(glyphs[0].isTemplate);
    EXPECT_EQ(glyphs[0].barTone, std::nullopt);
    EXPECT_FALSE(glyphs[1].isTemplate);
    EXPECT_EQ(glyphs[1].barTone, GlyphExtractor::BarTone::dark);
    EXPECT_EQ(glyphs[1].size, (Size{20, 16}));
    EXPECT_EQ(glyphs[2].id, itemOf(a2).id);
    EXPECT_TRUE(row(kB.bundleID)->glyphs.empty()) << "no picture, no glyph";
}

// kA's first item has no picture, so the editor takes the picture of a1. It keeps a1's 16-point
// height, counts both of kA's items, and reads the screen recording flag from the fixture. An
// unknown id has no context.
TEST_F(AppHidingListModelPicturesTest, TheEditorOpensWithTheFirstItemThatHasAPicture) {
    AppItem a1 = kA;
    a1.index = 1;
    makePictured(k26, {kA, a1, kB});
    capture(a1, 16, 16, true);
    images->raiseRevision();
    runUntilIdle();
    const AppEditorContext context = model->editorContext(*row(kA.bundleID));
    ASSERT_TRUE(context.menuBarPicture.has_value());
    EXPECT_EQ(context.menuBarPicture->pointHeight(), 16) << "never enlarged past the glyph";
    EXPECT_TRUE(context.menuBarPictureIsTemplate);
    EXPECT_TRUE(context.hasCapturedGlyph);
    EXPECT_EQ(context.iconCount, 2);
    EXPECT_TRUE(context.screenRecordingGranted);
    EXPECT_EQ(model->editorContext(kA.bundleID)->iconCount, 2);
    EXPECT_EQ(model->editorContext("com.example.zzz"), std::nullopt);

    const AppEditorContext bare = model->editorContext(*row(kB.bundleID));
    EXPECT_FALSE(bare.menuBarPicture.has_value());
    EXPECT_FALSE(bare.hasCapturedGlyph);
}

// The base fixture has no picture provider. The context has no picture and no screen recording,
// and its icon count is 1 for kA's single item.
TEST_F(AppHidingListModelTest, WithoutAPictureProviderTheEditorHasNoPicture) {
    makeModel(k27, {kA});
    const AppEditorContext context = model->editorContext(*row(kA.bundleID));
    EXPECT_FALSE(context.menuBarPicture.has_value());
    EXPECT_FALSE(context.screenRecordingGranted);
    EXPECT_EQ(context.iconCount, 1);
    EXPECT_TRUE(row(kA.bundleID)->glyphs.empty());
}

// Each icon choice runs through the picture rules. A known symbol gives a template picture. A
// missing symbol, an app icon choice, or a stored name outside the store all fall back to the app
// icon. An emoji gives a picture of its own. A built-in choice gives no caption picture at all.
TEST_F(AppHidingListModelPicturesTest, CaptionPicturesFollowTheChoiceThroughThePictureRules) {
    const struct {
        const char* name;
        IconChoice choice;
        bool hasPicture;
        // The caption shows the 12-point app icon.
        bool appIcon;
        bool isTemplate;
    } cases[] = {
        {"a symbol that exists", {IconChoice::Kind::symbol, "star.fill"}, true, false, true},
        {"a symbol that does not exist", {IconChoice::Kind::symbol, "no.such.symbol"}, true, true, false},
        {"an emoji", {IconChoice::Kind::emoji, "\U0001F600"}, true, false, false},
        {"the app icon", {IconChoice::Kind::appIcon, std::nullopt}, true, true, false},
        {"a stored name reaching outside the store",
         {IconChoice::Kind::image, "../x.png"},
         true,
         true,
         false},
        {"a built-in picture has no description",
         {IconChoice::Kind::builtIn, std::nullopt},
         false,
         false,
         false},
    };
    for (const auto& c : cases) {
        makePictured(k26, {kA});
        preferences->editPanelConfig(
            [&](PanelConfig& config) { config.appOverrides["com.example.a"].icon = c.choice; });
        runUntilIdle();
        const Row& r = *row(kA.bundleID);
        EXPECT_EQ(r.customIcon, c.choice) << c.name;
        ASSERT_EQ(r.captionPicture.has_value(), c.hasPicture) << c.name;
        if (!c.hasPicture) {
            continue;
        }
        EXPECT_FALSE(r.captionPicture->description.empty()) << c.name;
        EXPECT_EQ(r.captionPicture->isTemplate, c.isTemplate) << c.name;
        EXPECT_DOUBLE_EQ(r.captionPicture->image.pointWidth(), AppHidingListModel::kCaptionSide) << c.name;
        // For the app icon fallback, the caption image has the same pixel width as the row icon,
        // while its point width is kCaptionSide.
        if (c.appIcon) {
            EXPECT_EQ(r.captionPicture->image.width(), r.icon->width())
                << c.name << ": the app icon, smaller";
        }
        EXPECT_EQ(copyReads, 0) << c.name;
    }
}

// Only kA's path exists on disk. Its icon is asked of the workspace once, across searches, a
// rebuild and a second model built from the same services. The empty path and the missing path
// each fall to the generic icon once and never reach the workspace.
TEST_F(AppHidingListModelTest, AppIconsAreAskedOfTheWorkspaceOncePerPathForTheirTable) {
    const AppItem noPath =
        appItem("com.example.nopath", "Pathless", InstallLocation::applications, std::nullopt, "");
    const AppItem missing = appItem("com.example.missing", "Missing", InstallLocation::applications,
                                    std::nullopt, "/Applications/Nowhere.app");
    const std::string path = "/Applications/Alpha.app";
    bundlesOnDisk = {path};
    makeModel(k26, {kA, noPath, missing});
    ASSERT_TRUE(world->platform().fileSystem->fileExists(path));
    // Each of these steps rebuilds the rows. Any of them would ask for the icons again if they
    // were not kept in the shared table.
    model->setSearchText("a");
    model->setSearchText("");
    model->rebuild();
    // A second model handed the same table takes the same pictures.
    auto second = AppHidingListModel::make(services, *osVersion);
    EXPECT_EQ(world->workspaceIconReads(path), 1);
    EXPECT_EQ(world->workspaceIconReads("/Applications/Nowhere.app"), 0) << "nothing lies there";
    EXPECT_EQ(world->genericApplicationIconReads(), 2) << "once for the empty path, once for the missing one";
    EXPECT_EQ(second->rows(), model->rows());
    EXPECT_EQ(*row(noPath.bundleID)->icon, *row(missing.bundleID)->icon) << "both the generic icon";
    EXPECT_DOUBLE_EQ(row(kA.bundleID)->icon->pointWidth(), AppHidingListModel::kIconSide);
}

// Three changes in a row lead to a single deferred rebuild. A direct rebuild makes an already
// armed handler stale, so the generation stays at +2. A rebuild that changes nothing notifies no
// observer.
TEST_F(AppHidingListModelTest, ABurstOfChangesCostsOneRebuildAndStaleHandlersNone) {
    makeModel(k26, {kA, kB});
    const int64_t generation = model->observationGeneration();
    preferences->setHidden("com.example.a", true);
    preferences->setHidden("com.example.b", true);
    preferences->editPanelConfig(
        [](PanelConfig& config) { config.appOverrides["com.example.a"].label = "A!"; });
    runUntilIdle();
    EXPECT_EQ(model->observationGeneration(), generation + 1);
    EXPECT_EQ(row("com.example.a")->customName, "A!");

    // A change arms a handler; a rebuild before it runs starts a newer cycle, so the handler does nothing.
    preferences->setHidden("com.example.a", false);
    model->rebuild();
    EXPECT_EQ(model->observationGeneration(), generation + 2);
    runUntilIdle();
    EXPECT_EQ(model->observationGeneration(), generation + 2);

    // A rebuild that changes nothing notifies no view.
    bool notified = false;
    withObservationTracking(
        [&] {
            (void)model->rows();
            (void)model->hasApps();
            (void)model->hasHiddenIcons();
            (void)model->systemRows();
        },
        [&] { notified = true; });
    model->rebuild();
    EXPECT_FALSE(notified);

    // A released model's pending handler finds nothing to do.
    preferences->setHidden("com.example.b", false);
    // The model is released while a handler is still armed. The test then only checks that
    // draining the queue completes.
    model.reset();
    runUntilIdle();
}

}  // namespace app_hiding_list_model_test
}  // namespace
}  // namespace ombrix
