/*
 * Builds the disclosure group's body: a header row of chevron, label and `spacer(0)`, then the
 * content indented by `kIndent`, shown only while the binding reads true when the body runs.
 * Pressing the row or activating it with Space runs one shared `flip` that toggles `isExpanded`.
 * The header is combined into one accessibility button whose value names the state, and
 * `control_look::dimmedWhenDisabled` wraps the whole stack using the environment read at the start
 * of the body.
 */
#include "ui/disclosure_group.h"

#include "ui/containers.h"
#include "ui/control_look.h"
#include "ui/detail/elements.h"
#include "ui/keyboard_navigation.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

constexpr double kChevronSide = 10;
constexpr double kChevronStroke = 1.5;
constexpr double kSpacing = 4;

// The path's points are fractions of the given rect. For a 10 by 10 rect at the origin, the down
// chevron runs (2, 3.5) to (5, 6.5) to (8, 3.5), and the right chevron runs (3.5, 2) to (6.5, 5)
// to (3.5, 8).
Shape chevron(bool down) {
    return Shape::custom(down ? "chevronDown" : "chevronRight", [down](const Rect& r) {
        render::Path path;
        if (down) {
            path.moveTo(Point{r.minX() + r.width() * 0.2, r.minY() + r.height() * 0.35});
            path.lineTo(Point{r.midX(), r.minY() + r.height() * 0.65});
            path.lineTo(Point{r.maxX() - r.width() * 0.2, r.minY() + r.height() * 0.35});
        } else {
            path.moveTo(Point{r.minX() + r.width() * 0.35, r.minY() + r.height() * 0.2});
            path.lineTo(Point{r.minX() + r.width() * 0.65, r.midY()});
            path.lineTo(Point{r.minX() + r.width() * 0.35, r.maxY() - r.height() * 0.2});
        }
        return path;
    });
}

}  // namespace

View DisclosureGroup::body() const {
    const EnvironmentValues& current = environment();
    const bool expanded = isExpanded.get();
    // A copy of the binding, so the lambda below captures a `Binding<bool>` by value and not a
    // pointer to this struct.
    const Binding<bool> bound = isExpanded;
    render::StrokeStyle stroke;
    stroke.lineWidth = kChevronStroke;
    View row =
        hstack(VerticalAlignment::center, kSpacing,
               {chevron(expanded).stroke(ShapeStyle::secondary(), stroke).frame(kChevronSide, kChevronSide),
                label, spacer(0)});
    // Reads the binding when pressed rather than using `expanded`, which was fixed when the body
    // ran, so two presses before the body runs again still toggle twice.
    const std::function<void()> flip = [bound] { bound.set(!bound.get()); };
    // The same `flip` serves both the pointer press and the Space key, so the two paths cannot
    // disagree.
    View header = spaceActivated(View(detail::makePressable(std::move(row), {{}, flip})), current, flip)
                      .accessibilityElement(AccessibilityChildBehavior::combine)
                      .accessibilityAddTraits(AccessibilityTrait::button)
                      .accessibilityValue(expanded ? "expanded" : "collapsed");
    // Dimming wraps the content as well as the header, so disabled content also looks inactive.
    return control_look::dimmedWhenDisabled(
        vstack(HorizontalAlignment::leading, kSpacing,
               {std::move(header), when(expanded, content.padding(Edges::leading, kIndent))}),
        current);
}

View disclosureGroup(std::string title, Binding<bool> isExpanded, View content) {
    return DisclosureGroup{text(std::move(title)), std::move(isExpanded), std::move(content)};
}

}  // namespace ombrix::ui
