// Internal to the view layer: one view in the graph at one identity.
//
// A node keeps what must outlive a render: its element (the latest description), its children, the
// environment it sees, the state of a view of the system's own, what its element keeps between renders,
// the layout cache and the frame it was placed at, and the animations recorded on it. Nodes belong to
// their parent; `handle` lets values outside the tree (a `ViewNode`, a closure) refer to a node and
// find out that it is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/main_loop.h"
#include "runtime/observation.h"
#include "ui/animation.h"
#include "ui/detail/element.h"
#include "ui/environment_values.h"
#include "ui/proposed_size.h"
#include "ui/view.h"

namespace ombrix::ui::detail {

class GraphCore;
class CompositeValueBase;
class Node;

struct NodeHandle {
    Node* node = nullptr;
};

class Node {
public:
    Node(GraphCore& core, Node* parent, ChildKey key, std::shared_ptr<const Element> element);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The element state, made on first use.
    template <class S>
    S& stateAs() {
        if (!state) {
            state = std::make_unique<S>();
        }
        return static_cast<S&>(*state);
    }
    template <class S>
    const S* stateIf() const {
        return static_cast<const S*>(state.get());
    }

    // Placed in the latest layout (a transparent node: when any child was).
    bool isPlaced() const { return placed; }
    Node* child(std::size_t index) const { return index < children.size() ? children[index].get() : nullptr; }

    GraphCore& core;
    Node* parent;
    ChildKey key;
    int depth;
    std::shared_ptr<const Element> element;
    std::vector<std::unique_ptr<Node>> children;
    // Removed with an animated transition; out of layout until their animation has run.
    std::vector<std::unique_ptr<Node>> departing;
    TimerHandle departureTimer;
    std::shared_ptr<NodeHandle> handle;
    // Out of the graph: its removal actions ran; it may linger while its transition runs.
    bool retired = false;

    // The environment this node sees, and the one its children see.
    std::shared_ptr<const EnvironmentValues> environment;
    std::shared_ptr<const EnvironmentValues> childEnvironment;
    bool environmentChanged = false;

    // A view of the system's own: its value, the storage of its `State` members by offset, and the
    // tracking of its last body run.
    std::unique_ptr<CompositeValueBase> value;
    std::map<std::ptrdiff_t, std::shared_ptr<StateCellBase>> stateCells;
    std::shared_ptr<ombrix::detail::ObservationTracker> tracker;
    bool dirty = false;
    std::optional<Transaction> pendingTransaction;

    std::unique_ptr<ElementState> state;

    // Layout.
    std::vector<std::pair<ProposedSize, Size>> sizeCache;
    bool layoutValid = false;
    Rect frame = Rect::null();
    Rect lastFrame = Rect::null();
    Rect paintBounds = Rect::null();
    Rect lastPaintBounds = Rect::null();
    ProposedSize placedProposal;
    std::uint64_t placedPass = 0;
    // Measured afresh since it last placed its children, which must then be placed again.
    bool placeAgain = true;
    // The pass in which the node, or a view around it, kept the placement of the pass before.
    std::uint64_t keptPass = 0;
    // The node or a view in it has a keyboard shortcut (as of the latest layout).
    bool shortcutsInside = false;
    bool placed = false;
    bool paintDirty = true;

    // The transaction of this node's latest update and the flush it happened in.
    Transaction transaction;
    std::uint64_t transactionFlush = 0;
    std::vector<AnimationRecord> animations;
};

// The node's frame measured in `space`: the graph's, its own, or that of the nearest enclosing view that
// names the space (the graph's when there is none).
Rect frameInSpace(const Node& node, const CoordinateSpace& space);

}  // namespace ombrix::ui::detail
