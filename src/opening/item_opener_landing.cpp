// Whether a peek's move beside the chevron has taken effect before the icon is pressed or clicked there.
#include <fmt/format.h>

#include "opening/item_opener.h"

namespace ombrix {

namespace {

// Builds a note fragment that starts with "; ", so callers can append it straight to a log line.
// For example, afterLanding("x", 120, "") gives "; x 120 ms after the landing".
std::string afterLanding(const char* what, int64_t sinceLanding, const char* ending) {
    return fmt::format("; {} {} ms after the landing{}", what, sinceLanding, ending);
}

}  // namespace

// Polls until the app's own frame for the item overlaps the frame of the bar window the peek
// moved, or until the deadline passes. It returns an empty string when the landing names no
// window, nullopt when cancelled, and otherwise a note fragment, which is produced even when the
// frames never agree.
Task<std::optional<std::string>> ItemOpener::landingNote(MenuBarItem item, PeekLanding landing) {
    if (!landing.windowID) {
        // An empty string rather than nullopt, so the caller can tell "nothing to note" apart from
        // a cancellation.
        co_return std::string();
    }
    Clock& clock = Runtime::current().clock();
    // The deadline counts from the landing, not from this call. If the call comes late, the first
    // poll that sees the window already reports that the frames did not agree.
    const Instant deadline = landing.at + kLandingDeadline;
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    bool missingBefore = false;
    while (true) {
        if (const std::optional<StatusWindow> window = barWindow(*landing.windowID)) {
            const std::optional<LiveItem> live = co_await liveItem(item);
            const Instant now = clock.now();
            // When the app reports no frame, the check gets nullopt and the poll simply does not
            // agree.
            if (MenuPlacement::overlapsEnough(live ? live->frame : std::nullopt, window->frame)) {
                co_return afterLanding("its app's frame agreed", landing.milliseconds(now), "");
            }
            if (now >= deadline) {
                co_return afterLanding("its app's frame did not agree", landing.milliseconds(now),
                                       ", pressing all the same");
            }
            // Only misses in a row count, so a seen window clears the earlier miss.
            missingBefore = false;
        } else {
            // A window may vanish for one poll while it moves; twice in a row it is not there.
            const Instant now = clock.now();
            if (missingBefore || now >= deadline) {
                co_return afterLanding("its window is not in the bar", landing.milliseconds(now),
                                       ", pressing all the same");
            }
            missingBefore = true;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
    }
}

// A window is steady once two consecutive polls both see it with nearly equal frames. That takes
// at least one kPoll sleep, and a poll that misses the window restarts the pair.
Task<std::optional<Rect>> ItemOpener::waitForSteadyWindow(uint32_t windowID, Duration within) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    std::optional<Rect> previous;
    while (true) {
        const std::optional<StatusWindow> window = barWindow(windowID);
        if (window && previous && framesNearlyEqual(*previous, window->frame)) {
            co_return window->frame;
        }
        previous = window ? std::optional<Rect>(window->frame) : std::nullopt;
        // The time limit is checked after the comparison, so a pair completed on the last poll
        // still counts.
        if (clock.now() - start >= within) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
    }
}

// Aims at the peek window's steady frame when there is one. Otherwise it aims at the app's settled
// frame, and nullopt means neither steadied within kClickAimWithin.
Task<std::optional<Rect>> ItemOpener::clickFrame(std::optional<uint32_t> afterPeek, MenuBarItem item,
                                                 std::string label) {
    if (afterPeek) {
        if (std::optional<Rect> steady = co_await waitForSteadyWindow(*afterPeek, kClickAimWithin)) {
            co_return steady;
        }
        // waitForSteadyWindow also returns nullopt on cancellation, so this check keeps a
        // cancelled open from logging and waiting again.
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        log_.info("open {}: the window the peek moved is not steady in the bar; aiming at its app's frame",
                  label);
    }
    const std::optional<SettledFrame> settled =
        co_await waitForSettledFrame(std::move(item), kClickAimWithin);
    co_return settled ? std::optional<Rect>(settled->frame) : std::nullopt;
}

}  // namespace ombrix
