// SystemItemPlans: opening a macOS system item on macOS 27.
//
// There its icon is drawn by the system menu bar agent, not by an app of its own, so the strategies cannot
// press it. A fixed plan does instead: a lease taken the moment the open begins (the item alone, or every
// icon for an item macOS itself hides), a press of the item's wrapper in the agent once it is drawn, a
// short watch for the pop-up, and then either the lease is kept until the pop-up closes or the icon goes
// back to hiding at once. An item that did not appear even with every icon shown is noted in the system
// item ledger, so that an open within the next minute answers at once without revealing.
#pragma once

#include <optional>
#include <string>

#include "opening/strategy_kit.h"

namespace ombrix {

class SystemItemPlans final : public OpenerStrategyBase {
public:
    // A system item's open: its lease, how long its wrapper is sought and how often, how long every icon
    // must have shown before a wrapper not found proves the item not there, and the window wait.
    static constexpr Duration kUnitLease = std::chrono::seconds(60);
    static constexpr Duration kWrapperWithin = milliseconds(1500);
    static constexpr Duration kEverythingShownFor = milliseconds(150);
    static constexpr Duration kUnitWindowWait = milliseconds(600);
    static constexpr const char* kControlCenterID = "com.apple.controlcenter";

    using OpenerStrategyBase::OpenerStrategyBase;

    // The item's plan, made when its open begins (a lease it takes is labelled with that request's quiet
    // state); none below 27, without trust, or for an item the strategies open.
    std::optional<UnitPlan> plan(const MenuBarItem& item, bool quiet);
    // Carries the plan out for `action`; `start` is when the run began. Ends or hands on its lease.
    Task<UnitOpenAnswer> run(UnitPlan plan, OpenAction action, std::string displayName, std::string label,
                             Instant start);

private:
    // Every icon shows and has for 150 ms: hiding inactive and disengaged.
    bool hasShownEverythingFor150ms() const;
    // Notes in the ledger that the unit was not there now.
    void markNotThere(const std::string& unitID);
};

}  // namespace ombrix
