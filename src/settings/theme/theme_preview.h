// ThemePreview: the live picture at the foot of the Theme section: a strip of mock menu bar with the
// program's chevron, a few status icons and a clock, and under it the panel as the theme being edited
// draws it (the real themed backdrop and the real panel view over a read-only panel model, or eight
// sample cells until that model exists), over the person's desktop picture when there is one, else the
// painted landscape. A press on the mock chevron hides the panel, so the picture can be seen alone.
//
// The preview is as tall as the panel plus 46 points, between 140 and 300; a panel that runs past the
// bottom fades out over the last 28 points while the picture behind stays whole. The panel hangs under
// the chevron as the real one does, kept 8 points inside both sides. Everything but the mock menu bar
// is one VoiceOver image that names the theme, or says that the panel is hidden.
//
// A view value rebuilt by the section whenever what it shows changes; its only state is where the
// chevron was laid out and how wide the preview is. The panel's visibility lives in the model, so it
// survives a rebuild. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/rgba_color.h"
#include "menubar/os_version_flags.h"
#include "panel/chevron/chevron_count_image.h"
#include "panel/panel_grid_plan.h"
#include "settings/theme/theme_preview_rules.h"
#include "settings/theme/theme_settings_model.h"
#include "settings/theme/theme_wallpaper.h"
#include "themes/panel_theme_resolved.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

// The mock menu bar across the preview's top.
struct PreviewMenuBar {
    static constexpr double kHeight = 24;
    static constexpr double kSpacing = 14;
    static constexpr double kPadding = 12;
    static constexpr double kFontSize = 13;
    static constexpr double kTextOpacity = 0.9;
    static constexpr double kBackgroundOpacity = 0.12;

    std::optional<ChevronPicture> chevron;
    bool pictureShown = false;
    std::optional<ThemePreviewRules::MenuBarAppearance> menuBarAppearance;
    std::optional<double> luminance;
    bool showsBackground = false;
    bool isPanelShown = true;
    std::function<void()> togglePanel;
    std::string space;
    std::function<void(const Rect&)> chevronFrame;

    // Whether the bar's text and icons are black (else white): by the window's scheme without a
    // picture, by the real menu bar's look over one, else by which of black and white contrasts more with
    // the picture's strip (white on a tie).
    static bool usesBlackText(bool pictureShown,
                              std::optional<ThemePreviewRules::MenuBarAppearance> appearance,
                              std::optional<double> luminance, bool darkScheme);

    ui::View body() const;
};

// Eight sample cells standing in for the panel until the read-only panel model exists: the pictures
// given first, then placeholders; the first cell with the notification dot, the second with the focus
// ring, the fifth dimmed and badged as an icon that cannot show.
struct PreviewCells {
    static constexpr int64_t kDotCell = 0;
    static constexpr int64_t kFocusCell = 1;
    static constexpr int64_t kCollateralCell = 4;

    PanelGridPlan plan;
    std::vector<ThemeSettingsModel::PreviewPicture> pictures;
    std::optional<RGBAColor> dotTint;

    // The sample layout: 4 × 2 cells of 30 points, 148 × 80.
    static PanelGridPlan samplePlan();

    ui::View body() const;
};

struct ThemePreview {
    static constexpr double kPanelCorner = 16;
    static constexpr double kExtraHeight = 46;
    static constexpr double kMinimumHeight = 140;
    static constexpr double kMaximumHeight = 300;
    static constexpr double kFade = 28;
    static constexpr double kCorner = 10;
    static constexpr double kBorder = 0.5;
    static constexpr double kPanelFade = 0.15;
    static constexpr double kCaptionSize = 10.5;
    static constexpr double kCaptionLeading = 10;
    static constexpr double kCaptionBottom = 8;
    static constexpr double kCaptionOpacity = 0.92;
    static constexpr double kCaptionShadowOpacity = 0.6;
    static constexpr double kCaptionShadowRadius = 1.5;
    // The name of the space the chevron's frame is measured in.
    static constexpr const char* kSpace = "ThemePreview";

    PanelTheme::Resolved theme;
    std::string presetName;
    // None until the read-only panel model exists: the sample cells show.
    std::shared_ptr<PanelViewModel> panel;
    std::vector<ThemeSettingsModel::PreviewPicture> pictures;
    std::optional<RGBAColor> dotTint;
    std::optional<ThemeWallpaper::Picture> wallpaper;
    std::optional<ChevronPicture> chevron;
    std::optional<ThemePreviewRules::MenuBarAppearance> menuBarAppearance;
    bool showsMenuBarBackground = false;
    bool isPanelShown = true;
    std::function<void()> togglePanel;
    // The backdrop's material follows the Mac's version.
    OSVersionFlags osVersion;

    ui::State<std::optional<Rect>> chevronFrame{std::nullopt};
    ui::State<double> previewWidth{0};

    // The preview's height for a panel `panelHeight` high.
    static double height(double panelHeight);

    ui::View body() const;
};

}  // namespace ombrix
