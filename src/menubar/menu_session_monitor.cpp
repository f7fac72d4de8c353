/*
 * Records system-wide menu-tracking announcements on the main thread, telling the program's own
 * menus apart from other apps', and answers questions about other apps' menus from that record.
 * `start` subscribes to the three announcements, to the program's own menu begin and end, and to
 * app terminations. Each own begin or end arms a pending flag, and `handleMenuTracking` consumes
 * it. Other apps' events set the last begin and end instants and feed a bounded history, which
 * `foreignMenuBegan`, `foreignMenuEnded` and `isForeignMenuOpen` read.
 */
#include "menubar/menu_session_monitor.h"

#include "menubar/program_context.h"
#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

constexpr const char* kLogCategory = "open";
constexpr const char* kQueueLabel = "com.velmorn.ombrix.menu-sessions";

}  // namespace

// `self_` boxes `this` so that closures posted to the main thread can check whether the monitor
// still exists without keeping it alive.
MenuSessionMonitor::MenuSessionMonitor(Environment environment, WindowServices windows)
    : env_(std::move(environment)),
      windows_(std::move(windows)),
      log_(std::string(kLogSubsystem), kLogCategory),
      self_(std::make_shared<MenuSessionMonitor*>(this)),
      queue_(kQueueLabel) {}

// Clearing the box makes announcements already posted to the main loop find null and skip
// `handleMenuTracking`.
MenuSessionMonitor::~MenuSessionMonitor() {
    *self_ = nullptr;
}

std::vector<MenuSessionMonitor::WindowRecord> MenuSessionMonitor::onScreenWindows(
    const WindowList& windowList) {
    return WindowRecord::onScreen(windowList);
}

std::vector<Rect> MenuSessionMonitor::barStrips(const ScreenGeometry& geometry) {
    std::vector<Rect> strips;
    for (const ScreenInfo& screen : geometry.screens()) {
        const double height = geometry.menuBarHeight(screen);
        // The strip is the top band of each screen. For example, a 1440×900 screen at origin with
        // a bar height of 24 gives (0, 876, 1440, 24) before the conversion by `toAX`.
        const Rect strip(screen.frame.minX(), screen.frame.maxY() - height, screen.frame.width(), height);
        strips.push_back(geometry.toAX(strip));
    }
    return strips;
}

std::string MenuSessionMonitor::notificationName(TrackingKind kind) {
    switch (kind) {
        case TrackingKind::begin:
            return "com.apple.HIToolbox.beginMenuTrackingNotification";
        case TrackingKind::end:
            return "com.apple.HIToolbox.endMenuTrackingNotification";
        case TrackingKind::cancel:
            return "com.apple.HIToolbox.cancelMenuTrackingNotification";
    }
    // Reached only for a value outside the enum; the result is then an empty name.
    return {};
}

void MenuSessionMonitor::start() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (isRunning_) {
        return;
    }
    isRunning_ = true;
    for (TrackingKind kind : {TrackingKind::begin, TrackingKind::end, TrackingKind::cancel}) {
        subscriptions_.push_back(env_.distributedNotifications->observe(
            notificationName(kind), [self = self_, kind](const std::string&) {
                // The instant is the arrival's, taken before any hop to the main thread.
                const Instant at = Runtime::current().clock().now();
                auto record = [self, kind, at] {
                    if (MenuSessionMonitor* monitor = *self) {
                        monitor->handleMenuTracking(kind, at);
                    }
                };
                // Recording goes through the boxed pointer, never `this`, so a post that outlives
                // the monitor does nothing.
                if (isMainThread()) {
                    record();
                } else {
                    Runtime::current().mainLoop().post(std::move(record));
                }
            }));
    }
    if (windows_.workspace && windows_.program) {
        // A passed signature check belongs to its process: once it ends, the pid may come back as another.
        subscriptions_.push_back(
            windows_.workspace->observe(WorkspaceNotification::didTerminateApplication,
                                        [program = std::weak_ptr<ProgramContext>(windows_.program)](
                                            WorkspaceNotification, RunningApplicationRef app) {
                                            // The weak pointer lets the program context go away; a
                                            // failed lock, or a null app, skips the forget.
                                            auto context = program.lock();
                                            if (context && app) {
                                                context->answeringVerdicts().forget(app->processIdentifier());
                                            }
                                        }));
    }
    subscriptions_.push_back(
        env_.menus->observe(MenuTrackingNotification::didBeginTracking, [this] { ownMenuBegan(); }));
    subscriptions_.push_back(
        env_.menus->observe(MenuTrackingNotification::didEndTracking, [this] { ownMenuEnded(); }));
}

void MenuSessionMonitor::ownMenuBegan() {
    isOwnMenuTracking_ = true;
    // A new own begin drops any unconsumed own-end flag, so an end left over from an earlier own
    // menu is not paired with this one.
    ownBeginPending_ = true;
    ownEndPending_ = false;
}

void MenuSessionMonitor::ownMenuEnded() {
    isOwnMenuTracking_ = false;
    // The end instant feeds the grace test: an own announcement arriving within 250 ms of it still
    // counts as the own menu's.
    ownMenuEndedAt_ = Runtime::current().clock().now();
    ownEndPending_ = true;
}

void MenuSessionMonitor::handleMenuTracking(TrackingKind kind, Instant at) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!isRunning_) {
        return;
    }
    const bool isBegin = kind == TrackingKind::begin;
    // A cancel consumes the end flag. If own end was noted at 1.000 s, an end announcement at
    // 1.100 s (gap 100 ms) is own; at 1.300 s it is foreign and the flag stays armed.
    bool& pending = isBegin ? ownBeginPending_ : ownEndPending_;
    // A negative gap (the announcement taken before the own end was noted) counts as within the grace.
    const bool isOwn =
        pending && (isOwnMenuTracking_ || (ownMenuEndedAt_ && at - *ownMenuEndedAt_ < kOwnAnnouncementGrace));
    if (isOwn) {
        pending = false;
    } else {
        if (isBegin) {
            lastForeignBegin_ = at;
        } else {
            lastForeignEnd_ = at;
        }
        appendHistory(at, isBegin);
    }
    const char* whose = isOwn ? "ours" : "another app";
    if (isBegin) {
        log_.debug("HIToolbox begin ({})", whose);
        // Observers hear every begin, own or not; ends and cancels are only logged.
        beganObservers_.notify(isOwn);
    } else {
        log_.debug("HIToolbox {} ({})", kind == TrackingKind::end ? "end" : "cancel", whose);
    }
}

Subscription MenuSessionMonitor::addMenuTrackingBeganObserver(std::function<void(bool isOwn)> observer,
                                                              Executor executor) {
    return beganObservers_.add(std::move(observer), std::move(executor));
}

std::optional<Instant> MenuSessionMonitor::foreignMenuBegan(Instant after) const {
    // The begin must be strictly later than `after`; one at exactly `after` is not reported.
    if (!lastForeignBegin_ || *lastForeignBegin_ <= after) {
        return std::nullopt;
    }
    // An end at the same instant as the begin counts as closing it, matching `isForeignMenuOpen`.
    if (lastForeignEnd_ && *lastForeignEnd_ >= *lastForeignBegin_) {
        return std::nullopt;
    }
    return lastForeignBegin_;
}

void MenuSessionMonitor::appendHistory(Instant at, bool isBegin) {
    // When full, the oldest event is dropped and its instant remembered, so queries reaching back
    // past it can tell the record is incomplete.
    if (foreignHistory_.size() >= kHistoryLimit) {
        historyDroppedThrough_ = foreignHistory_.front().at;
        foreignHistory_.pop_front();
    }
    foreignHistory_.push_back({at, isBegin});
}

bool MenuSessionMonitor::foreignMenuEnded(Instant after) const {
    // Events after `after` may have been dropped, so false is answered rather than guessing. For
    // example, dropped through 5 s with `after` 3 s gives false.
    if (historyDroppedThrough_ && *historyDroppedThrough_ > after) {
        return false;
    }
    for (const HistoryEvent& event : foreignHistory_) {
        // Events are kept in handling order, and the first one later than `after` decides.
        if (event.at > after) {
            return !event.isBegin;
        }
    }
    return false;
}

bool MenuSessionMonitor::isForeignMenuOpen(Duration begunWithin) const {
    if (!lastForeignBegin_) {
        return false;
    }
    // For example, with `begunWithin` 500 ms, a begin 600 ms ago yields false.
    if (Runtime::current().clock().now() - *lastForeignBegin_ >= begunWithin) {
        return false;
    }
    return !lastForeignEnd_ || *lastForeignEnd_ < *lastForeignBegin_;
}

}  // namespace ombrix
