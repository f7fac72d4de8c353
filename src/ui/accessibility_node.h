// The accessibility tree a view graph presents: what VoiceOver reads and tests search.
//
// Every text is an element labelled with its text. A view marked as an element combines its children
// (their labels and values joined by ", ", their traits merged; around exactly one control, it is that
// control, with its role, value and actions, labelled with the texts read together), ignores them (only
// what it is given itself), or contains them (a container whose children stay reachable). Labels, values,
// hints, traits and identifiers set on a view land on the one element inside it; set on a view with no
// element inside, they make one; set on a view with several, they combine them into one. Hidden views
// and everything in them are left out.
//
// Elements carry what can be done with them: a control's press, an adjustable view's increment and
// decrement, and the named actions a view offers. An action runs the view's own closure on the main
// thread; it answers false when the view is gone or cannot act now (a disabled control). An element
// may also follow a binding of the accessibility cursor (`isFocused`, `setFocused`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix::ui {

enum class AccessibilityTrait : std::uint32_t {
    button = 1u << 0,
    header = 1u << 1,
    selected = 1u << 2,
    image = 1u << 3,
    staticText = 1u << 4,
    link = 1u << 5,
    summaryElement = 1u << 6,
    updatesFrequently = 1u << 7,
    isToggle = 1u << 8,
    // Increment and decrement change its value (a slider, a stepper).
    adjustable = 1u << 9,
};

class AccessibilityTraits {
public:
    constexpr AccessibilityTraits() = default;
    constexpr AccessibilityTraits(AccessibilityTrait trait) : bits_(static_cast<std::uint32_t>(trait)) {}

    constexpr bool contains(AccessibilityTrait trait) const {
        return (bits_ & static_cast<std::uint32_t>(trait)) != 0;
    }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr AccessibilityTraits operator|(AccessibilityTraits other) const {
        return fromBits(bits_ | other.bits_);
    }
    constexpr AccessibilityTraits removing(AccessibilityTraits other) const {
        return fromBits(bits_ & ~other.bits_);
    }

    constexpr bool operator==(const AccessibilityTraits&) const = default;

private:
    static constexpr AccessibilityTraits fromBits(std::uint32_t bits) {
        AccessibilityTraits traits;
        traits.bits_ = bits;
        return traits;
    }
    std::uint32_t bits_ = 0;
};

constexpr AccessibilityTraits operator|(AccessibilityTrait a, AccessibilityTrait b) {
    return AccessibilityTraits(a) | AccessibilityTraits(b);
}

enum class AccessibilityChildBehavior { ignore, combine, contain };

// The names of the standard actions, as assistive apps send them; a view's own actions keep its names.
inline constexpr std::string_view kAccessibilityPressAction = "AXPress";
inline constexpr std::string_view kAccessibilityIncrementAction = "AXIncrement";
inline constexpr std::string_view kAccessibilityDecrementAction = "AXDecrement";

enum class AccessibilityAdjustmentDirection { increment, decrement };

struct AccessibilityAction {
    std::string name;
    // True when the view acted.
    std::function<bool()> perform;
};

struct AccessibilityNode {
    std::string label;
    std::string value;
    std::string hint;
    std::string identifier;
    AccessibilityTraits traits;
    // True for a container; its children are the elements inside it.
    bool isContainer = false;
    Rect frame;
    std::vector<AccessibilityNode> children;
    // The graph node that made this element, for the harness to find (see ViewNode).
    const void* source = nullptr;
    // Set by `accessibilityRole`; empty: `effectiveRole()` derives it from the traits.
    std::string role;
    std::vector<AccessibilityAction> actions;
    // The accessibility cursor is on this element, as its binding says; `setFocused` moves the binding.
    bool isFocused = false;
    std::function<void(bool)> setFocused;
    // The text it shows was cut short to fit: an ellipsis stands for part of it, or lines were left out.
    // An element that combines or ignores its children shows their texts, so it is cut when one is.
    bool truncated = false;

    // "AXButton", "AXCheckBox", "AXSlider", "AXLink", "AXImage", "AXHeading", "AXGroup" (a container)
    // or "AXStaticText".
    std::string effectiveRole() const;
    const AccessibilityAction* action(std::string_view name) const;
    // Adds the action, replacing one of the same name.
    void setAction(AccessibilityAction action);
    // The element at `path` (child indices from this one), or null.
    const AccessibilityNode* at(const std::vector<std::size_t>& path) const;
    // The path of the first element (depth first) with the label, then with the identifier.
    std::optional<std::vector<std::size_t>> pathOf(std::string_view labelOrIdentifier) const;

    // The first element in this tree (this one included, depth first) with the label or identifier.
    const AccessibilityNode* find(std::string_view label) const;
    const AccessibilityNode* findIdentifier(std::string_view identifier) const;
};

// Moves the accessibility cursor of the tree to `target` (null: off every element): bound elements
// other than the target let go, then the target takes it. False when the target follows no binding.
bool moveAccessibilityFocus(const AccessibilityNode& tree, const AccessibilityNode* target);

}  // namespace ombrix::ui
