/*
 * Runs the open strategy it is asked for on one of the strategy objects it builds from a single
 * kit, and carries a system item's plan through `SystemItemPlans`, turning its answer into an open
 * outcome. Both paths first check that the kit is still live, and answer with a skip or a failure
 * when it is not. A plan's lease is ended even when the plan can no longer run.
 */
#include "opening/opener_strategies.h"

#include <utility>

#include "opening/opener_texts.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// What the strategies were handed went with the opener: nothing can be tried.
constexpr const char* kKitNotAvailable = "not available";
constexpr const char* kPlanOpenIsOver = "the open is over";

}  // namespace

// `revealThenPress_` is declared before `revealThenClick_`, so it is already built when it is
// handed in here, and both names then share one object.
OpenerStrategies::OpenerStrategies(const StrategyKit& kit)
    : pressHidden_(std::make_shared<PressHiddenStrategy>(kit)),
      revealThenPress_(std::make_shared<RevealThenPressStrategy>(kit)),
      revealThenClick_(std::make_shared<RevealThenClickStrategy>(kit, revealThenPress_)),
      revealForClick_(std::make_shared<RevealForClickStrategy>(kit)),
      systemItems_(std::make_shared<SystemItemPlans>(kit)),
      log_(std::string(kLogSubsystem), "open") {}

Task<StrategyResult> OpenerStrategies::run(OpenStrategy strategy, OpenAttempt& attempt) {
    // One liveness check stands for all three strategies, since every one of them was built over
    // the same kit.
    if (pressHidden_->isLive()) {
        switch (strategy) {
            case OpenStrategy::pressHidden:
                co_return co_await pressHidden_->run(attempt);
            case OpenStrategy::revealThenClick:
                co_return co_await revealThenClick_->run(attempt);
            case OpenStrategy::revealForClick:
                co_return co_await revealForClick_->run(attempt);
        }
    }
    co_return StrategyResult::of(StrategyResult::Kind::skipped, kKitNotAvailable);
}

// The label is not used here; once the kit is gone, no plan is offered.
std::optional<UnitPlan> OpenerStrategies::plan(const MenuBarItem& item, const std::string&, bool quiet) {
    return systemItems_->isLive() ? systemItems_->plan(item, quiet) : std::nullopt;
}

Task<OpenRunResult> OpenerStrategies::runPlan(UnitPlan plan, std::string label, std::string displayName,
                                              Instant start) {
    using Outcome = OpenOutcome;
    using Answer = UnitOpenAnswer;
    if (!systemItems_->isLive()) {
        // The reveal the plan holds is ended here, so it does not outlast a plan that will never
        // run.
        if (plan.lease) {
            plan.lease->end(kPlanOpenIsOver);
        }
        co_return OpenRunResult{
            Outcome::withText(Outcome::Kind::failed, OpenerTexts::didNotOpenText(displayName)), std::nullopt};
    }
    // The action is read before `plan` is moved into the call below.
    const OpenAction action = plan.action;
    const Answer answer = co_await systemItems_->run(std::move(plan), action, displayName, label, start);
    switch (answer.kind) {
        case Answer::Kind::opened:
            // An opened plan counts as a `pressHidden` open, and its hold goes back to the caller
            // with it.
            co_return OpenRunResult{Outcome::opened(OpenStrategy::pressHidden, answer.timeToOpen),
                                    answer.hold};
        case Answer::Kind::cannotOpen:
            co_return OpenRunResult{Outcome::withText(Outcome::Kind::cannotOpen, answer.text), std::nullopt};
        case Answer::Kind::cancelled:
            log_.info("open {}: ended after {} ms by a newer open or a cancel", label,
                      roundedMilliseconds(Runtime::current().clock().now() - start));
            co_return OpenRunResult{Outcome::of(Outcome::Kind::cancelled), std::nullopt};
        // A failed answer falls through to the same "did not open" text used when the kit is gone.
        case Answer::Kind::failed:
            break;
    }
    co_return OpenRunResult{
        Outcome::withText(Outcome::Kind::failed, OpenerTexts::didNotOpenText(displayName)), std::nullopt};
}

}  // namespace ombrix
