// A view: a value that describes part of the interface.
//
// `View` holds any view: a primitive (text, image, symbol, shape, colour, spacer), a container (stacks,
// grids, scroll views, lists, forms, custom layouts), a modified view, or a view of the system's own, a
// type whose `body()` gives a `View`:
//
//   struct CountBadge {
//       int count = 0;
//       ui::View body() const {
//           return ui::text(std::to_string(count)).font(ui::Font::system(10).monospacedDigit()).padding(4);
//       }
//       bool operator==(const CountBadge&) const = default;  // optional: equal values skip the body
//   };
//
//   ui::View badge = CountBadge{.count = 3};   // any such type converts to View
//
// Views are cheap to copy: the description is shared and never changes. Modifiers (the methods below)
// return a new view wrapping this one, so they chain: `text("Add").padding(8).background(...)`. A
// `ViewGraph` (view_graph.h) turns a view into nodes with identity, state, layout and a picture.
//
// Identity: a view is the same view across renders while it stays at the same place in its parent's
// body with the same kind (and type, for the system's own views) and the same explicit id (`.id`, or
// a list's row id). Its `State` and its tasks live exactly as long as that identity.
//
// Lifecycle closures (`onAppear`, `onChange`, tasks, geometry and scroll callbacks) run on the main
// thread after the graph has applied a change and laid it out, never while a body runs; writes they make
// re-render at the next turn of the main loop.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "render/color.h"
#include "ui/accessibility_node.h"
#include "ui/alignment.h"
#include "ui/animation.h"
#include "ui/axis.h"
#include "ui/binding.h"
#include "ui/edge_insets.h"
#include "ui/environment_values.h"
#include "ui/font.h"
#include "ui/scroll_position.h"
#include "ui/shape_style.h"
#include "ui/view_id.h"

namespace ombrix {
template <class T>
class Task;
struct Menu;
}  // namespace ombrix

namespace ombrix::ui {

class View;
class Shape;
struct EnvironmentWriter;
struct DragGesture;
struct KeyboardShortcut;
struct KeyPress;
enum class KeyPressResult;

namespace detail {
class Element;
template <class T>
class CompositeElement;
struct ChangeValue;
}  // namespace detail

// A type whose `body()` describes its content. A view itself is ruled out first: asking whether a `View`
// copies would otherwise ask this concept of `View` again.
template <class T>
concept ViewBody = !std::derived_from<T, View> && std::copy_constructible<T> && requires(const T& value) {
    { value.body() } -> std::convertible_to<View>;
};

// Limits of a flexible frame; unset ones do not constrain.
struct FrameLimits {
    std::optional<double> minWidth{};
    std::optional<double> idealWidth{};
    std::optional<double> maxWidth{};
    std::optional<double> minHeight{};
    std::optional<double> idealHeight{};
    std::optional<double> maxHeight{};

    bool operator==(const FrameLimits&) const = default;
};

enum class ContentMode { fit, fill };

// A space in which `onGeometryChange` measures frames: the graph's (global), the view's own (local),
// or that of the nearest enclosing view named by `.coordinateSpace(name)`.
struct CoordinateSpace {
    enum class Kind { global, local, named };
    Kind kind = Kind::global;
    std::string name;

    static CoordinateSpace global() { return {}; }
    static CoordinateSpace local() { return {Kind::local, {}}; }
    static CoordinateSpace named(std::string name) { return {Kind::named, std::move(name)}; }

    bool operator==(const CoordinateSpace&) const = default;
};

class View {
public:
    // The empty view: it takes no room and draws nothing.
    View();
    template <ViewBody T>
    View(T value);
    explicit View(std::shared_ptr<const detail::Element> element) : element_(std::move(element)) {}

    const std::shared_ptr<const detail::Element>& element() const { return element_; }

    // ---- layout
    // A frame of a fixed width and/or height; the content is proposed that size and aligned in it.
    View frame(std::optional<double> width, std::optional<double> height, Alignment alignment = {}) const;
    // A frame that follows the proposal within limits; `kInfinity` as a maximum takes all the room.
    View frame(const FrameLimits& limits, Alignment alignment = {}) const;
    // Proposes nothing (the ideal size) along the given axes.
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    // Stacks give room to higher priorities first (default 0).
    View layoutPriority(double priority) const;
    View padding(double length = kDefaultPadding) const;
    View padding(Edges edges, double length = kDefaultPadding) const;
    View padding(const EdgeInsets& insets) const;
    // Moves the view (and what it reports as its frame) without changing its layout.
    View offset(double x, double y) const;
    // Proposes the largest (fit) or smallest (fill) size of the ratio in the proposal; none takes the
    // content's ideal ratio.
    View aspectRatio(std::optional<double> ratio, ContentMode mode) const;
    View aspectRatio(ContentMode mode) const { return aspectRatio(std::nullopt, mode); }

    // ---- drawing
    // Draws the view and everything in it as one picture at this opacity.
    View opacity(double opacity) const;
    View background(View view, Alignment alignment = {}) const;
    View background(ShapeStyle style) const;
    View background(ShapeStyle style, const Shape& shape) const;
    View overlay(View view, Alignment alignment = {}) const;
    View clipShape(const Shape& shape) const;
    View clipped() const;
    // Keeps the view where `mask` is opaque (its alpha; a gradient fades it out).
    View mask(View mask, Alignment alignment = {}) const;
    View shadow(render::Color color, double radius, double x = 0, double y = 0) const;

    // ---- environment
    View foregroundStyle(ShapeStyle style) const;
    View font(Font font) const;
    View lineLimit(std::optional<int> limit) const;
    View truncationMode(TruncationMode mode) const;
    View minimumScaleFactor(double factor) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View symbolRenderingMode(SymbolRenderingMode mode) const;
    View colorScheme(ColorScheme scheme) const;
    template <class T>
    View environment(T EnvironmentValues::*member, T value) const;
    template <class T, class U>
    View environment(const EnvironmentKey<T>& key, U&& value) const;

    // ---- identity and lifecycle
    View id(ViewId id) const;
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    // Calls `action(old, new)` when `value` differs from the one of the previous render; never for the
    // first value.
    template <class T>
    View onChange(T value, std::function<void(const T&, const T&)> action) const;
    // A task started when the view appears and cancelled when it disappears.
    View task(std::function<Task<void>()> start) const;
    // The same, restarted (the old one cancelled first) whenever `value` changes.
    template <class T>
    View task(T value, std::function<Task<void>()> start) const;

    // ---- geometry
    View coordinateSpace(std::string name) const;
    // Calls `action` with the view's frame in `space` after a layout that changed it, the first included.
    View onGeometryChange(CoordinateSpace space, std::function<void(const Rect&)> action) const;

    // ---- the scroll view this view is (these apply to a scroll view they wrap, directly or through
    // other modifiers)
    View scrollIndicators(ScrollIndicatorVisibility visibility, Axes axes = Axes::both) const;
    // The scroll view's position follows and sets `position` (see scroll_position.h).
    View scrollPosition(Binding<ScrollPosition> position) const;
    // The id of the scroll target at the leading edge; setting it scrolls there.
    View scrollPosition(Binding<std::optional<ViewId>> id) const;
    View scrollTargetBehavior(ScrollTargetBehavior behavior) const;
    View contentMargins(const EdgeInsets& margins) const;
    // Calls `action(old, new)` after the content offset changed.
    View onScrollOffsetChange(std::function<void(Point, Point)> action) const;

    // ---- input (see pointer_event.h)
    // Calls `action` when the person clicks the view (releases inside it), or clicks it `count` times.
    View onTapGesture(std::function<void()> action) const;
    View onTapGesture(int count, std::function<void()> action) const;
    // The same with where the click was released, in `space`.
    View onTapGesture(CoordinateSpace space, std::function<void(Point)> action) const;
    // Calls `action(true)` when the pointer comes over the view's frame and `action(false)` when it leaves.
    View onHover(std::function<void(bool)> action) const;
    // A tooltip: `text` shows beside the view once the pointer has rested over it (tooltip_presenter.h).
    View help(std::string text) const;
    // Files dropped on the view: `action(fileURLs, location)` with the dragged file URLs (other items
    // left out) and the drop point in the view's own coordinates, answering whether it took them;
    // `isTargeted` is true while a drag of files lies over the view (see detail/drop_router.h).
    View onDrop(std::function<bool(const std::vector<std::string>& fileURLs, Point location)> action,
                std::optional<Binding<bool>> isTargeted = std::nullopt) const;
    // A press that never became a drag ends as a click of the nearest enclosing view that takes clicks.
    View gesture(DragGesture gesture) const;
    // The view is hit inside `shape` (fitted to its frame) and nowhere else.
    View contentShape(const Shape& shape) const;
    // False: the view and everything in it let the pointer through to what lies behind.
    View allowsHitTesting(bool allows) const;
    // Controls inside a disabled view do not respond and draw dimmed; an inner view cannot enable them
    // again.
    View disabled(bool disabled = true) const;
    // Keeps the view's place in the layout but shows nothing of it, to the eye, the pointer or
    // accessibility.
    View hidden(bool hidden = true) const;
    // A right-click (or Control-click) on the view opens the menu `makeMenu` builds, through the menus
    // service of the environment (platform_environment.h); `onOpenChange(true)` as it opens and
    // `onOpenChange(false)` once it has closed and its chosen item has acted. While it is open another
    // right-click does nothing.
    // ---- keys and focus (see key_press.h)
    // The control inside this view (a button) acts when the person types `shortcut`, before the key
    // reaches any view; a disabled control lets the key go on.
    View keyboardShortcut(KeyboardShortcut shortcut) const;
    // The view can hold the keyboard focus: Tab reaches it, a click gives it the focus, and it shows a
    // focus ring while it has it in a key window.
    View focusable(bool focusable = true) const;
    // A focusable view whose focus follows `isFocused` both ways (a `FocusState<bool>`'s binding).
    View focused(Binding<bool> isFocused) const;
    // A focusable view that has the focus while `focus` holds `value` (a `FocusState` of an enumeration).
    template <class T>
    View focused(Binding<std::optional<T>> focus, T value) const;
    // Focusable views inside draw no focus ring (they show focus their own way).
    View focusEffectDisabled(bool disabled = true) const;
    // Key presses bubbling up from the focused view inside this one; `handled` stops them.
    View onKeyPress(std::function<KeyPressResult(const KeyPress&)> handler) const;

    View contextMenu(std::function<std::shared_ptr<Menu>()> makeMenu,
                     std::function<void(bool)> onOpenChange = {}) const;

    // ---- accessibility
    View accessibilityElement(AccessibilityChildBehavior children = AccessibilityChildBehavior::ignore) const;
    View accessibilityLabel(std::string label) const;
    View accessibilityValue(std::string value) const;
    View accessibilityHint(std::string hint) const;
    View accessibilityIdentifier(std::string identifier) const;
    View accessibilityAddTraits(AccessibilityTraits traits) const;
    View accessibilityRemoveTraits(AccessibilityTraits traits) const;
    View accessibilityHidden(bool hidden = true) const;
    // What the element says it is ("AXButton", ...), instead of what its traits make it.
    View accessibilityRole(std::string role) const;
    // The element's default action (what pressing it does), replacing a control's own press.
    View accessibilityAction(std::function<void()> action) const;
    // A named action of the element's own ("Remove", "Show in Finder").
    View accessibilityAction(std::string name, std::function<void()> action) const;
    // The element is adjustable: increment and decrement call `action` with their direction.
    View accessibilityAdjustableAction(std::function<void(AccessibilityAdjustmentDirection)> action) const;
    // `representation` stands for this view in the accessibility tree: this view shows and takes the
    // pointer; the representation, laid out in its place but never drawn, is what assistive apps see and
    // act on.
    View accessibilityRepresentation(View representation) const;
    // The accessibility cursor is on this element while `isFocused` holds; moving the cursor sets it.
    View accessibilityFocused(Binding<bool> isFocused) const;
    // The same for one value of an enumeration's binding.
    template <class T>
    View accessibilityFocused(Binding<std::optional<T>> focus, T value) const;

    // ---- animation
    // Changes inside this view that happen when `value` changes are animated with `animation` (none:
    // not animated).
    template <class T>
    View animation(std::optional<Animation> animation, T value) const;
    View transition(Transition transition) const;

    static constexpr double kDefaultPadding = 8;

private:
    template <class T>
    friend class detail::CompositeElement;

    View environmentWriter(std::shared_ptr<const EnvironmentWriter> writer) const;
    View onChangeErased(std::shared_ptr<const detail::ChangeValue> value) const;
    View taskErased(std::shared_ptr<const detail::ChangeValue> key, std::function<Task<void>()> start) const;
    View focusedErased(std::function<bool()> get, std::function<void(bool)> set) const;
    View accessibilityFocusedErased(std::function<bool()> get, std::function<void(bool)> set) const;
    View animationErased(std::optional<Animation> animation,
                         std::shared_ptr<const detail::ChangeValue> value) const;

    std::shared_ptr<const detail::Element> element_;
};

// A change to the environment, made by a modifier for everything inside it.
struct EnvironmentWriter {
    virtual ~EnvironmentWriter() = default;
    virtual void apply(EnvironmentValues& environment) const = 0;
    virtual bool equals(const EnvironmentWriter& other) const = 0;
};

// The environment in force where the body running now stands; the graph's defaults outside a body.
const EnvironmentValues& environment();

}  // namespace ombrix::ui

#include "ui/detail/view_templates.h"
