/*
 * Lays out the onboarding pages' shared building blocks. OnboardingPage stacks the icon, a header
 * title and the caller's content in one centred column that fills the space it is offered. The
 * icon, note, status line and step dots are small views that the step pages and the footer put
 * inside it. OnboardingStepDots draws one dot per step and exposes the whole row as one spoken
 * label.
 */
#include "settings/onboarding_page.h"

#include <algorithm>

#include "runtime/string_catalog.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/proposed_size.h"
#include "ui/shape.h"
#include "ui/shape_style.h"

namespace ombrix {

namespace {

// With no width or height limit, the page takes all the space the window proposes, so the column
// sits centred in it.
ui::View filling(ui::View view) {
    ui::FrameLimits limits;
    limits.maxWidth = ui::kInfinity;
    limits.maxHeight = ui::kInfinity;
    return view.frame(limits);
}

}  // namespace

ui::View OnboardingPage::body() const {
    // The icon comes first and the title second; the title carries the header trait for VoiceOver
    // navigation and wraps without a line limit.
    std::vector<ui::View> children{
        icon,
        ui::text(title)
            .font(ui::Font(ui::TextStyle::title2).weight(render::FontWeight::semibold))
            .multilineTextAlignment(ui::TextAlignment::center)
            .lineLimit(std::nullopt)
            .accessibilityAddTraits(ui::AccessibilityTrait::header),
    };
    // The page's own content follows the title in its given order.
    children.insert(children.end(), content.begin(), content.end());
    return filling(ui::vstack(ui::HorizontalAlignment::center, kSpacing, std::move(children))
                       .padding(ui::Edges::horizontal, kHorizontalMargin)
                       .padding(ui::Edges::vertical, kVerticalMargin));
}

ui::View OnboardingSymbol::body() const {
    return ui::symbol(systemName)
        .font(ui::Font::system(kPointSize))
        .foregroundStyle(ui::ShapeStyle::accent())
        .frame(kSide, kSide)
        .accessibilityHidden();
}

ui::View OnboardingNote::body() const {
    ui::FrameLimits wide;
    wide.maxWidth = ui::kInfinity;
    // The symbol aligns with the first line of text, and the text takes the remaining width,
    // aligned leading, inside a faint rounded box.
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, kSpacing,
                      {ui::symbol(systemImage).accessibilityHidden(),
                       content.lineLimit(std::nullopt).frame(wide, ui::Alignment::leading())})
        .font(ui::TextStyle::callout)
        .foregroundStyle(ui::ShapeStyle::secondary())
        .multilineTextAlignment(ui::TextAlignment::leading)
        .padding(kMargin)
        .background(ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous)
                        .fill(ui::ShapeStyle::secondary())
                        .opacity(kBackgroundOpacity));
}

ui::View OnboardingStatusLine::body() const {
    // Only the symbol is tinted; the text keeps the default colour.
    return ui::hstack(ui::VerticalAlignment::firstTextBaseline, std::nullopt,
                      {ui::symbol(systemImage).foregroundStyle(ui::ShapeStyle::color(tint)),
                       ui::text(text).lineLimit(std::nullopt)})
        .font(ui::TextStyle::callout);
}

std::string OnboardingStepDots::accessibilityLabel() const {
    const auto found = std::find(steps.begin(), steps.end(), current);
    // Positions count from 1. With steps welcome, accessibility, screenRecording and chooseApps
    // and current accessibility, the label reads "Step 2 of 4".
    const int64_t position = found == steps.end() ? 1 : (found - steps.begin()) + 1;
    return localized("Step %lld of %lld", {position, static_cast<int64_t>(steps.size())});
}

ui::View OnboardingStepDots::body() const {
    std::vector<ui::View> dots;
    for (OnboardingModel::Step step : steps) {
        // The current step's dot is in the accent colour; the others are dimmed secondary.
        ui::View dot = step == current
                           ? ui::Shape::circle().fill(ui::ShapeStyle::accent())
                           : ui::Shape::circle().fill(ui::ShapeStyle::secondary()).opacity(kOtherOpacity);
        dots.push_back(dot.frame(kSide, kSide));
    }
    // The dots are hidden as separate elements, and the row speaks only the one label.
    return ui::hstack(ui::VerticalAlignment::center, kSpacing, std::move(dots))
        .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
        .accessibilityLabel(accessibilityLabel());
}

}  // namespace ombrix
