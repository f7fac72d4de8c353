// The accessibility tree a view graph presents: what VoiceOver reads and tests search.
//
// Every text is an element labelled with its text. A view marked as an element combines its children
// (their labels and values joined by ", ", their traits merged), ignores them (only what it is given
// itself), or contains them (a container whose children stay reachable). Labels, values, hints,
// traits and identifiers set on a view land on the one element inside it; set on a view with no
// element inside, they make one; set on a view with several, they combine them into one. Hidden views
// and everything in them are left out.
#pragma once

#include <cstdint>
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

    // The first element in this tree (this one included, depth first) with the label or identifier.
    const AccessibilityNode* find(std::string_view label) const;
    const AccessibilityNode* findIdentifier(std::string_view identifier) const;
};

}  // namespace ombrix::ui
