// OpenerStrategies: the strategies an `ItemOpener`'s run tries, each an object over the kit the opener
// hands them.
//
// `pressHidden` presses the icon where it is or shown alone; `revealThenClick` below macOS 27 peeks or
// reveals the icon and presses it, on macOS 27 reveals it and clicks it once drawn; `revealForClick`
// reveals it for the person's own click. A macOS 27 system item opens through its own plan instead.
//
// Main thread. The opener owns its strategies; a strategy asked after what the opener handed them went
// is skipped.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "opening/open_attempt.h"
#include "opening/press_hidden_strategy.h"
#include "opening/reveal_click_strategies.h"
#include "opening/reveal_then_press_strategy.h"
#include "opening/strategy_kit.h"
#include "opening/system_item_plans.h"

namespace ombrix {

class OpenerStrategies final : public StrategyRunner {
public:
    explicit OpenerStrategies(const StrategyKit& kit);

    Task<StrategyResult> run(OpenStrategy strategy, OpenAttempt& attempt) override;
    std::optional<UnitPlan> plan(const MenuBarItem& item, const std::string& label, bool quiet) override;
    Task<OpenRunResult> runPlan(UnitPlan plan, std::string label, std::string displayName,
                                Instant start) override;

    PressHiddenStrategy& pressHidden() { return *pressHidden_; }
    RevealThenPressStrategy& revealThenPress() { return *revealThenPress_; }
    RevealThenClickStrategy& revealThenClick() { return *revealThenClick_; }
    RevealForClickStrategy& revealForClick() { return *revealForClick_; }
    SystemItemPlans& systemItems() { return *systemItems_; }

private:
    std::shared_ptr<PressHiddenStrategy> pressHidden_;
    std::shared_ptr<RevealThenPressStrategy> revealThenPress_;
    std::shared_ptr<RevealThenClickStrategy> revealThenClick_;
    std::shared_ptr<RevealForClickStrategy> revealForClick_;
    std::shared_ptr<SystemItemPlans> systemItems_;
    Logger log_;
};

}  // namespace ombrix
