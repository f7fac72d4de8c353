// Internal to the view layer: one update of the graph, from changed views to laid-out nodes.
//
// The reconciler matches each new child view to the old node with the same key and identity (keeping
// its state), makes nodes for new views, removes nodes whose views are gone, and runs the bodies that
// need it. Actions that views ask for (appear and disappear, change callbacks, tasks, geometry) are
// queued and run only after the update and layout are complete, in the order they were queued.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/animation.h"
#include "ui/detail/child_view.h"

namespace ombrix::ui::detail {

class GraphCore;
class Node;

class Reconciler {
public:
    Reconciler(GraphCore& core, Transaction base);

    // Brings the node to `element` in `environment`.
    void update(Node& node, const std::shared_ptr<const Element>& element,
                const std::shared_ptr<const EnvironmentValues>& environment);
    // Brings a dirty view of the system's own up to date in its current element and environment.
    void updateDirty(Node& node);
    // Makes the root node of a graph.
    std::unique_ptr<Node> createRoot(const std::shared_ptr<const Element>& element);
    // Makes the parent's children match `views`.
    void reconcile(Node& parent, std::vector<ChildView> views);
    // Runs the body of a view of the system's own and reconciles its content.
    void runBody(Node& node);
    // Runs the removal actions of the node and everything in it.
    void retire(Node& node);

    // The transaction the current change runs in.
    const Transaction& transaction() const { return transactions_.back(); }
    void pushTransaction(Transaction transaction) { transactions_.push_back(std::move(transaction)); }
    void popTransaction() { transactions_.pop_back(); }

    void queue(std::function<void()> action) { actions_.push_back(std::move(action)); }
    std::vector<std::function<void()>> takeActions() { return std::move(actions_); }

    GraphCore& core() { return core_; }

private:
    std::unique_ptr<Node> create(Node* parent, ChildKey key, const std::shared_ptr<const Element>& element);
    void remove(Node& parent, std::unique_ptr<Node> node);
    void refreshChildEnvironment(Node& node);

    GraphCore& core_;
    std::vector<Transaction> transactions_;
    std::vector<std::function<void()>> actions_;
};

}  // namespace ombrix::ui::detail
