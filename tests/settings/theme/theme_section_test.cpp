// The Theme section: which slots and footer show for each preset, macOS version and accessibility
// option; what the swatches, the radio group and the Custom pop-ups store; the hooks that drive the
// preview's panel, desktop picture and menu bar background; and its pictures.
#include "settings/theme/theme_section.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "choosing_menus.h"
#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "panel/chevron/chevron_pictures.h"
#include "panel/overflow_panel_view.h"
#include "panel_model_fixture.h"
#include "render/color.h"
#include "runtime/string_catalog.h"
#include "scenario_wallpaper.h"
#include "settings/theme/colour_swatch_row.h"
#include "settings/theme/freeform_editor.h"
#include "settings/theme/reset_row.h"
#include "settings/theme/theme_preview.h"
#include "settings/theme/theme_slider_rows.h"
#include "settings/theme/theme_swatch.h"
#include "settings/theme/theme_text.h"
#include "themes/panel_theme_environment.h"
#include "ui/form.h"
#include "ui/hosting_view.h"
#include "ui/picker.h"
#include "ui/platform_environment.h"
#include "ui/platform_symbol_source.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace theme_section_test {

using PanelTheme::Preset;

// The size every show() harness uses; in the tile test, a width above this 660 counts as the wider
// window.
constexpr Size kSize{660, 1000};

// The slots between the swatches and the preview, named for the tables.
enum class Slot {
    // Matched from either of two caption texts; the shown code does not tell which one a given Mac
    // gets.
    systemCaption,
    glass,
    tint,
    spread,
    blendCaption,
    blendEditor,
    wells,
    strength,
    glassLevel,
    clearTint,
    reset,
    // The preview is present in every case of the first table and comes last in each.
    preview
};

// With blend set, the freeform tint style gets two points: opaque red at (0.2, 0.2) and opaque
// blue at (0.8, 0.8). The tests treat opacity 0 as Clear, 0.5 as Frosted and 1 as Solid.
ThemeChoice custom(double glassOpacity, bool blend = false) {
    ThemeChoice choice{.preset = "custom", .glassOpacity = glassOpacity};
    if (blend) {
        choice.customTintStyle = "freeform";
        choice.freeform =
            std::vector<FreeformPoint>{{RGBAColor{1, 0, 0, 1}, 0.2, 0.2}, {RGBAColor{0, 0, 1, 1}, 0.8, 0.8}};
    }
    return choice;
}

// The pop-up titled `title`, found among the views.
std::optional<ui::ViewNode> popUp(ui::ViewHarness& harness, const std::string& title) {
    // Stays empty when no picker with that title has a nonzero width, so callers can assert that a
    // pop-up is gone.
    std::optional<ui::ViewNode> found;
    // A std::function is used so the lambda can call itself by name. The walk visits every node in
    // pre-order, and the !found check keeps the first match.
    const std::function<void(const ui::ViewNode&)> walk = [&](const ui::ViewNode& node) {
        if (const ui::Picker* picker = node.value<ui::Picker>();
            !found && picker && picker->title == title && node.frame().width() > 0) {
            found = node;
        }
        for (const ui::ViewNode& child : node.children()) {
            walk(child);
        }
    };
    walk(harness.root());
    return found;
}

// The Mac the section runs on.
struct Mac {
    // The defaults describe macOS 26 in light appearance, with neither accessibility option on.
    int major = 26;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool dark = false;
};

// Uses world, model, runtime(), runUntilIdle(), advance() and makeHiddenApps() from
// PanelModelTest. start() must run before show(), because show() reads section and menus.
class ThemeSectionTest : public PanelModelTest {
protected:
    // The section's model over a Mac of `mac` with `theme` stored; the preview's panel from
    // `makePanel`, the desktop picture read from the world's screens.
    void start(std::optional<ThemeChoice> theme, Mac mac = {},
               ThemeSettingsModel::PreviewPanelMaker makePanel = {}) {
        // A fresh world is built on every call unless usesPanelWorld is set and a world already
        // exists. In that case the world keeps its own version, and only the theme environment
        // below follows mac.major.
        if (!world || !usesPanelWorld) {
            // Each case in a home of its own, so its defaults start afresh.
            world = WorldBuilder()
                        .version(mac.major, 0)
                        .build(runtime().home() / ("section" + std::to_string(++sectionWorlds)));
        }
        // Only dark is applied here; nothing sets the light appearance back on a reused world.
        if (mac.dark) {
            world->setEffectiveAppearance(AppearanceName::darkAqua);
        }
        world->setAccessibilityDisplayOptions(
            {.reduceTransparency = mac.reduceTransparency, .increaseContrast = mac.increaseContrast});
        const Platform platform = world->platform();
        sectionPreferences = std::make_shared<Preferences>(platform.standardDefaults,
                                                           OSVersionFlags::of(*platform.operatingSystem));
        // A nullopt theme leaves no stored choice, as in the "System on 15" case.
        sectionPreferences->setMainTheme(theme);
        // The environment takes its version from mac.major, while the wallpaper below takes the
        // world's own version.
        environment =
            PanelThemeEnvironment::make(platform.appearance, OSVersionFlags(OSVersion{mac.major, 0, 0}));
        wallpaper =
            ThemeWallpaper::make({platform.workspace, platform.screens, platform.permissions,
                                  platform.screenCapture, platform.windowList, platform.fileSystem,
                                  platform.fileManager, platform.imageSources, platform.application, nullptr},
                                 OSVersionFlags(world->version()));
        // The model is built last, after the preferences, environment and wallpaper it takes. An
        // empty makePanel leaves the preview-panel maker unset.
        section = ThemeSettingsModel::make({.preferences = sectionPreferences,
                                            .environment = environment,
                                            .wallpaper = wallpaper,
                                            .announcements = platform.announcements,
                                            .preferencesDomains = platform.preferencesDomains,
                                            .makePreviewPanel = std::move(makePanel),
                                            .application = platform.application});
        // Lets the model's queued work finish before a caller shows or inspects it.
        runUntilIdle();
    }
    // Builds a harness of kSize around the section, then settles it. symbols may be null; the
    // picture test passes the platform's symbol source.
    std::unique_ptr<ui::ViewHarness> show(ui::ColorScheme scheme = ui::ColorScheme::light,
                                          const ui::SymbolSource* symbols = nullptr) {
        ui::ViewHarness::Options options;
        options.size = kSize;
        options.symbols = symbols;
        options.environment.colorScheme = scheme;
        // The fixture's ChoosingMenus goes in as the menus, and it is the same object, so choose()
        // can read menus->open after a click.
        options.environment.set(ui::menusKey, std::shared_ptr<Menus>(menus));
        // On the window's background of the scheme.
        const render::Color background = scheme == ui::ColorScheme::dark ? render::Color{0.16, 0.16, 0.16, 1}
                                                                         : render::Color{0.96, 0.96, 0.96, 1};
        auto made = std::make_unique<ui::ViewHarness>(
            ui::form({ThemeSection{section}})
                .frame(kSize.width, kSize.height, ui::Alignment::topLeading())
                .background(ui::ShapeStyle::color(background)),
            options);
        // Settling here means the returned harness already shows the slots for the stored theme.
        settle(*made);
        return made;
    }
    void settle(ui::ViewHarness& harness) {
        // Three rounds of update and idle, so a value measured in one layout pass, such as the
        // swatch row width, can change the next pass and then come to rest.
        for (int i = 0; i < 3; ++i) {
            harness.update();
            runUntilIdle();
        }
    }
    void choose(ui::ViewHarness& harness, const std::string& title, const std::string& item) {
        const std::optional<ui::ViewNode> found = popUp(harness, title);
        // An ASSERT in this void helper only leaves the helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(found) << title;
        harness.click(found->frame().center());
        // The click must have opened the shared menus; otherwise choosing an item would do
        // nothing.
        ASSERT_TRUE(menus->open) << title;
        menus->choose(item);
        runUntilIdle();
        // Settling after the choice lets the views show the model's new state before the caller
        // checks it.
        settle(harness);
    }
    // The slots that show, top to bottom.
    static std::vector<Slot> slots(ui::ViewHarness& harness) {
        std::vector<std::pair<double, Slot>> found;
        const auto add = [&](std::optional<ui::ViewNode> node, Slot slot) {
            if (node) {
                // Each slot found is keyed by the top of its frame. Slots that are not shown add
                // nothing.
                found.emplace_back(node->frame().minY(), slot);
            }
        };
        add(harness.findText(localized("theme.system.caption")), Slot::systemCaption);
        add(harness.findText(localized("theme.system.caption.macOS15")), Slot::systemCaption);
        add(popUp(harness, localized("theme.glass.label")), Slot::glass);
        add(popUp(harness, localized("theme.tint.style.a11y")), Slot::tint);
        add(popUp(harness, localized("theme.freeform.spread.label")), Slot::spread);
        add(harness.findText(localized("theme.freeform.caption")), Slot::blendCaption);
        add(harness.find<FreeformEditor>(), Slot::blendEditor);
        add(harness.find<ColourSwatchRow>(), Slot::wells);
        add(harness.find<StrengthRow>(), Slot::strength);
        add(harness.find<GlassLevelRow>(), Slot::glassLevel);
        add(harness.find<ClearTintRow>(), Slot::clearTint);
        add(harness.find<ResetRow>(), Slot::reset);
        add(harness.find<ThemePreview>(), Slot::preview);
        // The Blend caption and editor share their top: the caption comes first.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Slot> result;
        for (const auto& [y, slot] : found) {
            result.push_back(slot);
        }
        return result;
    }
    // Presses the swatch of `preset` with the pointer.
    void press(ui::ViewHarness& harness, Preset preset) {
        // Presses the first swatch whose preset matches. A missing swatch is a non-fatal failure,
        // and the test continues.
        for (const ui::ViewNode& node : harness.findAll<ThemeSwatch>()) {
            if (node.value<ThemeSwatch>()->preset == preset) {
                harness.click(node.frame().center());
                settle(harness);
                return;
            }
        }
        ADD_FAILURE() << "no swatch";
    }
    // Presets of the swatches marked selected, in the order the harness finds them; it is empty
    // when none is marked.
    static std::vector<Preset> marked(ui::ViewHarness& harness) {
        std::vector<Preset> result;
        for (const ui::ViewNode& node : harness.findAll<ThemeSwatch>()) {
            if (node.value<ThemeSwatch>()->isSelected) {
                result.push_back(node.value<ThemeSwatch>()->preset);
            }
        }
        return result;
    }
    // The radio group's items, and which of them are selected.
    static std::vector<std::pair<std::string, bool>> radioItems(ui::ViewHarness& harness) {
        std::vector<std::pair<std::string, bool>> items;
        const ui::AccessibilityNode tree = harness.accessibility();
        // The group, not the section's header of the same name.
        const ui::AccessibilityNode* group = nullptr;
        const std::function<void(const ui::AccessibilityNode&)> walk =
            [&](const ui::AccessibilityNode& node) {
                // Takes the first node in pre-order that has the header's label and at least one
                // child.
                if (!group && node.label == localized("theme.section.header") && !node.children.empty()) {
                    group = &node;
                }
                for (const ui::AccessibilityNode& child : node.children) {
                    walk(child);
                }
            };
        walk(tree);
        // With no group found, the caller gets an empty list, and a comparison against the
        // expected names then fails.
        if (group == nullptr) {
            return items;
        }
        for (const ui::AccessibilityNode& item : group->children) {
            // Each item pairs its label with whether it carries the selected trait.
            items.emplace_back(item.label, item.traits.contains(ui::AccessibilityTrait::selected));
        }
        return items;
    }

    // Set by a test before start() so that start() keeps the base fixture's world and its panel
    // model.
    bool usesPanelWorld = false;
    int sectionWorlds = 0;
    std::shared_ptr<Preferences> sectionPreferences;
    std::shared_ptr<PanelThemeEnvironment> environment;
    std::shared_ptr<ThemeWallpaper> wallpaper;
    std::shared_ptr<ThemeSettingsModel> section;
    // Shared with every harness show() makes, so pop-up clicks land here and a test can choose an
    // item.
    std::shared_ptr<ChoosingMenus> menus = std::make_shared<ChoosingMenus>();
};

TEST_F(ThemeSectionTest, EachPresetShowsItsSlotsAndOneFooterSaysWhy) {
    using enum Slot;
    struct Case {
        const char* name;
        std::optional<ThemeChoice> theme;
        Mac mac;
        std::vector<Slot> slots;
        // The one footer that must show, or none. Every case checks all three footers.
        std::optional<ThemeSettingsModel::Footer> footer;
    };
    const Case cases[] = {
        {"System", ThemeChoice{.preset = "system"}, {}, {systemCaption, preview}, std::nullopt},
        {"System on 15",
         std::nullopt,
         {.major = 15},
         {systemCaption, preview},
         ThemeSettingsModel::Footer::macOS15},
        {"a name that is no preset",
         ThemeChoice{.preset = "sepia"},
         {},
         {systemCaption, preview},
         std::nullopt},
        {"Liquid Glass", ThemeChoice{.preset = "clear"}, {}, {clearTint, reset, preview}, std::nullopt},
        {"Liquid Glass, Increase Contrast",
         ThemeChoice{.preset = "clear"},
         {.increaseContrast = true},
         {preview},
         std::nullopt},
        {"Liquid Glass, Reduce Transparency",
         ThemeChoice{.preset = "clear"},
         {.reduceTransparency = true},
         {preview},
         ThemeSettingsModel::Footer::reduceTransparency},
        {"Liquid Glass stored on 15",
         ThemeChoice{.preset = "clear"},
         {.major = 15},
         {preview},
         ThemeSettingsModel::Footer::macOS15StoredClear},
        {"Frost", ThemeChoice{.preset = "frost"}, {}, {strength, glassLevel, reset, preview}, std::nullopt},
        {"Graphite on 15, Reduce Transparency",
         ThemeChoice{.preset = "graphite"},
         {.major = 15, .reduceTransparency = true},
         {strength, glassLevel, reset, preview},
         ThemeSettingsModel::Footer::reduceTransparency},
        {"Ombrix on 15",
         ThemeChoice{.preset = "ombrix"},
         {.major = 15},
         {strength, glassLevel, reset, preview},
         ThemeSettingsModel::Footer::macOS15},
        {"Custom, solid colours", custom(1), {}, {glass, tint, wells, strength, preview}, std::nullopt},
        {"Custom, frosted Blend",
         custom(0.5, true),
         {},
         {glass, tint, spread, blendCaption, blendEditor, strength, glassLevel, preview},
         std::nullopt},
    };
    // Each case gets a new world and a new model from start(), so nothing stored carries over
    // between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.theme, c.mac);
        auto shown = show();
        EXPECT_EQ(slots(*shown), c.slots);
        for (ThemeSettingsModel::Footer footer :
             {ThemeSettingsModel::Footer::reduceTransparency, ThemeSettingsModel::Footer::macOS15,
              ThemeSettingsModel::Footer::macOS15StoredClear}) {
            // Each footer must show exactly when it is the case's footer, so an extra footer fails
            // as well as a missing one.
            EXPECT_EQ(shown->findText(ThemeText::footerText(footer)).has_value(), footer == c.footer);
        }
        // macOS 15 draws no Liquid Glass, so it offers no Clear swatch.
        const bool onMacOS15 =
            OSVersionFlags(OSVersion{c.mac.major, 0, 0}).tabulatedRelease() == MacOSRelease::macOS15;
        EXPECT_EQ(shown->findAll<ThemeSwatch>().size(), onMacOS15 ? 5u : 6u);
    }
}

TEST_F(ThemeSectionTest, AStoredPresetThisMacCannotDrawMarksNothingAndPreviewsAsSystem) {
    struct Case {
        const char* name;
        std::optional<ThemeChoice> theme;
        int major;
        std::vector<Preset> marked;
        std::string selectedItem;
        // The preset the preview names in its accessibility label.
        Preset previewed;
    };
    const Case cases[] = {
        {"Liquid Glass on 15", ThemeChoice{.preset = "clear"}, 15, {}, "", Preset::system},
        {"Liquid Glass on 26",
         ThemeChoice{.preset = "clear"},
         26,
         {Preset::clear},
         "Liquid Glass",
         Preset::clear},
        {"a name that is no preset",
         ThemeChoice{.preset = "sepia"},
         26,
         {Preset::system},
         "System",
         Preset::system},
        {"Graphite", ThemeChoice{.preset = "graphite"}, 15, {Preset::graphite}, "Graphite", Preset::graphite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.theme, {.major = c.major});
        auto shown = show();
        EXPECT_EQ(marked(*shown), c.marked);
        // The radio group names every offered preset in the swatches' order.
        std::vector<std::string> names;
        // Stays empty when no item is selected, as on 15 with Liquid Glass stored. If several were
        // selected, the last would win.
        std::string selected;
        for (const auto& [label, isSelected] : radioItems(*shown)) {
            names.push_back(label);
            if (isSelected) {
                selected = label;
            }
        }
        std::vector<std::string> expected;
        // The expected names come from the presets offered for this major, so on 15 the list has
        // no Liquid Glass.
        for (Preset preset : PanelTheme::presetsOffered(OSVersionFlags(OSVersion{c.major, 0, 0}))) {
            expected.push_back(ThemeText::presetName(preset));
        }
        EXPECT_EQ(names, expected);
        EXPECT_EQ(selected, c.selectedItem);
        // Liquid Glass stored on 15 must preview as System, even though no swatch is marked.
        EXPECT_TRUE(shown->accessibility().find(ThemeText::previewLabel(ThemeText::presetName(c.previewed))));
    }
}

TEST_F(ThemeSectionTest, TheSwatchesAndTheRadioGroupChooseAndTheSelectedSwatchChoosesAgain) {
    // Custom with Frosted glass is stored and selected before anything is pressed.
    start(custom(0.5));
    auto shown = show();
    // The selected swatch pressed again stores the Custom colour still waiting to be written.
    section->setColor(RGBAColor{0.2, 0.4, 0.6, 1}, 0);
    // setColor leaves an unwritten draft; the press below must write it.
    ASSERT_TRUE(section->draft());
    press(*shown, Preset::custom);
    EXPECT_FALSE(section->draft());
    // The draft's red component 0.2 is now what Custom holds.
    EXPECT_DOUBLE_EQ(section->custom().colors.front().red, 0.2);

    press(*shown, Preset::graphite);
    EXPECT_EQ(section->preset(), Preset::graphite);
    EXPECT_EQ(marked(*shown), std::vector<Preset>{Preset::graphite});
    // Choosing Custom again brings back its values.
    ASSERT_TRUE(shown->performAction(ThemeText::presetName(Preset::custom)));
    settle(*shown);
    EXPECT_EQ(section->preset(), Preset::custom);
    // Leaving Custom for Graphite kept Custom's values: the red of 0.2 comes back.
    EXPECT_DOUBLE_EQ(section->custom().colors.front().red, 0.2);
}

TEST_F(ThemeSectionTest, TheTilesAreLaidOutFor620PointsUntilTheRowIsMeasured) {
    // Frost on the default macOS 26 offers six swatches, hence the 6 passed to swatchRowLayout.
    start(ThemeChoice{.preset = "frost"});
    // A wider window and the section's own width, whose row is narrower than 620 points.
    for (double width : {900.0, kSize.width}) {
        SCOPED_TRACE(width);
        ui::ViewHarness::Options options;
        options.size = Size{width, kSize.height};
        // This harness is not settled at construction, so the first check sees the layout from
        // before the row is measured.
        ui::ViewHarness shown(
            ui::form({ThemeSection{section}}).frame(width, kSize.height, ui::Alignment::topLeading()),
            options);
        const auto side = [&] { return shown.find<ThemeSwatch>()->value<ThemeSwatch>()->side; };
        // Before measuring, the tiles use the initial row width, whatever the window's width.
        EXPECT_EQ(side(), PanelTheme::swatchRowLayout(6, ThemeSection::kInitialRowWidth).tileWidth);
        settle(shown);
        // The row width the section measured during settling.
        const double measured = shown.find<ThemeSection>()->value<ThemeSection>()->swatchRowWidth.get();
        // Only the 900-point window measures a row wider than the initial width.
        EXPECT_EQ(measured > ThemeSection::kInitialRowWidth, width > kSize.width);
        EXPECT_EQ(side(), PanelTheme::swatchRowLayout(6, measured).tileWidth);
        // The tiles stay within the row.
        const std::vector<ui::ViewNode> swatches = shown.findAll<ThemeSwatch>();
        // The span from the first tile's left edge to the last tile's right edge fits the row,
        // with half a point allowed for rounding.
        EXPECT_LE(swatches.back().frame().maxX() - swatches.front().frame().minX(), measured + 0.5);
    }
}

TEST_F(ThemeSectionTest, TheGlassAndSpreadPopUpsStoreOnlyAChange) {
    struct Case {
        const char* name;
        std::optional<ThemeChoice> theme;
        int major;
        std::string shown;
        std::string chosen;
        // When a value is given, it is the glass opacity written to the stored theme.
        std::optional<double> stored;  // none: nothing stored
    };
    const Case cases[] = {
        {"clear on 15 shows Frosted; Frosted stores it", custom(0), 15, "Frosted", "Frosted", 0.5},
        {"clear on 15, Solid", custom(0), 15, "Frosted", "Solid", 1},
        {"the glass already held", custom(0.5), 26, "Frosted", "Frosted", std::nullopt},
        {"another glass", custom(0.5), 26, "Frosted", "Clear", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.theme, {.major = c.major});
        auto shown = show();
        std::vector<std::string> offered;
        for (PanelTheme::Glass glass :
             PanelTheme::customGlassChoices(OSVersionFlags(OSVersion{c.major, 0, 0}))) {
            offered.push_back(ThemeText::glassName(glass));
        }
        const std::optional<ui::ViewNode> glass = popUp(*shown, localized("theme.glass.label"));
        ASSERT_TRUE(glass);
        EXPECT_EQ(glass->value<ui::Picker>()->options, offered);
        EXPECT_EQ(glass->value<ui::Picker>()->options[glass->value<ui::Picker>()->selection.get()], c.shown);
        // A colour still waiting to be written shows whether anything was stored.
        section->setColor(RGBAColor{0.2, 0.4, 0.6, 1}, 0);
        choose(*shown, localized("theme.glass.label"), c.chosen);
        EXPECT_EQ(section->draft().has_value(), !c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(section->storedTheme()->glassOpacity, c.stored);
        }
    }

    // A new model with a Blend stored, as custom() builds it.
    start(custom(0.5, true));
    auto shown = show();
    section->setColor(RGBAColor{0.2, 0.4, 0.6, 1}, 0);
    choose(*shown, localized("theme.freeform.spread.label"), localized("theme.freeform.spread.radial"));
    // Choosing Radial stores nothing, so the draft stays, which means Radial was the spread held.
    EXPECT_TRUE(section->draft()) << "Radial is already held";
    choose(*shown, localized("theme.freeform.spread.label"), localized("theme.freeform.spread.linear"));
    EXPECT_FALSE(section->draft());
    // Linear differs from what was held, so it is stored, and the draft goes with it.
    EXPECT_EQ(section->storedTheme()->blendSpread, "linear");
    // The tint style switches to the colour wells and keeps the Blend points.
    choose(*shown, localized("theme.tint.style.a11y"), localized("theme.tint.style.colours"));
    EXPECT_EQ(section->custom().tintStyle, PanelTheme::TintStyle::colours);
    EXPECT_EQ(section->custom().freeform.size(), 2u);
    // The spread pop-up belongs only to the Blend style, so it is gone once colour wells are
    // chosen.
    EXPECT_FALSE(popUp(*shown, localized("theme.freeform.spread.label")));
}

TEST_F(ThemeSectionTest, ThePreviewsPanelComesOnAppearingAndGoesWithTheSection) {
    // Builds the base fixture's world and panel model with four hidden apps; usesPanelWorld then
    // keeps that world in start().
    makeHiddenApps("App", 4, [](LayoutChoice&) {});
    usesPanelWorld = true;
    int made = 0;
    // The maker counts its calls and always hands back the base fixture's model, so the test can
    // see both how often a panel is made and that it is the one shown.
    start(ThemeChoice{.preset = "frost"}, {.major = 26}, [&]() -> std::shared_ptr<PanelViewModel> {
        ++made;
        return model;
    });
    // Set to true before the window shows, so the read made on appearing finds the blur on.
    world->setDomainValue(ThemeSettingsModel::kGlobalDomain, ThemeSettingsModel::kMenuBarBlurKey,
                          PropertyListValue(true));
    const Platform platform = world->platform();
    std::shared_ptr<Window> window =
        platform.windows->makeWindow(Rect(100, 100, 660, 900), WindowStyleMask::titled);
    // Hosting the section in a real window and ordering it front triggers its appearing hooks,
    // which the harness-based tests above do not exercise.
    ui::HostingView host(ui::form({ThemeSection{section}}), window);
    window->orderFront();
    runUntilIdle();
    // Appearing: the panel shown, the background read, the read-only panel made once with its sample dot.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(section->previewPanel(), model);
    EXPECT_TRUE(model->isReadOnly());
    EXPECT_TRUE(model->showsSampleDot());
    EXPECT_TRUE(section->showsMenuBarBackground());
    // The window's screen report starts the desktop picture.
    EXPECT_EQ(wallpaper->screen(), world->screen().displays.front().displayID);
    EXPECT_TRUE(wallpaper->isObserving());

    // Each activation reads the menu bar background again.
    world->setDomainValue(ThemeSettingsModel::kGlobalDomain, ThemeSettingsModel::kMenuBarBlurKey,
                          PropertyListValue(false));
    // An activation makes the section read the key again, and it now finds false.
    platform.application->activate();
    runUntilIdle();
    EXPECT_FALSE(section->showsMenuBarBackground());

    // Leaving stores the colour being edited, stops the picture and drops the panel model.
    section->setColor(RGBAColor{0.2, 0.4, 0.6, 1}, 0);
    ASSERT_TRUE(section->draft());
    // Replacing the root takes the section off screen, which runs its leaving hooks.
    host.setRoot(ui::form({}));
    runUntilIdle();
    EXPECT_FALSE(section->draft());
    EXPECT_FALSE(section->previewPanel());
    EXPECT_FALSE(wallpaper->isObserving());
    EXPECT_FALSE(wallpaper->screen());
    world->setDomainValue(ThemeSettingsModel::kGlobalDomain, ThemeSettingsModel::kMenuBarBlurKey,
                          PropertyListValue(true));
    platform.application->activate();
    runUntilIdle();
    // The key is true again, but the section no longer observes activations, so it keeps the false
    // it last read.
    EXPECT_FALSE(section->showsMenuBarBackground()) << "no activation is observed once the section left";

    // Back on screen, a fresh panel model is made.
    host.setRoot(ui::form({ThemeSection{section}}));
    runUntilIdle();
    EXPECT_EQ(made, 2);
}

// The section over the default scenario's desktop picture, kept as pictures: Frost in both schemes, and
// a red Custom Blend, whose panel shows its tint in the preview until the chevron hides it.
TEST_F(ThemeSectionTest, ThePicturesOfTheSectionOverTheScenariosDesktop) {
    // The scenario brings its own world and wallpaper; the fixture's world is not used.
    std::optional<testing::ScenarioWallpaper> scene = testing::loadScenarioWallpaper(runtime().home());
    ASSERT_TRUE(scene);
    runUntilIdle();
    ASSERT_TRUE(scene->wallpaper->picture());
    const Platform platform = scene->world->platform();
    const OSVersionFlags version(scene->world->version());
    const ui::PlatformSymbolSource symbols(platform.symbols);
    // Rebuilds the preferences, environment and section over the scenario's world. The wallpaper
    // is reused across calls, so its screen is set again and it is reloaded first.
    const auto make = [&](std::optional<ThemeChoice> theme, bool dark) {
        // The section that went before stopped the picture as it left.
        scene->wallpaper->setScreen(scene->world->screen().displays.front().displayID);
        scene->wallpaper->reload();
        runUntilIdle();
        // The appearance is set before the environment is made from it.
        scene->world->setEffectiveAppearance(dark ? AppearanceName::darkAqua : AppearanceName::aqua);
        sectionPreferences = std::make_shared<Preferences>(platform.standardDefaults,
                                                           OSVersionFlags::of(*platform.operatingSystem));
        sectionPreferences->setMainTheme(theme);
        environment = PanelThemeEnvironment::make(platform.appearance, version);
        section = ThemeSettingsModel::make({.preferences = sectionPreferences,
                                            .environment = environment,
                                            .wallpaper = scene->wallpaper,
                                            .announcements = platform.announcements,
                                            .preferencesDomains = platform.preferencesDomains,
                                            .makePreviewPanel = {},
                                            .application = platform.application,
                                            .chevronPicture = [&platform](MenuBarSymbol symbol) {
                                                return ChevronPictures::symbolImages(
                                                    symbol, false, *platform.symbols, *platform.bundles);
                                            }});
    };

    for (bool dark : {false, true}) {
        make(ThemeChoice{.preset = "frost"}, dark);
        auto shown = show(dark ? ui::ColorScheme::dark : ui::ColorScheme::light, &symbols);
        testing::savePreviewPicture(shown->render(),
                                    dark ? "theme-section-dark.png" : "theme-section-light.png");
    }

    // No stored theme here; commit() below stores the Custom values directly.
    make(std::nullopt, false);
    const RGBAColor red{0.9, 0.05, 0.05, 1};
    // Both Blend points are the same red, so the panel's tint should read red wherever it is
    // probed.
    section->commit(PanelTheme::CustomValues{.glass = PanelTheme::Glass::solid,
                                             .colors = {red},
                                             .strength = 1,
                                             .tintStyle = PanelTheme::TintStyle::freeform,
                                             .freeform = {{red, 0.2, 0.2}, {red, 0.8, 0.8}}});
    auto shown = show(ui::ColorScheme::light, &symbols);
    Image picture = shown->render();
    testing::savePreviewPicture(picture, "theme-section-blend.png");

    const std::optional<ui::ViewNode> preview = shown->find<ThemePreview>();
    const std::optional<ui::ViewNode> panel = shown->find<PreviewCells>();
    ASSERT_TRUE(preview && panel);
    // In the panel's margin, left of its first cell, halfway down.
    const Point probe{panel->frame().minX() + 3, panel->frame().midY()};
    // Frame coordinates are in points; multiplying by the image scale turns them into pixel
    // indices.
    const double scale = picture.scale();
    const auto at = [&](const Image& image) {
        return image.pixel(static_cast<int>(probe.x * scale), static_cast<int>(probe.y * scale));
    };
    const Rgba8 tinted = at(picture);
    // Red must clearly lead: red above 150, and green and blue each below 90.
    EXPECT_GT(tinted.r, 150);
    EXPECT_LT(tinted.g, 90);
    EXPECT_LT(tinted.b, 90);

    ASSERT_TRUE(shown->click(localized("theme.preview.hidePanel")));
    // Moves the clock on one second, then settles, before the picture is taken again.
    advance(seconds(1));
    settle(*shown);
    picture = shown->render();
    // Only the desktop picture's region shows there, aligned to the preview's top-right corner.
    ASSERT_TRUE(scene->wallpaper->picture());
    const ThemeWallpaper::Picture desktop = *scene->wallpaper->picture();
    // The picture's right edge lines up with the preview's right edge. For example, with a picture
    // 1000 points wide, a preview maxX of 600 and probe x 150, the probe maps to x = 1000 − 450 =
    // 550, and y is measured from the preview's top.
    const Point inPicture{desktop.size.width - (preview->frame().maxX() - probe.x),
                          probe.y - preview->frame().minY()};
    // The desktop picture's own scale turns its point position into a pixel.
    const Rgba8 behind = desktop.image.pixel(static_cast<int>(inPicture.x * desktop.scale),
                                             static_cast<int>(inPicture.y * desktop.scale));
    const Rgba8 left = at(picture);
    // Each channel may differ by up to 12 from the desktop pixel behind it, which shows the red
    // tint is no longer drawn over it.
    EXPECT_NEAR(left.r, behind.r, 12);
    EXPECT_NEAR(left.g, behind.g, 12);
    EXPECT_NEAR(left.b, behind.b, 12);
}

}  // namespace theme_section_test
}  // namespace
}  // namespace ombrix
