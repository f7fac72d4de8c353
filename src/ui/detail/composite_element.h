// Internal to the view layer: the element of a view type of the system's own (one with a `body()`).
//
// The node keeps its own copy of the view value. The copy is made while a `StateCollector` listens, so
// the graph learns where the `State` members sit in it and hands each the storage it had before at the
// same identity. The body runs inside observation tracking; a later write to anything it read marks the
// node for re-rendering.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ui/detail/element.h"
#include "ui/state.h"
#include "ui/view.h"

namespace ombrix::ui::detail {

// The copy of a view value a node keeps.
class CompositeValueBase {
public:
    virtual ~CompositeValueBase() = default;
    virtual View body() const = 0;
    virtual const void* address() const = 0;

    // The `State` members of the copy and their offsets in it.
    std::vector<std::pair<std::ptrdiff_t, StateSlot*>> states;
};

template <class T>
class CompositeValue final : public CompositeValueBase {
public:
    explicit CompositeValue(const T& v) : value(v) {}
    View body() const override { return value.body(); }
    const void* address() const override { return &value; }

    T value;
};

// The readable name of a type, for inspection.
std::string typeName(const std::type_info& type);

class CompositeElementBase : public Element {
public:
    bool isTransparent() const override { return true; }
    // It draws nothing itself: what changes in its picture, its content's elements say.
    bool drawsSameAs(const Element&) const override { return true; }
    void update(Node& node, Reconciler& reconciler) const override;
    void removed(Node& node, Reconciler& reconciler) const override;
    void describe(const Node& node, PropertyList& out) const override;

    virtual const std::type_info& valueType() const = 0;
    // A copy of the value whose `State` members are known.
    virtual std::unique_ptr<CompositeValueBase> copyValue() const = 0;
    // Whether `stored` equals this element's value (false for types without `==`).
    virtual bool sameValue(const CompositeValueBase& stored) const = 0;
};

template <class T>
class CompositeElement final : public CompositeElementBase {
public:
    explicit CompositeElement(T value) : value_(std::move(value)) {}

    std::string name() const override { return typeName(typeid(T)); }
    const void* typeKey() const override { return &typeid(T); }
    const std::type_info& valueType() const override { return typeid(T); }

    std::unique_ptr<CompositeValueBase> copyValue() const override {
        StateCollector collector;
        auto copy = std::make_unique<CompositeValue<T>>(value_);
        copy->states = collector.slotsWithin(copy->address(), sizeof(T));
        return copy;
    }
    bool sameValue(const CompositeValueBase& stored) const override {
        if constexpr (std::equality_comparable<T>) {
            return static_cast<const CompositeValue<T>&>(stored).value == value_;
        } else {
            return false;
        }
    }

private:
    T value_;
};

}  // namespace ombrix::ui::detail
