// Narrowing the divider, or collapsing it briefly, so that the ⌘-drags can reach it.
//
// Narrowing keeps everything hidden beyond the screen's edge while icons are dropped onto the divider;
// a brief collapse shows every hidden icon until the divider expands again. Narrowing is tried first
// unless something rules it out, and a narrowing that showed hidden icons turns it off for the rest
// of the process.
#include <algorithm>
#include <cmath>
#include <variant>

#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/sleep_awaiter.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/narrowing_plan.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_apply_marks.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

// After direct moves: the bar is looked at again no sooner than this after the last one, then this
// often until it settles or the moves are `kDirectSettleLimit` old.
constexpr Duration kDirectSettleFirstLook = std::chrono::milliseconds(100);
// In seconds, like the elapsed times it is passed beside to settledAfterDirectMoves.
constexpr double kDirectSettleMinimum = 0.1;
constexpr Duration kDirectSettlePoll = std::chrono::milliseconds(20);
using separator_detail::kSettleFirstLook;
// How far the collapsed divider's right end may lie from where it was planned.
constexpr double kRightEndSlack = 2;

// Reason text both for turning narrowing off and for the report's interruption.
constexpr const char* kShowedHidden = "the narrowed separator showed hidden icons";

using separator_detail::now;

// Fractional seconds from one instant to the other, negative if to is earlier; 250 ms gives 0.25.
double secondsBetween(Instant from, Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

// Subjects of the moves as a set, so that a subject moved twice counts once.
SeparatorPolicy::SubjectSet subjectsOf(const std::vector<SeparatorMove>& moves) {
    SeparatorPolicy::SubjectSet subjects;
    for (const SeparatorMove& move : moves) {
        subjects.insert(move.subject);
    }
    return subjects;
}

}  // namespace

// Returns empty and changes nothing when the generation is stale or a stop was latched. Otherwise
// it marks the state expanded and begins a process activity if none is held. It then shows the bar
// at the given length outside the lock. A null bar still leaves the state marked expanded and an
// instant returned.
Task<std::optional<Instant>> SeparatorMechanism::narrow(std::shared_ptr<SeparatorBar> bar, double length,
                                                        uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        if (generation != state_.generation || state_.stopLatched) {
            co_return std::nullopt;
        }
        // A divider that is expanded already keeps the instant it expanded at.
        if (!state_.isExpanded) {
            state_.expandedAt = now();
        }
        state_.isExpanded = true;
        if (!state_.activity) {
            // The one outside call made under the lock: the token must be stored with the expansion.
            state_.activity = env_.activities->beginActivity(
                ProcessActivityOptions::userInitiatedAllowingIdleSystemSleep, kActivityReason);
        }
    }
    if (bar) {
        bar->showExpanded(length);
    }
    co_return now();
}

// Takes the reading handed over from the direct moves and replans the reachable moves, skipping
// the unreachable. If a last move time is known, it waits until the bar agrees with the expected
// remaining subjects. With moves left, it checks the bar is quiet before choosing between
// narrowing and collapse.
Task<ApplyOutcome> SeparatorMechanism::narrowOrCollapseAfterDirectMoves(ApplyRun& run,
                                                                        DirectMoveHandOff handOff) {
    Refresh current = std::move(handOff.refresh);
    markForApply(*this, run, current.layout);
    run.latestLayout = current.layout;
    // Reads the unreachable set afresh under the lock on each replan.
    auto skipping = [this] {
        std::lock_guard lock(mutex_);
        return state_.memory.unreachable();
    };
    std::vector<SeparatorMove> moves = reachableMoves(current.layout, run.hiddenKeys, skipping());

    // Whether the bar has caught up with the direct moves: the icons left to move must be those the
    // direct moves did not land.
    bool unsettled = false;
    if (handOff.lastMovedAt) {
        const Instant lastMovedAt = *handOff.lastMovedAt;
        const SeparatorPolicy::SubjectSet expected = handOff.remaining;
        std::optional<SeparatorMove::Subject> unlanded;
        if (handOff.unlanded) {
            unlanded = SeparatorMove::Subject::item(*handOff.unlanded);
        }
        Instant readAt = handOff.readAt;
        // Taken from the first reading only, for the report and for the unsettled rule below.
        const size_t firstPlanned = moves.size();
        const double firstSince = secondsBetween(lastMovedAt, readAt);
        auto judge = [&] {
            return SeparatorPolicy::settledAfterDirectMoves(expected, subjectsOf(moves),
                                                            secondsBetween(lastMovedAt, readAt),
                                                            kDirectSettleMinimum, unlanded);
        };
        SeparatorPolicy::DirectSettle verdict = judge();
        if (verdict != SeparatorPolicy::DirectSettle::settled) {
            // The first look is timed from the last move, not from now, so a late first read is
            // taken at once.
            co_await sleepUntil(lastMovedAt + kDirectSettleFirstLook);
            while (verdict == SeparatorPolicy::DirectSettle::waitMore) {
                if (!isCurrent(run.generation())) {
                    co_return endApply(run, ApplyOutcome::superseded());
                }
                readAt = now();
                current = co_await refresh(run.read);
                markForApply(*this, run, current.layout);
                run.latestLayout = current.layout;
                moves = reachableMoves(current.layout, run.hiddenKeys, skipping());
                verdict = judge();
                if (verdict == SeparatorPolicy::DirectSettle::waitMore) {
                    co_await sleepFor(kDirectSettlePoll);
                }
            }
            const bool notSettled = verdict == SeparatorPolicy::DirectSettle::notSettled;
            // Example text: first read planned 3, after 140 ms planned 1. The "not after" part is
            // added when the bar never settled.
            std::string replan =
                fmt::format("after direct moves: first read planned {}, after {} ms planned {}", firstPlanned,
                            roundedMilliseconds(readAt - lastMovedAt), moves.size());
            if (notSettled) {
                replan += fmt::format(", not after {} ms",
                                      std::llround(SeparatorPolicy::kDirectSettleLimit * 1000));
            }
            run.report.directReplan = std::move(replan);
            // A first read well after the last move that still differs is the bar's own doing, not a
            // bar still catching up: narrowing may still be tried.
            unsettled = notSettled && firstSince < SeparatorPolicy::kDirectSettleLimit;
        }
    }

    // The quiet check runs only when direct moves happened and moves remain. A busy bar keeps the
    // previous target held and postpones through whileCurrent.
    if (!moves.empty() && handOff.lastMovedAt) {
        const Sample sample = co_await quietSample(true, run.read, run.rule);
        if (MenuBarActivity::Verdict reason = busyVerdict(sample, true, run.rule, run.report)) {
            run.report.waited = *reason;
            whileCurrent(run.generation(), [&] {
                state_.held = run.start.previous;
                state_.memory.postpone(run.loweredKeys, true);
            });
            co_return endApply(run, ApplyOutcome::postponed());
        }
    }
    co_return co_await chooseNarrowingOrCollapse(run, std::move(current), std::move(moves), unsettled,
                                                 handOff.movedCount);
}

// The path without direct moves: the latest or first layout, the run's planned moves, never
// unsettled, and nothing moved.
Task<ApplyOutcome> SeparatorMechanism::narrowOrCollapse(ApplyRun& run) {
    Refresh current;
    current.layout = run.latestLayout.value_or(run.layout);
    co_return co_await chooseNarrowingOrCollapse(run, std::move(current), run.moves, false, 0);
}

// Samples quietness right before the drags so the drag phase starts from a current sample.
Task<ApplyOutcome> SeparatorMechanism::enterCommandDrags(ApplyRun& run, DragHandOff handOff) {
    handOff.sample = co_await quietSample(true, run.read, run.rule);
    co_return co_await commandDragPhase(run, std::move(handOff));
}

// With no moves left it clears the postponement, records whether direct moves ran, and goes to the
// expand stage. Otherwise narrowing is tried unless it was turned off, a move goes right or moves
// the chevron, or the bar had not settled. A refused plan or a divider that did not narrow falls
// through to the brief collapse.
Task<ApplyOutcome> SeparatorMechanism::chooseNarrowingOrCollapse(ApplyRun& run, Refresh current,
                                                                 std::vector<SeparatorMove> moves,
                                                                 bool unsettled, int movedCount) {
    const uint64_t generation = run.generation();
    if (moves.empty()) {
        whileCurrent(generation, [&] { state_.memory.clearPostponement(); });
        run.directMoved = movedCount > 0;
        co_return co_await expandStage(run);
    }

    DragHandOff handOff;
    handOff.movedCount = movedCount;
    bool narrowingOff = false;
    {
        std::lock_guard lock(mutex_);
        narrowingOff = state_.memory.narrowingOff().has_value();
    }
    const bool someMoveGoesRight = std::any_of(moves.begin(), moves.end(), [](const SeparatorMove& move) {
        return move.destination == SeparatorSide::right || move.subject.isChevron();
    });
    bool tryNarrowing = !narrowingOff && !someMoveGoesRight;
    if (tryNarrowing && unsettled) {
        log_.info("collapsing, not narrowing: the bar had not settled after direct moves");
        tryNarrowing = false;
    }

    if (tryNarrowing) {
        const MenuBarOwnerReader::Owner owner = owners_.ownerAndNotches();
        std::optional<Rect> menus;
        std::string ownerText = "none";
        if (owner.app) {
            const MenuBarOwnerReader::Identity identity = MenuBarOwnerReader::identity(*owner.app);
            ownerText = identity.bundleID;
            menus = owners_.menus(identity.pid);
        }
        // Quiet notes withhold the owner's bundle ID from the log; the menus are still read and
        // used.
        if (run.target.quietNotes) {
            ownerText = "withheld";
        }
        handOff.menus = menus;
        const SeparatorPolicy::PlanOrRefusal<SeparatorPolicy::NarrowingPlan> planned =
            SeparatorPolicy::narrowing(current.layout, moves, menus, owner.notches);
        if (const auto* refusal = std::get_if<std::string>(&planned)) {
            log_.info("collapsing, not narrowing: {} (menu bar owner {})", *refusal, ownerText);
        } else {
            const SeparatorPolicy::NarrowingPlan plan = std::get<SeparatorPolicy::NarrowingPlan>(planned);
            const std::optional<Instant> narrowedAt = co_await narrow(run.start.bar, plan.length, generation);
            if (!narrowedAt) {
                co_return endApply(run, ApplyOutcome::superseded());
            }
            SettleRequest request;
            request.base = *narrowedAt;
            request.firstDelay = kSettleFirstLook;
            request.expectsExpanded = true;
            request.generation = generation;
            // Settled once the divider reaches the planned length and right end. The quick test
            // also needs no hidden item to show.
            request.settleTest = [plan](const SeparatorLayout& layout) {
                return SeparatorPolicy::isAtMaxX(layout.separator, plan.length, plan.separatorMaxX);
            };
            request.quickTest = [plan](const SeparatorLayout& layout) {
                return SeparatorPolicy::isAtMaxX(layout.separator, plan.length, plan.separatorMaxX) &&
                       !showsHiddenItem(layout);
            };
            const Settling settling = co_await settle(run.read, std::move(request));
            current = settling.last;
            markForApply(*this, run, current.layout);
            run.latestLayout = current.layout;

            if (showsHiddenItem(current.layout)) {
                whileCurrent(generation, [&] { state_.memory.turnNarrowingOff(kShowedHidden); });
                log_.notice("hiding without showing is off until Ombrix starts again: {}", kShowedHidden);
                // Put back what the person had: hidden icons hide again, or nothing was hidden.
                const bool hadHidden = run.start.previous.has_value();
                // Restores what was there before: expand if a previous target was held, collapse
                // if not. Without a bar nothing is restored and the run ends superseded.
                std::optional<Instant> restored;
                if (run.start.bar) {
                    restored =
                        hadHidden ? expand(generation, *run.start.bar) : collapse(generation, *run.start.bar);
                }
                if (!restored) {
                    co_return endApply(run, ApplyOutcome::superseded());
                }
                // With no previous target, nothing stays held after the collapse.
                if (!hadHidden) {
                    whileCurrent(generation, [&] { state_.held.reset(); });
                }
                run.report.interrupted = kShowedHidden;
                whileCurrent(generation, [&] { state_.memory.postpone(run.loweredKeys, true); });
                co_return endApply(run, ApplyOutcome::postponed());
            }
            // The last reading decides, not whether the wait settled: a frame that reached the length
            // just as the wait ran out still counts.
            if (SeparatorPolicy::isAtMaxX(current.layout.separator, plan.length, plan.separatorMaxX)) {
                run.report.narrowSettle = settleText(settling);
                run.narrowed = true;
                handOff.narrowed = true;
                handOff.narrowedLength = plan.length;
                handOff.dropX = plan.dropX;
                handOff.current = std::move(current);
                co_return co_await enterCommandDrags(run, std::move(handOff));
            }
            // Falls through to the brief collapse below.
            log_.info("the separator did not narrow ({}): collapsing instead", settleText(settling));
        }
    }

    // The brief collapse: every hidden icon shows until the drags are done.
    const std::optional<Instant> collapsedAt =
        run.start.bar ? collapse(generation, *run.start.bar) : std::nullopt;
    // Empty when there is no bar or the collapse did not act for this generation.
    if (!collapsedAt) {
        co_return endApply(run, ApplyOutcome::superseded());
    }
    const SeparatorLayout planned = current.layout;
    SettleRequest request;
    request.base = *collapsedAt;
    request.firstDelay = kSettleFirstLook;
    request.expectsExpanded = false;
    request.generation = generation;
    // Settled when the divider is usable, not an expanded frame, and its right end lies within
    // kRightEndSlack of the planned one. A planned maxX of 800 accepts 801.5 and rejects 803.
    request.settleTest = [plannedSeparator = planned.separator](const SeparatorLayout& layout) {
        return SeparatorPolicy::isUsable(layout.separator) &&
               !SeparatorPolicy::isExpandedFrame(layout.separator) &&
               std::abs(layout.separator.maxX() - plannedSeparator.maxX()) <= kRightEndSlack;
    };
    request.quickTest = [planned](const SeparatorLayout& layout) {
        return shownItemsSettled(layout, planned);
    };
    const Settling settling = co_await settle(run.read, std::move(request));
    run.report.collapseSettle = settleText(settling);
    // The drags start even if the collapse did not settle; collapseSettled tells the drag phase
    // which happened.
    handOff.current = settling.last;
    markForApply(*this, run, handOff.current.layout);
    run.latestLayout = handOff.current.layout;
    handOff.collapsed = true;
    handOff.collapseSettled = settling.settled;
    co_return co_await enterCommandDrags(run, std::move(handOff));
}

}  // namespace ombrix
