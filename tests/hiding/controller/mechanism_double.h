// A hiding mechanism for the controller's tests: it holds whatever the test says, records what it is
// asked, answers the own-icon check from a script, and can release from a thread of its own, as the
// watchdog and the signal queue do.
#pragma once

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "hiding/hiding_mechanism.h"
#include "runtime/runtime.h"

namespace ombrix::testing {

class MechanismDouble final : public HidingMechanism {
public:
    std::string name() const override { return "Double"; }
    std::optional<std::string> availabilityProblem() const override {
        std::lock_guard lock(mutex_);
        return problem_;
    }
    bool isEngaged() const override {
        std::lock_guard lock(mutex_);
        return engaged_;
    }
    bool isStopLatched() const override {
        std::lock_guard lock(mutex_);
        return latched_;
    }
    Task<ApplyOutcome> apply(HidingTarget) override { co_return ApplyOutcome::unchanged(); }
    bool holds(const HidingTarget&) const override { return false; }
    void release(ReleaseReason reason) override {
        std::vector<ReleaseObserver> observers;
        {
            std::lock_guard lock(mutex_);
            releases_.push_back(reason);
            if (latchesStop(reason)) {
                latched_ = true;
            }
            if (engaged_) {
                observers = observers_;
            }
            engaged_ = false;
        }
        for (const ReleaseObserver& observer : observers) {
            observer(reason);
        }
    }
    void clearStopLatch() override {
        std::lock_guard lock(mutex_);
        latched_ = false;
    }
    UUID addReleaseObserver(ReleaseObserver observer) override {
        std::lock_guard lock(mutex_);
        observers_.push_back(std::move(observer));
        return UUID::random();
    }
    void install() override {}
    Task<OwnIconAnswer> ownIconProblem() override {
        OwnIconAnswer answer = OwnIconAnswer::drawn();
        {
            std::lock_guard lock(mutex_);
            checkedAt_.push_back(Runtime::current().clock().now());
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
        }
        co_return answer;
    }
    std::vector<std::string> diagnosticLines() const override { return {}; }
    void barMayHaveChanged(BarChange change) override {
        std::lock_guard lock(mutex_);
        changes_.push_back(change);
    }

    // Releases on a thread of its own and waits for it.
    void releaseFromAnotherThread(ReleaseReason reason) {
        std::thread thread([this, reason] { release(reason); });
        thread.join();
    }
    void setEngaged(bool engaged) {
        std::lock_guard lock(mutex_);
        engaged_ = engaged;
    }
    void setProblem(std::optional<std::string> problem) {
        std::lock_guard lock(mutex_);
        problem_ = std::move(problem);
    }
    void answerOwnIcon(std::vector<OwnIconAnswer> answers) {
        std::lock_guard lock(mutex_);
        answers_.assign(answers.begin(), answers.end());
    }
    std::vector<ReleaseReason> releases() const {
        std::lock_guard lock(mutex_);
        return releases_;
    }
    std::vector<Instant> checkedAt() const {
        std::lock_guard lock(mutex_);
        return checkedAt_;
    }
    std::vector<BarChange> changes() const {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    size_t observerCount() const {
        std::lock_guard lock(mutex_);
        return observers_.size();
    }

private:
    mutable std::mutex mutex_;
    bool engaged_ = false;
    bool latched_ = false;
    std::optional<std::string> problem_;
    std::vector<ReleaseObserver> observers_;
    std::vector<ReleaseReason> releases_;
    std::deque<OwnIconAnswer> answers_;
    std::vector<Instant> checkedAt_;
    std::vector<BarChange> changes_;
};

}  // namespace ombrix::testing
