/*
 * Builds the page strip for a paged grid from the model's plan and current page, each time the
 * body is asked for. Page numbers are zero-based inside and one-based on screen. Every arrow, dot
 * and VoiceOver adjustment reaches the model through a closure that holds only a weak reference,
 * so a bar that outlives its model turns nothing.
 */
#include "panel/panel_page_bar.h"

#include <string>
#include <utility>
#include <vector>

#include "panel/panel_view_model.h"
#include "runtime/string_catalog.h"
#include "themes/panel_environment_values.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

// Turns the model to `page`, animated, unless the model is gone.
std::function<void()> turnTo(const std::weak_ptr<PanelViewModel>& weak, int64_t page) {
    // The closure captures a weak pointer, not the model, so a button kept after the model is
    // released does nothing and does not keep the model alive.
    return [weak, page] {
        if (auto held = weak.lock()) {
            held->showPage(page, true);
        }
    };
}

// A borderless button around the symbol. The 22-point square frame with a rectangular content
// shape makes the whole square take clicks, not just the glyph's drawn pixels.
ui::View arrow(const char* symbolName, const char* label, bool disabled, std::function<void()> action) {
    return ui::button(ui::symbol(symbolName)
                          .font(ui::Font::system(PanelPageBar::kArrowFontSize, render::FontWeight::semibold))
                          .frame(PanelPageBar::kArrowSide, PanelPageBar::kArrowSide)
                          .contentShape(ui::Shape::rectangle()),
                      std::move(action))
        .environment(ui::buttonStyleKey, ui::ButtonStyle::borderless)
        .disabled(disabled)
        .accessibilityLabel(localized(label));
}

}  // namespace

ui::View PanelPageBar::body() const {
    if (!model) {
        return ui::View();
    }
    const PanelGridPlan& plan = model->plan();
    const int64_t count = plan.pageCount;
    const int64_t current = model->currentPage();
    const bool vertical = plan.overflow.isPages(PanelAxis::vertical);
    const std::weak_ptr<PanelViewModel> weak = model;

    std::vector<ui::View> indicators;
    // Dots appear only for ten pages or fewer. Each dot is a 6-point circle centred in a 12 by 22
    // frame, so five pages need a row 60 points wide.
    if (count <= kMaxDots) {
        std::vector<ui::View> dots;
        for (int64_t page = 0; page < count; ++page) {
            dots.push_back(ui::button(ui::Shape::circle()
                                          .fill(ui::ShapeStyle::primary().opacity(
                                              page == current ? 1.0 : kOtherDotOpacity))
                                          .frame(kDotDiameter, kDotDiameter)
                                          .frame(kDotWidth, kHeight)
                                          .contentShape(ui::Shape::rectangle()),
                                      turnTo(weak, page))
                               .environment(ui::buttonStyleKey, ui::ButtonStyle::plain));
        }
        // fixedSize keeps the row at its full width, so firstThatFits passes over it when the bar
        // is narrower.
        indicators.push_back(ui::hstack(ui::VerticalAlignment::center, 0.0, std::move(dots)).fixedSize());
    }
    // The zero-based current page is shown plus one, so page 1 of 14 reads as "2 of 14".
    indicators.push_back(ui::text(localized("%lld of %lld", {current + 1, count}))
                             .font(ui::Font(ui::TextStyle::caption).monospacedDigit())
                             .foregroundStyle(PanelSecondaryText::in(ui::environment()))
                             .lineLimit(1)
                             .fixedSize());
    // A clear, zero-width last choice fits any width, so a bar too narrow for the counter shows
    // nothing between the arrows.
    indicators.push_back(ui::color(ui::ShapeStyle::clear()).frame(0.0, std::nullopt));

    ui::View indicator =
        ui::firstThatFits(ui::Axes::horizontal, std::move(indicators))
            .frame(ui::FrameLimits{.maxWidth = ui::kInfinity})
            .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
            .accessibilityLabel(localized("Pages"))
            .accessibilityValue(localized("Page %lld of %lld", {current + 1, count}))
            .accessibilityAdjustableAction([weak, current](ui::AccessibilityAdjustmentDirection direction) {
                if (auto held = weak.lock()) {
                    // The adjusted page is the current page plus or minus one, passed to showPage
                    // with animation, as the arrows do.
                    held->showPage(direction == ui::AccessibilityAdjustmentDirection::increment ? current + 1
                                                                                                : current - 1,
                                   true);
                }
            });

    // Previous is disabled on the first page and next on the last, so a single page disables both.
    return ui::hstack(ui::VerticalAlignment::center, 0.0,
                      {arrow(vertical ? "chevron.up" : "chevron.left", "Previous page", current < 1,
                             turnTo(weak, current - 1)),
                       std::move(indicator),
                       arrow(vertical ? "chevron.down" : "chevron.right", "Next page", current >= count - 1,
                             turnTo(weak, current + 1))})
        .frame(std::nullopt, kHeight);
}

}  // namespace ombrix
