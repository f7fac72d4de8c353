// The peek's first tier: the icon's own status window moved beside the chevron by a direct move while
// the divider stays expanded, then polled until it stands in place. One second attempt after a move that
// did not land; otherwise back to the hand-over.
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/sleep_awaiter.h"
#include "runtime/task.h"
#include "separator/detail/mechanism_support.h"
#include "separator/moves/move_planning.h"
#include "separator/moves/narrowing_plan.h"
#include "separator/moves/separator_drag.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"
#include "separator/separator_peek.h"

namespace ombrix {

namespace {

// Noted both on a landing and on a timeout whenever any reading showed another hidden icon.
constexpr const char* kOtherCameIntoView = "another hidden icon came into view during the move";

using separator_detail::now;

using separator_detail::ms;

// Returns the frame of the first item with this key, or nothing. The landing poll uses it to
// compare consecutive readings.
std::optional<Rect> frameOf(const SeparatorLayout& layout, const std::string& key) {
    const SeparatorLayout::Item* item = firstItem(layout, key);
    return item ? std::optional<Rect>(item->frame) : std::nullopt;
}

}  // namespace

// Makes at most two attempts. Each one checks that the bar is quiet, aims, makes a direct move and
// then polls for the landing. An outcome comes from a landing or a refusal. No outcome is returned
// when no move can be aimed, the move fails, or the second attempt also misses.
Task<std::optional<PeekOutcome>> SeparatorPeek::directTier(Run& run) {
    const uint64_t generation = run.start.generation;
    const DirectTarget target = *run.direct;
    bool secondTry = false;
    // leftShown reports whether the icon may already have been moved. Before any move this is true
    // only after a first try.
    auto refuse = [&](std::string reason, bool leftShown) {
        return finish(PeekOutcome::refused(std::move(reason), leftShown), run.startedAt, generation,
                      run.notes);
    };

    while (true) {
        const QuietBarSample sample = co_await divider_.sample(run.read);
        if (MenuBarActivity::Verdict busy = changeVerdict(sample.activity)) {
            co_return refuse(*busy + " before the move", secondTry);
        }
        const std::optional<SeparatorPolicy::Aim> aim =
            SeparatorPolicy::peekDirectMove(run.key, run.current.layout);
        if (!aim) {
            run.notes.emplace_back("no direct move can be aimed");
            co_return std::nullopt;
        }
        // Without a pointer location there is no home to put the pointer back to, so the attempt
        // is refused.
        const std::optional<Point> home =
            services_.pointerLocation ? services_.pointerLocation() : std::nullopt;
        if (!home || divider_.isButtonDown()) {
            co_return refuse("a mouse button went down", secondTry);
        }

        SeparatorDrag::Direct direct;
        direct.window = target.window;
        direct.connection = target.connection;
        direct.appPID = target.appPID;
        direct.ownerPID = target.ownerPID;
        direct.start = aim->start;
        direct.end = aim->end;
        direct.press = SeparatorPolicy::directMoveDrop(run.key, run.current.layout, aim->end.x);
        direct.underShield = services_.flags.movesUnderShield();
        // The pointer is hidden only outside the shield, and hid is true only if hiding worked, so
        // showPointer pairs with it.
        const bool hid = !direct.underShield && divider_.hidePointer();
        divider_.recordUnitMove(run.key, run.current.layout, run.target.hiddenUnitIDs);
        const SeparatorDrag::Result result =
            co_await services_.drag->directMove(direct, true, divider_.currency(), generation, *home);
        if (hid) {
            divider_.showPointer();
        }

        switch (result) {
            case SeparatorDrag::Result::failed:
                run.notes.emplace_back("no direct move could be made");
                co_return std::nullopt;
            case SeparatorDrag::Result::buttonDown:
                co_return refuse("a mouse button went down before the move pressed", secondTry);
            // A cut-short move is refused with the icon left shown while the generation is still
            // current; otherwise the run is stale.
            case SeparatorDrag::Result::cutShort:
                if (divider_.isCurrent(generation)) {
                    co_return refuse("the move was cut short", true);
                }
                co_return stale(run, true);
            case SeparatorDrag::Result::completed:
            // These results go on to the landing poll; personClicked is used again only after a
            // timeout, where it stops a retry.
            case SeparatorDrag::Result::personMoved:
            case SeparatorDrag::Result::personClicked:
                break;
        }

        // The landing poll: two readings in a row with the icon in place and nothing moving.
        services_.program->ownChange().note();
        const Instant moveEnd = now();
        bool othersSeen = false;
        std::optional<SettleWait::Refresh> previous;
        // The loop ends only by timing out; a landing or a stale generation returns from inside
        // it.
        while (true) {
            if (!divider_.isCurrent(generation)) {
                co_return stale(run, true);
            }
            if (!(now() - moveEnd < kDirectLimit)) {
                break;
            }
            const BarContext context =
                BarContext::current(services_.program->ownStatusItems(), *services_.geometry);
            SettleWait::Refresh reading;
            reading.windows = StatusWindow::all(*services_.windowList);
            // Each reading is taken and stored in the divider, then compared with the one before.
            reading.layout =
                run.read.refreshingFrames(reading.windows, context, services_.geometry->displayBounds());
            divider_.storeLayout(reading.layout);
            const bool others = showsOtherHiddenItem(reading.layout, run.key);
            const std::optional<Rect> frame = frameOf(reading.layout, run.key);
            // A landing needs a previous reading with the same icon frame and the same separator,
            // so the first reading never lands. For example, readings A and B with equal frames
            // land at B.
            if (isPeekInPlace(reading.layout, run.key) && previous && frame &&
                frame == frameOf(previous->layout, run.key) &&
                reading.layout.separator == previous->layout.separator) {
                // Checked again so that no landing is reported for a generation that has gone out
                // of date.
                if (!divider_.isCurrent(generation)) {
                    co_return stale(run, true);
                }
                if (others || othersSeen) {
                    run.notes.emplace_back(kOtherCameIntoView);
                }
                run.notes.push_back("in place " + ms(now() - moveEnd) + " after the move" +
                                    (secondTry ? ", at the second try" : ""));
                PeekLanding landing;
                landing.frame = *frame;
                landing.windowID = target.window;
                landing.at = now();
                landing.tier = PeekTier::direct;
                co_return finish(PeekOutcome::landedAt(landing), run.startedAt, generation, run.notes);
            }
            othersSeen = othersSeen || others;
            previous = std::move(reading);
            if (!co_await sleepFor(kDirectPoll)) {
                co_return stale(run, true);
            }
        }

        // Timed out.
        const Duration waited = now() - moveEnd;
        // Falls back to run.current when the limit ran out before any reading was kept.
        const SettleWait::Refresh last = previous ? *previous : run.current;
        if (othersSeen) {
            run.notes.emplace_back(kOtherCameIntoView);
        }
        // An icon that reached the right side but never stood in place is refused with the icon
        // shown, and gets no retry.
        if (SeparatorPolicy::isOn(SeparatorMove::Subject::item(run.key), SeparatorSide::right, last.layout) ==
            true) {
            co_return refuse("not in place " + ms(waited) + " after a direct move", true);
        }
        if (result == SeparatorDrag::Result::personClicked) {
            co_return refuse("a mouse button went down or up during the move", false);
        }
        run.notes.push_back("a direct move did not land within " + ms(waited));
        // A second attempt that misses returns no outcome, leaving the run to the tiers after this
        // one.
        if (secondTry) {
            co_return std::nullopt;
        }
        secondTry = true;
        // From now on the run counts the icon as moved, and the next aim starts from the last
        // reading.
        run.moved = true;
        run.current = last;
    }
}

}  // namespace ombrix
