// View state: a value that belongs to one view in the graph and lives as long as that view's identity.
//
// A view declares `State<T>` members with their first value:
//
//   struct ItemCell {
//       ui::State<bool> isHovered{false};
//       ui::View body() const;   // reads isHovered.get(), writes it with isHovered.set(true)
//   };
//
// Outside a graph a `State` is an ordinary shared box holding its first value. When the graph takes a
// view in, it gives each `State` member the storage of that member from the view's previous value at
// the same identity, so the state survives every re-render; a new identity (another `.id`, the other
// branch of a condition, a row whose id is new) gets storage of its own, starting from the first value
// again, so two graphs (or two places) showing the same view value never share state. Members are matched
// by their place in the view's type, so a `State` must be a direct member (or inside a member) of the
// view, never in a container of variable length.
//
// Reading (`get`) inside a body registers the read, and writing (`set`) re-runs the bodies that read
// it, once per turn of the main loop. Writes are allowed from a body's closures and tasks, never from a
// body itself while it runs. Copies of a `State` share its storage, so a closure may capture one.
// States compare equal whatever they hold: a view's state is not part of the value its parent gives it.
// Give every `State` member an initializer (`{}` at least), so that building the view with designated
// initializers leaves it out without a warning. Main thread only.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/observation.h"
#include "ui/binding.h"

namespace ombrix::ui {

namespace detail {

class StateCellBase {
public:
    virtual ~StateCellBase() = default;
};

template <class T>
class StateCell final : public StateCellBase {
public:
    explicit StateCell(T initial) : value(std::move(initial)) {}
    Observable<T> value;
};

// What the graph sees of a `State` member.
class StateSlot {
public:
    virtual ~StateSlot() = default;
    virtual std::shared_ptr<StateCellBase> cell() const = 0;
    // A new storage holding a copy of the current value, for a new identity.
    virtual std::shared_ptr<StateCellBase> freshCell() const = 0;
    // Takes over `cell`; false when it holds another type.
    virtual bool adopt(const std::shared_ptr<StateCellBase>& cell) = 0;

protected:
    StateSlot() { announce(this); }
    StateSlot(const StateSlot&) { announce(this); }
    StateSlot& operator=(const StateSlot&) = default;

private:
    static void announce(StateSlot* slot);
};

// Collects the `State` members constructed on this thread while it lives.
class StateCollector {
public:
    StateCollector();
    ~StateCollector();
    StateCollector(const StateCollector&) = delete;
    StateCollector& operator=(const StateCollector&) = delete;

    // The members that lie inside the object at `base` of `size` bytes, with their offsets in it.
    std::vector<std::pair<std::ptrdiff_t, StateSlot*>> slotsWithin(const void* base, std::size_t size) const;

private:
    friend class StateSlot;
    StateCollector* previous_;
    std::vector<StateSlot*> slots_;
};

}  // namespace detail

template <class T>
class State final : public detail::StateSlot {
public:
    State() requires std::default_initializable<T> : cell_(std::make_shared<detail::StateCell<T>>(T{})) {}
    State(T initial) : cell_(std::make_shared<detail::StateCell<T>>(std::move(initial))) {}
    State(const State& other) : StateSlot(other), cell_(other.cell_) {}
    State& operator=(const State& other) {
        cell_ = other.cell_;
        return *this;
    }

    const T& get() const { return cell_->value.get(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    void set(T value) const { cell_->value.set(std::move(value)); }
    template <class Mutate>
    void modify(Mutate&& mutate) const {
        cell_->value.modify(std::forward<Mutate>(mutate));
    }

    Binding<T> binding() const {
        auto cell = cell_;
        return Binding<T>([cell] { return cell->value.get(); },
                          [cell](T value) { cell->value.set(std::move(value)); }, cell);
    }

    bool operator==(const State&) const { return true; }

    std::shared_ptr<detail::StateCellBase> cell() const override { return cell_; }
    std::shared_ptr<detail::StateCellBase> freshCell() const override {
        return std::make_shared<detail::StateCell<T>>(cell_->value.peek());
    }
    bool adopt(const std::shared_ptr<detail::StateCellBase>& cell) override {
        auto typed = std::dynamic_pointer_cast<detail::StateCell<T>>(cell);
        if (!typed) {
            return false;
        }
        cell_ = std::move(typed);
        return true;
    }

private:
    std::shared_ptr<detail::StateCell<T>> cell_;
};

// Which view holds the keyboard focus, as a view's state: `FocusState<bool>` for one field,
// `FocusState<std::optional<Field>>` for several (see View::focused).
template <class T>
using FocusState = State<T>;

}  // namespace ombrix::ui
