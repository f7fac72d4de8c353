/*
 * Tracking works through a thread-local stack of open scopes: each tracked read adds the
 * property's core to the innermost scope, and `install` then links one tracker to every core read,
 * with strong links from core to tracker and weak links back. A write fires each tracker on its
 * core's list, and a fired tracker unregisters everywhere before its handler runs, so it fires at
 * most once. `observeContinuously` builds on this by re-arming with a new scope and tracker in a
 * job posted to the main loop after each change.
 */
#include "runtime/observation.h"

#include <algorithm>

#include "runtime/executor.h"

namespace ombrix {

namespace detail {

namespace {
// The innermost open scope on this thread; each scope remembers its parent, so together they form
// a stack.
thread_local TrackingScope* tCurrentScope = nullptr;
}

void ObservationTracker::cancel() {
    if (done_) {
        return;
    }
    // Marked done first, so a second cancel or fire returns at once.
    done_ = true;
    std::vector<std::weak_ptr<RegistrarCore>> registrars = std::move(registrars_);
    // A moved-from vector is valid but unspecified; clearing leaves the tracker's list certainly
    // empty.
    registrars_.clear();
    for (auto& weak : registrars) {
        if (auto core = weak.lock()) {
            // Registrars already destroyed are skipped; a live one drops this tracker from its
            // list by pointer identity.
            std::erase_if(core->trackers, [this](const auto& tracker) { return tracker.get() == this; });
        }
    }
}

void ObservationTracker::fire() {
    if (done_) {
        return;
    }
    // Unregistering may drop the last owner of this tracker: keep the handler on the stack.
    std::function<void()> onChange = std::move(onChange_);
    onChange_ = nullptr;
    cancel();
    if (onChange) {
        onChange();
    }
}

// Pushes this scope onto the thread's stack; the destructor pops it, so scopes must end in reverse
// order of creation.
TrackingScope::TrackingScope() : parent_(tCurrentScope) {
    tCurrentScope = this;
}

TrackingScope::~TrackingScope() {
    tCurrentScope = parent_;
    // Passes this scope's reads up to the enclosing scope, so an outer tracking also fires on what
    // an inner one read.
    if (parent_ != nullptr) {
        for (auto& core : accessed_) {
            parent_->record(core);
        }
    }
}

TrackingScope* TrackingScope::current() {
    return tCurrentScope;
}

void TrackingScope::record(const std::shared_ptr<RegistrarCore>& core) {
    // Each core is kept once, so a property read several times gets one registration.
    if (std::find(accessed_.begin(), accessed_.end(), core) == accessed_.end()) {
        accessed_.push_back(core);
    }
}

std::shared_ptr<ObservationTracker> TrackingScope::install(std::function<void()> onChange) {
    auto tracker = std::make_shared<ObservationTracker>(std::move(onChange));
    for (auto& core : accessed_) {
        core->trackers.push_back(tracker);
        tracker->registrars_.push_back(core);
    }
    return tracker;
}

// Only the subscription's closure holds this state strongly; the tracker's handler and the posted
// job hold it weakly and do nothing once it is gone.
struct ObservationLoopState {
    std::function<void()> apply;
    std::function<void()> onChange;
    // Held as the executor, not the loop: a write after the runtime is gone posts nothing.
    Executor mainLoop = Executor::mainLoop();
    std::shared_ptr<ObservationTracker> tracker;
    bool cancelled = false;
};

namespace {

// Runs `apply` in a fresh scope and replaces `state->tracker` with a tracker on what it read.
void arm(const std::shared_ptr<ObservationLoopState>& state) {
    std::weak_ptr<ObservationLoopState> weak = state;
    TrackingScope scope;
    state->apply();
    state->tracker = scope.install([weak] {
        auto changed = weak.lock();
        if (!changed || changed->cancelled) {
            return;
        }
        // The handler runs inside the write, before the value is stored, so re-tracking waits for
        // a posted job that sees the new value; later writes before it runs fire nothing, as this
        // tracker is done.
        changed->mainLoop.post([weak] {
            auto current = weak.lock();
            if (!current || current->cancelled) {
                return;
            }
            // Re-armed before `onChange`, so a write made by `onChange` is tracked and posts the
            // next round; the flag is checked again because `apply` may cancel.
            arm(current);
            if (current->onChange && !current->cancelled) {
                current->onChange();
            }
        });
    });
}

}  // namespace

}  // namespace detail

void ObservationRegistrar::access() const {
    detail::TrackingScope* scope = detail::TrackingScope::current();
    if (scope == nullptr) {
        return;
    }
    // The core is made on the first tracked read, so a registrar never read under tracking has
    // none and `willSet` returns at once.
    if (!core_) {
        core_ = std::make_shared<detail::RegistrarCore>();
    }
    scope->record(core_);
}

void ObservationRegistrar::willSet() const {
    if (!core_ || core_->trackers.empty()) {
        return;
    }
    // Firing unregisters each tracker from this list: work on a copy.
    std::vector<std::shared_ptr<detail::ObservationTracker>> trackers = core_->trackers;
    for (auto& tracker : trackers) {
        tracker->fire();
    }
}

Subscription observeContinuously(std::function<void()> apply, std::function<void()> onChange) {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto state = std::make_shared<detail::ObservationLoopState>();
    state->apply = std::move(apply);
    state->onChange = std::move(onChange);
    detail::arm(state);
    // Cancelling sets the flag and unregisters the current tracker; a job already posted sees the
    // flag and returns.
    return Subscription([state] {
        state->cancelled = true;
        if (state->tracker) {
            state->tracker->cancel();
        }
    });
}

}  // namespace ombrix
