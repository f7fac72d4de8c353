// PanelDropTarget: where a dragged owner would land in the panel, and the rules that say so.
//
// Reordering moves owners, not single icons: an owner with several cells moves as one. The rules here
// are pure functions over owner identifiers and the panel's slots; they never fail and keep nothing.
// `PanelDropLocation` is what the panel's geometry says of a screen point while a drag moves, and
// `PanelDrag` the drag in progress that the reorder model publishes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menubar/menu_bar_item.h"

namespace ombrix {

namespace PanelDropTarget {

// The side of the panel's content viewport that the pointer rests at.
enum class Edge { leading, trailing, top, bottom };

// Where a drop would put the dragged owner.
struct Target {
    enum class Kind { before, after, unchanged };
    Kind kind = Kind::unchanged;
    // The anchor owner; empty for `unchanged`.
    std::string ownerID;

    static Target before(std::string owner) { return {Kind::before, std::move(owner)}; }
    static Target after(std::string owner) { return {Kind::after, std::move(owner)}; }
    static Target unchanged() { return {}; }

    bool operator==(const Target&) const = default;
};

// What a slot of the panel holds for a drop.
struct SlotContent {
    enum class Kind { app, collateral, add };
    Kind kind = Kind::app;
    // `app` only.
    std::string ownerID;

    static SlotContent app(std::string owner) { return {Kind::app, std::move(owner)}; }
    static SlotContent collateral() { return {Kind::collateral, {}}; }
    static SlotContent add() { return {Kind::add, {}}; }

    bool operator==(const SlotContent&) const = default;
};

// `order` with `moving` put before or after the target's owner; `order` unchanged when `moving` is not
// in it, when the target is `unchanged`, or when the target's owner is missing once `moving` is taken
// out (a target naming `moving` itself changes nothing).
std::vector<std::string> reordered(const std::vector<std::string>& order, const std::string& moving,
                                   const Target& target);

// The distinct owners of the `app` slots, in slot order.
std::vector<std::string> owners(const std::vector<SlotContent>& slots);

// The target for a pointer over `slot` (none: over no slot) of `slots` while `dragged` is dragged.
// Over the dragged owner's own cells, over no slot or outside the slots, and wherever the candidate
// would not change the visible order, `current` stays. Over an owner's run of cells the first half aims
// before it and the second half after it; over the add cell or a collateral cell, after the last other
// visible owner.
Target target(std::optional<int64_t> slot, bool isBeforeMiddle, const std::vector<SlotContent>& slots,
              const std::string& dragged, const Target& current);

}  // namespace PanelDropTarget

// What the panel's geometry says of a screen point while a drag moves.
struct PanelDropLocation {
    enum class Kind {
        inPanel,      // inside the panel; `slot` and `edge` below
        overMenuBar,  // over a menu bar strip
        outside,      // anywhere else, or the panel cannot take a drop now
    };
    struct Slot {
        int64_t index = 0;
        // The point lies in the slot's leading half (left of its middle in a grid, above it in a list).
        bool isBeforeMiddle = false;
        bool operator==(const Slot&) const = default;
    };
    Kind kind = Kind::outside;
    // inPanel: none outside the content viewport or where no slot is.
    std::optional<Slot> slot;
    // inPanel: the viewport edge the point rests at, for auto-scrolling.
    std::optional<PanelDropTarget::Edge> edge;

    static PanelDropLocation inPanel(std::optional<Slot> slot, std::optional<PanelDropTarget::Edge> edge) {
        return {Kind::inPanel, slot, edge};
    }
    static PanelDropLocation overMenuBar() { return {Kind::overMenuBar, std::nullopt, std::nullopt}; }
    static PanelDropLocation outside() { return {}; }

    bool operator==(const PanelDropLocation&) const = default;
};

// The drag in progress. Only `target` and `isOverMenuBar` change while it lasts.
struct PanelDrag {
    std::string ownerID;
    MenuBarItemKey cellID;
    // The owner's visible cells when the drag began, at least 1.
    int64_t cellCount = 1;
    // Whether the dragged cell could be reordered when the drag began. A drag that cannot still moves
    // its picture and may end on the menu bar.
    bool canReorder = false;
    PanelDropTarget::Target target;
    bool isOverMenuBar = false;

    bool operator==(const PanelDrag&) const = default;
};

}  // namespace ombrix
