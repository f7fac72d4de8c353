// ResumeOnce: a one-shot continuation that several racing parties may try to resume (a completion
// callback against a time limit, say). Whoever calls `resume` first resumes the waiting task and learns
// that it won; every later caller learns that it lost and changes nothing. Thread-safe: the continuation
// is taken out under a mutex and resumed outside it.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "runtime/continuation.h"

namespace ombrix {

template <class T>
class ResumeOnce {
public:
    explicit ResumeOnce(Continuation<T> continuation) : continuation_(std::move(continuation)) {}
    ResumeOnce(const ResumeOnce&) = delete;
    ResumeOnce& operator=(const ResumeOnce&) = delete;

    // True when this call resumed the task; false when another call came first.
    bool resume(T value) {
        std::optional<Continuation<T>> taken;
        {
            std::lock_guard lock(mutex_);
            taken.swap(continuation_);
        }
        if (!taken) {
            return false;
        }
        taken->resume(std::move(value));
        return true;
    }

private:
    std::mutex mutex_;
    std::optional<Continuation<T>> continuation_;
};

}  // namespace ombrix
