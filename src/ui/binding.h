// A reference to a value someone else owns: a view's `State`, a model's property, or a constant.
//
// A binding reads and writes through two functions; reading one made from a `State` or an
// `Observable` inside a body registers the read, so the body re-runs when the value changes.
// Bindings to the same state compare equal, so a view holding one stays equal to its last value;
// bindings made from functions never compare equal. Main thread only, like the state behind them.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace ombrix::ui {

template <class T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set, std::shared_ptr<const void> identity = {})
        : get_(std::move(get)), set_(std::move(set)), identity_(std::move(identity)) {}

    // A binding that always reads `value` and ignores writes.
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }

    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

    bool operator==(const Binding& other) const { return identity_ && identity_ == other.identity_; }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
    // What the binding reads, when it is a state; decides equality.
    std::shared_ptr<const void> identity_;
};

}  // namespace ombrix::ui
