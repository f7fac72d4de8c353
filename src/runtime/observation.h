// Observation: observable properties and one-shot tracking of what a piece of code reads.
//
// Models keep their state in `Observable<T>` members (or call an `ObservationRegistrar` by hand for
// state of their own shape). Reading a property inside `withObservationTracking(apply, onChange)`
// registers the read; the first later write of anything `apply` read calls `onChange` once, then the
// tracking is gone. Views re-render and services re-arm through this one mechanism.
//
// Guarantees:
// - `onChange` runs synchronously inside the write, before the new value is stored: it sees the old
//   value. It should only schedule work (post to the main loop, start a task), never write observed
//   state itself.
// - Every write notifies, even one that stores an equal value.
// - A write made while `apply` runs does not fire that same tracking: registrations take effect when
//   `apply` returns.
// - Nested tracking works: an inner `withObservationTracking` records its own reads, and they count for
//   the enclosing tracking too.
// - A property destroyed while tracked simply never fires.
//
// `observeContinuously(apply, onChange)` is the re-arming loop the services use: it tracks `apply` now,
// and after each change posts one job to the main loop that tracks `apply` again and then calls
// `onChange`. Writes before that job runs are folded into it. Destroying or cancelling the returned
// `Subscription` ends the loop.
//
// Main thread only: observable state belongs to main-thread models.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/main_thread.h"
#include "runtime/subscription.h"

namespace ombrix {

namespace detail {

struct RegistrarCore;

// One registration of `withObservationTracking`.
class ObservationTracker {
public:
    explicit ObservationTracker(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

    // Calls the change handler once, after dropping every registration.
    void fire();
    // Drops every registration without calling the handler.
    void cancel();
    bool isDone() const { return done_; }

private:
    friend class TrackingScope;

    std::function<void()> onChange_;
    std::vector<std::weak_ptr<RegistrarCore>> registrars_;
    bool done_ = false;
};

struct RegistrarCore {
    std::vector<std::shared_ptr<ObservationTracker>> trackers;
};

// The reads of one `apply`, collected on the current thread.
class TrackingScope {
public:
    TrackingScope();
    ~TrackingScope();
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;

    // Registers `onChange` with every property read so far and leaves the scope open for nothing else.
    std::shared_ptr<ObservationTracker> install(std::function<void()> onChange);

    static TrackingScope* current();
    void record(const std::shared_ptr<RegistrarCore>& core);

private:
    TrackingScope* parent_;
    std::vector<std::shared_ptr<RegistrarCore>> accessed_;
};

}  // namespace detail

// Records reads and announces writes of one piece of observable state.
class ObservationRegistrar {
public:
    ObservationRegistrar() = default;
    ObservationRegistrar(const ObservationRegistrar&) = delete;
    ObservationRegistrar& operator=(const ObservationRegistrar&) = delete;

    // Registers a read with the tracking scope that is open, if any.
    void access() const;
    // Announces a write: fires every tracking that read this state.
    void willSet() const;

private:
    mutable std::shared_ptr<detail::RegistrarCore> core_;
};

// An observable property, meant as a member of a model class.
template <class T>
class Observable {
public:
    Observable() requires std::is_default_constructible_v<T>
    = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // The value; registers the read with the open tracking scope.
    const T& get() const {
        registrar_.access();
        return value_;
    }
    // The value, without registering the read (for the owner's own bookkeeping).
    const T& peek() const { return value_; }

    // Stores a value and notifies, also when it equals the current one.
    void set(T value) {
        OMBRIX_ASSERT_MAIN_THREAD();
        registrar_.willSet();
        value_ = std::move(value);
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // Stores a value and notifies only when it differs from the current one; whether it did.
    bool setIfChanged(T value) requires std::equality_comparable<T> {
        if (value_ == value) {
            return false;
        }
        set(std::move(value));
        return true;
    }
    // Changes the value in place with `mutate(T&)`, notifying once.
    template <class Mutate>
    void modify(Mutate&& mutate) {
        OMBRIX_ASSERT_MAIN_THREAD();
        registrar_.willSet();
        mutate(value_);
    }

private:
    T value_{};
    ObservationRegistrar registrar_;
};

// Runs `apply` now and returns its result; calls `onChange` once at the first later write of anything
// `apply` read.
template <class Apply>
auto withObservationTracking(Apply&& apply, std::function<void()> onChange) -> std::invoke_result_t<Apply&> {
    OMBRIX_ASSERT_MAIN_THREAD();
    detail::TrackingScope scope;
    if constexpr (std::is_void_v<std::invoke_result_t<Apply&>>) {
        apply();
        scope.install(std::move(onChange));
    } else {
        auto result = apply();
        scope.install(std::move(onChange));
        return result;
    }
}

// Tracks `apply` now; after each change of what it read, re-tracks `apply` and then calls `onChange` (if
// given) in one job posted to the current runtime's main loop. The loop runs while the returned
// subscription lives; once it is cancelled or dropped, no re-apply or handler runs, not even one already
// posted.
[[nodiscard]] Subscription observeContinuously(std::function<void()> apply,
                                               std::function<void()> onChange = {});

}  // namespace ombrix
