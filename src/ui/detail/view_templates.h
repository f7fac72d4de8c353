// Internal to the view layer: the template parts of `View`, kept small so that including view.h stays
// cheap; the work they start is out of line.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

#include "ui/detail/composite_element.h"

namespace ombrix::ui {

namespace detail {

// A value a view watches for changes (`onChange`, keyed tasks, animations), with the action to call.
struct ChangeValue {
    virtual ~ChangeValue() = default;
    virtual bool equals(const ChangeValue& other) const = 0;
    // Calls the action with `previous`'s value and this one.
    virtual void notify(const ChangeValue& previous) const = 0;
};

template <std::equality_comparable T>
struct TypedChangeValue final : ChangeValue {
    TypedChangeValue(T v, std::function<void(const T&, const T&)> a)
        : value(std::move(v)), action(std::move(a)) {}

    bool equals(const ChangeValue& other) const override {
        const auto* typed = dynamic_cast<const TypedChangeValue*>(&other);
        return typed != nullptr && typed->value == value;
    }
    void notify(const ChangeValue& previous) const override {
        const auto* typed = dynamic_cast<const TypedChangeValue*>(&previous);
        if (typed != nullptr && action) {
            action(typed->value, value);
        }
    }

    T value;
    std::function<void(const T&, const T&)> action;
};

template <class T>
struct MemberEnvironmentWriter final : EnvironmentWriter {
    MemberEnvironmentWriter(T EnvironmentValues::*m, T v) : member(m), value(std::move(v)) {}
    void apply(EnvironmentValues& environment) const override { environment.*member = value; }
    bool equals(const EnvironmentWriter& other) const override {
        const auto* typed = dynamic_cast<const MemberEnvironmentWriter*>(&other);
        return typed != nullptr && typed->member == member && typed->value == value;
    }
    T EnvironmentValues::*member;
    T value;
};

template <class T>
struct KeyEnvironmentWriter final : EnvironmentWriter {
    KeyEnvironmentWriter(const EnvironmentKey<T>& k, T v) : key(&k), value(std::move(v)) {}
    void apply(EnvironmentValues& environment) const override { environment.set(*key, value); }
    bool equals(const EnvironmentWriter& other) const override {
        const auto* typed = dynamic_cast<const KeyEnvironmentWriter*>(&other);
        if constexpr (std::equality_comparable<T>) {
            return typed != nullptr && typed->key == key && typed->value == value;
        } else {
            return false;
        }
    }
    const EnvironmentKey<T>* key;
    T value;
};

}  // namespace detail

template <ViewBody T>
View::View(T value) : element_(std::make_shared<detail::CompositeElement<T>>(std::move(value))) {}

template <class T>
View View::environment(T EnvironmentValues::*member, T value) const {
    return environmentWriter(std::make_shared<detail::MemberEnvironmentWriter<T>>(member, std::move(value)));
}

template <class T, class U>
View View::environment(const EnvironmentKey<T>& key, U&& value) const {
    return environmentWriter(
        std::make_shared<detail::KeyEnvironmentWriter<T>>(key, T(std::forward<U>(value))));
}

template <class T>
View View::onChange(T value, std::function<void(const T&, const T&)> action) const {
    return onChangeErased(std::make_shared<detail::TypedChangeValue<T>>(std::move(value), std::move(action)));
}

template <class T>
View View::task(T value, std::function<Task<void>()> start) const {
    return taskErased(std::make_shared<detail::TypedChangeValue<T>>(std::move(value), nullptr),
                      std::move(start));
}

namespace detail {

// A focus binding on one value of an enumeration's binding: focused while it holds the value; focusing
// sets it, losing the focus clears it unless it moved on to another value.
template <class T>
struct ValueFocus {
    Binding<std::optional<T>> focus;
    T value;

    bool get() const { return focus.get() == value; }
    void set(bool focused) const {
        if (focused) {
            focus.set(value);
        } else if (focus.get() == value) {
            focus.set(std::nullopt);
        }
    }
};

}  // namespace detail

template <class T>
View View::focused(Binding<std::optional<T>> focus, T value) const {
    const detail::ValueFocus<T> binding{std::move(focus), std::move(value)};
    return focusedErased([binding] { return binding.get(); },
                         [binding](bool focused) { binding.set(focused); });
}

template <class T>
View View::accessibilityFocused(Binding<std::optional<T>> focus, T value) const {
    const detail::ValueFocus<T> binding{std::move(focus), std::move(value)};
    return accessibilityFocusedErased([binding] { return binding.get(); },
                                      [binding](bool focused) { binding.set(focused); });
}

template <class T>
View View::animation(std::optional<Animation> animation, T value) const {
    return animationErased(animation,
                           std::make_shared<detail::TypedChangeValue<T>>(std::move(value), nullptr));
}

}  // namespace ombrix::ui
