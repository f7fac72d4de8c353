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
#include "separator/separator_mechanism.h"

namespace ombrix {

namespace {

// Noted, but not refused, when any poll reading showed another hidden icon.
constexpr const char* kOtherCameIntoView = "another hidden icon came into view during the move";

using separator_detail::now;

using separator_detail::ms;

// Gives the frame of the first item with this key, or nullopt when no item has it.
std::optional<Rect> frameOf(const SeparatorLayout& layout, const std::string& key) {
    const SeparatorLayout::Item* item = firstItem(layout, key);
    return item ? std::optional<Rect>(item->frame) : std::nullopt;
}

}  // namespace

// Makes at most two passes of sample, aim, direct move and landing poll. The refuse lambda's
// leftShown says whether the icon may have been left in view.
Task<std::optional<PeekOutcome>> SeparatorMechanism::peekDirectTier(PeekRun& run) {
    const uint64_t generation = run.start.generation;
    const PeekDirectTarget target = *run.direct;
    bool secondTry = false;
    auto refuse = [&](std::string reason, bool leftShown) {
        return finishPeek(PeekOutcome::refused(std::move(reason), leftShown), run.startedAt, generation,
                          run.notes);
    };

    while (true) {
        const Sample sample = co_await this->sample(run.read);
        if (MenuBarActivity::Verdict busy = peekChangeVerdict(sample.activity)) {
            // On the first pass nothing has moved yet, so secondTry doubles as leftShown.
            co_return refuse(*busy + " before the move", secondTry);
        }
        const std::optional<SeparatorPolicy::Aim> aim =
            SeparatorPolicy::peekDirectMove(run.key, run.current.layout);
        // Nullopt hands control back to peekHandOver, which narrows or collapses.
        if (!aim) {
            run.notes.emplace_back("no direct move can be aimed");
            co_return std::nullopt;
        }
        // The pointer's home is needed for the move. Without a pointer location, or with a button
        // already down, the peek refuses.
        const std::optional<Point> home = env_.pointerLocation ? env_.pointerLocation() : std::nullopt;
        if (!home || isButtonDown()) {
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
        direct.underShield = SeparatorDrag::movesUnderShield(env_.flags);
        // The pointer is hidden only when the move is not under the shield. hid records whether
        // hiding took, so showPointer is called only then.
        const bool hid = !direct.underShield && hidePointer();
        recordUnitMove(run.key, run.current.layout, run.target.hiddenUnitIDs);
        const SeparatorDrag::Result result =
            co_await env_.drag->directMove(direct, true, shared_from_this(), generation, *home);
        if (hid) {
            showPointer();
        }

        switch (result) {
            case SeparatorDrag::Result::failed:
                run.notes.emplace_back("no direct move could be made");
                co_return std::nullopt;
            case SeparatorDrag::Result::buttonDown:
                co_return refuse("a mouse button went down before the move pressed", secondTry);
            // A cut-short move refuses with the icon left shown while still current. If a newer
            // generation has taken over, the run is stale instead.
            case SeparatorDrag::Result::cutShort:
                if (isCurrent(generation)) {
                    co_return refuse("the move was cut short", true);
                }
                co_return peekStale(run, true);
            // A completed move and moves disturbed by the person all go on to the landing poll.
            // personClicked is judged only after a time-out.
            case SeparatorDrag::Result::completed:
            case SeparatorDrag::Result::personMoved:
            case SeparatorDrag::Result::personClicked:
                break;
        }

        // The landing poll: two readings in a row with the icon in place and nothing moving.
        env_.program->ownChange().note();
        // moveEnd is the base for both kPeekDirectLimit and the reported time in place.
        const Instant moveEnd = now();
        bool othersSeen = false;
        std::optional<Refresh> previous;
        // Each pass checks currency, then the limit, then takes a reading. Landing needs the same
        // icon frame and separator as the previous reading, so the first reading can never land.
        // With a poll interval p, the earliest landing is at the second reading, about p after the
        // first.
        while (true) {
            if (!isCurrent(generation)) {
                co_return peekStale(run, true);
            }
            if (!(now() - moveEnd < kPeekDirectLimit)) {
                break;
            }
            const BarContext context = BarContext::current(env_.program->ownStatusItems(), *env_.geometry);
            Refresh reading;
            reading.windows = StatusWindow::all(*env_.windowList);
            reading.layout =
                run.read.refreshingFrames(reading.windows, context, env_.geometry->displayBounds());
            {
                std::lock_guard lock(mutex_);
                // The reading is published as lastLayout under the lock, just as refresh does.
                state_.lastLayout = reading.layout;
            }
            const bool others = showsOtherHiddenItem(reading.layout, run.key);
            const std::optional<Rect> frame = frameOf(reading.layout, run.key);
            if (isPeekInPlace(reading.layout, run.key) && previous && frame &&
                frame == frameOf(previous->layout, run.key) &&
                reading.layout.separator == previous->layout.separator) {
                // Currency is checked again just before the landing is reported.
                if (!isCurrent(generation)) {
                    co_return peekStale(run, true);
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
                co_return finishPeek(PeekOutcome::landedAt(landing), run.startedAt, generation, run.notes);
            }
            // othersSeen sticks once any reading showed another hidden icon.
            othersSeen = othersSeen || others;
            previous = std::move(reading);
            // An interrupted sleep counts as stale.
            if (!co_await sleepFor(kPeekDirectPoll)) {
                co_return peekStale(run, true);
            }
        }

        // Timed out.
        const Duration waited = now() - moveEnd;
        // Falls back to the run's current layout when the limit passed before any reading was
        // taken.
        const Refresh last = previous ? *previous : run.current;
        if (othersSeen) {
            run.notes.emplace_back(kOtherCameIntoView);
        }
        // The comparison with true separates a definite answer from false and nullopt. Only an
        // icon known to be right of the divider refuses with it left shown.
        if (SeparatorPolicy::isOn(SeparatorMove::Subject::item(run.key), SeparatorSide::right, last.layout) ==
            true) {
            co_return refuse("not in place " + ms(waited) + " after a direct move", true);
        }
        // A click during the move refuses, with nothing reported as left shown.
        if (result == SeparatorDrag::Result::personClicked) {
            co_return refuse("a mouse button went down or up during the move", false);
        }
        run.notes.push_back("a direct move did not land within " + ms(waited));
        // A second time-out hands back to peekHandOver.
        if (secondTry) {
            co_return std::nullopt;
        }
        // The second try aims from the latest layout and marks the run as moved.
        secondTry = true;
        run.moved = true;
        run.current = last;
    }
}

}  // namespace ombrix
