// The Theme section's model: its three writers, the sliders' mapping, drafts and late writes on the
// virtual clock, the spoken warning, Blend points, what the section shows and the preview's pictures.
#include "settings/theme/theme_settings_model.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "settings/theme/theme_text.h"
#include "sim/sim_world.h"
#include "stored_adjustment.h"
#include "support/world_builder.h"
#include "themes/panel_theme_environment.h"

namespace ombrix {
namespace {
namespace theme_settings_model_test {

using PanelTheme::Preset;
using PanelTheme::StrengthWarning;
using testing::WorldBuilder;

// A value that is not a number, fed to each setter to check that the stored value stays as it was.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const RGBAColor kRed{1, 0, 0, 1};
const RGBAColor kBlue{0, 0, 1, 1};
// The palette's first added colour; the Blend seeding cases expect it as the second point's colour
// when only one colour exists.
const RGBAColor kViolet = PanelTheme::kAddedColourPalette[0];

// The fixture builds nothing by itself. Each `start` call replaces the world, preferences,
// environment and model, so a test that calls it in a loop gets fresh, unshared state for every
// case.
class ThemeSettingsModelTest : public testing::WorldTest {
protected:
    // Defaults are macOS 26, no stored theme and a light appearance. The dark appearance and the
    // stored theme are both set before the model is made, so the model starts from them. That is
    // what lets a warning that is already present at opening count as not new.
    void start(int major = 26, std::optional<ThemeChoice> theme = std::nullopt, bool dark = false) {
        world = build(WorldBuilder().version(major, 0));
        if (dark) {
            world->setEffectiveAppearance(AppearanceName::darkAqua);
        }
        const Platform platform = world->platform();
        preferences = std::make_shared<Preferences>(platform.standardDefaults,
                                                    OSVersionFlags::of(*platform.operatingSystem));
        if (theme) {
            preferences->setMainTheme(theme);
        }
        // The environment takes its version flags from `major` directly, so it always matches the
        // world built from the same number.
        environment =
            PanelThemeEnvironment::make(platform.appearance, OSVersionFlags(OSVersion{major, 0, 0}));
        // Only writes of the panel configuration key are counted. The immediate executor raises
        // `writes` inside the writing call itself, so tests can check it straight after a setter
        // without advancing the clock.
        writesObserved = platform.standardDefaults->addObserver(
            [this](const std::string& key) { writes += key == Preferences::kPanelConfigKey ? 1 : 0; },
            Executor::immediate());
        // The model is made last, so its initial reads see the theme stored above.
        model = ThemeSettingsModel::make({.preferences = preferences,
                                          .environment = environment,
                                          .wallpaper = nullptr,
                                          .announcements = platform.announcements,
                                          .preferencesDomains = platform.preferencesDomains,
                                          .makePreviewPanel = {}});
    }

    // Returns `nullopt` when the preset has no stored adjustment entry, which is how tests tell
    // "nothing stored" from a neutral value.
    std::optional<ThemeAdjustment> stored(Preset preset) const {
        return testing::storedAdjustment(*model, preset);
    }
    // Gathers every announcement made so far. It also fails the test if any announcement was not
    // low priority.
    std::vector<std::string> spoken() const {
        std::vector<std::string> texts;
        for (const SimAnnouncementRecord& record : world->announcements()) {
            EXPECT_EQ(record.priority, AnnouncementPriority::low) << record.text;
            texts.push_back(record.text);
        }
        return texts;
    }
    // Replaces the whole accessibility option set, so anything other than Reduce Transparency goes
    // back to its default. `runUntilIdle` lets the environment's observers deliver the change
    // before the test reads the model.
    void setEnvironment(bool dark, bool reduceTransparency = false) {
        world->setEffectiveAppearance(dark ? AppearanceName::darkAqua : AppearanceName::aqua);
        AccessibilityDisplayOptions options;
        options.reduceTransparency = reduceTransparency;
        world->setAccessibilityDisplayOptions(options);
        runUntilIdle();
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<PanelThemeEnvironment> environment;
    std::shared_ptr<ThemeSettingsModel> model;
    // Holding the subscription keeps the write counter registered for the fixture's lifetime.
    Subscription writesObserved;
    int writes = 0;
};

// A Frost choice whose only adjustment is a strength offset, keyed by the preset's name.
ThemeChoice frostTuned(double offset) {
    return ThemeChoice{.preset = "frost",
                       .adjustments = {{{"frost", ThemeAdjustment{.strengthOffset = offset}}}}};
}

// The three writers are Custom's `commit`, `select`, and the per-preset adjustments. Each must
// leave the others' parts of the stored theme untouched.
TEST_F(ThemeSettingsModelTest, WritersKeepWhatTheyDoNotChange) {
    start();
    PanelTheme::CustomValues two = PanelTheme::CustomValues::standard();
    two.colors = {kRed, kBlue};
    two.strength = 0.4;
    model->commit(two);
    model->select(Preset::frost);
    model->setStrength(0.5);
    // `setStrength` on Frost stores a Frost adjustment; Custom's colours were written by the first
    // commit.
    ASSERT_TRUE(stored(Preset::frost));

    // Custom chosen again brings back its colours; Frost's tuning stays.
    model->select(Preset::custom);
    EXPECT_EQ(model->preset(), Preset::custom);
    EXPECT_EQ(model->custom().colors, two.colors);
    EXPECT_TRUE(stored(Preset::frost));

    // A Custom edit keeps the other presets' tuning.
    two.strength = 0.6;
    model->commit(two);
    EXPECT_TRUE(stored(Preset::frost));
    EXPECT_DOUBLE_EQ(model->custom().strength, 0.6);

    // A neutral adjustment removes the preset's entry; the emptied map is stored as absent.
    model->commitAdjustment(ThemeAdjustment{.strengthOffset = 0.0}, Preset::frost);
    EXPECT_EQ(model->preset(), Preset::frost);
    EXPECT_FALSE(model->storedTheme()->adjustments.has_value());
    EXPECT_EQ(model->custom().colors, two.colors);
}

// With a light base strength of 0.12, a slider value of 0.5 stores an offset of 0.5 − 0.12 = 0.38.
// The value 0.1204 is close enough to the base that no entry is stored. The glass level maps to
// frost as 1 − level, clamped: a level of 1 gives frost 0, which stores nothing, and a level of 0
// or −3 gives frost 1. Non-finite input leaves the earlier 0.2 offset alone.
TEST_F(ThemeSettingsModelTest, SlidersMapTheirValuesToWhatIsStored) {
    struct Case {
        const char* name;
        std::optional<ThemeChoice> theme;
        void (*edit)(ThemeSettingsModel&);
        std::optional<ThemeAdjustment> frost;  // Frost's stored adjustment afterwards
    };
    const Case cases[] = {
        {"a hair off the base stores nothing", ThemeChoice{.preset = "frost"},
         [](ThemeSettingsModel& m) { m.setStrength(0.12 + 0.0004); }, std::nullopt},
        {"50 % over a light base of 0.12", ThemeChoice{.preset = "frost"},
         [](ThemeSettingsModel& m) { m.setStrength(0.5); }, ThemeAdjustment{.strengthOffset = 0.38}},
        {"Glass level 100 % stores no frost", ThemeChoice{.preset = "frost"},
         [](ThemeSettingsModel& m) { m.setGlassLevel(1); }, std::nullopt},
        {"Glass level 0 % stores frost 1", ThemeChoice{.preset = "frost"},
         [](ThemeSettingsModel& m) { m.setGlassLevel(0); }, ThemeAdjustment{.frost = 1.0}},
        {"Glass level below 0 stores frost 1", ThemeChoice{.preset = "frost"},
         [](ThemeSettingsModel& m) { m.setGlassLevel(-3); }, ThemeAdjustment{.frost = 1.0}},
        {"a strength that is no number is dropped", frostTuned(0.2),
         [](ThemeSettingsModel& m) { m.setStrength(kNaN); }, ThemeAdjustment{.strengthOffset = 0.2}},
        {"a glass level that is no number is dropped", frostTuned(0.2),
         [](ThemeSettingsModel& m) { m.setGlassLevel(kNaN); }, ThemeAdjustment{.strengthOffset = 0.2}},
        {"a frost that is no number is dropped", frostTuned(0.2),
         [](ThemeSettingsModel& m) { m.setFrost(std::numeric_limits<double>::infinity()); },
         ThemeAdjustment{.strengthOffset = 0.2}},
    };
    // Restarting per case gives each one its own world, so stored entries never leak between
    // cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(26, c.theme);
        c.edit(*model);
        const std::optional<ThemeAdjustment> frost = stored(Preset::frost);
        // Presence is compared first so the dereferences below are valid. The offset uses a
        // tolerance because 0.5 − 0.12 is not exact in binary.
        ASSERT_EQ(frost.has_value(), c.frost.has_value());
        if (frost) {
            EXPECT_EQ(frost->strengthOffset.has_value(), c.frost->strengthOffset.has_value());
            if (frost->strengthOffset) {
                EXPECT_NEAR(*frost->strengthOffset, *c.frost->strengthOffset, 1e-9);
            }
            EXPECT_EQ(frost->frost, c.frost->frost);
        }
    }
}

// An offset of 0.38 over the light base of 0.12 shows 0.5. After switching to dark, the same
// offset shows 58%, which is consistent with a dark base of 0.20.
TEST_F(ThemeSettingsModelTest, SlidersShowTheStoredValues) {
    start(26, frostTuned(0.38));
    EXPECT_NEAR(model->strengthValue(), 0.5, 1e-9);
    setEnvironment(true);
    EXPECT_EQ(ThemeText::percent(model->strengthValue()), "58%");

    struct Case {
        double frost;
        double shown;
    };
    // The glass level shows 1 − frost, clamped to 0...1. So 0.3 shows 0.7, 1.7 shows 0, and a
    // frost that is not a number shows 1, as if no frost were stored.
    for (const Case& c : {Case{0.3, 0.7}, Case{1.7, 0}, Case{kNaN, 1}}) {
        // The theme is written through preferences rather than the model, and the value is read
        // right away with no idle run, so the model reads through to the stored theme.
        preferences->setMainTheme(
            ThemeChoice{.preset = "frost", .adjustments = {{{"frost", {.frost = c.frost}}}}});
        EXPECT_NEAR(model->glassLevelValue(), c.shown, 1e-9) << c.frost;
    }
}

// On Custom, `setStrength` edits the Custom strength directly. A non-number is ignored and 7 is
// clamped to 1.
TEST_F(ThemeSettingsModelTest, TheCustomStrengthIgnoresWhatIsNoNumber) {
    PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
    values.strength = 0.4;
    start(26, values.themeChoice());
    model->setStrength(kNaN);
    EXPECT_DOUBLE_EQ(model->custom().strength, 0.4);
    model->setStrength(7);
    EXPECT_DOUBLE_EQ(model->custom().strength, 1);
}

// While dragging, each value updates what the swatches resolve but neither writes nor re-evaluates
// the warning. Release writes once: 1.0 − 0.12 = 0.88. Release also speaks the new warning
// immediately instead of after the usual delay.
TEST_F(ThemeSettingsModelTest, ADragWritesOnceOnReleaseAndHoldsTheWarningUntilThen) {
    start(26, ThemeChoice{.preset = "frost"});
    ASSERT_EQ(model->strengthWarning(), StrengthWarning::none);
    writes = 0;

    model->setDraggingStrength(true);
    for (double value : {0.6, 0.8, 1.0}) {
        model->setStrength(value);
        // A full second per step outlasts the half-second announcement delay, so nothing spoken
        // here shows the drag really holds the warning.
        advance(seconds(1));
    }
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(stored(Preset::frost));
    // The swatches show the drag; the caption keeps the warning from the drag's start.
    EXPECT_NEAR(model->resolved(Preset::frost).strength, 1.0, 1e-9);
    EXPECT_EQ(model->strengthWarning(), StrengthWarning::none);
    EXPECT_TRUE(spoken().empty());

    model->setDraggingStrength(false);
    EXPECT_EQ(writes, 1);
    EXPECT_NEAR(*stored(Preset::frost)->strengthOffset, 0.88, 1e-9);
    const StrengthWarning warning = model->strengthWarning();
    ASSERT_NE(warning, StrengthWarning::none);
    // Spoken at once, the caption alone.
    EXPECT_EQ(spoken(), std::vector<std::string>{*ThemeText::warningText(warning)});
    // Only the caption's own text is spoken, without a "Warning" prefix.
    EXPECT_EQ(spoken().front().find("Warning"), std::string::npos);
}

// Timeline: the change at 0 s is replaced by the change at 0.4 s. Nothing is spoken at 0.8 s, and
// one announcement comes at 0.9 s, half a second after the last change.
TEST_F(ThemeSettingsModelTest, OutsideADragAChangeWritesAtOnceAndIsSpokenHalfASecondLater) {
    start(26, ThemeChoice{.preset = "frost"});
    writes = 0;
    model->setStrength(1.0);
    EXPECT_EQ(writes, 1);
    const StrengthWarning strong = model->strengthWarning();
    ASSERT_NE(strong, StrengthWarning::none);
    advance(seconds(0.4));
    EXPECT_TRUE(spoken().empty());
    // A second change within the half second replaces the pending announcement.
    model->setStrength(0.95);
    advance(seconds(0.4));
    EXPECT_TRUE(spoken().empty());
    advance(seconds(0.1));
    EXPECT_EQ(spoken().size(), 1u);

    // The same warning again is not spoken; after it cleared it is, once more.
    model->setStrength(0.9);
    advance(seconds(1));
    EXPECT_EQ(spoken().size(), 1u);
    model->setStrength(0.12);
    advance(seconds(1));
    EXPECT_EQ(model->announcedWarning(), StrengthWarning::none);
    model->setStrength(1.0);
    advance(seconds(1));
    EXPECT_EQ(spoken().size(), 2u);
}

TEST_F(ThemeSettingsModelTest, AWarningPresentWhenSettingsOpensIsNotNews) {
    // An offset of 0.88 puts Frost at full strength when the model opens, so the warning counts as
    // already announced.
    start(26, frostTuned(0.88));
    ASSERT_NE(model->strengthWarning(), StrengthWarning::none);
    model->setStrength(0.99);
    advance(seconds(1));
    EXPECT_TRUE(spoken().empty());
}

// Colour edits go into a draft that is written 0.3 s after the last change. Here the changes come
// at 0 s and 0.2 s, so nothing is written at 0.49 s and one write lands at 0.51 s. The draft shows
// at once through `custom()` and is cleared by the write.
TEST_F(ThemeSettingsModelTest, ColourPanelChangesAreWrittenLateAndOnce) {
    PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
    values.colors = {kRed, kBlue};
    start(26, values.themeChoice());
    writes = 0;

    model->setColor({0, 1, 0, 1}, 0);
    advance(seconds(0.2));
    model->setColor({0, 0.5, 0, 1}, 0);
    EXPECT_EQ(model->custom().colors[0], (RGBAColor{0, 0.5, 0, 1}));
    advance(seconds(0.29));
    EXPECT_EQ(writes, 0);
    advance(seconds(0.02));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(model->draft());
    EXPECT_EQ(PanelTheme::customValues(model->storedTheme()).colors[0], (RGBAColor{0, 0.5, 0, 1}));

    // The section leaving writes a pending colour at once.
    model->setColor(kViolet, 1);
    // `endEditing` writes the pending draft immediately. Advancing afterwards proves no delayed
    // second write follows.
    model->endEditing();
    EXPECT_EQ(writes, 2);
    advance(seconds(1));
    EXPECT_EQ(writes, 2);
}

// Colours are compared as their 8-bit channel values. A change too small to alter a byte makes no
// draft; a change of 0.01 or more here does. A channel that is not a number is treated as a failed
// conversion and ignored.
TEST_F(ThemeSettingsModelTest, ColoursCompareByTheirBytes) {
    PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
    values.colors = {{0.5, 0.5, 0.5, 0.5}};
    start(26, values.themeChoice());
    struct Case {
        RGBAColor color;
        bool changes;
    };
    const Case cases[] = {
        {{0.5 + 0.001, 0.5, 0.5, 0.5}, false},  // the same hex text
        {{0.5, 0.5, 0.5, 0.5 + 0.001}, false},  // the same alpha byte
        {{0.51, 0.5, 0.5, 0.5}, true},         {{0.5, 0.5, 0.5, 0.6}, true},
        {{kNaN, 0.5, 0.5, 0.5}, false},  // a colour that did not convert
    };
    // Each case restores the original colour and ends editing, so the next case starts with no
    // draft.
    for (const Case& c : cases) {
        model->setColor(c.color, 0);
        EXPECT_EQ(model->draft().has_value(), c.changes) << c.color.red << " " << c.color.alpha;
        model->endEditing();
        model->setColor({0.5, 0.5, 0.5, 0.5}, 0);
        model->endEditing();
    }
    // An index outside the colours does nothing.
    model->setColor(kRed, 3);
    EXPECT_FALSE(model->draft());
}

// A new point goes into an empty corner. Beside points at (0.2, 0.2) and (0.8, 0.8) it lands at
// (1, 0), with red and blue each at 0.5. With no points it lands at (0, 0) with all channels 0.
// With five points nothing is added.
TEST_F(ThemeSettingsModelTest, BlendPointsAreAddedWhereThereIsRoomAndNeverBeyondFive) {
    struct Case {
        const char* name;
        std::vector<FreeformPoint> points;
        std::optional<FreeformPoint> added;
    };
    const Case cases[] = {
        {"beside two diagonal points",
         {{kRed, 0.2, 0.2}, {kBlue, 0.8, 0.8}},
         FreeformPoint{{0.5, 0, 0.5, 1}, 1, 0}},
        {"without points", {}, FreeformPoint{{0, 0, 0, 0}, 0, 0}},
        {"five points",
         {{kRed, 0, 0}, {kRed, 1, 0}, {kRed, 0, 1}, {kRed, 1, 1}, {kRed, 0.5, 0.5}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
        values.tintStyle = PanelTheme::TintStyle::freeform;
        values.freeform = c.points;
        start(26, values.themeChoice());
        const std::optional<std::size_t> index = model->addPoint();
        ASSERT_EQ(index.has_value(), c.added.has_value());
        const std::vector<FreeformPoint> after = model->custom().freeform;
        if (!c.added) {
            EXPECT_EQ(after, c.points);
            continue;
        }
        // The new point is appended, so its index equals the earlier count.
        ASSERT_EQ(*index, c.points.size());
        const FreeformPoint& point = after[*index];
        EXPECT_EQ(point.x, c.added->x);
        EXPECT_EQ(point.y, c.added->y);
        // Green is not compared; only red, blue and alpha are checked.
        EXPECT_NEAR(point.color.red, c.added->color.red, 1e-9);
        EXPECT_NEAR(point.color.blue, c.added->color.blue, 1e-9);
        EXPECT_NEAR(point.color.alpha, c.added->color.alpha, 1e-9);
    }
}

// `movePoint` with a final `false` starts or continues a drag without writing. With only two
// points, `removePoint` removes nothing, but it still ends the drag and writes the moved point.
TEST_F(ThemeSettingsModelTest, RemovingAPointLeavesTwoAndSettlesTheDraft) {
    PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
    values.tintStyle = PanelTheme::TintStyle::freeform;
    values.freeform = {{kRed, 0.2, 0.2}, {kBlue, 0.8, 0.8}};
    start(26, values.themeChoice());

    // A drag that ends on the remove gesture with only two points writes the moved point.
    model->movePoint(0, 0.5, 0.4, false);
    EXPECT_TRUE(model->isDraggingPoint());
    EXPECT_FALSE(PanelTheme::customValues(model->storedTheme()).freeform[0].x == 0.5);
    model->removePoint(0);
    EXPECT_FALSE(model->isDraggingPoint());
    EXPECT_FALSE(model->draft());
    const std::vector<FreeformPoint> points = PanelTheme::customValues(model->storedTheme()).freeform;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 0.5);

    // With three, one goes.
    ASSERT_EQ(model->addPoint(), 2u);
    model->removePoint(1);
    ASSERT_EQ(model->custom().freeform.size(), 2u);
    EXPECT_EQ(model->custom().freeform[0].x, 0.5);
    EXPECT_EQ(model->custom().freeform[1].x, 0.0);
    EXPECT_EQ(model->custom().freeform[1].y, 1.0);
}

// A final `true` means release, which writes once. Coordinates are clamped to 0...1, so (2, −1)
// becomes (1, 0).
TEST_F(ThemeSettingsModelTest, APointDragWritesOnReleaseAndEndEditingEndsIt) {
    PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
    values.tintStyle = PanelTheme::TintStyle::freeform;
    values.freeform = {{kRed, 0.2, 0.2}, {kBlue, 0.8, 0.8}};
    start(26, values.themeChoice());
    writes = 0;
    model->movePoint(1, 0.6, 0.6, false);
    model->movePoint(1, 2, -1, false);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(model->custom().freeform[1].x, 1.0);
    EXPECT_EQ(model->custom().freeform[1].y, 0.0);
    model->movePoint(1, 0.7, 0.7, true);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(model->isDraggingPoint());

    // The section leaving mid-drag ends the drag and writes where the point is.
    model->movePoint(0, 0.3, 0.3, false);
    model->endEditing();
    EXPECT_FALSE(model->isDraggingPoint());
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(PanelTheme::customValues(model->storedTheme()).freeform[0].x, 0.3);
}

// Switching to Blend with no stored points seeds one point per colour at (0.2, 0.2), (0.8, 0.8),
// then (0.8, 0.2). A single colour is padded with the palette's first colour to make two points.
// Points already stored are kept as they are. The colours list is never changed.
TEST_F(ThemeSettingsModelTest, SwitchingToBlendSeedsPointsFromTheColours) {
    struct Case {
        const char* name;
        std::vector<RGBAColor> colors;
        std::vector<FreeformPoint> storedPoints;
        std::vector<FreeformPoint> expected;
    };
    const std::vector<FreeformPoint> two{{kBlue, 0.1, 0.9}, {kRed, 0.9, 0.1}};
    const Case cases[] = {
        {"one colour", {kRed}, {}, {{kRed, 0.2, 0.2}, {kViolet, 0.8, 0.8}}},
        {"three colours",
         {kRed, kBlue, kViolet},
         {},
         {{kRed, 0.2, 0.2}, {kBlue, 0.8, 0.8}, {kViolet, 0.8, 0.2}}},
        {"two points stored", {kRed}, two, two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
        values.colors = c.colors;
        values.freeform = c.storedPoints;
        start(26, values.themeChoice());
        model->setTintStyle(PanelTheme::TintStyle::freeform);
        const PanelTheme::CustomValues after = PanelTheme::customValues(model->storedTheme());
        EXPECT_EQ(after.tintStyle, PanelTheme::TintStyle::freeform);
        EXPECT_EQ(after.freeform, c.expected);
        EXPECT_EQ(after.colors, c.colors);
    }
}

// Removing down to one colour works; removing the last one is refused. Either way a pending colour
// draft is written rather than lost.
TEST_F(ThemeSettingsModelTest, RemovingAColourKeepsOneAndStillWrites) {
    PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
    values.colors = {kRed, kBlue};
    start(26, values.themeChoice());
    model->removeColor(0);
    EXPECT_EQ(model->custom().colors, std::vector<RGBAColor>{kBlue});
    model->setColor(kRed, 0);
    // The last colour stays, and the pending colour is written.
    model->removeColor(0);
    EXPECT_FALSE(model->draft());
    EXPECT_EQ(PanelTheme::customValues(model->storedTheme()).colors, std::vector<RGBAColor>{kRed});
}

// The Clear caption depends on the Mac's appearance: over dark when light, over light when dark.
// It is shown only while the tint shows below 100%: 0.994 still shows a caption, 0.995 rounds to
// 100% and shows none. On macOS 15 a stored Clear selects the System swatch with its own footer.
// Reduce Transparency takes the footer on either version.
TEST_F(ThemeSettingsModelTest, TheCaptionAndTheFooterFollowTheMac) {
    struct Case {
        const char* name;
        int major;
        std::optional<ThemeChoice> theme;
        bool dark;
        bool reduceTransparency;
        std::optional<ThemeSettingsModel::ClearTintCaption> caption;
        std::optional<ThemeSettingsModel::Footer> footer;
        Preset swatch;
    };
    const auto clearTinted = [](double tint) {
        return ThemeChoice{.preset = "clear", .adjustments = {{{"clear", ThemeAdjustment{.tint = tint}}}}};
    };
    using Caption = ThemeSettingsModel::ClearTintCaption;
    using Footer = ThemeSettingsModel::Footer;
    const Case cases[] = {
        {"clear untinted, light Mac", 26, ThemeChoice{.preset = "clear"}, false, false, Caption::overDark,
         std::nullopt, Preset::clear},
        {"clear untinted, dark Mac", 26, ThemeChoice{.preset = "clear"}, true, false, Caption::overLight,
         std::nullopt, Preset::clear},
        {"99.4 %", 26, clearTinted(0.994), false, false, Caption::overDark, std::nullopt, Preset::clear},
        {"99.5 % rounds to 100", 26, clearTinted(0.995), false, false, std::nullopt, std::nullopt,
         Preset::clear},
        {"stored clear on 15", 15, ThemeChoice{.preset = "clear"}, false, false, std::nullopt,
         Footer::macOS15StoredClear, Preset::system},
        {"frost on 15", 15, ThemeChoice{.preset = "frost"}, false, false, std::nullopt, Footer::macOS15,
         Preset::frost},
        {"Reduce Transparency on 26", 26, ThemeChoice{.preset = "clear"}, false, true, std::nullopt,
         Footer::reduceTransparency, Preset::clear},
        {"Reduce Transparency on 15", 15, std::nullopt, false, true, std::nullopt, Footer::reduceTransparency,
         Preset::system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dark flag is applied through `setEnvironment`, not `start`, together with Reduce
        // Transparency.
        start(c.major, c.theme);
        setEnvironment(c.dark, c.reduceTransparency);
        EXPECT_EQ(model->clearTintCaption(), c.caption);
        EXPECT_EQ(model->footer(), c.footer);
        EXPECT_EQ(model->selectedSwatch(), c.swatch);
    }
}

// The flag is read only after the preview panel is shown. Only boolean true or the integer 1 turn
// the background on; 2 and the string "1" do not.
TEST_F(ThemeSettingsModelTest, TheMenuBarBackgroundReadsTheGlobalFlag) {
    start();
    model->showPreviewPanel();
    EXPECT_FALSE(model->showsMenuBarBackground());
    struct Case {
        PropertyListValue value;
        bool shows;
    };
    for (const Case& c : {Case{PropertyListValue(true), true}, Case{PropertyListValue(int64_t{1}), true},
                          Case{PropertyListValue(int64_t{2}), false}, Case{PropertyListValue("1"), false}}) {
        world->setDomainValue(ThemeSettingsModel::kGlobalDomain, ThemeSettingsModel::kMenuBarBlurKey,
                              c.value);
        model->refreshMenuBarBackground();
        EXPECT_EQ(model->showsMenuBarBackground(), c.shows);
    }
}

// Builds an item whose key and bundle ID are both `owner`; only the key carries `discriminator`.
MenuBarItem item(const std::string& owner, const std::string& discriminator, pid_t pid) {
    MenuBarItem result;
    result.id = MenuBarItemKey{owner, discriminator};
    result.owner.bundleID = owner;
    result.pid = pid;
    return result;
}

// Twelve apps, one item of the app's own pid, and a duplicate of app1 inserted at index 3. The
// hidden apps are asked first, then the rest in order. The duplicate is asked only once, and
// asking stops after eight pictures.
TEST(ThemePreviewPicturesTest, HiddenAppsFirstAtMostEightFromStoredPicturesOnly) {
    constexpr pid_t kOwn = 7;
    std::vector<MenuBarItem> items;
    for (int i = 0; i < 12; ++i) {
        items.push_back(item("app" + std::to_string(i), "a", 100 + i));
    }
    items.push_back(item("own", "a", kOwn));
    const MenuBarItem repeated = items[1];
    items.insert(items.begin() + 3, repeated);
    const std::set<std::string> hidden{"app10", "app11"};

    std::vector<std::string> asked;
    const ThemeSettingsModel::PictureSource source = [&](const MenuBarItem& it, double pointSize) {
        EXPECT_EQ(pointSize, 18);
        asked.push_back(it.id.ownerID);
        // The source's template flag passes through, so app10's picture, first in line, is the
        // template one.
        return ThemeSettingsModel::PreviewPicture{*Image::create(1, 1).image, it.id.ownerID == "app10"};
    };
    const std::vector<ThemeSettingsModel::PreviewPicture> pictures =
        ThemeSettingsModel::makePreviewPictures(items, hidden, source, kOwn);
    ASSERT_EQ(pictures.size(), 8u);
    EXPECT_EQ(asked,
              (std::vector<std::string>{"app10", "app11", "app0", "app1", "app2", "app3", "app4", "app5"}));
    EXPECT_TRUE(pictures[0].isTemplate);

    // Items without a stored picture are skipped; no source gives none.
    const ThemeSettingsModel::PictureSource none = [](const MenuBarItem&, double) {
        return std::optional<ThemeSettingsModel::PreviewPicture>();
    };
    EXPECT_TRUE(ThemeSettingsModel::makePreviewPictures(items, hidden, none, kOwn).empty());
    EXPECT_TRUE(ThemeSettingsModel::makePreviewPictures(items, hidden, {}, kOwn).empty());
}

}  // namespace theme_settings_model_test
}  // namespace
}  // namespace ombrix
