/*
 * Builds the list style's rows and the column that holds them. Each PanelListRow reads its live
 * cell and the model's plan, drag, rename and focus to choose its picture, texts, fill and
 * outline, and sends mouse, keyboard and VoiceOver actions through PanelCellInteraction. AddAppRow
 * draws the add entry and opens the model's picker. PanelListView puts the rows in order under
 * stable identities and either pads the column to fill the panel or wraps it in a vertical scroll
 * view, as the plan's overflow says.
 */
#include "panel/panel_list_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "panel/panel_cell_interaction.h"
#include "panel/panel_view_model.h"
#include "panel/views/add_symbol.h"
#include "panel/views/notification_dot_modifier.h"
#include "panel/views/panel_press_area.h"
#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace Cells = PanelCellInteraction;

namespace {

ui::Shape listRowPlate() {
    return ui::Shape::roundedRectangle(PanelListRow::kCornerRadius, ui::RoundedCornerStyle::continuous);
}

// The padding, full-width frame and rounded background every row shares.
ui::View listRowFrame(ui::View content, double rowHeight, ui::ShapeStyle fill) {
    // The row is fixed to the list's row height, stretches to the full width and keeps its content
    // on the leading edge, so every row's plate has the same size.
    return content.padding(ui::Edges::horizontal, PanelListRow::kSidePadding)
        .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .minHeight = rowHeight, .maxHeight = rowHeight},
               ui::Alignment::leading())
        .background(listRowPlate().fill(std::move(fill)));
}

render::StrokeStyle listRowRing() {
    render::StrokeStyle ring;
    ring.lineWidth = Cells::kFocusRingWidth;
    return ring;
}

}  // namespace

double PanelListRow::glyphColumnWidth(double icon) {
    return std::round(kColumnShare * icon);
}

Size PanelListRow::glyphSize(Size natural, double icon) {
    const double maxWidth = glyphColumnWidth(icon);
    const double maxHeight = icon;
    const double w = natural.width;
    const double h = natural.height;
    if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && maxWidth > 0 && maxHeight > 0) {
        // The smallest of the two ratios and 1 wins, so a picture only ever shrinks: a 40 by 20
        // picture at icon 20 (column 30) gets scale min(0.75, 1.0, 1) = 0.75 and is drawn at 30 by
        // 15.
        const double scale = std::min({maxWidth / w, maxHeight / h, 1.0});
        return Size{w * scale, h * scale};
    }
    // A zero, negative or non-finite size falls back to a square of the icon side, since the
    // column is never narrower than a positive icon; a non-positive icon gives a zero square.
    const double side = std::max(std::min(icon, maxWidth), 0.0);
    return Size{side, side};
}

double PanelListRow::dotDiameter(double icon) {
    return std::max(std::round(kDotShare * icon), kMinimumDot);
}

ui::View PanelListRow::body() const {
    // Without a model the row draws nothing.
    if (!model) {
        return ui::View();
    }
    const PanelCell& shown = cell.get();
    const ui::EnvironmentValues& environment = ui::environment();
    const PanelListMetrics& metrics = model->plan().list;
    const double column = glyphColumnWidth(metrics.icon);
    const Size size = glyphSize(Size{shown.image.pointWidth(), shown.image.pointHeight()}, metrics.icon);
    const bool dragSource = Cells::isDragSource(shown, *model);
    const std::optional<PanelDrag>& drag = model->reorder().drag();
    // The dragged row's fill changes while the drag hovers over the menu bar; no other row reacts
    // to where the drag is.
    const bool overMenuBar = dragSource && drag && drag->isOverMenuBar;
    PanelRenaming* rename = model->rename();
    const bool isRenamed = rename && rename->renamedCellID() == shown.id;

    // The picture is drawn at the smaller side of its fitted size and dimmed as a drag source or a
    // collateral cell asks.
    ui::View glyph =
        Cells::picture(shown, std::min(size.width, size.height))
            .frame(size.width, size.height)
            .opacity(Cells::pictureOpacity(shown, dragSource, environment[panelCollateralOpacity]));
    // The dot and the collateral badge are dropped while the row is the drag source.
    glyph = notificationDot(glyph, shown.showsNotificationDot && !dragSource, dotDiameter(metrics.icon),
                            model->dotColor(), kDotOverhang);
    if (shown.isCollateral && !dragSource) {
        glyph = Cells::collateralBadge(glyph, kBadgeOffset);
    }
    // Every glyph sits in the same column width, so the names start at one x whatever the
    // picture's proportions.
    glyph = glyph.frame(column, metrics.icon);

    const PanelCellText::Input input = shown.textInput();
    std::vector<ui::View> texts{
        ui::text(shown.name).lineLimit(1).truncationMode(ui::TruncationMode::tail).layoutPriority(1)};
    // The second text is the item's own label, added only for non-system items whose label differs
    // from the app name; it has no layout priority, so it truncates before the name does.
    if (!input.isSystemItem && input.itemLabel != shown.appName) {
        texts.push_back(ui::text(input.itemLabel)
                            .lineLimit(1)
                            .truncationMode(ui::TruncationMode::tail)
                            .foregroundStyle(PanelSecondaryText::in(environment)));
    }
    // While renamed the texts are invisible but keep their space, so the row does not change size
    // under the rename field.
    const double textOpacity = isRenamed ? 0.0 : dragSource ? Cells::kDragSourceOpacity : 1.0;
    ui::View textGroup = ui::hstack(std::move(texts)).opacity(textOpacity);

    ui::View row = listRowFrame(ui::hstack(ui::VerticalAlignment::center, kSpacing,
                                           {std::move(glyph), std::move(textGroup), ui::spacer()}),
                                metrics.rowHeight,
                                Cells::fill(dragSource, overMenuBar, isPressed.get(), isHovered.get()));
    const ui::Shape plate = listRowPlate();
    // The drag source gets a dashed border instead of the focus ring, in the separator style under
    // increased contrast and the tertiary style otherwise.
    if (dragSource) {
        const bool increased = environment.colorSchemeContrast == ui::ColorSchemeContrast::increased;
        row = row.overlay(plate.strokeBorder(
            increased ? ui::ShapeStyle::separator() : ui::ShapeStyle::tertiary(), AddSymbol::dashes()));
    } else if (model->focusedIndex() == index && !isRenamed) {
        row = row.overlay(plate.strokeBorder(environment[panelFocusRing], listRowRing()));
    }
    // Hits follow the rounded plate, not the bare text and glyph.
    row = row.contentShape(plate);

    const Cells::ViewState state{isHovered, isPressed, hasAccessibilityFocus, anchor.get()};
    if (!model->isReadOnly()) {
        // The mouse area is given the picture's drawn size and shares the row's hover, press,
        // VoiceOver focus and anchor state.
        row = row.overlay(ui::representable(Cells::mouseArea(shown, model, state, size)));
    }
    row = Cells::accessibleAndReacting(row, shown, index, model, state);
    if (isRenamed) {
        // Outside the row's element, so that VoiceOver and the pointer reach the field itself.
        row = row.overlay(rename->rowField(osVersion).padding(ui::EdgeInsets{
                              .leading = column + kSpacing + kSidePadding, .trailing = kRenameTrailingInset}),
                          ui::Alignment::leading());
    }
    return row;
}

ui::View AddAppRow::body() const {
    if (!model) {
        return ui::View();
    }
    const ui::EnvironmentValues& environment = ui::environment();
    const PanelListMetrics& metrics = model->plan().list;
    // The same title serves as the visible label and the VoiceOver label; the hint is both the
    // tooltip and the VoiceOver hint.
    const std::string title = localized("panel.addCell.label");
    const std::string hint = localized("Add an app to Ombrix");
    ui::View row =
        listRowFrame(ui::hstack(ui::VerticalAlignment::center, PanelListRow::kSpacing,
                                {
                                    ui::View(AddSymbol{metrics.icon})
                                        .frame(PanelListRow::glyphColumnWidth(metrics.icon), metrics.icon),
                                    ui::text(title).lineLimit(1).truncationMode(ui::TruncationMode::tail),
                                    ui::spacer(),
                                }),
                     metrics.rowHeight, Cells::fill(false, false, isPressed.get(), isHovered.get()));
    const ui::Shape plate = listRowPlate();
    if (isFocused) {
        row = row.overlay(plate.strokeBorder(environment[panelFocusRing], listRowRing()));
    }
    row = row.contentShape(plate);

    // The click and VoiceOver closures hold the model only weakly and do nothing once it is gone.
    const std::weak_ptr<PanelViewModel> weak = model;
    const auto showPicker = [weak] {
        if (auto held = weak.lock()) {
            held->showPicker();
        }
    };
    // Copies of the state handles let the press area's closures set hover and press after this
    // body returns.
    const ui::State<bool> hovered = isHovered;
    const ui::State<bool> pressed = isPressed;
    if (!model->isReadOnly()) {
        PanelPressArea area;
        area.toolTip = hint;
        area.toolTipAppearance = environment[panelTooltipAppearance];
        area.onHover = [hovered](bool on) { hovered.set(on); };
        area.onPress = [pressed](bool on) { pressed.set(on); };
        area.onClick = showPicker;
        row = row.overlay(ui::representable(std::move(area)));
    }
    // The highlight helper gets the model's show count together with the hover and press states;
    // VoiceOver's action calls the same closure as a click.
    return Cells::forgettingHighlightOnShow(row, model->showCount(), hovered, pressed)
        .accessibilityElement()
        .accessibilityLabel(title)
        .accessibilityHint(hint)
        .accessibilityAddTraits(ui::AccessibilityTrait::button)
        .accessibilityAction(showPicker);
}

ui::ViewId PanelListView::rowID(const MenuBarItemKey& key) {
    // The identity joins the key's owner and discriminator with a slash; the list and scrollTarget
    // both use it, so a scroll request finds the row it names.
    return ui::ViewId(key.ownerID + "/" + key.discriminator);
}

std::optional<ui::ViewId> PanelListView::scrollTarget(const PanelViewModel& model,
                                                      std::optional<int64_t> focus) {
    // No focus, or a negative one, scrolls nowhere.
    if (!focus || *focus < 0) {
        return std::nullopt;
    }
    const std::vector<PanelCell>& cells = model.cells();
    const auto count = static_cast<int64_t>(cells.size());
    if (*focus < count) {
        return rowID(cells[static_cast<std::size_t>(*focus)].id);
    }
    // The index one past the last cell names the add row, but only while the panel shows it; any
    // larger index scrolls nowhere.
    if (*focus == count && model.showsAddCell()) {
        return ui::ViewId(kAddRowID);
    }
    return std::nullopt;
}

ui::View PanelListView::body() const {
    if (!model) {
        return ui::View();
    }
    const PanelGridPlan& plan = model->plan();
    const PanelListMetrics& metrics = plan.list;
    // Only the list of cells: each row observes its own cell.
    const std::vector<ObservedPanelCell>& cells = model->observedCells();
    std::vector<std::pair<ui::ViewId, ui::View>> rows;
    // One place more than the cells, for the add row.
    rows.reserve(cells.size() + 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        rows.emplace_back(
            rowID(cells[i].peek().id),
            ui::View(PanelListRow{
                .index = static_cast<int64_t>(i), .cell = cells[i], .model = model, .osVersion = osVersion}));
    }
    if (model->showsAddCell()) {
        rows.emplace_back(
            ui::ViewId(kAddRowID),
            ui::View(AddAppRow{.model = model,
                               .isFocused = model->focusedIndex() == static_cast<int64_t>(cells.size())}));
    }
    ui::View stack =
        ui::vstack(ui::HorizontalAlignment::leading, metrics.spacing, {ui::forEach(std::move(rows))});
    // Anything other than a vertical overflow draws the column padded, filling the panel and
    // pinned to its top, with nothing to scroll.
    if (plan.overflow.kind != PanelGridPlan::Overflow::Kind::scrollVertical) {
        return stack.padding(metrics.padding)
            .frame(ui::FrameLimits{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity},
                   ui::Alignment::top());
    }
    const ui::ScrollIndicatorVisibility indicators = model->usesLegacyScrollers()
                                                         ? ui::ScrollIndicatorVisibility::never
                                                         : ui::ScrollIndicatorVisibility::automatic;
    // The vertical padding gives kContentMargin to the scroll view's content margins, so the total
    // stays the list padding: 6 − 2 + 2 = 6 points at top and bottom.
    return ui::scrollView(ui::Axes::vertical,
                          stack
                              .padding(ui::EdgeInsets{.top = metrics.padding - kContentMargin,
                                                      .leading = metrics.padding,
                                                      .bottom = metrics.padding - kContentMargin,
                                                      .trailing = metrics.padding})
                              .frame(ui::FrameLimits{.maxWidth = ui::kInfinity}, ui::Alignment::leading()))
        .contentMargins(ui::EdgeInsets{.top = kContentMargin, .bottom = kContentMargin})
        .scrollIndicators(indicators);
}

}  // namespace ombrix
