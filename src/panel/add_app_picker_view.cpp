/*
 * Builds the add picker page from the panel view model's add model. The page stacks a header, the
 * candidate list and, when allowed, a footer. The list turns each candidate into a CandidateRow
 * that carries its position, which is compared with the add model's focused index. Every button,
 * click and accessibility action holds the model only weakly and calls into the add model (add,
 * leavePicker, manageInSettings) only while the model still exists. Hover, press and scroll
 * position are ui::State values captured by the closures that change them.
 */
#include "panel/add_app_picker_view.h"

#include <string>
#include <utility>
#include <vector>

#include "item-rows/system_item_tile_view.h"
#include "panel/panel_view_model.h"
#include "panel/views/panel_press_area.h"
#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/image_view.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace {

using FocusChange = std::function<void(const std::optional<int64_t>&, const std::optional<int64_t>&)>;
using ShowCountChange = std::function<void(const int64_t&, const int64_t&)>;

// kFillWidth stretches only across; kFill stretches both ways, for the notice and the page.
const ui::FrameLimits kFillWidth{.maxWidth = ui::kInfinity};
const ui::FrameLimits kFill{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity};

// A one-point separator line across the band.
ui::View separatorLine() {
    // A width of none leaves the width to the parent, so the line spans the band at a height of
    // one point.
    return ui::color(ui::ShapeStyle::separator()).frame(std::nullopt, 1.0);
}

// The row's click and its VoiceOver action share this closure, so both add the same id. It holds
// the model weakly, so a row left over after the model is gone does nothing when used.
std::function<void()> adder(const std::weak_ptr<PanelViewModel>& weak, const std::string& id) {
    return [weak, id] {
        if (auto held = weak.lock()) {
            held->add().add(id);
        }
    };
}

}  // namespace

ui::View CandidateRow::body() const {
    // Without a model there is nothing to read, so the row draws nothing.
    if (!model) {
        return ui::View();
    }
    const ui::EnvironmentValues& environment = ui::environment();
    // The metrics give the icon side, row height, spacing and padding shared by every row.
    const PanelListMetrics metrics = model->add().listMetrics();
    const ui::Shape plate = ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous);

    // A system item's picture is its tile, drawn at the same size as an app's icon.
    ui::View picture;
    // A tile wins over an icon. With neither, the picture stays empty but is still framed to the
    // icon square, so the names stay lined up.
    if (candidate.tile) {
        picture = SystemItemTileView{.tile = *candidate.tile, .side = metrics.icon};
    } else if (candidate.icon) {
        picture = ui::image(*candidate.icon)
                      .resizable()
                      .interpolation(ui::ImageInterpolation::high)
                      .aspectRatio(ui::ContentMode::fit);
    }
    std::vector<ui::View> texts{
        ui::text(candidate.name).lineLimit(1).truncationMode(ui::TruncationMode::tail)};
    // A note adds a smaller second line, and it also serves as the tooltip and the accessibility
    // value.
    if (candidate.note) {
        texts.push_back(ui::text(*candidate.note)
                            .font(ui::TextStyle::caption2)
                            .foregroundStyle(PanelSecondaryText::in(environment))
                            .lineLimit(1)
                            .truncationMode(ui::TruncationMode::tail));
    }
    ui::ShapeStyle fill = ui::ShapeStyle::clear();
    // Pressed outranks hovered, so a pressed row shows 0.16 opacity even while it is hovered,
    // rather than 0.10.
    if (isPressed.get()) {
        fill = ui::ShapeStyle::primary().opacity(kPressedOpacity);
    } else if (isHovered.get()) {
        fill = ui::ShapeStyle::primary().opacity(kHoveredOpacity);
    }
    // The first frame stretches the row across with its content leading; the second fixes its
    // height to the metrics' row height.
    ui::View row =
        ui::hstack(ui::VerticalAlignment::center, kSpacing,
                   {picture.frame(metrics.icon, metrics.icon),
                    ui::vstack(ui::HorizontalAlignment::leading, 0.0, std::move(texts)), ui::spacer(0.0)})
            .padding(ui::EdgeInsets{0, kSidePadding, 0, kSidePadding})
            .frame(kFillWidth, ui::Alignment::leading())
            .frame(std::nullopt, metrics.rowHeight, ui::Alignment::leading())
            .background(plate.fill(fill));
    // An unset focus never equals an index, so no row draws the ring. strokeBorder keeps the ring
    // inside the rounded plate.
    if (model->add().focusedIndex() == index) {
        render::StrokeStyle ring;
        ring.lineWidth = kFocusRingWidth;
        ring.miterLimit = render::StrokeStyle::kDefaultMiterLimit;
        row = row.overlay(plate.strokeBorder(environment[panelFocusRing], ring));
    }
    // Hit testing follows the rounded plate rather than the row's bounding box.
    row = row.contentShape(plate);

    const std::weak_ptr<PanelViewModel> weak = model;
    // The state values are copied into the closures so the press area can still set them after
    // this body call has returned.
    const ui::State<bool> hovered = isHovered;
    const ui::State<bool> pressed = isPressed;
    PanelPressArea area;
    area.toolTip = candidate.note;
    area.toolTipAppearance = environment[panelTooltipAppearance];
    area.onHover = [hovered](bool on) { hovered.set(on); };
    area.onPress = [pressed](bool on) { pressed.set(on); };
    area.onClick = adder(weak, candidate.id);
    return row.overlay(ui::representable(std::move(area)))
        .onChange(model->showCount(), ShowCountChange([hovered, pressed](const int64_t&, const int64_t&) {
                      hovered.set(false);
                      pressed.set(false);
                  }))
        .accessibilityElement()
        .accessibilityLabel(candidate.name)
        .accessibilityValue(candidate.note.value_or(""))
        .accessibilityHint(candidate.tile ? localized("system.add.a11y.hint")
                                          : localized("Add an app to Ombrix"))
        .accessibilityAddTraits(ui::AccessibilityTrait::button)
        .accessibilityAction(adder(weak, candidate.id));
}

ui::View AddAppPickerView::header() const {
    const std::weak_ptr<PanelViewModel> weak = model;
    // The back button holds the model weakly and asks the add model to leave the picker.
    ui::View back = ui::button(ui::symbol("chevron.left")
                                   .font(ui::Font::system(kBackFontSize, render::FontWeight::semibold))
                                   .frame(kBackSide, kBackSide)
                                   .contentShape(ui::Shape::rectangle()),
                               [weak] {
                                   if (auto held = weak.lock()) {
                                       held->add().leavePicker();
                                   }
                               })
                        .environment(ui::buttonStyleKey, ui::ButtonStyle::borderless)
                        .accessibilityLabel(localized("Back"));
    // The title is marked as a header for VoiceOver; the separator sits on the band's bottom edge.
    return ui::hstack(ui::VerticalAlignment::center, kHeaderSpacing,
                      {std::move(back),
                       ui::text(localized("Add to Ombrix"))
                           .font(ui::TextStyle::headline)
                           .lineLimit(1)
                           .accessibilityAddTraits(ui::AccessibilityTrait::header),
                       ui::spacer(0.0)})
        .padding(ui::EdgeInsets{0, kHeaderPadding, 0, kHeaderPadding})
        .frame(std::nullopt, kBandHeight)
        .overlay(separatorLine(), ui::Alignment::bottom());
}

ui::View AddAppPickerView::list() const {
    const PanelAddModel& add = model->add();
    const PanelListMetrics metrics = add.listMetrics();
    const std::vector<AddCandidate>& candidates = add.candidates();
    // With no candidates, a centred notice of up to two lines fills the page instead of rows.
    if (candidates.empty()) {
        return ui::text(localized("No other app shows a menu bar icon"))
            .font(ui::TextStyle::callout)
            .foregroundStyle(PanelSecondaryText::in(ui::environment()))
            .lineLimit(kNoticeLines)
            .multilineTextAlignment(ui::TextAlignment::center)
            .frame(kFill)
            .padding(metrics.padding);
    }
    std::vector<std::pair<ui::ViewId, ui::View>> rows;
    rows.reserve(candidates.size());
    // Rows are keyed by candidate id so that scrollTo can find a row by its id. The index is the
    // row's place in this list, which the focus ring compares against.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        rows.emplace_back(ui::ViewId(candidates[i].id),
                          ui::View(CandidateRow{
                              .candidate = candidates[i], .index = static_cast<int64_t>(i), .model = model}));
    }
    ui::View stack =
        ui::vstack(ui::HorizontalAlignment::leading, metrics.spacing, {ui::forEach(std::move(rows))})
            .padding(metrics.padding);
    // Eight candidates or fewer stand still at the top; nine or more go into the scroll view.
    if (candidates.size() <= kMaxStillRows) {
        return stack.frame(kFill, ui::Alignment::top());
    }
    const std::weak_ptr<PanelViewModel> weak = model;
    const ui::State<ui::ScrollPosition> scroll = position;
    return ui::scrollView(ui::Axes::vertical, stack.frame(kFillWidth, ui::Alignment::leading()))
        .scrollIndicators(model->usesLegacyScrollers() ? ui::ScrollIndicatorVisibility::never
                                                       : ui::ScrollIndicatorVisibility::automatic)
        .scrollPosition(scroll.binding())
        .onChange(add.focusedIndex(), FocusChange([weak, scroll](const std::optional<int64_t>&,
                                                                 const std::optional<int64_t>& focus) {
                      // A lost model or a cleared focus leaves the scroll where it is.
                      auto held = weak.lock();
                      if (!held || !focus) {
                          return;
                      }
                      const std::vector<AddCandidate>& now = held->add().candidates();
                      // The candidates are read again here, and a focus outside the current list
                      // is ignored; for example, a focus of 5 with three candidates does nothing.
                      if (*focus < 0 || *focus >= static_cast<int64_t>(now.size())) {
                          return;
                      }
                      const ui::ViewId id(now[static_cast<std::size_t>(*focus)].id);
                      // scrollTo moves to the focused row's id, which is the same id the list gave
                      // that row.
                      scroll.modify([&](ui::ScrollPosition& p) { p.scrollTo(id); });
                  }))
        .frame(kFill);
}

ui::View AddAppPickerView::footer() const {
    const std::weak_ptr<PanelViewModel> weak = model;
    return ui::hstack(ui::VerticalAlignment::center, 0.0,
                      {ui::button(localized("Manage in Settings…"),
                                  [weak] {
                                      // The link goes through the add model, and only while the
                                      // model still exists.
                                      if (auto held = weak.lock()) {
                                          held->add().manageInSettings();
                                      }
                                  })
                           .environment(ui::buttonStyleKey, ui::ButtonStyle::link)
                           .font(ui::Font::system(kSmallControlFont)),
                       ui::spacer(0.0)})
        .padding(ui::EdgeInsets{0, kFooterPadding, 0, kFooterPadding})
        .frame(std::nullopt, kBandHeight)
        .overlay(separatorLine(), ui::Alignment::top());
}

ui::View AddAppPickerView::body() const {
    if (!model) {
        return ui::View();
    }
    // Read so that the page follows the document (the cell size) and every showing of the panel.
    (void)model->config();
    std::vector<ui::View> parts{header(), list()};
    // The footer is added only when the add model allows choosing apps; otherwise the page has
    // just the header and the list.
    if (model->add().canChooseApps()) {
        parts.push_back(footer());
    }
    // The page fills the panel with its parts pinned to the top, so a short list leaves its empty
    // space below.
    return ui::vstack(ui::HorizontalAlignment::center, 0.0, std::move(parts))
        .frame(kFill, ui::Alignment::top());
}

}  // namespace ombrix
