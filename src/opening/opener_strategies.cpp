#include "opening/opener_strategies.h"

#include <utility>

#include "opening/opener_texts.h"

namespace ombrix {

namespace {

// Before the opener is attached nothing can be tried.
constexpr const char* kNotAttached = "not available";
constexpr const char* kPlanOpenIsOver = "the open is over";

}  // namespace

Task<ItemOpener::StrategyResult> OpenerStrategies::run(OpenStrategy strategy, ItemOpener::Attempt& attempt) {
    if (opener_) {
        switch (strategy) {
            case OpenStrategy::pressHidden:
                co_return co_await opener_->pressHidden(attempt);
            case OpenStrategy::revealThenClick:
                co_return co_await opener_->revealThenClick(attempt);
            case OpenStrategy::revealForClick:
                co_return co_await opener_->revealForClick(attempt);
        }
    }
    co_return StrategyResult::of(ItemOpener::StrategyResult::Kind::skipped, kNotAttached);
}

std::optional<ItemOpener::UnitPlan> OpenerStrategies::plan(const MenuBarItem& item, const std::string&) {
    return opener_ ? opener_->planUnitOpen(item) : std::nullopt;
}

Task<ItemOpener::RunResult> OpenerStrategies::runPlan(ItemOpener::UnitPlan plan, std::string label,
                                                      std::string displayName, Instant start) {
    using Outcome = ItemOpener::OpenOutcome;
    using Answer = ItemOpener::UnitOpenAnswer;
    if (!opener_) {
        if (plan.lease) {
            plan.lease->end(kPlanOpenIsOver);
        }
        co_return ItemOpener::RunResult{
            Outcome::withText(Outcome::Kind::failed, OpenerTexts::didNotOpenText(displayName)), std::nullopt};
    }
    const ItemOpener::Action action = plan.action;
    const Answer answer = co_await opener_->runUnitOpen(std::move(plan), action, displayName, label, start);
    switch (answer.kind) {
        case Answer::Kind::opened:
            co_return ItemOpener::RunResult{Outcome::opened(OpenStrategy::pressHidden, answer.timeToOpen),
                                            answer.hold};
        case Answer::Kind::cannotOpen:
            co_return ItemOpener::RunResult{Outcome::withText(Outcome::Kind::cannotOpen, answer.text),
                                            std::nullopt};
        case Answer::Kind::cancelled:
            co_return opener_->supersededResult(label, start);
        case Answer::Kind::failed:
            break;
    }
    co_return ItemOpener::RunResult{
        Outcome::withText(Outcome::Kind::failed, OpenerTexts::didNotOpenText(displayName)), std::nullopt};
}

}  // namespace ombrix
