// SeparatorStandIn: the hiding mechanism below macOS 27 until the divider can apply a target.
//
// It never hides anything: its availability problem is the divider's own text for a missing status
// item, so the controller pauses with `apiUnavailable` and never calls `apply`. It still keeps the stop
// latch of the contract, so that the emergency shortcut and the person's pause before the controller
// starts are found by the first pause check. Nothing is ever engaged, so no release reaches an observer.
//
// Thread-safe: every member may be called from any thread.
#pragma once

#include <atomic>
#include <mutex>

#include "hiding/hiding_mechanism.h"

namespace ombrix {

class SeparatorStandIn final : public HidingMechanism {
public:
    static constexpr const char* kName = "Separator";
    static constexpr const char* kAvailabilityProblem = "the separator status item was not created";

    std::string name() const override { return kName; }
    std::optional<std::string> availabilityProblem() const override { return kAvailabilityProblem; }
    bool isEngaged() const override { return false; }
    bool isStopLatched() const override { return stopLatched_.load(); }
    Task<ApplyOutcome> apply(HidingTarget target) override;
    bool holds(const HidingTarget&) const override { return false; }
    void release(ReleaseReason reason) override;
    void clearStopLatch() override { stopLatched_.store(false); }
    void install() override {}
    Task<OwnIconAnswer> ownIconProblem() override;
    std::vector<std::string> diagnosticLines() const override;
    void barMayHaveChanged(BarChange) override {}
    // It stands in for the divider, which moves icons; it offers neither the peek nor any moves.
    bool movesIcons() const override { return true; }

private:
    std::atomic<bool> stopLatched_{false};
};

}  // namespace ombrix
