/*
 * Keeps a small panel of the program's own over a press point at the top of the first screen, asks
 * the window list whether anything covers it, and tracks the program's posted presses until each
 * reaches it. `show` places the panel and issues a new token; `lower` with that token starts a
 * take-down task that polls until no press younger than the lifetime remains, then orders the
 * panel out. `recordPress` and `pressArrived` share the pending list under its mutex, while the
 * token, the take-down flag and the panel are used without it.
 */
#include "hiding/direct_shield.h"

#include <algorithm>
#include <string>

#include "runtime/runtime.h"

namespace ombrix {

namespace {

Instant monotonicNow() {
    return Runtime::current().clock().now();
}

// The distance between two unsigned timestamps, which must not wrap.
uint64_t distanceBetween(uint64_t a, uint64_t b) {
    // Subtracting the smaller from the larger keeps the result in range in either order: 5 and 3
    // give 2 both ways.
    return a > b ? a - b : b - a;
}

}  // namespace

std::shared_ptr<DirectShield> DirectShield::make(Services services) {
    // The constructor is private so every shield lives in a shared_ptr, which the weak_from_this
    // calls in show and lower rely on.
    return std::shared_ptr<DirectShield>(new DirectShield(std::move(services)));
}

DirectShield::DirectShield(Services services)
    : services_(std::move(services)), log_(std::string(kLogSubsystem), "separator") {}

DirectShield::~DirectShield() {
    if (takeDownTask_) {
        takeDownTask_->cancel();
    }
}

std::optional<DirectShield::Shield> DirectShield::show(std::optional<Point> at) {
    const std::vector<ScreenInfo> screens = services_.screens->screens();
    if (screens.empty()) {
        return std::nullopt;
    }
    const double thickness = services_.statusBar->thickness();
    const double top = screens.front().frame.maxY();
    if (!panel_) {
        std::weak_ptr<DirectShield> weak = weak_from_this();
        // The panel's callback holds the shield weakly, so a press that reaches the panel after
        // the shield is gone is dropped.
        panel_ = std::make_unique<ShieldPanel>(*services_.windows, [weak](uint64_t timestamp) {
            if (auto self = weak.lock()) {
                self->pressArrived(timestamp);
            }
        });
    }
    const double x = at ? at->x : kDefaultPressPoint.x;
    const Point pressPoint = at ? *at : kDefaultPressPoint;
    // The strip is as tall as the status bar, at the top edge of the first screen, and kWidth wide
    // centred on x: at the default x of 4 it spans -2 to 10.
    const Rect target(x - kWidth / 2, top - thickness, kWidth, thickness);
    Window& window = panel_->window();
    // A press of ours still travelling to where the shield stands now must find it there.
    if (window.isVisible() && window.frame() != target && hasPendingPress()) {
        log_.info("direct move: a press of ours is still on its way to the shield elsewhere; not moving");
        return std::nullopt;
    }
    // Each placement gets a new token and withdraws a requested take-down, so a `lower` carrying
    // an earlier token is ignored and a running take-down task ends at its next check.
    ++token_;
    takeDownRequested_ = false;
    window.setFrame(target);
    window.orderFront();
    // A zero window number yields no Shield, though the frame is already set and the panel ordered
    // in.
    if (window.windowNumber() == 0) {
        return std::nullopt;
    }
    return Shield{window.windowNumber(), pressPoint, token_};
}

DirectShield::Cover DirectShield::coveringWindowLevel(WindowNumber shield, Point pressPoint) const {
    const WindowList& list = *services_.windowList;
    std::optional<WindowInfo> own;
    if (auto all = list.copyWindowInfo(WindowListOption::all)) {
        auto it =
            std::find_if(all->begin(), all->end(), [&](const WindowInfo& w) { return w.number == shield; });
        if (it != all->end()) {
            own = *it;
        }
    }
    // NotUp when the shield is missing from the list, not known to be on screen, without bounds,
    // at or below the main menu level, or when the point falls outside its bounds narrowed by 2 on
    // each side: a 12-wide panel from -2 keeps 0 to 8, which holds the default x of 4.
    if (!own || own->isOnScreen != true || !own->bounds ||
        !own->bounds->insetBy(kBoundsInset, 0).contains(pressPoint) ||
        own->layer.value_or(0) <= list.windowLevel(WindowLevelKey::mainMenu)) {
        return NotUp{};
    }
    const int cursorLevel = list.windowLevel(WindowLevelKey::cursor);
    if (auto above = list.copyWindowInfo(WindowListOption::onScreenAboveWindow, shield)) {
        for (const WindowInfo& w : *above) {
            // Cursor-level windows and windows with alpha at or below 0.01 are skipped; the first
            // other window above the shield that contains the point decides, with its layer or 0.
            if (w.layer == cursorLevel || (w.alpha && !(*w.alpha > kTransparentAlpha))) {
                continue;
            }
            if (w.bounds && w.bounds->contains(pressPoint)) {
                return Covered{w.layer.value_or(0)};
            }
        }
    }
    const int popUpMenuLevel = list.windowLevel(WindowLevelKey::popUpMenu);
    if (auto onScreen = list.copyWindowInfo(WindowListOption::onScreenOnly)) {
        for (const WindowInfo& w : *onScreen) {
            // Any visible window of another process at the pop-up menu level counts, wherever it
            // stands; a window without alpha is taken as visible.
            if (w.ownerPID && *w.ownerPID != services_.ownPID && w.layer == popUpMenuLevel &&
                (!w.alpha || *w.alpha > kTransparentAlpha)) {
                return OtherAppMenu{};
            }
        }
    }
    return Clear{};
}

void DirectShield::lower(uint64_t token) {
    // A newer placement owns the shield.
    if (token != token_) {
        return;
    }
    takeDownRequested_ = true;
    // Further lowers while a take-down runs only keep the flag set; one task serves them all.
    if (!takeDownTask_) {
        takeDownTask_ = spawn(takeDown(weak_from_this()));
    }
}

Task<void> DirectShield::takeDown(std::weak_ptr<DirectShield> weak) {
    while (true) {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        // A new placement in the meantime keeps the shield up.
        if (!self->takeDownRequested_) {
            self->takeDownTask_.reset();
            co_return;
        }
        size_t lost = 0;
        bool waiting = false;
        {
            std::lock_guard lock(self->pendingMutex_);
            // Once no press is young, every recorded press is dropped and counted, including ones
            // that never arrived.
            waiting = self->hasYoungPressLocked(monotonicNow());
            if (!waiting) {
                lost = self->pending_.size();
                self->pending_.clear();
            }
        }
        if (waiting) {
            // The strong reference is dropped before sleeping so the task does not keep the shield
            // alive; each round locks it again.
            self.reset();
            // A false result from the sleep ends the task without ordering the panel out.
            if (!co_await sleepFor(kTakeDownPoll)) {
                co_return;
            }
            continue;
        }
        if (lost > 0) {
            self->log_.info(
                "direct move: {} press(es) of ours had not reached the shield after 2 s; it comes "
                "down anyway",
                lost);
        }
        if (self->panel_) {
            self->panel_->window().orderOut();
        }
        self->takeDownRequested_ = false;
        self->takeDownTask_.reset();
        co_return;
    }
}

void DirectShield::recordPress(uint64_t timestamp) {
    // The clock is read before the lock, so the locked section is only the append.
    const Instant now = monotonicNow();
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(PendingPress{timestamp, now});
}

void DirectShield::pressArrived(uint64_t timestamp) {
    std::optional<uint64_t> unmatched;
    {
        std::lock_guard lock(pendingMutex_);
        if (pending_.empty()) {
            return;
        }
        auto nearest = pending_.begin();
        uint64_t nearestDistance = distanceBetween(nearest->timestamp, timestamp);
        uint64_t earliest = nearest->timestamp;
        // One pass finds both the recorded press nearest to the arrival and the earliest recorded
        // timestamp.
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            const uint64_t d = distanceBetween(it->timestamp, timestamp);
            if (d < nearestDistance) {
                nearest = it;
                nearestDistance = d;
            }
            earliest = std::min(earliest, it->timestamp);
        }
        // Within 1 ms it is that press: recorded 1,000,000,500 and arrival 1,000,400,000 differ by
        // 399,500, so that entry is removed.
        if (nearestDistance <= kMatchNanoseconds) {
            pending_.erase(nearest);
            return;
        }
        // A press that predates every recorded one is none of them.
        if (timestamp != 0 && timestamp < earliest && earliest - timestamp > kMatchNanoseconds) {
            return;
        }
        // Otherwise the front entry, the oldest since presses are appended in order, is taken as
        // arrived; a zero timestamp skips the predating test, and an arrival of 3,000,000 with
        // earliest 1,500,000 lands here too.
        pending_.erase(pending_.begin());
        unmatched = nearestDistance;
    }
    log_.info(
        "direct move: a press reached the shield with no timestamp near one posted (nearest {} off); taken "
        "for the oldest",
        *unmatched);
}

bool DirectShield::hasYoungPressLocked(Instant now) const {
    // The caller must hold pendingMutex_; a press is young while less than kPressLifetime has
    // passed since it was recorded.
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const PendingPress& p) { return now - p.postedAt < kPressLifetime; });
}

bool DirectShield::hasPendingPress() const {
    const Instant now = monotonicNow();
    std::lock_guard lock(pendingMutex_);
    return hasYoungPressLocked(now);
}

std::vector<DirectShield::PendingPress> DirectShield::pressesInFlight() const {
    std::lock_guard lock(pendingMutex_);
    // Returns a copy made under the lock, so the caller reads it without holding the mutex.
    return pending_;
}

}  // namespace ombrix
