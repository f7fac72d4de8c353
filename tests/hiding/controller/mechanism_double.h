// A hiding mechanism for the controller's tests: it holds whatever the test says, records what it is
// asked, answers the own-icon check from a script, and can release from a thread of its own, as the
// watchdog and the signal queue do. When gated, `apply` and `ownIconProblem()` wait until the test
// answers them, so that a test can act while the controller is suspended in them. It moves icons, and
// offers the peek and the system item moves, as the test says.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hiding/hiding_mechanism.h"
#include "runtime/runtime.h"

namespace ombrix::testing {

class MechanismDouble final : public HidingMechanism, public PeekCapability, public SystemItemMoves {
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
    Task<ApplyOutcome> apply(HidingTarget target) override {
        std::optional<ApplyOutcome> scripted;
        {
            std::lock_guard lock(mutex_);
            targets_.push_back(target);
            applyTimes_.push_back(Runtime::current().clock().now());
            if (!outcomes_.empty()) {
                scripted = outcomes_.front();
                outcomes_.pop_front();
            }
        }
        ApplyOutcome outcome = scripted.value_or(ApplyOutcome::applied(std::chrono::milliseconds(100)));
        if (gatesApply) {
            outcome =
                co_await withContinuation<ApplyOutcome>([this](Continuation<ApplyOutcome> continuation) {
                    pendingApply_.emplace(std::move(continuation));
                });
        }
        settle(target, outcome);
        co_return outcome;
    }
    bool holds(const HidingTarget& target) const override {
        std::lock_guard lock(mutex_);
        return held_ && (holdsAnything || *held_ == target);
    }
    void release(ReleaseReason reason) override {
        bool wasEngaged = false;
        {
            std::lock_guard lock(mutex_);
            releases_.push_back(reason);
            if (latchesStop(reason)) {
                latched_ = true;
            }
            wasEngaged = engaged_;
            engaged_ = false;
            held_.reset();
        }
        if (wasEngaged) {
            notifyReleased(reason);
        }
    }
    void clearStopLatch() override {
        std::lock_guard lock(mutex_);
        latched_ = false;
    }
    void install() override {}
    Task<OwnIconAnswer> ownIconProblem() override {
        if (gatesOwnIcon) {
            {
                std::lock_guard lock(mutex_);
                checkedAt_.push_back(Runtime::current().clock().now());
            }
            co_return co_await withContinuation<OwnIconAnswer>(
                [this](Continuation<OwnIconAnswer> continuation) {
                    pendingOwnIcon_.emplace(std::move(continuation));
                });
        }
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
    bool movesIcons() const override { return iconsMove; }
    PeekCapability* peekCapability() override { return peekWith ? this : nullptr; }
    SystemItemMoves* systemItemMoves() override { return takeUnitMovesWith ? this : nullptr; }
    Task<PeekOutcome> peek(std::string key, HidingTarget target) override {
        return peekWith(std::move(key), std::move(target));
    }
    std::vector<SystemItemUnits::Move> takeUnitMoves() override { return takeUnitMovesWith(); }
    std::set<std::string> pinnedKeys() const override { return pinnedKeysWith(); }
    void forgetPins() override { forgetPinsWith(); }

    // Whether it moves icons in the bar, as the divider does.
    bool iconsMove = true;
    // The peek it offers; none when empty.
    std::function<Task<PeekOutcome>(std::string key, HidingTarget target)> peekWith;
    // The system item moves it offers, all three set or none.
    std::function<std::vector<SystemItemUnits::Move>()> takeUnitMovesWith;
    std::function<std::set<std::string>()> pinnedKeysWith;
    std::function<void()> forgetPinsWith;

    // Gated: `apply` waits for `finishApply`, `ownIconProblem()` for `answerPendingOwnIcon`.
    bool gatesApply = false;
    bool gatesOwnIcon = false;
    // Holds any target once something was applied, not only the one applied last.
    bool holdsAnything = false;

    bool isApplyPending() const { return pendingApply_.has_value(); }
    void finishApply(ApplyOutcome outcome) {
        std::optional<Continuation<ApplyOutcome>> pending = std::exchange(pendingApply_, std::nullopt);
        pending->resume(std::move(outcome));
    }
    bool isOwnIconPending() const { return pendingOwnIcon_.has_value(); }
    void answerPendingOwnIcon(OwnIconAnswer answer) {
        std::optional<Continuation<OwnIconAnswer>> pending = std::exchange(pendingOwnIcon_, std::nullopt);
        pending->resume(std::move(answer));
    }
    // The outcomes the next applies return, in order; then `applied` in 100 ms.
    void scriptOutcomes(std::vector<ApplyOutcome> outcomes) {
        std::lock_guard lock(mutex_);
        outcomes_.assign(outcomes.begin(), outcomes.end());
    }
    std::vector<HidingTarget> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    std::vector<Instant> applyTimes() const {
        std::lock_guard lock(mutex_);
        return applyTimes_;
    }
    void setHeld(std::optional<HidingTarget> target) {
        std::lock_guard lock(mutex_);
        held_ = std::move(target);
        engaged_ = held_.has_value();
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
    size_t observerCount() const { return releaseObserverCount(); }

private:
    // What an outcome leaves held, as the real mechanisms do.
    void settle(const HidingTarget& target, const ApplyOutcome& outcome) {
        std::lock_guard lock(mutex_);
        switch (outcome.kind) {
            case ApplyOutcome::Kind::applied:
            case ApplyOutcome::Kind::unchanged:
                held_ = target;
                engaged_ = true;
                break;
            case ApplyOutcome::Kind::released:
                held_.reset();
                engaged_ = false;
                break;
            case ApplyOutcome::Kind::failed:
                if (!outcome.stillEngaged) {
                    held_.reset();
                    engaged_ = false;
                }
                break;
            case ApplyOutcome::Kind::superseded:
            case ApplyOutcome::Kind::postponed:
                break;
        }
    }

    mutable std::mutex mutex_;
    std::optional<Continuation<ApplyOutcome>> pendingApply_;
    std::optional<Continuation<OwnIconAnswer>> pendingOwnIcon_;
    std::deque<ApplyOutcome> outcomes_;
    std::vector<HidingTarget> targets_;
    std::vector<Instant> applyTimes_;
    std::optional<HidingTarget> held_;
    bool engaged_ = false;
    bool latched_ = false;
    std::optional<std::string> problem_;
    std::vector<ReleaseReason> releases_;
    std::deque<OwnIconAnswer> answers_;
    std::vector<Instant> checkedAt_;
    std::vector<BarChange> changes_;
};

}  // namespace ombrix::testing
