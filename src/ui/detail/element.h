// Internal to the view layer: what a view describes and how its node behaves.
//
// An `Element` is the immutable description inside a `View`; it is shared between copies of the view
// and between renders. The graph makes one `Node` per element at each identity and asks the element,
// through the virtual functions below, for its children, its size for a proposal, where its children
// go, how it draws, what it offers to accessibility and what it does when inserted, changed or removed.
// Defaults suit a modifier with one content child: it passes layout through and draws its children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/geometry.h"
#include "ui/accessibility_node.h"
#include "ui/animation.h"
#include "ui/axis.h"
#include "ui/proposed_size.h"
#include "ui/view_id.h"

namespace ombrix::ui {
class View;
struct EnvironmentWriter;
struct PointerEvent;
struct KeyPress;
struct KeyboardShortcut;
enum class KeyPressResult;
}  // namespace ombrix::ui

namespace ombrix::ui::detail {

class Node;
struct ChildView;
struct ScrollConfiguration;
class LayoutEngine;
class DrawContext;
class Reconciler;

// Where a child stands among its siblings: its position, or the id a list gave it.
struct ChildKey {
    enum class Kind : std::uint8_t { position, id };

    Kind kind = Kind::position;
    std::size_t position = 0;
    ViewId id;
    // Counts repeats of an id among siblings, which a list should never have.
    std::uint32_t occurrence = 0;

    static ChildKey at(std::size_t position) { return ChildKey{Kind::position, position, {}}; }
    static ChildKey withId(ViewId id) { return ChildKey{Kind::id, 0, std::move(id)}; }

    bool operator==(const ChildKey&) const = default;
    std::string description() const;
};

struct ChildKeyHash {
    std::size_t operator()(const ChildKey& key) const noexcept {
        const std::size_t base =
            key.kind == ChildKey::Kind::id ? key.id.hash() : std::hash<std::size_t>{}(key.position);
        return base ^ (static_cast<std::size_t>(key.occurrence) << 1);
    }
};

// Named properties of an element, for tests and the harness.
class PropertyList {
public:
    void add(std::string name, std::string value) {
        entries_.emplace_back(std::move(name), std::move(value));
    }
    std::optional<std::string> find(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// What an element keeps per node between renders.
struct ElementState {
    virtual ~ElementState() = default;
};

class Element {
public:
    virtual ~Element() = default;

    // The element's kind for inspection ("Text", "HStack", "Padding", or a view type's name).
    virtual std::string name() const = 0;
    // Elements at the same place are the same view when these agree.
    virtual const void* typeKey() const;
    virtual bool sameIdentity(const Element& other) const { return typeKey() == other.typeKey(); }
    // A transparent element (a view of the system's own, a group, a list, a condition, an id) lends its
    // children to its parent's layout.
    virtual bool isTransparent() const { return false; }
    // The axis of a stack, for spacers and dividers inside it.
    virtual std::optional<Axis> stackAxis() const { return std::nullopt; }
    // A spacer: a stack lays out its other children first and gives spacers what is left.
    virtual bool isSpacer() const { return false; }
    // How the view comes and goes in an animated transaction, when it says.
    virtual std::optional<Transition> transition() const { return std::nullopt; }
    // The id `.id(...)` gives this view, if any.
    virtual const ViewId* explicitId() const { return nullptr; }
    // The name of the coordinate space this view defines, if any.
    virtual const std::string* coordinateSpaceName() const { return nullptr; }
    // The scroll view settings this modifier adds, if any.
    virtual const ScrollConfiguration* scrollConfiguration() const { return nullptr; }

    // ---- update
    virtual void children(std::vector<ChildView>& out) const;
    // Brings the node's children up to date; the default reconciles `children`.
    virtual void update(Node& node, Reconciler& reconciler) const;
    // A change to the environment of the children, or none.
    virtual const EnvironmentWriter* environmentWriter() const { return nullptr; }
    // Whether replacing `other` by this element leaves the node's own picture unchanged.
    virtual bool drawsSameAs(const Element& other) const;
    virtual void inserted(Node& node, Reconciler& reconciler) const;
    virtual void changed(Node& node, const Element& previous, Reconciler& reconciler) const;
    virtual void removed(Node& node, Reconciler& reconciler) const;

    // ---- layout
    virtual Size sizeThatFits(Node& node, ProposedSize proposal, LayoutEngine& engine) const;
    virtual void placeChildren(Node& node, const Rect& bounds, ProposedSize proposal,
                               LayoutEngine& engine) const;
    // The distance from the top of a view of `size` to its first or last text baseline; none when it has
    // no text.
    virtual std::optional<double> baseline(Node& node, Size size, bool first, LayoutEngine& engine) const;
    virtual double layoutPriority(const Node& node) const;
    // How far the node's own drawing reaches outside its frame.
    virtual double paintOutset() const { return 0; }
    // A node whose picture depends on all of its content at once (a blurred shadow) is repainted whole
    // whenever any part of it is.
    virtual bool repaintsWhole() const { return false; }
    // After layout: report geometry, settle scroll positions.
    virtual void afterLayout(Node& node, Reconciler& reconciler) const;

    // ---- input
    // The front-most node at `point` (graph coordinates) within this node, or null: the children in
    // front first, then the node's own drawing (`contentContains`).
    virtual Node* hitTest(Node& node, Point point) const;
    // Whether the node's own drawing covers the point; modifiers and containers draw nothing of their own.
    virtual bool contentContains(const Node& node, Point point) const;
    // A node that handles presses (a button, a tap, a drag, a view of AppKit's): the innermost one on the
    // path to the hit node gets the press, its drags and its release, wherever the pointer goes.
    virtual bool handlesPress(const Node& node, const PointerEvent& event) const;
    virtual void pressBegan(Node& node, const PointerEvent& event) const;
    virtual void pressMoved(Node& node, const PointerEvent& event) const;
    virtual void pressEnded(Node& node, const PointerEvent& event) const;
    // The press will not end here (the view left, or the graph went away).
    virtual void pressCancelled(Node& node) const;
    // Asked before `pressEnded`: the press made nothing of its own happen (a drag that never began), so
    // its release counts as a click for the nearest view around this one that handles presses.
    virtual bool passesClickOn(Node& /*node*/) const { return false; }
    // False for a view that shows nothing (`hidden`): neither it nor anything in it takes the keyboard.
    virtual bool takesInput() const { return true; }
    // Runs the control's action as a click would (a keyboard shortcut); false when it cannot act now.
    virtual bool performShortcutAction(Node& node) const;

    // ---- keys and focus
    // The shortcut that runs the control inside this view, if any.
    virtual const KeyboardShortcut* keyboardShortcut() const { return nullptr; }
    // Whether the person can give the view the keyboard focus: it is in the key-view loop, and a click on
    // it focuses it. The program can give the focus to any view with a focus binding.
    virtual bool isFocusable(const Node& node) const;
    // A control that Tab and a click pass by (a button without Full Keyboard Access).
    virtual bool isControlTabPassesBy() const { return false; }
    virtual void focusChanged(Node& node, bool focused) const;
    // A key press bubbling up from the focused view; `handled` stops it.
    virtual KeyPressResult keyPressed(Node& node, const KeyPress& press) const;
    // Whether the view holds marked text (a composition under way): it then gets every key first,
    // before keyboard shortcuts, so that the input method can finish or cancel the composition.
    virtual bool hasMarkedText(const Node&) const { return false; }
    // Offered every key press while the view holds the focus, before keyboard shortcuts and before the
    // press bubbles up as a key; true when the view took it.
    virtual bool performKeyEquivalent(Node& /*node*/, const KeyPress& /*press*/) const { return false; }
    // The modifier keys held changed (device-independent flags) while the view holds the focus.
    virtual void flagsChanged(Node& /*node*/, std::uint64_t /*modifiers*/) const {}
    // Committed text inserted from outside any key (the character palette) while the view holds the
    // focus; true when the view took it.
    virtual bool insertText(Node& /*node*/, const std::string& /*text*/) const { return false; }
    // An action message sent along the responder chain ("copy:", "paste:", "selectAll:", ...) while the
    // view holds the focus or contains the view that does; true when the view took it.
    virtual bool performAction(Node& /*node*/, std::string_view /*action*/) const { return false; }

    // A node that wants to know whether the pointer is over it.
    virtual bool handlesHover() const { return false; }
    virtual void hoverChanged(Node& node, bool isHovering) const;
    // The pointer moved while over a node that watches hover (after `hoverChanged(true)`).
    virtual void hoverMoved(Node& /*node*/, const PointerEvent& /*event*/) const {}
    // A mouse button went down while the pointer was over a node that watches hover.
    virtual void hoveredPointerDown(Node& /*node*/) const {}

    // ---- drawing, accessibility, inspection
    virtual void draw(const Node& node, DrawContext& context) const;
    virtual void accessibility(const Node& node, std::vector<AccessibilityNode>& out) const;
    virtual void describe(const Node& node, PropertyList& out) const;
};

}  // namespace ombrix::ui::detail
