// Internal to the view layer: the makers of every kind of element. The classes live in the sources
// that implement them; everything else builds elements through these functions.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/canvas.h"
#include "ui/accessibility_node.h"
#include "ui/alignment.h"
#include "ui/animation.h"
#include "ui/axis.h"
#include "ui/binding.h"
#include "ui/edge_insets.h"
#include "ui/image_view.h"
#include "ui/key_press.h"
#include "ui/pointer_event.h"
#include "ui/scroll_position.h"
#include "ui/shape.h"
#include "ui/view.h"

namespace ombrix::ui {
class Layout;
struct GridColumn;
}  // namespace ombrix::ui

namespace ombrix::ui::detail {

class Element;
struct ChangeValue;
using ElementPointer = std::shared_ptr<const Element>;

enum class ShapeDrawing { fill, stroke, strokeBorder };

// Settings a scroll view takes from the modifiers around it; the innermost one set wins.
struct ScrollConfiguration {
    std::optional<ScrollIndicatorVisibility> horizontalIndicators;
    std::optional<ScrollIndicatorVisibility> verticalIndicators;
    std::optional<Binding<ScrollPosition>> position;
    std::optional<Binding<std::optional<ViewId>>> scrolledId;
    std::optional<ScrollTargetBehavior> behavior;
    std::optional<EdgeInsets> contentMargins;
    std::function<void(Point, Point)> onOffsetChange;

    // Fills what this one leaves unset from `outer`.
    void inheritFrom(const ScrollConfiguration& outer);
};

struct AccessibilityChanges {
    std::optional<AccessibilityChildBehavior> children;
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> hint;
    std::optional<std::string> identifier;
    AccessibilityTraits addTraits;
    AccessibilityTraits removeTraits;
    bool hidden = false;
    std::optional<std::string> role;

    bool operator==(const AccessibilityChanges&) const = default;
};

// Primitives.
ElementPointer makeEmpty();
ElementPointer makeText(std::string text);
ElementPointer makeImage(const ImageDescription& description);
ElementPointer makeSymbol(std::string name);
ElementPointer makeShape(const Shape& shape, ShapeDrawing drawing, ShapeStyle style,
                         render::StrokeStyle stroke);
ElementPointer makeSpacer(std::optional<double> minLength);
ElementPointer makeDivider();

// Containers.
ElementPointer makeStack(Axis axis, Alignment alignment, std::optional<double> spacing,
                         std::vector<View> children);
ElementPointer makeLayers(Alignment alignment, std::vector<View> children);
ElementPointer makeGrid(std::vector<GridColumn> columns, double rowSpacing, std::vector<View> children);
ElementPointer makeGroup(std::vector<View> children);
ElementPointer makeForEach(std::vector<std::pair<ViewId, View>> rows);
ElementPointer makeConditional(bool condition, View then, View otherwise);
ElementPointer makeFirstThatFits(Axes axes, std::vector<View> children);
ElementPointer makeCustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children);
ElementPointer makeScroll(Axes axes, View content);

// Layout modifiers.
ElementPointer makeFixedFrame(View content, std::optional<double> width, std::optional<double> height,
                              Alignment alignment);
ElementPointer makeFlexFrame(View content, const FrameLimits& limits, Alignment alignment);
ElementPointer makeFixedSize(View content, bool horizontal, bool vertical);
ElementPointer makePriority(View content, double priority);
ElementPointer makePadding(View content, const EdgeInsets& insets);
ElementPointer makeOffset(View content, double x, double y);
ElementPointer makeAspectRatio(View content, std::optional<double> ratio, ContentMode mode);

// Drawing modifiers.
ElementPointer makeOpacity(View content, double opacity);
ElementPointer makeBackground(View content, View background, Alignment alignment);
ElementPointer makeOverlay(View content, View overlay, Alignment alignment);
ElementPointer makeClip(View content, const Shape& shape);
ElementPointer makeMask(View content, View mask, Alignment alignment);
ElementPointer makeShadow(View content, render::Color color, double radius, double x, double y);

// Environment, identity, lifecycle, geometry, animation.
ElementPointer makeEnvironment(View content, std::shared_ptr<const EnvironmentWriter> writer);
ElementPointer makeId(View content, ViewId id);
ElementPointer makeOnAppear(View content, std::function<void()> action);
ElementPointer makeOnDisappear(View content, std::function<void()> action);
ElementPointer makeOnChange(View content, std::shared_ptr<const ChangeValue> value);
ElementPointer makeTask(View content, std::shared_ptr<const ChangeValue> key,
                        std::function<Task<void>()> start);
ElementPointer makeCoordinateSpace(View content, std::string name);
ElementPointer makeGeometryReader(View content, CoordinateSpace space,
                                  std::function<void(const Rect&)> action);
ElementPointer makeAnimation(View content, std::optional<Animation> animation,
                             std::shared_ptr<const ChangeValue> value);
ElementPointer makeTransition(View content, Transition transition);

// Input: gestures, hover, what can be hit, presses of controls.
struct PressHandlers {
    // Whether the press is under way with the pointer inside the view.
    std::function<void(bool)> onPressingChanged;
    // A release inside the view.
    std::function<void()> action;
};
ElementPointer makeTapGesture(View content, int count, std::function<void()> action);
ElementPointer makeLocatedTapGesture(View content, CoordinateSpace space, std::function<void(Point)> action);
ElementPointer makeHover(View content, std::function<void(bool)> action);
ElementPointer makeDragGesture(View content, DragGesture gesture);
ElementPointer makeContentShape(View content, const Shape& shape);
ElementPointer makeHitTesting(View content, bool allows);
ElementPointer makeHidden(View content);
ElementPointer makePressable(View content, PressHandlers handlers);
// Keys and focus.
struct FocusBinding {
    // Whether the binding asked for focus when the view was built (read in the body, so a change
    // re-renders it); none for a view focusable without a binding.
    std::optional<bool> wanted;
    std::function<void(bool)> set;
};
ElementPointer makeKeyboardShortcut(View content, KeyboardShortcut shortcut);
ElementPointer makeFocusable(View content, FocusBinding binding);
// Marks `content` as a control that Tab and a click pass by: a focus binding on it holds the focus only
// when the program gives it.
ElementPointer makeControlTabPassesBy(View content);
// False where a focusable view draws no focus ring of its own (`focusEffectDisabled`).
inline const EnvironmentKey<bool> focusEffectKey{true};
// How far the focus ring reaches outside its view.
double focusRingOutset();
// The focus ring around `node` when it holds the focus of a key window and its environment lets it show.
void drawFocusRing(const Node& node, DrawContext& context);
ElementPointer makeKeyHandler(View content, std::function<KeyPressResult(const KeyPress&)> handler);
ElementPointer makeContextMenu(View content, std::function<std::shared_ptr<Menu>()> makeMenu,
                               std::function<void(bool)> onOpenChange);

// Scroll view settings and accessibility.
ElementPointer makeScrollConfiguration(View content, ScrollConfiguration configuration);
ElementPointer makeAccessibility(View content, AccessibilityChanges changes);
// What can be done with an element: a named action (the press, or one of the view's own), increment
// and decrement, the cursor's binding; and a view that stands for this one in the tree.
ElementPointer makeAccessibilityAction(View content, std::string name, std::function<void()> action);
ElementPointer makeAccessibilityAdjustable(View content,
                                           std::function<void(AccessibilityAdjustmentDirection)> action);
ElementPointer makeAccessibilityFocus(View content, FocusBinding binding);
ElementPointer makeAccessibilityRepresentation(View content, View representation);

}  // namespace ombrix::ui::detail
