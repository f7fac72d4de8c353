/*
 * Assembles the Theme section's preview: a mock menu bar laid over a clipped picture of the
 * background and, when shown, the themed panel. `ThemePreview::body` takes the panel size from the
 * live model or the sample plan, then derives the preview height. It places the panel from two
 * states: the chevron frame, which the bar reports, and the preview width, which an outer geometry
 * callback reports. A change in either renders again and moves the panel. The panel content is a
 * closure given to `ThemeBackdropView` over captured copies. `PreviewMenuBar` picks black or white
 * ink by contrast, and the clock schedules its own redraw at each minute.
 */
#include "settings/theme/theme_preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "panel/overflow_panel_view.h"
#include "panel/panel_view_model.h"
#include "panel/views/notification_dot_modifier.h"
#include "render/color.h"
#include "runtime/runtime.h"
#include "runtime/sleep_awaiter.h"
#include "runtime/string_catalog.h"
#include "runtime/task.h"
#include "settings/theme/theme_backdrop_view.h"
#include "settings/theme/theme_background.h"
#include "settings/theme/theme_text.h"
#include "themes/panel_environment_values.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

using render::Color;

// The sample cells' layout.
constexpr double kSampleCell = 30;
constexpr double kSampleIcon = 18;
constexpr double kSampleSpacing = 4;
constexpr double kSamplePadding = 8;
// These caps exceed the fixed 4 × 2 shape set below.
constexpr int64_t kSampleMaxColumns = 5;
constexpr int64_t kSampleMaxRows = 6;
constexpr double kSampleRowHeight = 24;
constexpr double kSampleListIcon = 16;
constexpr double kSampleListWidth = 220;
constexpr double kSampleListSpacing = 2;
constexpr double kSampleListPadding = 6;
constexpr int64_t kSampleCount = 8;
constexpr int64_t kSampleColumns = 4;
constexpr int64_t kSampleRows = 2;
// 4 × 30 cells + 3 × 4 spacing + 2 × 8 padding = 148 wide; 2 × 30 + 4 + 16 = 80 high.
constexpr Size kSampleSize{148, 80};

// A placeholder's corner and inset, and a cell's dot, as fractions of the picture's side.
constexpr double kPlaceholderCorner = 0.22;
constexpr double kPlaceholderInset = 0.12;
constexpr double kPlaceholderOpacity = 0.8;
constexpr double kDotFraction = 0.3;
constexpr double kMinimumDot = 6;
constexpr double kDotOverhang = 2;
constexpr double kFocusCorner = 8;
constexpr double kFocusWidth = 2;
constexpr double kBadgeSize = 8;
constexpr double kBadgeShift = 3;

// The status icons beside the clock.
const char* const kStatusSymbols[] = {"wifi", "battery.100percent", "switch.2"};
// WCAG's offset of the relative luminance in a contrast ratio.
constexpr double kContrastOffset = 0.05;
constexpr auto kMinute = std::chrono::minutes(1);

// Hours and minutes of the local time, with the simulated Mac's 24-hour clock.
std::string clockText() {
    const Clock& clock = Runtime::current().clock();
    // Keeps the first five characters of the local time of day.
    return clock.date().timeOfDay(clock.localUtcOffset()).substr(0, 5);
}

// The time until the local clock next turns a minute.
Duration untilNextMinute() {
    const Clock& clock = Runtime::current().clock();
    // Adding the UTC offset makes minute boundaries fall on local minutes. The remainder can be
    // negative, so it is shifted up one minute. At 12:03:40 local, into = 40 s and the wait is 20
    // s; a remainder of −20 s becomes 40 s, also a 20 s wait.
    const Duration local = clock.date().sinceEpoch + clock.localUtcOffset();
    const Duration into = local % Duration(kMinute);
    return Duration(kMinute) - (into < Duration::zero() ? into + Duration(kMinute) : into);
}

// Shows the local time and turns with each minute.
struct PreviewClock {
    // Its value is never shown; raising it only forces the clock to render again.
    ui::State<int64_t> turns{0};

    // Sleeps to each minute boundary and bumps the counter, and stops once `sleepFor` yields
    // false.
    static Task<void> tick(ui::State<int64_t> turns) {
        while (co_await sleepFor(untilNextMinute())) {
            turns.set(turns.get() + 1);
        }
    }

    ui::View body() const {
        (void)turns.get();  // redrawn on each turn
        // A copy of the state handle goes into the task closure, so the ticker is tied to this
        // view's task.
        const ui::State<int64_t> held = turns;
        return ui::text(clockText())
            .font(ui::Font::system(PreviewMenuBar::kFontSize, render::FontWeight::medium).monospacedDigit())
            .task([held] { return tick(held); });
    }
};

ui::View cellPicture(const PreviewCells& cells, int64_t index, double side) {
    // Indices past the given pictures fall back to placeholders.
    if (index < static_cast<int64_t>(cells.pictures.size())) {
        const ThemeSettingsModel::PreviewPicture& picture = cells.pictures[static_cast<std::size_t>(index)];
        // Template images take the primary foreground colour; the others keep their own colours.
        return ui::View(ui::image(picture.image)
                            .renderingMode(picture.isTemplate ? ui::ImageRenderingMode::asTemplate
                                                              : ui::ImageRenderingMode::original)
                            .resizable()
                            .interpolation(ui::ImageInterpolation::high))
            .aspectRatio(ui::ContentMode::fit)
            .foregroundStyle(ui::ShapeStyle::primary())
            .frame(side, side);
    }
    // For an 18-point side the placeholder has a 3.96-point corner and a 2.16-point inset on each
    // side.
    return ui::Shape::roundedRectangle(kPlaceholderCorner * side, ui::RoundedCornerStyle::continuous)
        .fill(ui::ShapeStyle::primary().opacity(kPlaceholderOpacity))
        .padding(kPlaceholderInset * side)
        .frame(side, side);
}

}  // namespace

bool PreviewMenuBar::usesBlackText(bool pictureShown,
                                   std::optional<ThemePreviewRules::MenuBarAppearance> appearance,
                                   std::optional<double> luminance, bool darkScheme) {
    if (!pictureShown) {
        return !darkScheme;
    }
    // The real menu bar's appearance, when known, outranks the measured luminance.
    if (appearance) {
        return *appearance == ThemePreviewRules::MenuBarAppearance::light;
    }
    if (!luminance) {
        return !darkScheme;
    }
    // Black text contrasts by L' / 0.05, white by 1.05 / L'.
    const double shifted = *luminance + kContrastOffset;
    // Example: luminance 0.2 gives shifted 0.25, so white scores 1.05 / 0.25 = 4.2 and black
    // scores 0.25 / 0.05 = 5, and black wins. The switch falls near luminance 0.179, where
    // shifted² = 0.0525. On an exact tie the comparison is false, giving white.
    return (1 + kContrastOffset) / shifted < shifted / kContrastOffset;
}

ui::View PreviewMenuBar::body() const {
    const bool dark = ui::environment().colorScheme == ui::ColorScheme::dark;
    const bool black = usesBlackText(pictureShown, menuBarAppearance, luminance, dark);
    const Color ink = (black ? Color::black() : Color::white()).withAlpha(kTextOpacity);

    // The zero-length leading spacer pushes the chevron and status icons to the trailing edge.
    std::vector<ui::View> row{ui::spacer(0)};
    if (chevron) {
        const std::string label =
            localized(isPanelShown ? "theme.preview.hidePanel" : "theme.preview.showPanel");
        // The frame callback works on a copy of the caller's callback, and an empty `togglePanel`
        // is replaced by a no-op so the button always has an action.
        const std::function<void(const Rect&)> report = chevronFrame;
        row.push_back(
            ui::button(
                ui::View(ui::image(chevron->image).renderingMode(ui::ImageRenderingMode::asTemplate))
                    .contentShape(ui::Shape::rectangle()),
                togglePanel ? togglePanel : [] {})
                .environment(ui::buttonStyleKey, ui::ButtonStyle::plain)
                .help(label)
                .accessibilityLabel(label)
                .onGeometryChange(ui::CoordinateSpace::named(space), [report](const Rect& frame) {
                    // Calling an empty `std::function` would throw, so a missing callback is
                    // skipped.
                    if (report) {
                        report(frame);
                    }
                }));
    }
    std::vector<ui::View> status;
    for (const char* name : kStatusSymbols) {
        status.push_back(ui::symbol(name));
    }
    status.push_back(PreviewClock{});
    // The status icons and clock are hidden from VoiceOver; only the chevron button is exposed.
    row.push_back(
        ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(status)).accessibilityHidden());

    return ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(row))
        .font(ui::Font::system(kFontSize, render::FontWeight::medium))
        .foregroundStyle(ui::ShapeStyle::color(ink))
        .padding(ui::Edges::horizontal, kPadding)
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .minHeight = kHeight, .maxHeight = kHeight})
        .background(ui::ShapeStyle::color(showsBackground ? Color::white().withAlpha(kBackgroundOpacity)
                                                          : Color::clear()));
}

// One page with no overflow, search band or page bar, so `slotFrame` yields bare grid cells inside
// the fixed size.
PanelGridPlan PreviewCells::samplePlan() {
    PanelGridPlan plan;
    plan.style = PanelStyle::grid;
    plan.grid = PanelLayout{.cell = kSampleCell,
                            .icon = kSampleIcon,
                            .spacing = kSampleSpacing,
                            .padding = kSamplePadding,
                            .maxColumns = kSampleMaxColumns,
                            .maxRows = kSampleMaxRows};
    plan.list = PanelListMetrics{.rowHeight = kSampleRowHeight,
                                 .icon = kSampleListIcon,
                                 .width = kSampleListWidth,
                                 .spacing = kSampleListSpacing,
                                 .padding = kSampleListPadding};
    plan.count = kSampleCount;
    plan.shape = PanelGridPlan::Shape{kSampleColumns, kSampleRows};
    plan.overflow = PanelGridPlan::Overflow::none();
    plan.pageCount = 1;
    plan.searchBand = 0;
    plan.pageBar = 0;
    plan.size = kSampleSize;
    return plan;
}

ui::View PreviewCells::body() const {
    const ui::EnvironmentValues& environment = ui::environment();
    const ui::ShapeStyle focusRing = environment[panelFocusRing];
    const double collateral = environment[panelCollateralOpacity];
    const double side = plan.grid.icon;
    // For the sample's 18-point icon, round(0.3 × 18) = 5, which is raised to the 6-point minimum.
    const double dot = std::max(kMinimumDot, std::round(kDotFraction * side));
    std::vector<ui::View> cells;
    for (int64_t i = 0; i < plan.count; ++i) {
        // Each cell is placed by offsetting its slot frame inside a top-leading stack, matching
        // the plan's coordinates.
        const Rect slot = plan.slotFrame(i);
        ui::View picture =
            notificationDot(cellPicture(*this, i, side), i == kDotCell, dot, dotTint, kDotOverhang);
        // The environment supplies the dimming, and the badge sits at the bottom-trailing corner,
        // pushed 3 points outward.
        if (i == kCollateralCell) {
            picture = std::move(picture)
                          .opacity(collateral)
                          .overlay(ui::symbol("exclamationmark.circle.fill")
                                       .font(ui::Font::system(kBadgeSize, render::FontWeight::bold))
                                       .symbolRenderingMode(ui::SymbolRenderingMode::hierarchical)
                                       .foregroundStyle(ui::ShapeStyle::secondary())
                                       .offset(kBadgeShift, kBadgeShift),
                                   ui::Alignment::bottomTrailing());
        }
        std::vector<ui::View> layers{std::move(picture)};
        // The ring is stroked inside the slot's frame, over the picture.
        if (i == kFocusCell) {
            layers.push_back(ui::Shape::roundedRectangle(kFocusCorner, ui::RoundedCornerStyle::continuous)
                                 .strokeBorder(focusRing, {.lineWidth = kFocusWidth}));
        }
        cells.push_back(ui::zstack(ui::Alignment::center(), std::move(layers))
                            .frame(slot.width(), slot.height())
                            .offset(slot.minX(), slot.minY()));
    }
    return ui::zstack(ui::Alignment::topLeading(), std::move(cells))
        .frame(plan.size.width, plan.size.height, ui::Alignment::topLeading());
}

double ThemePreview::height(double panelHeight) {
    // Panel 80 gives 126, raised to 140; panel 200 gives 246; panel 300 gives 346, cut to 300.
    return std::clamp(panelHeight + kExtraHeight, kMinimumHeight, kMaximumHeight);
}

ui::View ThemePreview::body() const {
    const ui::EnvironmentValues& environment = ui::environment();
    const bool reduceMotion = environment.accessibilityReduceMotion;
    const PanelGridPlan sample = PreviewCells::samplePlan();
    // The live model's preferred size wins; without a model the sample's 148 × 80 is used.
    const Size panelSize = panel ? panel->preferredSize() : sample.size;
    const double previewHeight = height(panelSize.height);
    // Both states are empty or zero on the first render and are filled by the geometry callbacks
    // below, which then move the panel.
    const Point origin = ThemePreviewRules::panelOrigin(chevronFrame.get(), panelSize,
                                                        Size{previewWidth.get(), previewHeight});

    // The closure captures copies of these values rather than reading from this view value when
    // the backdrop builds its content.
    const std::shared_ptr<PanelViewModel> model = panel;
    const std::vector<ThemeSettingsModel::PreviewPicture> samplePictures = pictures;
    const std::optional<RGBAColor> tint = dotTint;
    const PanelTheme::Resolved shown = theme;
    const OSVersionFlags version = osVersion;
    ui::View panelView = ui::View(ThemeBackdropView{.theme = theme,
                                                    .cornerRadius = kPanelCorner,
                                                    .content = [model, samplePictures, tint, shown, version,
                                                                sample]() -> ui::View {
                                                        if (model) {
                                                            // A null `theme` together with `themeOverride` makes
                                                            // the panel view draw the theme being edited.
                                                            return OverflowPanelView{.model = model,
                                                                                     .theme = nullptr,
                                                                                     .themeOverride = shown,
                                                                                     .isPreview = true,
                                                                                     .osVersion = version};
                                                        }
                                                        return PreviewCells{sample, samplePictures, tint};
                                                    },
                                                    .osVersion = osVersion})
                             .frame(panelSize.width, panelSize.height)
                             .allowsHitTesting(false)
                             .offset(origin.x, origin.y)
                             .transition(ui::Transition::opacity);

    std::optional<ui::Animation> fade;
    // With Reduce Motion the panel appears and disappears without animation.
    if (!reduceMotion) {
        fade = ui::Animation::easeOut(kPanelFade);
    }
    // Only the panel fades at the bottom edge, and only when it runs past it.
    ui::Gradient mask({{Color::black(), 0}, {Color::black(), 1}});
    // Example: a 280-point panel gives a 300-point preview. If the origin were 24, 304 > 300 and
    // the fade begins at 1 − 28/300 ≈ 0.907. A 140-point preview with a panel ending at 110 keeps
    // the solid mask.
    if (previewHeight < panelSize.height + origin.y) {
        mask = ui::Gradient(
            {{Color::black(), 0}, {Color::black(), 1 - kFade / previewHeight}, {Color::clear(), 1}});
    }
    // The animation is keyed on `isPanelShown`, so only showing or hiding the panel fades it.
    ui::View content = ui::zstack(ui::Alignment::topLeading(),
                                  {ThemeBackground{wallpaper}, ui::when(isPanelShown, std::move(panelView))})
                           .animation(fade, isPanelShown)
                           .frame(ui::FrameLimits{.minWidth = 0,
                                                  .maxWidth = ui::kInfinity,
                                                  .minHeight = previewHeight,
                                                  .maxHeight = previewHeight},
                                  ui::Alignment::top())
                           .mask(ui::color(ui::ShapeStyle::linearGradient(
                               std::move(mask), ui::UnitPoint::top(), ui::UnitPoint::bottom())));

    // The caption is the sample text without a model, the wallpaper wording over a picture, or the
    // plain wording otherwise.
    const char* captionKey = !panel      ? "theme.preview.sample"
                             : wallpaper ? "theme.preview.caption.wallpaper"
                                         : "theme.preview.caption";
    ui::View caption = ui::text(localized(captionKey)).font(ui::Font::system(kCaptionSize));
    // Over a picture, white text with a dark shadow stays readable on any colours.
    if (wallpaper) {
        caption = std::move(caption)
                      .foregroundStyle(ui::ShapeStyle::color(Color::white().withAlpha(kCaptionOpacity)))
                      .shadow(Color::black().withAlpha(kCaptionShadowOpacity), kCaptionShadowRadius);
    } else {
        caption = std::move(caption).foregroundStyle(ui::ShapeStyle::secondary());
    }

    std::string label;
    // The hidden panel takes precedence over the theme name in the VoiceOver label.
    if (!isPanelShown) {
        label = localized("theme.preview.hidden.a11y");
    } else if (wallpaper) {
        label = ThemeText::wallpaperPreviewLabel(presetName);
    } else {
        label = ThemeText::previewLabel(presetName);
    }

    const ui::Shape outline = ui::Shape::roundedRectangle(kCorner, ui::RoundedCornerStyle::continuous);
    ui::View picture =
        std::move(content)
            .background(ThemeBackground{wallpaper})
            .clipShape(outline)
            .overlay(std::move(caption).padding(ui::EdgeInsets{0, kCaptionLeading, kCaptionBottom, 0}),
                     ui::Alignment::bottomLeading())
            .overlay(outline.strokeBorder(ui::ShapeStyle::separator(), {.lineWidth = kBorder}))
            .accessibilityElement()
            .accessibilityLabel(std::move(label))
            .accessibilityAddTraits(ui::AccessibilityTrait::image);

    // Each setter compares before writing, so an unchanged frame or width does not set off another
    // render.
    const ui::State<std::optional<Rect>> chevronState = chevronFrame;
    const ui::State<double> widthState = previewWidth;
    ui::View bar = ui::View(PreviewMenuBar{.chevron = chevron,
                                           .pictureShown = wallpaper.has_value(),
                                           .menuBarAppearance = wallpaper ? menuBarAppearance : std::nullopt,
                                           .luminance = wallpaper ? wallpaper->stripLuminance : std::nullopt,
                                           .showsBackground = showsMenuBarBackground,
                                           .isPanelShown = isPanelShown,
                                           .togglePanel = togglePanel,
                                           .space = kSpace,
                                           .chevronFrame =
                                               [chevronState](const Rect& frame) {
                                                   if (chevronState.get() != frame) {
                                                       chevronState.set(frame);
                                                   }
                                               }})
                       .clipShape(ui::Shape::unevenRoundedRectangle(
                           ui::CornerRadii{.topLeading = kCorner, .topTrailing = kCorner},
                           ui::RoundedCornerStyle::continuous));
    // `coordinateSpace(kSpace)` names this view's space, so the chevron's reported frame is
    // relative to the preview's top-left corner, where `panelOrigin` places the panel.
    return std::move(picture)
        .overlay(std::move(bar), ui::Alignment::top())
        .onGeometryChange(ui::CoordinateSpace::local(),
                          [widthState](const Rect& frame) {
                              if (widthState.get() != frame.width()) {
                                  widthState.set(frame.width());
                              }
                          })
        .coordinateSpace(kSpace);
}

}  // namespace ombrix
