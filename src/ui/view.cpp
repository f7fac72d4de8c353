/*
 * Defines the modifiers of View. Each one returns a new View that wraps this one in an element
 * built by a detail factory, and leaves the const receiver as it was. Environment modifiers go
 * through the templated environment(member, value) or through an EnvironmentWriter. Scroll and
 * accessibility modifiers fill one field of a fresh ScrollConfiguration or AccessibilityChanges
 * and hand it to a local helper. Binding-based focus modifiers reduce to erased forms that take
 * get/set closures. The free environment() reads the values of the body scope now running.
 */
#include "ui/view.h"

#include "ui/detail/body_scope.h"
#include "ui/detail/elements.h"
#include "ui/pointer_event.h"
#include "ui/shape.h"

namespace ombrix::ui {

// The default view wraps the element that detail::makeEmpty builds, rather than leaving element_
// unset.
View::View() : element_(detail::makeEmpty()) {}

// Inside a running body this returns the scope's values. Otherwise it returns a function-local
// static of default-constructed EnvironmentValues, built on the first call and kept for the rest
// of the program, so the returned reference stays valid.
const EnvironmentValues& environment() {
    static const EnvironmentValues defaults;
    const EnvironmentValues* current = detail::BodyScope::current();
    return current != nullptr ? *current : defaults;
}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
    return View(detail::makeFixedFrame(*this, width, height, alignment));
}

View View::frame(const FrameLimits& limits, Alignment alignment) const {
    return View(detail::makeFlexFrame(*this, limits, alignment));
}

View View::fixedSize(bool horizontal, bool vertical) const {
    return View(detail::makeFixedSize(*this, horizontal, vertical));
}

View View::layoutPriority(double priority) const {
    return View(detail::makePriority(*this, priority));
}

// Both shorthand forms become EdgeInsets and go through padding(const EdgeInsets&), so every
// padding ends as one makePadding element.
View View::padding(double length) const {
    return padding(EdgeInsets::all(length));
}

View View::padding(Edges edges, double length) const {
    return padding(EdgeInsets::on(edges, length));
}

View View::padding(const EdgeInsets& insets) const {
    return View(detail::makePadding(*this, insets));
}

View View::offset(double x, double y) const {
    return View(detail::makeOffset(*this, x, y));
}

View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
    return View(detail::makeAspectRatio(*this, ratio, mode));
}

View View::opacity(double opacity) const {
    return View(detail::makeOpacity(*this, opacity));
}

View View::background(View view, Alignment alignment) const {
    return View(detail::makeBackground(*this, std::move(view), alignment));
}

// A plain style background is a filled rectangle passed as a background view with the default
// alignment. The shape overload below does the same with the given shape.
View View::background(ShapeStyle style) const {
    return background(Shape::rectangle().fill(std::move(style)));
}

View View::background(ShapeStyle style, const Shape& shape) const {
    return background(shape.fill(std::move(style)));
}

View View::overlay(View view, Alignment alignment) const {
    return View(detail::makeOverlay(*this, std::move(view), alignment));
}

View View::clipShape(const Shape& shape) const {
    return View(detail::makeClip(*this, shape));
}

// Clipping to a rectangle, so this is clipShape with Shape::rectangle().
View View::clipped() const {
    return clipShape(Shape::rectangle());
}

View View::mask(View mask, Alignment alignment) const {
    return View(detail::makeMask(*this, std::move(mask), alignment));
}

View View::shadow(render::Color color, double radius, double x, double y) const {
    return View(detail::makeShadow(*this, color, radius, x, y));
}

// These modifiers pass a member pointer and a value to the templated environment(), which sets
// that member for everything inside.
View View::foregroundStyle(ShapeStyle style) const {
    return environment(&EnvironmentValues::foregroundStyle, std::move(style));
}

View View::font(Font font) const {
    return environment(&EnvironmentValues::font, std::move(font));
}

View View::lineLimit(std::optional<int> limit) const {
    return environment(&EnvironmentValues::lineLimit, limit);
}

View View::truncationMode(TruncationMode mode) const {
    return environment(&EnvironmentValues::truncationMode, mode);
}

View View::minimumScaleFactor(double factor) const {
    return environment(&EnvironmentValues::minimumScaleFactor, factor);
}

View View::multilineTextAlignment(TextAlignment alignment) const {
    return environment(&EnvironmentValues::multilineTextAlignment, alignment);
}

// T is deduced from both the member pointer and the value, and the two deductions must agree. The
// mode is therefore wrapped in the optional the member holds; a bare SymbolRenderingMode would
// deduce a different T and fail to compile.
View View::symbolRenderingMode(SymbolRenderingMode mode) const {
    return environment(&EnvironmentValues::symbolRenderingMode, std::optional<SymbolRenderingMode>(mode));
}

View View::colorScheme(ColorScheme scheme) const {
    return environment(&EnvironmentValues::colorScheme, scheme);
}

// This is the private route for writers that must combine with the outer value instead of
// overwriting it; disabled uses it.
View View::environmentWriter(std::shared_ptr<const EnvironmentWriter> writer) const {
    return View(detail::makeEnvironment(*this, std::move(writer)));
}

View View::id(ViewId id) const {
    return View(detail::makeId(*this, std::move(id)));
}

View View::onAppear(std::function<void()> action) const {
    return View(detail::makeOnAppear(*this, std::move(action)));
}

View View::onDisappear(std::function<void()> action) const {
    return View(detail::makeOnDisappear(*this, std::move(action)));
}

// Receives a value already erased to a ChangeValue by the templated callers, so this file needs no
// template.
View View::onChangeErased(std::shared_ptr<const detail::ChangeValue> value) const {
    return View(detail::makeOnChange(*this, std::move(value)));
}

// Without a key, makeTask gets nullptr. taskErased passes a key so that a change of it restarts
// the task.
View View::task(std::function<Task<void>()> start) const {
    return View(detail::makeTask(*this, nullptr, std::move(start)));
}

View View::taskErased(std::shared_ptr<const detail::ChangeValue> key,
                      std::function<Task<void>()> start) const {
    return View(detail::makeTask(*this, std::move(key), std::move(start)));
}

View View::coordinateSpace(std::string name) const {
    return View(detail::makeCoordinateSpace(*this, std::move(name)));
}

View View::onGeometryChange(CoordinateSpace space, std::function<void(const Rect&)> action) const {
    return View(detail::makeGeometryReader(*this, std::move(space), std::move(action)));
}

namespace {

// This is the shared wrapper for every scroll modifier below. Each passes a configuration with
// only its own field set.
View configured(const View& view, detail::ScrollConfiguration configuration) {
    return View(detail::makeScrollConfiguration(view, std::move(configuration)));
}

}  // namespace

// Only the named axes receive `visibility`; the other keeps its default-constructed value. For
// example, Axes::vertical sets verticalIndicators alone, while Axes::both sets both.
View View::scrollIndicators(ScrollIndicatorVisibility visibility, Axes axes) const {
    detail::ScrollConfiguration configuration;
    if (contains(axes, Axis::horizontal)) {
        configuration.horizontalIndicators = visibility;
    }
    if (contains(axes, Axis::vertical)) {
        configuration.verticalIndicators = visibility;
    }
    return configured(*this, std::move(configuration));
}

// Sets only `position` on a fresh configuration. How it combines with the configurations of other
// scroll modifiers is left to makeScrollConfiguration.
View View::scrollPosition(Binding<ScrollPosition> position) const {
    detail::ScrollConfiguration configuration;
    configuration.position = std::move(position);
    return configured(*this, std::move(configuration));
}

View View::scrollPosition(Binding<std::optional<ViewId>> id) const {
    detail::ScrollConfiguration configuration;
    configuration.scrolledId = std::move(id);
    return configured(*this, std::move(configuration));
}

View View::scrollTargetBehavior(ScrollTargetBehavior behavior) const {
    detail::ScrollConfiguration configuration;
    configuration.behavior = behavior;
    return configured(*this, std::move(configuration));
}

View View::contentMargins(const EdgeInsets& margins) const {
    detail::ScrollConfiguration configuration;
    configuration.contentMargins = margins;
    return configured(*this, std::move(configuration));
}

View View::onScrollOffsetChange(std::function<void(Point, Point)> action) const {
    detail::ScrollConfiguration configuration;
    configuration.onOffsetChange = std::move(action);
    return configured(*this, std::move(configuration));
}

// A plain tap is a tap gesture with a count of 1.
View View::onTapGesture(std::function<void()> action) const {
    return onTapGesture(1, std::move(action));
}

View View::onTapGesture(int count, std::function<void()> action) const {
    return View(detail::makeTapGesture(*this, count, std::move(action)));
}

View View::onTapGesture(CoordinateSpace space, std::function<void(Point)> action) const {
    return View(detail::makeLocatedTapGesture(*this, std::move(space), std::move(action)));
}

View View::onHover(std::function<void(bool)> action) const {
    return View(detail::makeHover(*this, std::move(action)));
}

View View::gesture(DragGesture gesture) const {
    return View(detail::makeDragGesture(*this, std::move(gesture)));
}

View View::contentShape(const Shape& shape) const {
    return View(detail::makeContentShape(*this, shape));
}

View View::allowsHitTesting(bool allows) const {
    return View(detail::makeHitTesting(*this, allows));
}

namespace {

// Disabling only ever adds: an inner `.disabled(false)` leaves an outer one in force.
struct DisabledWriter final : EnvironmentWriter {
    explicit DisabledWriter(bool d) : disabled(d) {}
    // Takes the AND with the inherited value, so a writer can only clear isEnabled. For example,
    // if the outer disabled(true) leaves false, an inner disabled(false) computes false && true,
    // which is still false.
    void apply(EnvironmentValues& environment) const override {
        environment.isEnabled = environment.isEnabled && !disabled;
    }
    // dynamic_cast yields null for any other writer type, so writers of different kinds never
    // compare equal. Two DisabledWriters are equal when their flags match.
    bool equals(const EnvironmentWriter& other) const override {
        const auto* typed = dynamic_cast<const DisabledWriter*>(&other);
        return typed != nullptr && typed->disabled == disabled;
    }
    bool disabled;
};

}  // namespace

// Goes through a writer rather than setting the member directly, because a member set would
// overwrite an outer disable instead of combining with it.
View View::disabled(bool disabled) const {
    return environmentWriter(std::make_shared<const DisabledWriter>(disabled));
}

View View::contextMenu(std::function<std::shared_ptr<Menu>()> makeMenu,
                       std::function<void(bool)> onOpenChange) const {
    return View(detail::makeContextMenu(*this, std::move(makeMenu), std::move(onOpenChange)));
}

View View::keyboardShortcut(KeyboardShortcut shortcut) const {
    return View(detail::makeKeyboardShortcut(*this, std::move(shortcut)));
}

// focusable(false) adds no wrapper and returns this view unchanged. true wraps the view with an
// empty FocusBinding, which neither follows nor sets any state.
View View::focusable(bool focusable) const {
    return focusable ? View(detail::makeFocusable(*this, detail::FocusBinding{})) : *this;
}

// The key stores whether the effect is on, so the flag is negated: disabled true stores false.
View View::focusEffectDisabled(bool disabled) const {
    return environment(detail::focusEffectKey, !disabled);
}

// Both closures capture the Binding by copy, so the erased getter and setter keep working after
// this call returns.
View View::focused(Binding<bool> isFocused) const {
    return focusedErased([isFocused] { return isFocused.get(); },
                         [isFocused](bool focused) { isFocused.set(focused); });
}

// get is called once, here when the view is built, and only its result is stored. An empty get
// yields nullopt, which leaves the focus value unset; set is moved in as is.
View View::focusedErased(std::function<bool()> get, std::function<void(bool)> set) const {
    return View(detail::makeFocusable(
        *this, detail::FocusBinding{get ? std::optional<bool>(get()) : std::nullopt, std::move(set)}));
}

View View::onKeyPress(std::function<KeyPressResult(const KeyPress&)> handler) const {
    return View(detail::makeKeyHandler(*this, std::move(handler)));
}

// hidden(false) adds no wrapper and returns this view unchanged.
View View::hidden(bool hidden) const {
    return hidden ? View(detail::makeHidden(*this)) : *this;
}

namespace {

// This is the shared wrapper for the accessibility modifiers. Each fills one field of
// AccessibilityChanges and leaves the rest at their defaults.
View accessible(const View& view, detail::AccessibilityChanges changes) {
    return View(detail::makeAccessibility(view, std::move(changes)));
}

}  // namespace

// Sets only how children are treated, by default ignore.
View View::accessibilityElement(AccessibilityChildBehavior children) const {
    detail::AccessibilityChanges changes;
    changes.children = children;
    return accessible(*this, std::move(changes));
}

View View::accessibilityLabel(std::string label) const {
    detail::AccessibilityChanges changes;
    changes.label = std::move(label);
    return accessible(*this, std::move(changes));
}

View View::accessibilityValue(std::string value) const {
    detail::AccessibilityChanges changes;
    changes.value = std::move(value);
    return accessible(*this, std::move(changes));
}

View View::accessibilityHint(std::string hint) const {
    detail::AccessibilityChanges changes;
    changes.hint = std::move(hint);
    return accessible(*this, std::move(changes));
}

View View::accessibilityIdentifier(std::string identifier) const {
    detail::AccessibilityChanges changes;
    changes.identifier = std::move(identifier);
    return accessible(*this, std::move(changes));
}

View View::accessibilityAddTraits(AccessibilityTraits traits) const {
    detail::AccessibilityChanges changes;
    changes.addTraits = traits;
    return accessible(*this, std::move(changes));
}

View View::accessibilityRemoveTraits(AccessibilityTraits traits) const {
    detail::AccessibilityChanges changes;
    changes.removeTraits = traits;
    return accessible(*this, std::move(changes));
}

View View::accessibilityHidden(bool hidden) const {
    detail::AccessibilityChanges changes;
    changes.hidden = hidden;
    return accessible(*this, std::move(changes));
}

View View::accessibilityRole(std::string role) const {
    detail::AccessibilityChanges changes;
    changes.role = std::move(role);
    return accessible(*this, std::move(changes));
}

// The unnamed action is the named form under kAccessibilityPressAction.
View View::accessibilityAction(std::function<void()> action) const {
    return accessibilityAction(std::string(kAccessibilityPressAction), std::move(action));
}

View View::accessibilityAction(std::string name, std::function<void()> action) const {
    return View(detail::makeAccessibilityAction(*this, std::move(name), std::move(action)));
}

View View::accessibilityAdjustableAction(std::function<void(AccessibilityAdjustmentDirection)> action) const {
    return View(detail::makeAccessibilityAdjustable(*this, std::move(action)));
}

View View::accessibilityRepresentation(View representation) const {
    return View(detail::makeAccessibilityRepresentation(*this, std::move(representation)));
}

View View::accessibilityFocused(Binding<bool> isFocused) const {
    return accessibilityFocusedErased([isFocused] { return isFocused.get(); },
                                      [isFocused](bool focused) { isFocused.set(focused); });
}

// get is called here when the view is built, and its current value goes into the FocusBinding
// along with set.
View View::accessibilityFocusedErased(std::function<bool()> get, std::function<void(bool)> set) const {
    return View(detail::makeAccessibilityFocus(*this, detail::FocusBinding{get(), std::move(set)}));
}

// Receives the trigger value already erased by the templated animation(). An empty animation is
// passed on as it is.
View View::animationErased(std::optional<Animation> animation,
                           std::shared_ptr<const detail::ChangeValue> value) const {
    return View(detail::makeAnimation(*this, animation, std::move(value)));
}

// Wraps the view in an element that carries `transition`.
View View::transition(Transition transition) const {
    return View(detail::makeTransition(*this, transition));
}

}  // namespace ombrix::ui
