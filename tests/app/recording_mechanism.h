// A hiding mechanism for tests that moves nothing and records every release and install, from any
// thread. It holds whatever target it is last given, as a mechanism whose apply succeeds does: one that
// answered an apply without holding its target would send the controller straight back to apply again. Like
// the divider, a release clears what is engaged at once but only queues the divider's collapse on the main
// loop, so a stalled main thread leaves the divider expanded.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hiding/hiding_mechanism.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"

namespace ombrix::testing {

class RecordingMechanism final : public HidingMechanism,
                                 public std::enable_shared_from_this<RecordingMechanism> {
public:
    std::atomic<bool> engaged{false};
    std::atomic<bool> expanded{false};
    // Whether it moves icons, as the divider does; set before the program starts.
    bool iconsMove = true;

    std::vector<ReleaseReason> releases() const {
        std::lock_guard lock(mutex_);
        return releases_;
    }
    int installs() const {
        std::lock_guard lock(mutex_);
        return installs_;
    }

    std::string name() const override { return "Recording"; }
    std::optional<std::string> availabilityProblem() const override { return std::nullopt; }
    bool isEngaged() const override { return engaged; }
    bool isStopLatched() const override {
        std::lock_guard lock(mutex_);
        return latched_;
    }
    Task<ApplyOutcome> apply(HidingTarget target) override {
        std::set<std::string> keys = target.hiddenKeys();
        {
            std::lock_guard lock(mutex_);
            if (latched_) {
                co_return ApplyOutcome::failed(RestrictionError::stoppedByUser(), engaged);
            }
            if (keys.empty()) {
                held_.reset();
                engaged = false;
                co_return ApplyOutcome::released();
            }
            if (held_ == keys && engaged) {
                co_return ApplyOutcome::unchanged();
            }
            held_ = std::move(keys);
        }
        engaged = true;
        co_return ApplyOutcome::applied(Duration{0});
    }
    bool holds(const HidingTarget& target) const override {
        std::lock_guard lock(mutex_);
        return engaged && held_ == target.hiddenKeys();
    }
    void release(ReleaseReason reason) override {
        {
            std::lock_guard lock(mutex_);
            releases_.push_back(reason);
            latched_ = latched_ || latchesStop(reason);
            held_.reset();
        }
        engaged = false;
        // A run may end, and drop its mechanism, before the queued collapse comes round.
        Runtime::current().mainLoop().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->expanded = false;
            }
        });
    }
    void clearStopLatch() override {
        std::lock_guard lock(mutex_);
        latched_ = false;
    }
    void install() override {
        std::lock_guard lock(mutex_);
        ++installs_;
    }
    Task<OwnIconAnswer> ownIconProblem() override { co_return OwnIconAnswer::drawn(); }
    std::vector<std::string> diagnosticLines() const override { return {}; }
    void barMayHaveChanged(BarChange) override {}
    bool movesIcons() const override { return iconsMove; }

private:
    mutable std::mutex mutex_;
    std::vector<ReleaseReason> releases_;
    bool latched_ = false;
    std::optional<std::set<std::string>> held_;
    int installs_ = 0;
};

}  // namespace ombrix::testing
