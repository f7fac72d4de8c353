// The opener's requests and the run: one `open` supersedes the one before, runs the strategies in their
// order on one attempt, learns from the answer and hands the hold it produced to a hold task.
#include <algorithm>
#include <utility>

#include "menubar/install_location.h"
#include "opening/item_opener.h"
#include "opening/open_run_rules.h"
#include "opening/opener_geometry.h"
#include "opening/opener_texts.h"
#include "opening/system_item_order.h"
#include "runtime/executor.h"
#include "runtime/main_loop.h"
#include "runtime/observation.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/task_result.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

using Outcome = OpenOutcome;
using Kind = OpenOutcome::Kind;

// Reason handed to a lease's `end` when the open finishes with the lease still live: a plan that
// finds no strategy runner, or a lease parked in `placedLease`.
constexpr const char* kOpenIsOver = "the open is over";
// Skip reason for every strategy when no strategy runner exists.
constexpr const char* kNotAvailable = "not available";
// Separator between strategy names in the logged order, so two strategies log as "first → second".
constexpr const char* kArrow = " \u2192 ";

// Every timing in a run is read from the current runtime's clock.
Instant runNow() {
    return Runtime::current().clock().now();
}

// Rounded milliseconds from `since` to now, for log lines.
int64_t msSince(Instant since) {
    return roundedMilliseconds(runNow() - since);
}

// Clamps to zero, so evidence stamped before the reference instant reports as 0 ms rather than a
// negative time.
Duration notNegative(Duration duration) {
    return std::max(duration, Duration{0});
}

// The separator goes only between parts: an empty vector gives an empty string, and {"a", "b"}
// with "; " gives "a; b".
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

// Pairs an outcome with the hold to start after the run; most answers carry no hold.
OpenRunResult answer(Outcome outcome, std::optional<OpenHold> hold = std::nullopt) {
    return OpenRunResult{std::move(outcome), std::move(hold)};
}

}  // namespace

// What the loop and the end of a run share besides the attempt.
struct ItemOpener::RunState {
    // When the run began; the timings reported as "after the call" and each outcome's time to open
    // count from here.
    Instant start;
    std::string displayName;
    std::string key;  // the strategy store's key: the system item identifier, else the bundle identifier
    // One entry per strategy that failed or was skipped, joined with "; " into the final failure
    // log.
    std::vector<std::string> failures;
    bool provenBefore = false;  // proven undrawn before the strategies ran
};

// A negative time to open, from evidence seen before the call, is reported as zero.
OpenOutcome OpenOutcome::opened(OpenStrategy strategy, Duration timeToOpen) {
    return OpenOutcome{Kind::opened, strategy, notNegative(timeToOpen), {}};
}

// An outcome whose meaning lies in its kind and text; it records pressHidden as the strategy and a
// zero time.
OpenOutcome OpenOutcome::withText(Kind kind, std::string text) {
    return OpenOutcome{kind, OpenStrategy::pressHidden, Duration{0}, std::move(text)};
}

// `beginRequest` hands out the generation that `finishRun` later compares, to tell whether this
// run is still the latest.
Task<OpenOutcome> ItemOpener::open(MenuBarItem item, Action action, bool quiet) {
    const int64_t generation = beginRequest(item, quiet);
    // The attempt the run fills in; only the current one answers `lastOpenWasPlaced` and `lastOpenWasPeeked`.
    auto attempt = std::make_shared<Attempt>();
    attempt->quiet = quiet;
    attempt->unitOpen = isUnitOpen();
    // Published before the run starts, so the placement and peek queries already read this attempt
    // while the run fills it in.
    currentAttempt_ = attempt;
    // A plan exists only when a strategy runner does; when present it replaces the whole strategy
    // loop in `run`.
    std::optional<UnitPlan> plan;
    if (strategies_) {
        plan = strategies_->plan(item, holds_->label(item, isQuiet()), quiet);
        if (plan) {
            plan->action = action;
        }
    }
    // The older run stays in the field until the new one replaces it.
    if (operation_) {
        operation_->cancel();
    }
    // The session monitor is started lazily so the evidence waits of this run have a running
    // monitor to wait on.
    if (env_.sessions && !env_.sessions->isRunning()) {
        env_.sessions->start();
    }
    // A cancellation of the calling task cancels the run, whose answer still comes back here.
    TaskResult<OpenRunResult> running =
        spawnForResult(weak_from_this(), run(item, action, std::move(plan), attempt),
                       [weak = weak_from_this(), item, action, generation](OpenRunResult result) {
                           if (auto self = weak.lock()) {
                               self->finishRun(std::move(result), item, action, generation);
                           }
                       });
    // Kept so a later `open` or `cancel` can cancel this run.
    operation_ = running.handle();
    // Only the opener going away ends the run without an answer.
    std::optional<OpenRunResult> result = co_await std::move(running);
    // An empty result means the run gave no answer and is reported as cancelled.
    co_return result ? std::move(result->outcome) : OpenOutcome::of(Kind::cancelled);
}

// A newer request has bumped `generation_`, so only the current run clears `operation_`, leaving a
// newer run's handle in place. The hold is started either way, carrying the run's own generation.
void ItemOpener::finishRun(OpenRunResult result, MenuBarItem item, Action action, int64_t generation) {
    if (generation == generation_) {
        operation_.reset();
    }
    startHold(std::move(result.hold), std::move(item), action, generation);
}

// Bumping the generation first stops a pending `finishRun` from clearing the handle of a later
// run; then holds stop, the hint goes, and busy clears.
void ItemOpener::cancel() {
    ++generation_;
    if (operation_) {
        operation_->cancel();
        operation_.reset();
    }
    holds_->stop();
    holds_->dismissHint();
    setBusy(false);
}

// Runs only with the restriction service, a catalog and a strategy store. The first closure runs
// the tracked work; the second re-posts `start` on the main loop when that work's observed state
// changes, which tracks it again. Each call takes a new `drawWatchGeneration_`, so only the newest
// registration re-arms.
void ItemOpener::start() {
    if (!usesRestrictionService() || !requests_.catalog || !env_.strategies) {
        return;
    }
    const int64_t generation = ++drawWatchGeneration_;
    withObservationTracking([this] { forgetRecordsOfDrawnIcons(); },
                            [weak = weak_from_this(), generation] {
                                Executor::mainLoop().post([weak, generation] {
                                    auto self = weak.lock();
                                    if (self && self->drawWatchGeneration_ == generation) {
                                        self->start();
                                    }
                                });
                            });
}

void ItemOpener::forgetRecordsOfDrawnIcons() {
    const OpenStrategyStore& store = *env_.strategies;
    // Nothing to forget when neither the persisted nor the session records list any undrawn icon.
    if (store.undrawn().empty() && store.sessionUndrawn().empty()) {
        return;
    }
    for (const MenuBarItem& item : requests_.catalog->snapshot().items) {
        const std::string bundleID = item.owner.bundleID.value_or("");
        // Items with no bundle identifier are skipped; a drawn frame shows the icon does draw, so
        // its undrawn record goes. The store is asked with the identifier as listed but told to
        // forget the lowercased one.
        if (item.drawnFrame && !bundleID.empty() && store.hasUndrawnRecord(bundleID)) {
            env_.strategies->forgetUndrawn(unicode::lowercased(bundleID));
        }
    }
}

// A system item shows its looked-up name, else its identifier itself; any other item goes through
// the curated owner names.
std::string ItemOpener::displayName(const MenuBarItem& item) const {
    if (const std::optional<std::string> id = env_.systemItemID ? env_.systemItemID(item) : std::nullopt) {
        std::optional<std::string> name =
            requests_.systemItemName ? requests_.systemItemName(*id) : std::nullopt;
        return name.value_or(*id);
    }
    return CuratedOwners::displayName(item.owner.bundleID, item.owner.parentName, item.owner.name);
}

Task<OpenRunResult> ItemOpener::run(MenuBarItem requested, Action action, std::optional<UnitPlan> plan,
                                    std::shared_ptr<Attempt> opening) {
    auto state = std::make_shared<RunState>();
    state->start = runNow();
    // The catalog's copy is the freshest; an item it no longer lists is opened as it was asked for.
    MenuBarItem item = std::move(requested);
    if (requests_.catalog) {
        for (const MenuBarItem& listed : requests_.catalog->snapshot().items) {
            if (listed.id == item.id) {
                item = listed;
                break;
            }
        }
    }
    const std::string label = holds_->label(item, isQuiet());
    state->displayName = displayName(item);
    const bool terse = opening->isTerse();

    // Each early failure below ends the plan's lease, if any, since no strategy will go on to use
    // it.
    if (env_.accessibility && !env_.accessibility->isProcessTrusted()) {
        log_.error("open {}: Accessibility is not granted", label);
        if (plan && plan->lease) {
            plan->lease->end("no Accessibility");
        }
        co_return answer(OpenOutcome::withText(Kind::failed, OpenerTexts::noAccessibilityText()));
    }
    if (!OpenRunRules::isOwnerRunning(item.pid, requests_.processes.get())) {
        log_.error("open {}: {} is not running", label,
                   terse ? "the app" : "pid " + std::to_string(item.pid));
        if (plan && plan->lease) {
            plan->lease->end("its process is not running");
        }
        co_return answer(
            OpenOutcome::withText(Kind::failed, OpenerTexts::notRunningText(state->displayName)));
    }
    // With a plan, the run is wholly the runner's `runPlan`; the strategy loop below is never
    // reached.
    if (plan) {
        if (!strategies_) {
            if (plan->lease) {
                plan->lease->end(kOpenIsOver);
            }
            co_return answer(
                OpenOutcome::withText(Kind::failed, OpenerTexts::didNotOpenText(state->displayName)));
        }
        co_return co_await strategies_->runPlan(std::move(*plan), label, state->displayName, state->start);
    }

    const bool below27 = !usesRestrictionService();
    const std::optional<std::string> systemID = env_.systemItemID ? env_.systemItemID(item) : std::nullopt;
    const std::string bundleID = item.owner.bundleID.value_or("");
    state->key = systemID.value_or(bundleID);
    // Below macOS 27 clicks are always allowed; on macOS 27 they are allowed unless preferences
    // exist and turn them off.
    const bool allowsClick = below27 || !requests_.preferences || requests_.preferences->clicksHiddenIcons();
    // Nothing learned is looked up when the key is empty, that is, no system identifier and no
    // bundle identifier.
    const std::optional<OpenStrategy> learned =
        env_.strategies && !state->key.empty() ? env_.strategies->learned(state->key) : std::nullopt;
    std::vector<OpenStrategy> order =
        SystemItemOpening::order(openStrategyOrder(learned, allowsClick), systemID, below27);
    if (below27) {
        // Below macOS 27 a hidden icon lies beyond the screen's edge, where a press reaches no menu.
        std::erase(order, OpenStrategy::pressHidden);
    }

    Attempt& attempt = *opening;
    attempt.item = item;
    attempt.action = action;
    attempt.label = label;
    // On macOS 27 macOS shows every icon of an app outside the Applications and System folders, or of
    // one without a bundle identifier, only with everything.
    attempt.revealsEverything =
        below27 || item.owner.location >= InstallLocation::userApplications || bundleID.empty();
    // Quiet opens and macOS below 27 never use the undrawn records.
    attempt.undrawnApplies = !attempt.quiet && !below27 && attempt.revealsEverything;
    if (attempt.undrawnApplies) {
        attempt.screens = env_.screens ? OpenerGeometry::screensSignature(*env_.screens) : std::string();
        // An undrawn icon already proven undrawn for this bundle, process, screen set and date
        // gets pressHidden alone; a drawn icon instead clears its record.
        if (!item.drawnFrame) {
            if (env_.strategies && env_.strategies->isProvenUndrawn(bundleID, item.pid, attempt.screens,
                                                                    Runtime::current().clock().date())) {
                state->provenBefore = true;
                order = {OpenStrategy::pressHidden};
            }
        } else if (!bundleID.empty() && env_.strategies) {
            env_.strategies->forgetUndrawn(unicode::lowercased(bundleID));
        }
    }

    std::vector<std::string> names;
    for (OpenStrategy strategy : order) {
        names.emplace_back(rawValue(strategy));
    }
    // Terse labels leave out the item's key and drawn state from the order line.
    const std::string key = terse ? std::string() : " " + item.id.logDescription();
    const std::string drawn =
        terse || isDrawnStateUnsettled(item, requests_.hiding.get(), requests_.catalog.get())
            ? std::string()
            : std::string(", drawn ") + (item.drawnFrame ? "true" : "false");
    log_.info("open {}{} ({}): order {}{}{}", label, key, action == Action::primary ? "primary" : "secondary",
              joined(names, kArrow), drawn,
              state->provenBefore ? ", not drawn when everything showed before" : "");

    if (attempt.undrawnApplies) {
        // The other hidden processes are gathered only when undrawn records apply, and come out
        // empty without a catalog.
        attempt.otherHiddenPIDs =
            requests_.catalog ? OpenRunRules::otherHiddenPIDs(item, requests_.catalog->snapshot().items,
                                                              requests_.preferences.get(), env_.flags)
                              : std::set<pid_t>{};
    }
    OpenRunResult result = co_await tryStrategies(attempt, std::move(order), state);
    // A lease parked for the strategies that follow never outlives the open.
    if (attempt.placedLease) {
        attempt.placedLease->end(kOpenIsOver);
        attempt.placedLease.reset();
    }
    co_return result;
}

// Without a strategy runner each strategy is skipped as not available, so the loop falls through
// to `endOfRun`.
Task<StrategyResult> ItemOpener::runStrategy(OpenStrategy strategy, Attempt& attempt) {
    if (strategies_) {
        co_return co_await strategies_->run(strategy, attempt);
    }
    StrategyResult skipped;
    skipped.kind = StrategyResult::Kind::skipped;
    skipped.reason = kNotAvailable;
    co_return skipped;
}

Task<void> ItemOpener::learn(OpenStrategy strategy, bool worked, Action action, std::string key) {
    // A right click shows another menu than the one a strategy is learned for.
    if (action != Action::primary || !env_.strategies) {
        co_return;
    }
    // A superseded run records nothing, even after its strategy finished.
    if (co_await isCancelled()) {
        co_return;
    }
    env_.strategies->record(strategy, worked, key);
}

// Strategies run in order until one is cancelled, opens, waits for a click or is assumed opened. A
// failure is learned as not working and the loop goes on; a skip is only noted. Falling off the
// end goes to `endOfRun`.
Task<OpenRunResult> ItemOpener::tryStrategies(Attempt& attempt, std::vector<OpenStrategy> order,
                                              std::shared_ptr<RunState> state) {
    const std::string& label = attempt.label;
    for (OpenStrategy strategy : order) {
        if (co_await isCancelled()) {
            co_return OpenRunRules::superseded(log_, label, state->start);
        }
        const std::string name(rawValue(strategy));
        // Checked before each strategy, since an earlier strategy in this attempt may have set it.
        if (attempt.isRetiredUnlisted) {
            state->failures.push_back(name + " skipped: a reveal showed it does not draw");
            continue;
        }
        // Also set by earlier strategies; once set, only pressHidden still runs.
        if (attempt.isProvenUndrawn && strategy != OpenStrategy::pressHidden) {
            state->failures.push_back(name + " skipped: not drawn with everything shown");
            continue;
        }
        const Instant began = runNow();
        StrategyResult result = co_await runStrategy(strategy, attempt);
        const int64_t took = msSince(began);
        switch (result.kind) {
            case StrategyResult::Kind::failed:
                co_await learn(strategy, false, attempt.action, state->key);
                state->failures.push_back(name + ": " + result.reason);
                log_.info("open {}: {} failed after {} ms: {}", label, name, took, result.reason);
                break;
            case StrategyResult::Kind::skipped:
                state->failures.push_back(name + " skipped: " + result.reason);
                log_.info("open {}: {} skipped: {}", label, name, result.reason);
                break;
            case StrategyResult::Kind::cancelled:
                co_return OpenRunRules::superseded(log_, label, state->start);
            // The hold carries the reveal's lease, the window baseline and the deadline, so the
            // wait for the person's own click goes on after the run answers.
            case StrategyResult::Kind::awaitingClick: {
                log_.info("open {}: revealed for a click {} ms after the call", label, msSince(state->start));
                OpenHold hold;
                hold.kind = OpenHold::Kind::awaitingClick;
                hold.lease = std::move(result.lease);
                hold.baseline = std::move(result.baseline);
                hold.deadline = result.deadline;
                co_return answer(OpenOutcome::of(Kind::revealedForClick), std::move(hold));
            }
            case StrategyResult::Kind::assumedOpened: {
                // Nothing is learned: nothing shows that the press opened anything.
                log_.info("open {}: pressed once, with nothing to read of what opens; it counts as opened",
                          label);
                std::optional<OpenHold> hold;
                // A brief hold only when the strategy left a lease to end.
                if (result.lease) {
                    hold = OpenHold{
                        OpenHold::Kind::briefly, std::move(result.lease), std::nullopt, {}, Instant{}};
                }
                co_return answer(OpenOutcome::opened(strategy, runNow() - state->start), std::move(hold));
            }
            case StrategyResult::Kind::opened: {
                // Missing evidence reads as default evidence, for the learning test and the time
                // to open.
                const MenuSessionMonitor::Evidence evidence =
                    result.evidence.value_or(MenuSessionMonitor::Evidence{});
                // A posted click may have reached another icon; only the app's own window, or its window
                // closing, shows that it reached this one.
                if (result.by != OpenStrategy::revealThenClick || evidence.hasAppWindow ||
                    evidence.didClose) {
                    co_await learn(result.by, true, attempt.action, state->key);
                }
                // Counted from the call's start to the evidence, unlike `took`, which times this
                // one strategy only.
                const Duration timeToOpen = notNegative(evidence.openedAt - state->start);
                log_.info("open {}: opened by {} {} ms after the call ({} took {} ms){}", label,
                          rawValue(result.by), roundedMilliseconds(timeToOpen), name, took,
                          result.lease ? "; keeping it revealed until the menu closes" : "");
                std::optional<OpenHold> hold;
                // The lease is kept until the menu closes, with the evidence telling the hold
                // which menu to watch.
                if (result.lease) {
                    hold = OpenHold{
                        OpenHold::Kind::untilClosed, std::move(result.lease), evidence, {}, Instant{}};
                }
                co_return answer(OpenOutcome::opened(result.by, timeToOpen), std::move(hold));
            }
        }
    }
    // Reached only when every strategy failed or was skipped.
    co_return co_await endOfRun(attempt, std::move(state));
}

Task<OpenRunResult> ItemOpener::endOfRun(Attempt& attempt, std::shared_ptr<RunState> state) {
    const std::string& label = attempt.label;
    // Only an icon proven undrawn gets the watch: before the loop it may still open late, so it waits.
    std::optional<Duration> watch;
    if (state->provenBefore) {
        watch = attempt.isProvenUndrawn ? Duration{0} : kUndrawnLateWatch;
    } else if (attempt.isProvenUndrawn) {
        watch = Duration{0};
    }
    if (!watch) {
        log_.error("open {} failed after {} ms: {}", label, msSince(state->start),
                   joined(state->failures, "; "));
        co_return answer(
            OpenOutcome::withText(Kind::failed, OpenerTexts::didNotOpenText(state->displayName)));
    }
    // A late open found by the watch is learned as working for the strategy it credits, with its
    // time counted from the call.
    std::optional<OpenerPresses::LateOpen> late = co_await presses_->lateOpenWatch(attempt, *watch);
    if (late) {
        co_await learn(late->strategy, true, attempt.action, state->key);
        co_return answer(OpenOutcome::opened(late->strategy, late->evidence.openedAt - state->start));
    }
    if (co_await isCancelled()) {
        co_return OpenRunRules::superseded(log_, label, state->start);
    }
    log_.info("open {}: nothing opened after {} ms ({}); not drawn when everything showed", label,
              msSince(state->start), joined(state->failures, "; "));
    // Proven undrawn and still unopened, the item is handed to the substitutes to open something
    // in its place.
    co_return co_await substitutes_->openInstead(attempt, state->displayName, state->start);
}

}  // namespace ombrix
