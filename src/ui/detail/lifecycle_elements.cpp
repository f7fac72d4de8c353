// Identity, appearing and disappearing, change callbacks, tasks, coordinate spaces, geometry callbacks,
// animations of a value and transitions: modifiers that act on the graph's changes and draw nothing.
#include <cstdio>

#include "runtime/task.h"
#include "ui/detail/elements.h"
#include "ui/detail/graph_core.h"
#include "ui/detail/modifier_element.h"
#include "ui/detail/node.h"
#include "ui/detail/reconciler.h"
#include "ui/detail/view_templates.h"

namespace ombrix::ui::detail {

namespace {

class PassThroughElement : public ModifierElement {
public:
    using ModifierElement::ModifierElement;
    // Reports that it draws the same as any other element, since none of these modifiers draws
    // anything itself.
    bool drawsSameAs(const Element&) const override { return true; }
};

class IdElement final : public TransparentElement {
public:
    IdElement(View content, ViewId id) : content_(std::move(content)), id_(std::move(id)) {}

    std::string name() const override { return "Id"; }
    // Only another `IdElement` with an equal id counts as the same identity, so a changed id makes
    // the view a different one.
    bool sameIdentity(const Element& other) const override {
        const auto* identified = dynamic_cast<const IdElement*>(&other);
        return identified != nullptr && identified->id_ == id_;
    }
    void children(std::vector<ChildView>& out) const override {
        // Exposes its single content at key 0. Being transparent, it is replaced in layout by that
        // child.
        out.push_back(ChildView{ChildKey::at(0), content_});
    }
    bool drawsSameAs(const Element&) const override { return true; }
    // Points into the element itself, so the pointer is good only while this element lives.
    const ViewId* explicitId() const override { return &id_; }
    void describe(const Node&, PropertyList& out) const override { out.add("id", id_.description()); }

private:
    View content_;
    ViewId id_;
};

class OnAppearElement final : public PassThroughElement {
public:
    OnAppearElement(View content, std::function<void()> action)
        : PassThroughElement(std::move(content)), action_(std::move(action)) {}
    std::string name() const override { return "OnAppear"; }
    // The action is queued on the reconciler rather than called while the node is being inserted.
    // An empty action queues nothing.
    void inserted(Node&, Reconciler& reconciler) const override {
        if (action_) {
            reconciler.queue(action_);
        }
    }

private:
    std::function<void()> action_;
};

class OnDisappearElement final : public PassThroughElement {
public:
    OnDisappearElement(View content, std::function<void()> action)
        : PassThroughElement(std::move(content)), action_(std::move(action)) {}
    std::string name() const override { return "OnDisappear"; }
    // As with appearing, the action is queued rather than run during removal.
    void removed(Node&, Reconciler& reconciler) const override {
        if (action_) {
            reconciler.queue(action_);
        }
    }

private:
    std::function<void()> action_;
};

// Per-node record of the last value seen, used both by `OnChangeElement` and by
// `AnimationElement`.
struct WatchedValue final : ElementState {
    std::shared_ptr<const ChangeValue> value;
};

class OnChangeElement final : public PassThroughElement {
public:
    OnChangeElement(View content, std::shared_ptr<const ChangeValue> value)
        : PassThroughElement(std::move(content)), value_(std::move(value)) {}
    std::string name() const override { return "OnChange"; }
    // Records the first value without notifying, so no callback fires when the view appears.
    void inserted(Node& node, Reconciler&) const override { node.stateAs<WatchedValue>().value = value_; }
    void changed(Node& node, const Element&, Reconciler& reconciler) const override {
        WatchedValue& watched = node.stateAs<WatchedValue>();
        // Notifies only when both the recorded and the new value exist and differ; a missing value
        // on either side just updates the record. The closure holds both shared values, so it does
        // not depend on the node still existing.
        if (watched.value && value_ && !value_->equals(*watched.value)) {
            reconciler.queue([previous = watched.value, current = value_] { current->notify(*previous); });
        }
        // The record is replaced every time, even with a null value, so the next comparison is
        // against the latest one.
        watched.value = value_;
    }

private:
    std::shared_ptr<const ChangeValue> value_;
};

// Per-node record of the task's current key and the handle of the task that is running.
struct TaskState final : ElementState {
    std::shared_ptr<const ChangeValue> key;
    TaskHandle handle;
};

class TaskElement final : public PassThroughElement {
public:
    TaskElement(View content, std::shared_ptr<const ChangeValue> key, std::function<Task<void>()> start)
        : PassThroughElement(std::move(content)), key_(std::move(key)), start_(std::move(start)) {}

    std::string name() const override { return "Task"; }
    void inserted(Node& node, Reconciler& reconciler) const override {
        node.stateAs<TaskState>().key = key_;
        start(node, reconciler);
    }
    void changed(Node& node, const Element&, Reconciler& reconciler) const override {
        TaskState& state = node.stateAs<TaskState>();
        // Restarts only when both keys exist and differ, so a null key never restarts the task.
        // The old task is cancelled before its replacement is queued.
        const bool keyChanged = key_ && state.key && !key_->equals(*state.key);
        state.key = key_;
        if (keyChanged) {
            state.handle.cancel();
            start(node, reconciler);
        }
    }
    // Removing the node cancels its running task.
    void removed(Node& node, Reconciler&) const override { node.stateAs<TaskState>().handle.cancel(); }

private:
    void start(Node& node, Reconciler& reconciler) const {
        if (!start_) {
            return;
        }
        // Holds only a weak handle because the queued start may run after the node is gone. It
        // checks the handle, the node pointer and the retired flag before spawning, and it stores
        // the new handle in the node's state so that later cancels reach it.
        std::weak_ptr<NodeHandle> weak = node.handle;
        reconciler.queue([weak, start = start_] {
            auto handle = weak.lock();
            if (!handle || handle->node == nullptr || handle->node->retired) {
                return;
            }
            handle->node->stateAs<TaskState>().handle = spawn(start());
        });
    }

    std::shared_ptr<const ChangeValue> key_;
    std::function<Task<void>()> start_;
};

class CoordinateSpaceElement final : public PassThroughElement {
public:
    CoordinateSpaceElement(View content, std::string name)
        : PassThroughElement(std::move(content)), name_(std::move(name)) {}
    std::string name() const override { return "CoordinateSpace"; }
    // Points into the element itself, so the pointer is good only while this element lives.
    const std::string* coordinateSpaceName() const override { return &name_; }
    void describe(const Node&, PropertyList& out) const override { out.add("name", name_); }

private:
    std::string name_;
};

struct ReportedFrame final : ElementState {
    std::optional<Rect> frame;
};

class GeometryReaderElement final : public PassThroughElement {
public:
    GeometryReaderElement(View content, CoordinateSpace space, std::function<void(const Rect&)> action)
        : PassThroughElement(std::move(content)), space_(std::move(space)), action_(std::move(action)) {}
    std::string name() const override { return "GeometryReader"; }
    // Runs after each layout. The callback is queued only when the frame differs from the last one
    // reported, so the first layout always reports. With an empty action, nothing is stored or
    // queued.
    void afterLayout(Node& node, Reconciler& reconciler) const override {
        const Rect frame = frameInSpace(node, space_);
        ReportedFrame& reported = node.stateAs<ReportedFrame>();
        if (reported.frame == frame || !action_) {
            return;
        }
        reported.frame = frame;
        // The frame is captured by value, so the callback sees the frame of this layout even if a
        // later layout changes it.
        reconciler.queue([action = action_, frame] { action(frame); });
    }

private:
    CoordinateSpace space_;
    std::function<void(const Rect&)> action_;
};

class AnimationElement final : public PassThroughElement {
public:
    AnimationElement(View content, std::optional<Animation> animation,
                     std::shared_ptr<const ChangeValue> value)
        : PassThroughElement(std::move(content)), animation_(animation), value_(std::move(value)) {}

    std::string name() const override { return "Animation"; }
    void update(Node& node, Reconciler& reconciler) const override {
        WatchedValue& watched = node.stateAs<WatchedValue>();
        // The first update, which has no recorded value, never counts as a change.
        const bool valueChanged = watched.value && value_ && !value_->equals(*watched.value);
        watched.value = value_;
        // An unchanged value, or an enclosing transaction that disables animations, means the
        // subtree updates under the current transaction.
        if (!valueChanged || reconciler.transaction().disablesAnimations) {
            Element::update(node, reconciler);
            return;
        }
        Transaction transaction = reconciler.transaction();
        transaction.animation = animation_;
        // A missing animation disables animations for the subtree rather than inheriting the outer
        // one.
        transaction.disablesAnimations = !animation_.has_value();
        node.transaction = transaction;
        // Stores the transaction and the current flush id on the node, then pushes the transaction
        // around the update of the children. Each push is paired with the pop after
        // `Element::update`.
        node.transactionFlush = reconciler.core().flushId();
        reconciler.pushTransaction(transaction);
        Element::update(node, reconciler);
        reconciler.popTransaction();
    }

private:
    std::optional<Animation> animation_;
    std::shared_ptr<const ChangeValue> value_;
};

class TransitionElement final : public PassThroughElement {
public:
    TransitionElement(View content, Transition transition)
        : PassThroughElement(std::move(content)), transition_(transition) {}
    std::string name() const override { return "Transition"; }
    std::optional<Transition> transition() const override { return transition_; }
    void inserted(Node& node, Reconciler& reconciler) const override {
        const Transaction& transaction = reconciler.transaction();
        // Only the opacity transition acts here, and only inside an animated transaction: it adds
        // a record taking opacity from 0 to 1, starting now.
        if (transition_ == Transition::opacity && transaction.isAnimated()) {
            node.animations.push_back(
                AnimationRecord{"opacity", *transaction.animation, 0.0, 1.0, reconciler.core().now()});
        }
    }

private:
    Transition transition_;
};

class ScrollConfigurationElement final : public PassThroughElement {
public:
    ScrollConfigurationElement(View content, ScrollConfiguration configuration)
        : PassThroughElement(std::move(content)), configuration_(std::move(configuration)) {}
    std::string name() const override { return "ScrollConfiguration"; }
    const ScrollConfiguration* scrollConfiguration() const override { return &configuration_; }

private:
    ScrollConfiguration configuration_;
};

}  // namespace

// Fills each of the seven settings left unset from `outer`, so settings made by the inner
// configuration win. An inner one that sets only vertical indicators takes the other six from
// `outer`.
void ScrollConfiguration::inheritFrom(const ScrollConfiguration& outer) {
    if (!horizontalIndicators) {
        horizontalIndicators = outer.horizontalIndicators;
    }
    if (!verticalIndicators) {
        verticalIndicators = outer.verticalIndicators;
    }
    if (!position) {
        position = outer.position;
    }
    if (!scrolledId) {
        scrolledId = outer.scrolledId;
    }
    if (!behavior) {
        behavior = outer.behavior;
    }
    if (!contentMargins) {
        contentMargins = outer.contentMargins;
    }
    if (!onOffsetChange) {
        onOffsetChange = outer.onOffsetChange;
    }
}

// As in the layout modifiers, these factories are the only way to create the elements defined
// here, and each returns a shared const element.
ElementPointer makeId(View content, ViewId id) {
    return std::make_shared<const IdElement>(std::move(content), std::move(id));
}

ElementPointer makeOnAppear(View content, std::function<void()> action) {
    return std::make_shared<const OnAppearElement>(std::move(content), std::move(action));
}

ElementPointer makeOnDisappear(View content, std::function<void()> action) {
    return std::make_shared<const OnDisappearElement>(std::move(content), std::move(action));
}

ElementPointer makeOnChange(View content, std::shared_ptr<const ChangeValue> value) {
    return std::make_shared<const OnChangeElement>(std::move(content), std::move(value));
}

ElementPointer makeTask(View content, std::shared_ptr<const ChangeValue> key,
                        std::function<Task<void>()> start) {
    return std::make_shared<const TaskElement>(std::move(content), std::move(key), std::move(start));
}

ElementPointer makeCoordinateSpace(View content, std::string name) {
    return std::make_shared<const CoordinateSpaceElement>(std::move(content), std::move(name));
}

ElementPointer makeGeometryReader(View content, CoordinateSpace space,
                                  std::function<void(const Rect&)> action) {
    return std::make_shared<const GeometryReaderElement>(std::move(content), std::move(space),
                                                         std::move(action));
}

ElementPointer makeAnimation(View content, std::optional<Animation> animation,
                             std::shared_ptr<const ChangeValue> value) {
    return std::make_shared<const AnimationElement>(std::move(content), animation, std::move(value));
}

ElementPointer makeTransition(View content, Transition transition) {
    return std::make_shared<const TransitionElement>(std::move(content), transition);
}

ElementPointer makeScrollConfiguration(View content, ScrollConfiguration configuration) {
    return std::make_shared<const ScrollConfigurationElement>(std::move(content), std::move(configuration));
}

}  // namespace ombrix::ui::detail
