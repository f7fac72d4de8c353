// The direct-move phase: after the read, plan the moves and, with the divider expanded, move hidden
// icons straight to their side without showing them.
#include <algorithm>

#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/move_planning.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

// Texts for ending direct moves: those given with done become the reason the separator takes the
// rest, those given with interrupted become the report's interruption.
constexpr const char* kPointerUnreadable = "the pointer could not be read";
constexpr const char* kWindowOrAppUnknown = "an item's window or app is unknown";
constexpr const char* kConnectionUnknown = "an item's window connection is unknown";
constexpr const char* kNoDirectMove = "no direct move could be made";
constexpr const char* kButtonBeforePress = "a mouse button went down before a move pressed";
constexpr const char* kCutShort = "a move was cut short";
constexpr const char* kClickedDuringMove = "a mouse button went down or up during a move";

using separator_detail::now;

// Takes the run by value so the moved keys and times gathered so far are kept. For interrupted the
// text becomes the reason (empty when absent) along with the evidence; for done it becomes
// stopped; superseded ignores both.
SeparatorMechanism::DirectRun ended(SeparatorMechanism::DirectRun run,
                                    SeparatorMechanism::DirectRun::Kind kind,
                                    std::optional<std::string> text = std::nullopt,
                                    std::optional<std::string> evidence = std::nullopt) {
    using Kind = SeparatorMechanism::DirectRun::Kind;
    run.kind = kind;
    if (kind == Kind::interrupted) {
        run.reason = text.value_or("");
        run.evidence = std::move(evidence);
    } else if (kind == Kind::done) {
        run.stopped = std::move(text);
    }
    return run;
}

}  // namespace

// Records the read, updates pins and plans the reachable moves, then ends, postpones, hands the
// whole plan to narrowing or collapse, or runs the direct moves and hands on whatever they left.
Task<ApplyOutcome> SeparatorMechanism::directMovePhase(ApplyRun& run) {
    const uint64_t generation = run.generation();
    {
        std::lock_guard lock(mutex_);
        // Memory is written only while this apply's generation is current and no stop is latched;
        // the last layout is stored either way.
        if (state_.generation == generation && !state_.stopLatched) {
            state_.memory.noteRead(run.read, run.readAt);
        }
        state_.lastLayout = run.read.layout;
    }
    if (!isCurrent(generation)) {
        co_return endApply(run, ApplyOutcome::superseded());
    }
    const std::optional<Instant> changed = env_.program->ownChange().last();
    PinInputs inputs;
    inputs.generation = generation;
    inputs.loweredKeys = run.loweredKeys;
    inputs.displays = run.read.layout.displays;
    inputs.now = now();
    // Pin observations count as trusted only when the program never moved anything itself, or its
    // last own change is at least kTrustedAfterChange old; each move below notes such a change.
    inputs.trusted = !changed || inputs.now - *changed >= kTrustedAfterChange;
    inputs.layout = run.read.layout;
    inputs.peekedKeys = run.target.peekedKeys;
    inputs.buttonDown = isButtonDown();
    PinAnswer pins;
    {
        std::lock_guard lock(mutex_);
        pins = updatePins(state_, inputs);
    }
    run.report.pinsConfirmed = pins.confirmed.value_or(0);
    run.report.pinsForgotten = pins.forgotten.value_or(0);
    run.layout = run.read.layout;
    markPins(run.layout, pins.pins, run.target, run.loweredKeys, run.read);
    // Subjects the pin answer marks unreachable are left out; planned counts what remains.
    run.moves = reachableMoves(run.layout, run.hiddenKeys, pins.unreachable);
    run.report.planned = static_cast<int>(run.moves.size());
    run.narrowed = false;
    // Nothing to move: go straight to expanding, with no quiet check.
    if (run.moves.empty()) {
        co_return co_await expandStage(run);
    }

    const Sample sample = co_await quietSample(true, run.read, run.rule);
    std::optional<std::string> reason = busyVerdict(sample, true, run.rule, run.report);
    // The back-off is asked only when the bar is quiet; either reason postpones the apply and
    // remembers the lowered keys under the same generation and stop checks.
    if (!reason) {
        reason = moveBackOff(run.start, run.rule, now());
    }
    if (reason) {
        run.report.waited = *reason;
        {
            std::lock_guard lock(mutex_);
            if (state_.generation == generation && !state_.stopLatched) {
                state_.memory.postpone(run.loweredKeys, true);
            }
        }
        co_return endApply(run, ApplyOutcome::postponed());
    }

    const bool anyItem = std::any_of(run.moves.begin(), run.moves.end(),
                                     [](const SeparatorMove& move) { return !move.subject.isChevron(); });
    // Direct moves need the divider expanded both in state and in the read frame, and at least one
    // non-chevron subject; otherwise the whole plan goes to narrowing or collapse.
    if (!isExpanded() || !SeparatorPolicy::isExpandedFrame(run.read.layout.separator) || !anyItem) {
        co_return co_await narrowOrCollapse(run);
    }

    DirectRun result = co_await runDirectMove(run);
    const int movedCount = static_cast<int>(result.moved.size());
    // Both counts are the keys moved, including one that then did not land.
    run.report.dragged = movedCount;
    run.report.direct = movedCount;
    switch (result.kind) {
        case DirectRun::Kind::superseded:
            co_return endApply(run, ApplyOutcome::superseded());
        case DirectRun::Kind::interrupted: {
            if (result.evidence) {
                run.report.evidence = result.evidence;
            }
            run.report.interrupted = result.reason;
            {
                std::lock_guard lock(mutex_);
                if (state_.generation == generation && !state_.stopLatched) {
                    // The interruption is noted for later back-off only under the same generation
                    // and stop checks.
                    noteInterruption(state_, now(), run.loweredKeys, run.start);
                }
            }
            co_return endApply(run, ApplyOutcome::postponed());
        }
        case DirectRun::Kind::done:
            break;
    }
    if (result.stopped) {
        log_.info("direct moves stopped: {}; the rest by the separator", *result.stopped);
    }
    DirectMoveHandOff handOff;
    // A subject stays for the next phase if it is a chevron, was never moved, or is the one that
    // did not land. E.g. A, B and a chevron with A landed and B unlanded leave B and the chevron.
    for (const SeparatorMove& move : run.moves) {
        const bool landed = !move.subject.isChevron() && result.moved.contains(move.subject.key) &&
                            result.unlanded != move.subject.key;
        if (!landed) {
            handOff.remaining.insert(move.subject);
        }
    }
    handOff.lastMovedAt = result.lastMovedAt;
    handOff.unlanded = result.unlanded;
    handOff.movedCount = movedCount;
    handOff.readAt = now();
    // A fresh read of the bar, taken after the moves, is what the next phase starts from.
    handOff.refresh = co_await refresh(run.read);
    co_return co_await narrowOrCollapseAfterDirectMoves(run, std::move(handOff));
}

// Moves non-chevron subjects one at a time in plan order. A move that cannot be made directly ends
// the run as done, not as an error, so the rest fall to the divider; the person or a newer apply
// end it as interrupted or superseded.
Task<SeparatorMechanism::DirectRun> SeparatorMechanism::runDirectMove(ApplyRun& run) {
    using Kind = DirectRun::Kind;
    const uint64_t generation = run.generation();
    DirectRun result;
    const Instant runStart = now();
    // The pointer position passed to each move; unreadable, nothing is moved.
    std::optional<Point> home = env_.pointerLocation ? env_.pointerLocation() : std::nullopt;
    if (!home) {
        co_return ended(std::move(result), Kind::done, kPointerUnreadable);
    }
    for (const SeparatorMove& move : run.moves) {
        if (move.subject.isChevron()) {
            continue;
        }
        if (!isCurrent(generation)) {
            co_return ended(std::move(result), Kind::superseded);
        }
        // The automatic rule checks activity since the run began against the first home; the
        // requested rule samples the bar before each subject and moves home to the pointer's
        // current spot.
        if (run.rule == QuietRule::automatic) {
            if (auto reason = sampler_.betweenDrags(runStart, *home)) {
                co_return ended(std::move(result), Kind::interrupted, *reason);
            }
        } else {
            const Sample sample = co_await this->sample(run.read);
            if (auto reason = sample.activity.betweenDragsVerdict()) {
                co_return ended(std::move(result), Kind::interrupted, *reason,
                                QuietBarSampler::evidence(sample));
            }
            if (auto pointer = env_.pointerLocation ? env_.pointerLocation() : std::nullopt) {
                home = pointer;
            }
        }
        const std::string& key = move.subject.key;
        bool nextMove = false;
        // At most two attempts per subject. The loop leaves by nextMove after a landing, by break
        // when no aim exists, which skips the subject, or by returning.
        for (int attempt = 1; !nextMove; ++attempt) {
            const Refresh current = co_await refresh(run.read);
            const auto aim = SeparatorPolicy::directMoveAim(move.subject, move.destination, current.layout);
            if (!aim) {
                break;
            }
            std::optional<WindowNumber> window;
            if (auto found = run.read.windowIDs.find(key); found != run.read.windowIDs.end()) {
                window = found->second;
            }
            std::optional<pid_t> app;
            std::optional<pid_t> owner;
            if (window) {
                // app is the pid whose item windows in the read contain the window; owner is the
                // pid the current window list gives for it.
                for (const auto& [pid, windows] : run.read.itemWindowIDs) {
                    if (windows.contains(*window)) {
                        app = pid;
                        break;
                    }
                }
                auto listed =
                    std::find_if(current.windows.begin(), current.windows.end(),
                                 [&](const StatusWindow& candidate) { return candidate.id == *window; });
                if (listed != current.windows.end()) {
                    owner = listed->ownerPID;
                }
            }
            // Any of the three unknown ends direct moves for all later subjects as well.
            if (!window || !app || !owner) {
                co_return ended(std::move(result), Kind::done, kWindowOrAppUnknown);
            }
            const SeparatorLayout::Item* item = firstItem(current.layout, key);
            const bool movesWithinOwner = item && item->movesWithinOwner;
            // Below macOS 26 only an icon whose window its own app owns moves directly; from 26 on,
            // Control Center's windows move theirs, and an app's own only where it allows it.
            const bool sameProcess = *app == *owner;
            // With the flag set only an icon whose own app owns the window moves. Without it, a
            // window owned by another process moves, and a same-process one only when its item
            // allows it and system items are not latched; e.g. app 500 with owner 90 is allowed.
            const bool allowed = env_.flags.appsOwnStatusWindows()
                                     ? sameProcess
                                     : (!sameProcess || (movesWithinOwner && !run.target.systemItemsLatched));
            if (!allowed) {
                // A disallowed subject ends the run as done with no stop text.
                co_return ended(std::move(result), Kind::done);
            }
            const std::optional<WindowServerConnection> connection =
                env_.windowOwnerConnection ? env_.windowOwnerConnection(*window) : std::nullopt;
            // A zero connection counts as unknown.
            if (!connection || *connection == 0) {
                co_return ended(std::move(result), Kind::done, kConnectionUnknown);
            }
            // Checked right before the press, so a button already down interrupts instead of being
            // fought.
            if (isButtonDown()) {
                co_return ended(std::move(result), Kind::interrupted, kButtonBeforePress);
            }
            const std::optional<Point> press =
                SeparatorPolicy::directMoveDrop(key, current.layout, aim->end.x);
            // The pointer is hidden only if the flag is set and hiding succeeds, and is shown
            // again after the move whatever its result.
            const bool hidden = env_.flags.hidesPointerForDirectMove() && hidePointer();
            recordUnitMove(key, current.layout, run.target.hiddenUnitIDs);
            SeparatorDrag::Direct direct{*window,    *connection, *app,  *owner,
                                         aim->start, aim->end,    press, env_.flags.movesUnderShield()};
            const SeparatorDrag::Result moveResult =
                co_await env_.drag->directMove(direct, true, shared_from_this(), generation, *home);
            if (hidden) {
                showPointer();
            }
            switch (moveResult) {
                case SeparatorDrag::Result::buttonDown:
                    co_return ended(std::move(result), Kind::interrupted, kButtonBeforePress);
                case SeparatorDrag::Result::cutShort:
                    // A cut-short move is an interruption only while this apply is current;
                    // otherwise a newer one took over.
                    if (isCurrent(generation)) {
                        co_return ended(std::move(result), Kind::interrupted, kCutShort);
                    }
                    co_return ended(std::move(result), Kind::superseded);
                case SeparatorDrag::Result::failed:
                    co_return ended(std::move(result), Kind::done, kNoDirectMove);
                case SeparatorDrag::Result::completed:
                case SeparatorDrag::Result::personMoved:
                case SeparatorDrag::Result::personClicked:
                    break;
            }
            // Noting the change makes the next pin update untrusted until kTrustedAfterChange
            // passes.
            env_.program->ownChange().note();
            result.moved.insert(key);
            const Instant movedAt = now();
            result.lastMovedAt = movedAt;
            // A click during the move does not stop the landing wait; it interrupts only once the
            // icon lands or the wait times out.
            const bool clicked = moveResult == SeparatorDrag::Result::personClicked;

            // Landing: the icon on its side, and the same frame at two polls in a row.
            std::optional<std::optional<Rect>> previous;
            // Each poll builds the layout from the live window list with the read's items and
            // stores it, until kDirectLandingDeadline after the move.
            while (true) {
                if (!isCurrent(generation)) {
                    co_return ended(std::move(result), Kind::superseded);
                }
                if (!(now() - movedAt < kDirectLandingDeadline)) {
                    break;
                }
                const BarContext context =
                    BarContext::current(env_.program->ownStatusItems(), *env_.geometry);
                const std::vector<StatusWindow> windows = StatusWindow::all(*env_.windowList);
                const SeparatorLayout layout =
                    run.read.refreshingFrames(windows, context, env_.geometry->displayBounds());
                storeLayout(layout);
                const SeparatorLayout::Item* polled = firstItem(layout, key);
                const std::optional<Rect> frame = polled ? std::optional<Rect>(polled->frame) : std::nullopt;
                bool landed = false;
                // The outer optional tells no poll yet from an icon missing at a poll, so the
                // first poll never lands. Landing needs the same frame twice and the icon on its
                // side: off screen for the left side, on screen for the right.
                if (frame && previous && *previous == frame &&
                    SeparatorPolicy::isOn(move.subject, move.destination, layout) == true) {
                    const bool onScreen = SeparatorPolicy::isOnScreen(*frame, layout.displays);
                    landed = move.destination == SeparatorSide::left ? !onScreen : onScreen;
                }
                if (landed) {
                    if (!isCurrent(generation)) {
                        co_return ended(std::move(result), Kind::superseded);
                    }
                    if (clicked) {
                        co_return ended(std::move(result), Kind::interrupted, kClickedDuringMove);
                    }
                    nextMove = true;
                    break;
                }
                previous = frame;
                if (!co_await sleepFor(kDirectLandingPoll)) {
                    // A cancelled sleep takes no time: polling on would never reach the deadline.
                    co_return ended(std::move(result), Kind::superseded);
                }
            }
            if (nextMove) {
                break;
            }
            if (!isCurrent(generation)) {
                co_return ended(std::move(result), Kind::superseded);
            }
            if (clicked) {
                co_return ended(std::move(result), Kind::interrupted, kClickedDuringMove);
            }
            // A first miss retries with a fresh read and aim; a second ends the run and marks the
            // key as unlanded.
            if (attempt >= 2) {
                result.unlanded = key;
                co_return ended(std::move(result), Kind::done,
                                "a direct move did not land within " +
                                    std::to_string(roundedMilliseconds(kDirectLandingDeadline)) +
                                    " ms, twice");
            }
        }
    }
    // Every subject was moved or skipped: done, with no stop text.
    co_return ended(std::move(result), Kind::done);
}

}  // namespace ombrix
