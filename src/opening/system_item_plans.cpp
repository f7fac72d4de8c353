// Opening a macOS system item on macOS 27.
//
// There its icon is drawn by the system menu bar agent, not by an app of its own, so the strategies
// cannot press it. A fixed plan does instead: a lease taken the moment the open begins (the item alone,
// or every icon for an item macOS itself hides), a press of the item's wrapper in the agent once it is
// drawn, a short watch for the pop-up, and then either the lease is kept until the pop-up closes or the
// icon goes back to hiding at once. An item that did not appear even with every icon shown is noted in
// the system item ledger, so that an open within the next minute answers at once without revealing.
#include <algorithm>
#include <utility>

#include "catalog/system_preference_lookups.h"
#include "menubar/drawn_items_reader.h"
#include "opening/opener_texts.h"
#include "opening/system_item_plans.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {

namespace {

using Answer = UnitOpenAnswer;
using Step27 = SystemItemOpening::Step27;

Answer unitAnswerOf(Answer::Kind kind) {
    Answer answer;
    answer.kind = kind;
    return answer;
}

}  // namespace

std::optional<UnitPlan> SystemItemPlans::plan(const MenuBarItem& item, bool quiet) {
    if (!usesRestrictionService() || !services_.accessibility->isProcessTrusted() ||
        !services_.systemItemID || !services_.ledger) {
        return std::nullopt;
    }
    const std::optional<std::string> unitID = services_.systemItemID(item);
    const std::optional<SystemItemUnits::Unit> unit = unitID ? SystemItemUnits::unit(*unitID) : std::nullopt;
    if (!unit || !unit->identifier) {
        return std::nullopt;
    }
    const std::optional<std::vector<Step27>> steps = SystemItemOpening::steps(unit->kind27);
    if (!steps || steps->empty() || steps->front().kind != Step27::Kind::takeLease) {
        return std::nullopt;
    }
    UnitPlan plan{
        .identifier = *unitID, .lease = nullptr, .elementIdentifier = *unit->identifier, .steps = *steps};
    // A stale entry counts only when macOS's own setting says the item shows.
    const SystemItemLedger& ledger = services_.ledger->ledger();
    bool skippingStale = false;
    auto entry = ledger.entries.find(*unitID);
    if (entry != ledger.entries.end() && entry->second.isStale) {
        std::optional<std::string> value;
        const std::optional<SystemItemUnits::VisibilityDefault> setting =
            SystemItemUnits::visibilityDefault(*unit, services_.flags);
        if (setting && services_.preferencesDomains) {
            value = systemPreferenceValue(*services_.preferencesDomains, *setting);
        }
        skippingStale = SystemItemLedger::settingState(value) != false;
    }
    if (!ledger.isPresent(*unitID, skippingStale, Runtime::current().clock().date())) {
        return plan;
    }
    const SystemItemOpening::Lease27 what = steps->front().lease;
    RevealLease::Reveal reveal;
    reveal.isUnnamed = true;
    if (what.kind == SystemItemOpening::Lease27::Kind::everything) {
        reveal.showsEverything = true;
        reveal.takesNoPicture = true;
    } else {
        reveal.systemItems = {what.systemID};
    }
    // The lease writes the "revealing" line itself.
    plan.lease = tracked(std::make_shared<RevealLease>(
        services_.hiding, std::move(reveal),
        quiet ? OpenerPresses::kQuietLabel : OpenerPresses::kSystemItemLabel, log_, false, kUnitLease));
    return plan;
}

bool SystemItemPlans::hasShownEverythingFor150ms() const {
    const HidingController& hiding = *services_.hiding;
    if (hiding.state().kind != HidingController::State::Kind::inactive ||
        (hiding.mechanism() && hiding.mechanism()->isEngaged())) {
        return false;
    }
    const std::optional<Instant> since = hiding.inactiveSince();
    return !since || Runtime::current().clock().now() - *since >= kEverythingShownFor;
}

void SystemItemPlans::markNotThere(const std::string& unitID) {
    SystemItemLedger ledger = services_.ledger->ledger();
    auto entry = ledger.entries.find(unitID);
    if (entry == ledger.entries.end()) {
        return;
    }
    entry->second.notThereAt = Runtime::current().clock().date();
    services_.ledger->save(ledger);
}

Task<UnitOpenAnswer> SystemItemPlans::run(UnitPlan plan, OpenAction action, std::string displayName,
                                          std::string label, Instant start) {
    Clock& clock = Runtime::current().clock();
    if (!plan.lease) {
        log_.info("open {}: proved not there; not revealed", label);
        Answer answer = unitAnswerOf(Answer::Kind::cannotOpen);
        answer.text = OpenerTexts::undrawnHint(displayName);
        co_return answer;
    }
    std::shared_ptr<RevealLease> lease = plan.lease;
    const std::optional<pid_t> agentPID =
        services_.running ? services_.running->pid(DrawnItemsReader::kAgentBundleID) : std::nullopt;
    if (!agentPID) {
        lease->end("MenuBarAgent is not running");
        co_return unitAnswerOf(Answer::Kind::failed);
    }
    const bool showsEverything =
        plan.steps.front().lease.kind == SystemItemOpening::Lease27::Kind::everything;
    std::optional<std::set<uint32_t>> baseline;
    std::optional<MenuSessionMonitor::Evidence> evidence;
    for (const Step27& step : plan.steps) {
        if (co_await isCancelled()) {
            break;
        }
        switch (step.kind) {
            case Step27::Kind::takeLease:
                break;  // taken with the plan
            case Step27::Kind::pressOnceDrawn: {
                const Instant began = clock.now();
                while (!baseline) {
                    if (co_await isCancelled()) {
                        break;
                    }
                    std::optional<DrawnItemsReader::PressTarget> target =
                        co_await reads()->pressWrapper(plan.elementIdentifier, *agentPID);
                    if (target) {
                        const std::optional<std::string> name =
                            OpenerPresses::actionName(action, target->actionNames);
                        if (!name) {
                            lease->end("it takes no such action");
                            co_return unitAnswerOf(Answer::Kind::failed);
                        }
                        baseline = co_await services_.sessions->onScreenWindowIDs();
                        services_.accessibility->setMessagingTimeout(target->element.raw(),
                                                                     OpenerReads::kElementTimeout);
                        presses()->pressDetached(*name, target->element, label);
                        break;
                    }
                    if (clock.now() - began >= kWrapperWithin) {
                        // Only a full reveal proves the item is not in the bar at all.
                        if (showsEverything && hasShownEverythingFor150ms()) {
                            markNotThere(plan.identifier);
                        }
                        lease->end("not drawn within " + std::to_string(roundedMilliseconds(kWrapperWithin)) +
                                   " ms");
                        log_.info("open {}: not drawn after its lease", label);
                        co_return unitAnswerOf(Answer::Kind::failed);
                    }
                    co_await sleepFor(OpenerReads::kPoll);
                }
                break;
            }
            case Step27::Kind::watchForWindow: {
                if (!baseline) {
                    break;
                }
                const pid_t owner = services_.running->pid(kControlCenterID).value_or(*agentPID);
                evidence =
                    co_await services_.sessions->waitForOpen(owner, std::nullopt, std::nullopt, *baseline,
                                                             kUnitWindowWait, false, {}, {*agentPID}, true);
                if (!evidence && !co_await isCancelled()) {
                    lease->end("nothing opened within " +
                               std::to_string(roundedMilliseconds(kUnitWindowWait)) + " ms");
                    log_.info("open {}: nothing opened after its press", label);
                    co_return unitAnswerOf(Answer::Kind::failed);
                }
                break;
            }
            case Step27::Kind::holdUntilClosed:
            case Step27::Kind::retakeAtOnce: {
                if (!evidence) {
                    break;
                }
                Answer answer = unitAnswerOf(Answer::Kind::opened);
                answer.timeToOpen = std::max(evidence->openedAt - start, Duration{0});
                log_.info("open {}: opened {} ms after the call: {}", label,
                          roundedMilliseconds(answer.timeToOpen),
                          OpenerTexts::evidenceNote(*evidence, OpenerPresses::isTerseLabel(label)));
                if (step.kind == Step27::Kind::holdUntilClosed) {
                    answer.hold = OpenHold{OpenHold::Kind::untilUnitClosed, lease, evidence, {}, Instant{}};
                } else {
                    lease->end("the menu opened; hiding comes back under it");
                }
                co_return answer;
            }
        }
    }
    if (co_await isCancelled()) {
        lease->end("cancelled");
        co_return unitAnswerOf(Answer::Kind::cancelled);
    }
    // The steps ran out without an answer.
    lease->end("it did not open");
    co_return unitAnswerOf(Answer::Kind::failed);
}

}  // namespace ombrix
