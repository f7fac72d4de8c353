/*
 * Brings a node tree in step with new views. update reruns an element only when its element
 * pointer, its environment or its dirty flag calls for it; reconcile pairs each new child view
 * with an old node of equal key and identity, builds nodes for the rest and removes the leftovers.
 * A stack of transactions, seeded with the base one, stamps every node touched, and updateDirty
 * pushes a node's pending transaction around its own update. Elements call back into the
 * reconciler from inserted, update, changed and removed, so the order of those calls matters.
 */
#include "ui/detail/reconciler.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/log.h"
#include "runtime/observation.h"
#include "ui/detail/body_scope.h"
#include "ui/detail/composite_element.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

namespace {

Logger& logger() {
    // Built once, on first use, and shared by every call in this file.
    static Logger log(std::string(kLogSubsystem), "ui");
    return log;
}

// The node that says how a removed view leaves: itself or the view it wraps, down a line of single
// children.
std::optional<Transition> removalTransition(const Node& node) {
    // The walk follows only single-child links: a node with zero or with several children ends it.
    // So a transition set on one of two siblings below the removed node is not found.
    const Node* current = &node;
    while (current != nullptr) {
        if (auto transition = current->element->transition()) {
            return transition;
        }
        // Stepping into the only child lets a transition on a wrapped view still apply when the
        // removed node is a plain wrapper around it.
        current = current->children.size() == 1 ? current->children.front().get() : nullptr;
    }
    return std::nullopt;
}

}  // namespace

Reconciler::Reconciler(GraphCore& core, Transaction base) : core_(core) {
    // The base transaction stays at the bottom of the stack, so transaction() has an entry to
    // return as long as every push is paired with a pop.
    transactions_.push_back(std::move(base));
}

void Reconciler::update(Node& node, const std::shared_ptr<const Element>& element,
                        const std::shared_ptr<const EnvironmentValues>& environment) {
    // Pointer inequality alone is not a change: two distinct environments that compare equal count
    // as the same, so rebuilding an equal environment does not repaint. A null on just one side
    // does count as a change.
    const bool environmentChanged = node.environment != environment &&
                                    !(node.environment && environment && *node.environment == *environment);
    // Same element pointer, same environment and a clean node means nothing to do: the subtree is
    // left untouched.
    if (node.element == element && !environmentChanged && !node.dirty) {
        return;
    }
    const std::shared_ptr<const Element> previous = node.element;
    // The node is stamped with the transaction and flush it changed in, before any element code
    // runs.
    node.transaction = transaction();
    node.transactionFlush = core_.flushId();
    if (previous != element) {
        // The node takes the new element either way; repaint is requested only when it draws
        // differently from the old one.
        if (!element->drawsSameAs(*previous)) {
            node.paintDirty = true;
        }
        node.element = element;
    }
    if (environmentChanged) {
        node.environment = environment;
        node.paintDirty = true;
    }
    // The flag is set only for the length of element->update, so the element can see that the
    // environment moved; it is cleared right after.
    node.environmentChanged = environmentChanged;
    core_.invalidateLayout(node);
    // The child environment is rebuilt before update, so any children reconciled inside update
    // receive the new one.
    refreshChildEnvironment(node);
    element->update(node, *this);
    node.environmentChanged = false;
    // changed runs after update, with the previous element, and only when the element pointer
    // actually changed.
    if (previous != element) {
        element->changed(node, *previous, *this);
    }
}

void Reconciler::updateDirty(Node& node) {
    // Retired nodes and clean nodes are skipped, so a node marked dirty twice is only updated
    // once.
    if (node.retired || !node.dirty) {
        return;
    }
    // A transaction recorded when the node was marked dirty wins over the current one; it is
    // consumed here so that a later update does not reuse it.
    pushTransaction(node.pendingTransaction.value_or(transaction()));
    node.pendingTransaction.reset();
    node.transaction = transaction();
    node.transactionFlush = core_.flushId();
    core_.invalidateLayout(node);
    node.element->update(node, *this);
    // Popped after the update, so the stack is back to its size on entry.
    popTransaction();
}

void Reconciler::reconcile(Node& parent, std::vector<ChildView> views) {
    // Ids must be unique among siblings; a repeat keeps its own identity but cannot keep state across
    // reorders, which is worth a line in the log.
    if (views.size() > 1) {
        // Counts each key as it appears. With three views keyed A, the second gets occurrence 1
        // and the third occurrence 2; the logged counts are 2 and 3, and the first keeps its key
        // as given.
        std::unordered_map<ChildKey, std::uint32_t, ChildKeyHash> seen;
        for (ChildView& view : views) {
            std::uint32_t& count = seen[view.key];
            if (count > 0) {
                logger().error(
                    "view id {} appears {} times among siblings; the repeats keep no state when the "
                    "list changes",
                    view.key.id.description(), count + 1);
                view.key.occurrence = count;
            }
            ++count;
        }
    }

    // The old children are taken out so that the parent holds only the new list when this ends.
    // The clear puts the moved-from vector into a known empty state.
    std::vector<std::unique_ptr<Node>> old = std::move(parent.children);
    parent.children.clear();
    // matches[i] is the index of the old node reused by view i, or -1 when view i needs a new
    // node; used marks old nodes already claimed.
    std::vector<std::ptrdiff_t> matches(views.size(), -1);
    std::vector<bool> used(old.size(), false);
    auto identityMatches = [&](std::size_t oldIndex, const ChildView& view) {
        return !used[oldIndex] && old[oldIndex]->key == view.key &&
               old[oldIndex]->element->sameIdentity(*view.view.element());
    };
    // With four or fewer old nodes a linear scan is used: each view takes the first unclaimed old
    // node with equal key and identity.
    if (old.size() <= 4) {
        for (std::size_t i = 0; i < views.size(); ++i) {
            for (std::size_t j = 0; j < old.size(); ++j) {
                if (identityMatches(j, views[i])) {
                    matches[i] = static_cast<std::ptrdiff_t>(j);
                    used[j] = true;
                    break;
                }
            }
        }
    } else {
        // With more old nodes, a lookup by key is used; emplace keeps the first index if a key
        // repeats.
        std::unordered_map<ChildKey, std::size_t, ChildKeyHash> byKey;
        for (std::size_t j = 0; j < old.size(); ++j) {
            byKey.emplace(old[j]->key, j);
        }
        for (std::size_t i = 0; i < views.size(); ++i) {
            auto it = byKey.find(views[i].key);
            // A key hit still needs the same identity. An old node with the view's key but another
            // kind of element is not reused, so that view gets a new node.
            if (it != byKey.end() && identityMatches(it->second, views[i])) {
                matches[i] = static_cast<std::ptrdiff_t>(it->second);
                used[it->second] = true;
            }
        }
    }
    // Unmatched nodes are removed before any kept node is updated or any new node is made, so
    // their removal actions run first.
    for (std::size_t j = 0; j < old.size(); ++j) {
        if (!used[j]) {
            remove(parent, std::move(old[j]));
        }
    }
    std::vector<std::unique_ptr<Node>> next;
    next.reserve(views.size());
    // The new list follows the order of views. Kept nodes are updated in the parent's child
    // environment, which keeps their state across reorders.
    for (std::size_t i = 0; i < views.size(); ++i) {
        const std::shared_ptr<const Element>& element = views[i].view.element();
        if (matches[i] >= 0) {
            std::unique_ptr<Node> node = std::move(old[static_cast<std::size_t>(matches[i])]);
            update(*node, element, parent.childEnvironment);
            next.push_back(std::move(node));
        } else {
            next.push_back(create(&parent, std::move(views[i].key), element));
        }
    }
    parent.children = std::move(next);
}

void Reconciler::runBody(Node& node) {
    // The tracker from the previous run is cancelled first, so values read only by an old body no
    // longer mark the node dirty.
    if (node.tracker) {
        node.tracker->cancel();
        node.tracker.reset();
    }
    View body;
    {
        BodyScope scope(node.environment.get());
        ::ombrix::detail::TrackingScope tracking;
        // Reads made while body() runs are recorded by the tracking scope; the environment scope
        // makes the node's environment the one the body sees.
        body = node.value->body();
        std::weak_ptr<NodeHandle> weak = node.handle;
        // The callback holds only a weak handle, so it marks nothing once the node is gone or the
        // handle is cleared.
        node.tracker = tracking.install([weak] {
            auto handle = weak.lock();
            if (handle && handle->node != nullptr) {
                handle->node->core.markDirty(*handle->node);
            }
        });
    }
    // Cleared after the body has run, so a dirty mark set while the body runs is cleared as well.
    node.dirty = false;
    ++core_.statistics().bodiesRun;
    std::vector<ChildView> views;
    // The body is always the single child at key 0, so its node is reused whenever its identity
    // stays the same.
    views.push_back(ChildView{ChildKey::at(0), std::move(body)});
    reconcile(node, std::move(views));
}

std::unique_ptr<Node> Reconciler::create(Node* parent, ChildKey key,
                                         const std::shared_ptr<const Element>& element) {
    auto node = std::make_unique<Node>(core_, parent, std::move(key), element);
    // A root takes the core's root environment; every other node takes its parent's child
    // environment.
    node->environment = parent != nullptr ? parent->childEnvironment : core_.rootEnvironment();
    node->transaction = transaction();
    node->transactionFlush = core_.flushId();
    // Order matters: the child environment is built first, inserted runs once, and then the first
    // update runs, which may make children that need that environment.
    refreshChildEnvironment(*node);
    element->inserted(*node, *this);
    element->update(*node, *this);
    return node;
}

std::unique_ptr<Node> Reconciler::createRoot(const std::shared_ptr<const Element>& element) {
    return create(nullptr, ChildKey::at(0), element);
}

void Reconciler::remove(Node& parent, std::unique_ptr<Node> node) {
    // The whole subtree is retired at once, whether or not the node is kept for an animated exit.
    retire(*node);
    const std::optional<Transition> transition = removalTransition(*node);
    const Transaction& current = transaction();
    // Without an animated transaction, a transition, or with the identity transition, the node is
    // dropped here and destroyed when the unique_ptr goes out of scope.
    if (!current.isAnimated() || !transition || *transition == Transition::identity) {
        return;
    }
    // Kept, invisible and out of layout, while its way out runs, so the host can fade its last picture.
    const Animation& animation = *current.animation;
    // An opacity record from 1.0 to 0.0, stamped with the current time, runs with the
    // transaction's animation.
    node->animations.push_back(AnimationRecord{"opacity", animation, 1.0, 0.0, core_.now()});
    std::weak_ptr<NodeHandle> weak = node->handle;
    Node* owner = &parent;
    std::weak_ptr<NodeHandle> ownerHandle = parent.handle;
    // After the animation's settling time, the node is erased from the parent's departing list.
    // Both handles are weak, and the owner check skips the erase if the node is already gone or
    // the parent's handle now points at some other node.
    node->departureTimer = core_.schedule(animation.settlingDuration(), [weak, ownerHandle, owner] {
        auto self = weak.lock();
        auto keeper = ownerHandle.lock();
        if (!self || self->node == nullptr || !keeper || keeper->node != owner) {
            return;
        }
        std::erase_if(owner->departing,
                      [&](const std::unique_ptr<Node>& n) { return n.get() == self->node; });
    });
    parent.departing.push_back(std::move(node));
}

void Reconciler::retire(Node& node) {
    // The retired flag makes this idempotent, so a subtree reached twice is not retired twice.
    if (node.retired) {
        return;
    }
    // Children are retired before their parent, depth first, so each element's removed sees its
    // descendants already retired.
    for (auto& child : node.children) {
        retire(*child);
    }
    node.element->removed(node, *this);
    if (node.tracker) {
        node.tracker->cancel();
        node.tracker.reset();
    }
    node.retired = true;
    node.placed = false;
    // The area last painted is damaged so the host repaints where the node used to be.
    core_.damage(node.lastPaintBounds);
}

void Reconciler::refreshChildEnvironment(Node& node) {
    const EnvironmentWriter* writer = node.element->environmentWriter();
    // Without a writer, or without an environment, children share the node's environment pointer.
    if (writer == nullptr || !node.environment) {
        node.childEnvironment = node.environment;
        return;
    }
    EnvironmentValues environment = *node.environment;
    writer->apply(environment);
    // When the rebuilt values equal the node's existing child environment, the old pointer is
    // kept; children then see an unchanged pointer in update and can skip their work.
    if (node.childEnvironment && node.childEnvironment != node.environment &&
        *node.childEnvironment == environment) {
        return;
    }
    node.childEnvironment = std::make_shared<const EnvironmentValues>(std::move(environment));
}

}  // namespace ombrix::ui::detail
