/*
 * Builds the Theme section's view tree from one shared ThemeSettingsModel. body() lays out the
 * slots top to bottom, calling swatchRow(), customControls() and preview() for their parts, and
 * attaches the clean-up that runs when the section disappears. Each control reads its value from
 * the model when the tree is built and passes the person's choice straight back to the model.
 * Those callbacks capture the model weakly, except the disappear clean-up, which holds it
 * strongly. The two pieces of view state are shared across rebuilds: swatchRowWidth carries the
 * measured row width back into the swatch layout, and activation holds the subscription that
 * preview()'s onAppear sets and body()'s onDisappear clears.
 */
#include "settings/theme/theme_section.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menubar/os_version_flags.h"
#include "runtime/string_catalog.h"
#include "settings/theme/colour_swatch_row.h"
#include "settings/theme/freeform_editor.h"
#include "settings/theme/reset_row.h"
#include "settings/theme/theme_preview.h"
#include "settings/theme/theme_slider_rows.h"
#include "settings/theme/theme_swatch.h"
#include "settings/theme/theme_text.h"
#include "settings/theme/window_screen_reader.h"
#include "themes/panel_theme.h"
#include "ui/containers.h"
#include "ui/form.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace {

using PanelTheme::Preset;

// The three presets whose tuning the Reset row can clear on their own; body() also offers Reset
// for Clear, but only while Liquid Glass is in effect.
bool isTunable(Preset preset) {
    return preset == Preset::frost || preset == Preset::graphite || preset == Preset::ombrix;
}

// Liquid Glass depends on the accessibility settings as well as the OS version, so Reduce
// Transparency or Increase Contrast can hide Clear's Tint and Reset rows.
bool liquidGlassEffective(const PanelThemeEnvironment& environment) {
    return PanelTheme::isLiquidGlassEffective(environment.osVersion(), environment.reduceTransparency(),
                                              environment.increaseContrast());
}

// The notification dot colour in force, handed to every swatch and to the preview so their sample
// dots match the real panel; empty when none is set.
std::optional<RGBAColor> notificationTint(const ThemeSettingsModel& model) {
    return model.preferences()->panelConfig().inForce().notificationSettings().color;
}

// fixedSize(false, true) lets the caption wrap to the width it is offered while keeping its full
// height; the unbounded leading frame makes it fill the row, aligned left.
ui::View secondaryCaption(std::string text) {
    return ui::text(std::move(text))
        .font(ui::Font(ui::TextStyle::caption))
        .foregroundStyle(ui::ShapeStyle::secondary())
        .fixedSize(false, true)
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity}, ui::Alignment::leading());
}

// A Custom pop-up in a labelled row: the row's label names it, so its own title is only for VoiceOver.
template <class T>
ui::View customPopUp(const std::string& label, std::string title, ui::Binding<T> selection,
                     std::vector<std::pair<T, std::string>> options, bool rechoosesChosen = false) {
    // Each option pairs a value with its visible title; the pop-up shows the option whose value
    // the binding's getter returns.
    ui::Picker picker = ui::makePicker<T>(std::move(title), std::move(selection), std::move(options));
    // Set when the pop-up shows a value other than the stored one, as Glass does when the stored
    // glass cannot be drawn here, so picking the shown item still reaches the setter and stores
    // it.
    picker.rechoosesChosen = rechoosesChosen;
    // The pop-up uses the menu style and keeps its natural width instead of stretching across the
    // row.
    return ui::labeledRow(
        label,
        ui::View(std::move(picker)).environment(ui::pickerStyleKey, ui::PickerStyle::menu).fixedSize());
}

}  // namespace

// Makes one swatch per preset this OS offers, in PanelTheme's order, each drawn from the model's
// resolved theme for that preset, and sizes the tiles from the width last measured for the row.
ui::View ThemeSection::swatchRow() const {
    const OSVersionFlags version = model->environment()->osVersion();
    const std::vector<Preset> offered = PanelTheme::presetsOffered(version);
    // Before the first geometry report this uses the initial 620 points; after it, the tile width
    // follows the section's real width through the callback below.
    const PanelTheme::SwatchRowLayout layout =
        PanelTheme::swatchRowLayout(static_cast<int>(offered.size()), swatchRowWidth.get());
    const Preset selected = model->preset();
    const std::optional<RGBAColor> tint = notificationTint(*model);
    const std::optional<ThemeWallpaper::Picture> picture =
        model->wallpaper() ? model->wallpaper()->picture() : std::nullopt;
    // The swatch actions hold the model weakly, so a click that lands after the model is gone does
    // nothing.
    const std::weak_ptr<ThemeSettingsModel> weak = model;
    const auto choose = [weak](Preset preset) {
        if (const std::shared_ptr<ThemeSettingsModel> held = weak.lock()) {
            held->select(preset);
        }
    };

    // For VoiceOver the row is a radio group: each swatch is its preset's item, in the swatch's own place,
    // so a click at an item lands on that swatch. A stored preset that is not offered selects no item.
    std::vector<ui::View> swatches;
    for (const Preset preset : offered) {
        ui::View item = ui::View(ThemeSwatch{.preset = preset,
                                             .theme = model->resolved(preset),
                                             .isSelected = preset == selected,
                                             .dotTint = tint,
                                             .wallpaper = picture,
                                             .side = layout.tileWidth,
                                             .action = [choose, preset] { choose(preset); },
                                             .osVersion = version})
                            .accessibilityElement(ui::AccessibilityChildBehavior::combine)
                            .accessibilityLabel(ThemeText::presetName(preset))
                            .accessibilityAddTraits(ui::AccessibilityTrait::button);
        // Only the swatch whose preset equals the stored one is marked selected; a stored preset
        // outside `offered` leaves every swatch unmarked.
        if (preset == selected) {
            item = std::move(item).accessibilityAddTraits(ui::AccessibilityTrait::selected);
        }
        swatches.push_back(std::move(item));
    }
    // A copy of the state handle, captured by value in the geometry callback below.
    const ui::State<double> width = swatchRowWidth;
    // The row takes the width offered, never its tiles' width, so a narrower section lays them out again.
    return ui::hstack(ui::VerticalAlignment::top, layout.gap, std::move(swatches))
        .frame(ui::FrameLimits{.minWidth = 0, .maxWidth = ui::kInfinity}, ui::Alignment::leading())
        .onGeometryChange(ui::CoordinateSpace::local(),
                          [width](const Rect& frame) {
                              // Zero widths and an unchanged width are ignored, so a report that
                              // changes nothing writes no state. A report of 540 points stores
                              // 540, and the next build lays the tiles out for 540.
                              if (frame.width() > 0 && width.get() != frame.width()) {
                                  width.set(frame.width());
                              }
                          })
        .help(localized("theme.scope.help"))
        .accessibilityElement(ui::AccessibilityChildBehavior::contain)
        .accessibilityLabel(localized("theme.section.header"));
}

// Builds the Custom rows: the Glass pop-up, the Tint style pop-up, and then either the Spread
// pop-up with the Blend caption and editor, or the colour wells.
ui::View ThemeSection::customControls() const {
    const OSVersionFlags version = model->environment()->osVersion();
    const PanelTheme::CustomValues values = model->custom();
    const std::weak_ptr<ThemeSettingsModel> weak = model;
    // A change of one field rewrites the whole Custom choice; the value already held stores nothing.
    const auto store = [weak](auto change) {
        return [weak, change](auto chosen) {
            if (const std::shared_ptr<ThemeSettingsModel> held = weak.lock()) {
                // The setter reads the model's Custom values at the moment of the choice, not the
                // `values` captured when the view was built, so edits made since then are kept.
                PanelTheme::CustomValues next = held->custom();
                if (change(next, chosen)) {
                    held->commit(next);
                }
            }
        };
    };

    // Only the glasses this OS version can draw are offered.
    std::vector<std::pair<PanelTheme::Glass, std::string>> glasses;
    for (const PanelTheme::Glass glass : PanelTheme::customGlassChoices(version)) {
        glasses.emplace_back(glass, ThemeText::glassName(glass));
    }
    // customGlass() reports Frosted when the stored glass is not offered here, so the pop-up shows
    // Frosted.
    const PanelTheme::Glass shownGlass = model->customGlass();
    std::vector<ui::View> rows;
    rows.push_back(customPopUp<PanelTheme::Glass>(
        localized("theme.glass.label"), localized("theme.glass.label"),
        ui::Binding<PanelTheme::Glass>([shownGlass] { return shownGlass; },
                                       store([](PanelTheme::CustomValues& next, PanelTheme::Glass glass) {
                                           // When the stored glass is unavailable and Frosted is
                                           // shown, choosing Frosted finds next.glass different
                                           // and stores it. That choice reaches this setter
                                           // because rechoosesChosen is on.
                                           if (next.glass == glass) {
                                               return false;
                                           }
                                           next.glass = glass;
                                           return true;
                                       })),
        std::move(glasses), shownGlass != values.glass));

    // The style comes from custom(), which includes any unsaved draft, and it decides which rows
    // follow.
    const PanelTheme::TintStyle style = values.tintStyle;
    rows.push_back(customPopUp<PanelTheme::TintStyle>(
        localized("theme.tint.label"), localized("theme.tint.style.a11y"),
        ui::Binding<PanelTheme::TintStyle>([style] { return style; },
                                           [weak](PanelTheme::TintStyle chosen) {
                                               if (const std::shared_ptr<ThemeSettingsModel> held =
                                                       weak.lock()) {
                                                   // The style goes through setTintStyle() rather than
                                                   // `store`, because switching to Blend may also seed
                                                   // its points.
                                                   held->setTintStyle(chosen);
                                               }
                                           }),
        {{PanelTheme::TintStyle::colours, localized("theme.tint.style.colours")},
         {PanelTheme::TintStyle::freeform, localized("theme.tint.style.freeform")}}));

    // Blend shows its Spread choice and the point editor; the colours style shows the colour wells
    // instead.
    if (style == PanelTheme::TintStyle::freeform) {
        const PanelTheme::BlendSpread spread = values.spread;
        rows.push_back(customPopUp<PanelTheme::BlendSpread>(
                           localized("theme.freeform.spread.label"), localized("theme.freeform.spread.label"),
                           ui::Binding<PanelTheme::BlendSpread>(
                               [spread] { return spread; },
                               store([](PanelTheme::CustomValues& next, PanelTheme::BlendSpread chosen) {
                                   if (next.spread == chosen) {
                                       return false;
                                   }
                                   next.spread = chosen;
                                   return true;
                               })),
                           {{PanelTheme::BlendSpread::radial, localized("theme.freeform.spread.radial")},
                            {PanelTheme::BlendSpread::linear, localized("theme.freeform.spread.linear")}})
                           .help(localized("theme.freeform.spread.help")));
        // The caption and the Blend editor sit side by side, kBlendGap (12) points apart and
        // aligned at the top.
        rows.push_back(
            ui::hstack(ui::VerticalAlignment::top, kBlendGap,
                       {secondaryCaption(localized("theme.freeform.caption")), FreeformEditor{model}}));
    } else {
        rows.push_back(ColourSwatchRow{model});
    }
    // The rows are stacked left-aligned, with no spacing given.
    return ui::vstack(ui::HorizontalAlignment::leading, std::nullopt, std::move(rows));
}

// Builds the live preview from the model, shows the swatch the model reports as selected, and
// wires up the desktop picture, the preview panel and the activation refresh.
ui::View ThemeSection::preview() const {
    // selectedSwatch() reports System for a stored preset this Mac does not offer, so the preview
    // draws System.
    const Preset shown = model->selectedSwatch();
    // May be null; the picture and the menu bar appearance are then empty.
    const std::shared_ptr<ThemeWallpaper>& wallpaper = model->wallpaper();
    const std::weak_ptr<ThemeSettingsModel> weak = model;
    // The screen reader holds the wallpaper weakly, so a report that arrives after the wallpaper
    // is gone is dropped at the lock below.
    const std::weak_ptr<ThemeWallpaper> weakWallpaper = wallpaper;
    ui::View view =
        ThemePreview{.theme = model->resolved(shown),
                     .presetName = ThemeText::presetName(shown),
                     .panel = model->previewPanel(),
                     .pictures = model->previewPictures(),
                     .dotTint = notificationTint(*model),
                     .wallpaper = wallpaper ? wallpaper->picture() : std::nullopt,
                     .chevron = model->chevronPicture(),
                     .menuBarAppearance = wallpaper ? wallpaper->menuBarAppearance() : std::nullopt,
                     .showsMenuBarBackground = model->showsMenuBarBackground(),
                     .isPanelShown = model->isPreviewPanelShown(),
                     .togglePanel =
                         [weak] {
                             if (const std::shared_ptr<ThemeSettingsModel> held = weak.lock()) {
                                 held->togglePreviewPanel();
                             }
                         },
                     .osVersion = model->environment()->osVersion()};
    // A copy of the activation state handle, for the onAppear closure.
    const ui::State<std::shared_ptr<Subscription>> observation = activation;
    return std::move(view)
        .background(ui::representable(WindowScreenReader([weakWallpaper](std::optional<DisplayID> screen) {
            const std::shared_ptr<ThemeWallpaper> held = weakWallpaper.lock();
            if (!held) {
                return;
            }
            held->setScreen(screen);
            // Observation starts on the first report only; later reports just change the screen
            // and reload.
            if (!held->isObserving()) {
                held->startObserving();
            }
            held->reload();
        })))
        .onAppear([weak, observation] {
            // Appearing creates the preview panel if there is none and subscribes to refresh the
            // menu bar background whenever the program becomes active. The subscription stays in
            // `activation` until the section disappears.
            if (const std::shared_ptr<ThemeSettingsModel> held = weak.lock()) {
                held->showPreviewPanel();
                observation.set(std::make_shared<Subscription>(held->refreshMenuBarBackgroundOnActivation()));
            }
        });
}

// Assembles the section's slots in display order, each pushed only while it applies, adds the
// footer, and attaches the clean-up.
ui::View ThemeSection::body() const {
    if (!model) {
        // Without a model the section draws nothing.
        return ui::View();
    }
    const PanelThemeEnvironment& environment = *model->environment();
    const Preset preset = model->preset();
    const ThemeSettingsModel::SliderRows sliders = model->sliderRows();
    // The Clear Tint row and Reset for Clear need both the Clear preset and Liquid Glass in
    // effect.
    const bool liquidGlass = preset == Preset::clear && liquidGlassEffective(environment);

    std::vector<ui::View> slots{swatchRow()};
    if (preset == Preset::system) {
        // The System caption's text depends on whether this OS has Liquid Glass.
        slots.push_back(secondaryCaption(localized(environment.osVersion().hasLiquidGlass()
                                                       ? "theme.system.caption"
                                                       : "theme.system.caption.macOS15")));
    }
    if (preset == Preset::custom) {
        slots.push_back(customControls());
    }
    // The model decides which sliders show from the stored preset and, for Custom, the glass
    // shown.
    if (sliders.showsStrength) {
        slots.push_back(StrengthRow{model});
    }
    if (sliders.showsGlassLevel) {
        slots.push_back(GlassLevelRow{model});
    }
    if (liquidGlass) {
        slots.push_back(ClearTintRow{model});
    }
    // Reset shows for the tunable presets, and for Clear under Liquid Glass, where its tint can be
    // reset.
    if (isTunable(preset) || liquidGlass) {
        slots.push_back(ResetRow{model});
    }
    // The preview is always the last slot.
    slots.push_back(preview());

    std::optional<std::string> footer;
    // The footer appears only when the model gives a reason.
    if (const std::optional<ThemeSettingsModel::Footer> reason = model->footer()) {
        footer = ThemeText::footerText(*reason);
    }
    // The clean-up holds the model: when Settings closes, the tab state that owns the model goes with
    // the section, and a colour still being picked must be written all the same.
    const std::shared_ptr<ThemeSettingsModel> held = model;
    // The state handle is copied by value into the clean-up.
    const ui::State<std::shared_ptr<Subscription>> observation = activation;
    return ui::section(localized("theme.section.header"), std::move(slots), std::move(footer))
        .onDisappear([held, observation] {
            // The activation subscription is cleared first, whether or not a model is present.
            observation.set(nullptr);
            if (!held) {
                return;
            }
            // Ending editing comes first: it writes any pending colour and finishes any drag. Only
            // then does the clean-up stop the desktop picture and drop the preview panel.
            held->endEditing();
            if (const std::shared_ptr<ThemeWallpaper>& wallpaper = held->wallpaper()) {
                wallpaper->stop();
            }
            held->hidePreviewPanel();
        });
}

}  // namespace ombrix
