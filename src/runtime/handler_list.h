// A list of handlers of one kind of event, each called on its own executor, each registration ended by
// its `Subscription`. Every observable service keeps its observers in one of these, so all of them
// observe the same way.
//
// - `add(handler, executor)` registers `handler` with the executor it is to be called on (executor.h;
//   the current runtime's main loop unless another is given) and returns its `Subscription`.
// - `notify(args...)` hands one call of every handler registered at that moment to the handler's
//   executor, with copies of the arguments taken once; the notifying thread never runs a handler itself
//   (unless the handler chose `Executor::immediate()`). Calls of one handler come in the order of the
//   notifies made on one thread. Handlers are called outside the list's lock, so a handler may add
//   handlers, notify, and cancel subscriptions, its own included.
// - Ending a registration: after its `Subscription` is cancelled or destroyed, no call of the handler
//   starts, not even one already handed to its executor. When a call is running on another thread at
//   that moment, `cancel` waits until it returns, so the handler's owner may go away right after; a
//   handler may cancel its own subscription while it runs (that call then finishes). A handler therefore
//   must not wait for a thread that may be cancelling it.
// - The list may go away before its subscriptions (they then end harmlessly); calls it handed out that
//   have not started by then are dropped.
//
// Thread-safe: add, notify and cancel from any thread. The signature is the handler's, `void(Args...)`;
// arguments are copied as their decayed types and passed to the handler as const values, so handlers take
// their arguments by value or by const reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/executor.h"
#include "runtime/subscription.h"

namespace ombrix {

template <class Signature>
class HandlerList;

template <class... Args>
class HandlerList<void(Args...)> {
public:
    using Handler = std::function<void(Args...)>;

    HandlerList() = default;
    HandlerList(const HandlerList&) = delete;
    HandlerList& operator=(const HandlerList&) = delete;

    // Thread-safe. Registers `handler`, to be called on `executor`, until the subscription ends.
    [[nodiscard]] Subscription add(Handler handler, Executor executor = Executor::mainLoop()) {
        auto entry = std::make_shared<Entry>(std::move(handler), std::move(executor));
        uint64_t id;
        {
            std::lock_guard lock(core_->mutex);
            id = core_->nextId++;
            core_->entries.emplace(id, entry);
        }
        return Subscription([weakCore = std::weak_ptr<Core>(core_), entry, id] {
            entry->end();
            if (auto core = weakCore.lock()) {
                std::shared_ptr<Entry> removed;
                std::lock_guard lock(core->mutex);
                if (auto found = core->entries.find(id); found != core->entries.end()) {
                    // Released after the lock: it may hold the last reference to the handler.
                    removed = std::move(found->second);
                    core->entries.erase(found);
                }
            }
        });
    }

    // Thread-safe. Hands a call with `args` to every handler registered now.
    void notify(Args... args) const {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard lock(core_->mutex);
            entries.reserve(core_->entries.size());
            for (const auto& [id, entry] : core_->entries) {
                entries.push_back(entry);
            }
        }
        if (entries.empty()) {
            return;
        }
        auto arguments = std::make_shared<const Arguments>(args...);
        for (const auto& entry : entries) {
            entry->executor.post([weakCore = std::weak_ptr<Core>(core_), entry, arguments] {
                if (!weakCore.expired()) {
                    entry->call(*arguments);
                }
            });
        }
    }

    // Thread-safe. How many registrations have not ended.
    size_t size() const {
        std::lock_guard lock(core_->mutex);
        return core_->entries.size();
    }
    bool empty() const { return size() == 0; }

private:
    using Arguments = std::tuple<std::decay_t<Args>...>;

    // One registration.
    class Entry {
    public:
        Entry(Handler h, Executor e) : executor(std::move(e)), handler_(std::move(h)) {}

        // Calls the handler unless the registration has ended. The lock is held during the call, so
        // `end` on another thread waits for it; it is recursive, so the handler may end itself.
        void call(const Arguments& arguments) {
            Handler released;  // destroyed after the lock is released: its captures may end registrations
            std::lock_guard lock(mutex_);
            if (!active_) {
                return;
            }
            ++depth_;
            std::apply(handler_, arguments);
            --depth_;
            if (!active_ && depth_ == 0) {
                // Ended from inside the call, when the handler could not be released while it ran.
                released = std::exchange(handler_, nullptr);
            }
        }

        // Ends the registration: no call starts afterwards, and one running on another thread is waited
        // for. The handler is released at once unless it is running on this thread.
        void end() {
            Handler released;
            std::lock_guard lock(mutex_);
            active_ = false;
            if (depth_ == 0) {
                released = std::exchange(handler_, nullptr);
            }
        }

        const Executor executor;

    private:
        std::recursive_mutex mutex_;
        Handler handler_;
        bool active_ = true;
        int depth_ = 0;
    };

    struct Core {
        mutable std::mutex mutex;
        std::map<uint64_t, std::shared_ptr<Entry>> entries;
        uint64_t nextId = 0;
    };

    std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace ombrix
