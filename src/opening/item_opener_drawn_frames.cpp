// Where the system menu bar agent really draws an item's app, which may differ from what the app reports.
#include <cmath>
#include <utility>

#include "menubar/drawn_items_reader.h"
#include "opening/item_opener.h"

namespace ombrix {

namespace {

// Collects the frames of every drawn item whose pid matches, in snapshot order; an empty result
// means the read worked but the app has no drawn icon, which the callers treat as not drawn yet.
std::vector<Rect> framesOf(const DrawnSnapshot& snapshot, pid_t pid) {
    std::vector<Rect> frames;
    for (const DrawnItem& drawn : snapshot.items) {
        if (drawn.pid == pid) {
            frames.push_back(drawn.frame);
        }
    }
    return frames;
}

// The vertical place is left out: a drawn icon may still settle in height while it stays put across.
bool sameAcross(const Rect& a, const Rect& b) {
    // Both the left edge and the width must differ by less than kNearlyEqual, so a shift of
    // exactly kNearlyEqual across already counts as moved.
    return std::abs(a.minX() - b.minX()) < ItemOpener::kNearlyEqual &&
           std::abs(a.width() - b.width()) < ItemOpener::kNearlyEqual;
}

}  // namespace

// Returns nullopt only when the read of the drawn items itself fails; an app with nothing drawn
// gives an empty vector. The read runs through reads_ with kDrawnReadTimeout.
Task<std::optional<std::vector<Rect>>> ItemOpener::drawnFrames(pid_t pid) {
    const std::shared_ptr<Accessibility> accessibility = env_.accessibility;
    const std::shared_ptr<Workspace> workspace = env_.workspace;
    auto job = [&accessibility, &workspace] {
        return DrawnItemsReader::read(accessibility, *workspace, false, kDrawnReadTimeout);
    };
    const std::optional<DrawnSnapshot> snapshot = co_await reads_.run(std::move(job));
    if (!snapshot) {
        co_return std::nullopt;
    }
    co_return framesOf(*snapshot, pid);
}

// Polls every kPoll until the pid has at least one drawn frame. The deadline is checked only after
// a read, so at least one read always happens, and a failed read counts like one that found
// nothing. The atOnce flag is true only when the very first read found the icon. Returns nullopt
// on cancellation or once `within` has passed.
Task<std::optional<ItemOpener::FoundFrames>> ItemOpener::waitUntilDrawn(MenuBarItem item, Duration within) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    bool first = true;
    while (true) {
        const std::optional<std::vector<Rect>> frames = co_await drawnFrames(item.pid);
        if (frames && !frames->empty()) {
            co_return FoundFrames{*frames, first, clock.now() - start};
        }
        if (clock.now() - start >= within) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        first = false;
    }
}

// Like waitUntilDrawn, but the length of the wait adapts: it always watches for kWatchAtLeast, and
// it watches longer once another hidden app starts drawing. The last field tells whether that
// happened. A cancellation returns an empty DrawingWatch.
Task<ItemOpener::DrawingWatch> ItemOpener::watchDrawing(MenuBarItem item, std::set<pid_t> others) {
    Clock& clock = Runtime::current().clock();
    const Instant start = clock.now();
    if (co_await isCancelled()) {
        co_return DrawingWatch{};
    }
    const std::shared_ptr<Accessibility> accessibility = env_.accessibility;
    const std::shared_ptr<Workspace> workspace = env_.workspace;
    bool atOnce = true;
    // The other hidden apps not drawn at the first good read: only those may show that everything is
    // drawn now while this item is not.
    std::optional<std::set<pid_t>> waiting;
    std::optional<Instant> othersDrewAt;
    while (true) {
        auto job = [&accessibility, &workspace] {
            return DrawnItemsReader::read(accessibility, *workspace, false, kDrawnReadTimeout);
        };
        const std::optional<DrawnSnapshot> snapshot = co_await reads_.run(std::move(job));
        if (snapshot) {
            std::vector<Rect> frames = framesOf(*snapshot, item.pid);
            if (!frames.empty()) {
                co_return DrawingWatch{std::move(frames), atOnce, clock.now() - start, false};
            }
            const std::set<pid_t> drawnNow = snapshot->pids();
            // The first good snapshot fixes the waiting set, and failed reads leave it unset.
            // Later snapshots only stamp the first time one of those apps draws, so othersDrewAt
            // is set at most once.
            if (!waiting) {
                waiting.emplace();
                for (pid_t pid : others) {
                    if (!drawnNow.contains(pid)) {
                        waiting->insert(pid);
                    }
                }
            } else if (!othersDrewAt) {
                const bool anotherDrew = std::any_of(waiting->begin(), waiting->end(),
                                                     [&](pid_t pid) { return drawnNow.contains(pid); });
                if (anotherDrew) {
                    othersDrewAt = clock.now();
                }
            }
        }
        const Instant now = clock.now();
        // The watch ends at whichever comes later: start plus kWatchAtLeast, or othersDrewAt plus
        // kWatchAfterOthers. For example, were these 500 ms and 300 ms, with another app drawing
        // at 400 ms, the watch would run until about 700 ms.
        const bool goesOn =
            now - start < kWatchAtLeast || (othersDrewAt && now - *othersDrewAt < kWatchAfterOthers);
        if (!goesOn) {
            co_return DrawingWatch{std::nullopt, false, now - start, othersDrewAt.has_value()};
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return DrawingWatch{};
        }
        atOnce = false;
    }
}

// Keeps the candidates whose centre lies on the display under the pointer. It keeps them all when
// the pointer or the displays are unknown, or when none lie on that display.
Task<std::optional<Rect>> ItemOpener::frameToClick(std::vector<Rect> candidates, MenuBarItem item) {
    std::vector<Rect> kept = candidates;
    const std::optional<QuartzEvent> pointerEvent = env_.quartzEvents->makeEvent();
    if (pointerEvent && env_.currentDisplays) {
        for (const MenuPlacement::Display& display : env_.currentDisplays()) {
            if (!display.frame.contains(pointerEvent->location)) {
                continue;
            }
            std::vector<Rect> onDisplay;
            for (const Rect& candidate : candidates) {
                if (display.frame.contains(candidate.center())) {
                    onDisplay.push_back(candidate);
                }
            }
            if (!onDisplay.empty()) {
                kept = std::move(onDisplay);
            }
            break;
        }
    }
    // A single candidate wins outright, without asking for the app's reported frame.
    if (kept.size() == 1) {
        co_return kept.front();
    }
    const std::optional<LiveItem> live = co_await liveItem(std::move(item));
    if (!live || !live->frame) {
        co_return std::nullopt;
    }
    const Point centre = live->frame->center();
    for (const Rect& candidate : kept) {
        // Growing each candidate by one point on every side lets a reported centre that falls
        // right on an edge still match; the first match in order wins.
        if (candidate.insetBy(-1, -1).contains(centre)) {
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

// Returns a frame only once two polls in a row choose frames that are sameAcross; the first poll
// only seeds `previous`. Unlike waitUntilDrawn, any poll that reads nothing drawn ends the wait at
// once.
Task<std::optional<Rect>> ItemOpener::stableClickFrame(MenuBarItem item) {
    Clock& clock = Runtime::current().clock();
    const Instant deadline = clock.now() + kStableClickWithin;
    if (co_await isCancelled()) {
        co_return std::nullopt;
    }
    std::optional<Rect> previous;
    while (true) {
        const std::optional<std::vector<Rect>> frames = co_await drawnFrames(item.pid);
        if (!frames || frames->empty()) {
            co_return std::nullopt;
        }
        const std::optional<Rect> chosen = co_await frameToClick(*frames, item);
        if (chosen && previous && sameAcross(*previous, *chosen)) {
            co_return chosen;
        }
        if (clock.now() >= deadline) {
            co_return std::nullopt;
        }
        co_await sleepFor(kPoll);
        if (co_await isCancelled()) {
            co_return std::nullopt;
        }
        // An unchosen poll stores nullopt here, so stability must start over from the next poll.
        previous = chosen;
    }
}

}  // namespace ombrix
