// OpenerStrategies: the strategies an `ItemOpener`'s run tries, over the opener itself.
//
// `pressHidden` presses the icon where it is or shown alone; `revealThenClick` below macOS 27 peeks or
// reveals the icon and presses it, on macOS 27 reveals it and clicks it once drawn; `revealForClick`
// reveals it for the person's own click. A macOS 27 system item opens through its own plan.
//
// Main thread. The opener owns its strategies (through its request services), so the pointer it is
// attached by outlives every call.
#pragma once

#include <optional>
#include <string>

#include "opening/item_opener.h"

namespace ombrix {

class OpenerStrategies final : public ItemOpener::StrategyRunner {
public:
    // The opener the strategies run on; until it is attached every strategy is skipped.
    void attach(ItemOpener* opener) { opener_ = opener; }

    Task<ItemOpener::StrategyResult> run(OpenStrategy strategy, ItemOpener::Attempt& attempt) override;
    std::optional<ItemOpener::UnitPlan> plan(const MenuBarItem& item, const std::string& label) override;
    Task<ItemOpener::RunResult> runPlan(ItemOpener::UnitPlan plan, std::string label, std::string displayName,
                                        Instant start) override;

private:
    ItemOpener* opener_ = nullptr;
};

}  // namespace ombrix
