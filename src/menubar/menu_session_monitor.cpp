#include "menubar/menu_session_monitor.h"

#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

constexpr const char* kLogCategory = "open";

}  // namespace

std::optional<MenuSessionMonitor::WindowRecord> MenuSessionMonitor::WindowRecord::make(
    const WindowInfo& info) {
    if (!info.number || !info.ownerPID || !info.bounds) {
        return std::nullopt;
    }
    WindowRecord record;
    record.id = *info.number;
    record.ownerPID = *info.ownerPID;
    record.ownerName = info.ownerName;
    record.layer = info.layer.value_or(0);
    record.bounds = *info.bounds;
    record.alpha = info.alpha.value_or(1);
    return record;
}

MenuSessionMonitor::MenuSessionMonitor(Environment environment)
    : env_(std::move(environment)),
      log_(std::string(kLogSubsystem), kLogCategory),
      self_(std::make_shared<MenuSessionMonitor*>(this)) {}

MenuSessionMonitor::~MenuSessionMonitor() {
    *self_ = nullptr;
}

std::vector<MenuSessionMonitor::WindowRecord> MenuSessionMonitor::onScreenWindows(
    const WindowList& windowList) {
    std::vector<WindowRecord> records;
    const auto entries = windowList.copyWindowInfo(WindowListOption::onScreenExcludingDesktop);
    if (!entries) {
        return records;
    }
    records.reserve(entries->size());
    for (const WindowInfo& entry : *entries) {
        if (auto record = WindowRecord::make(entry)) {
            records.push_back(std::move(*record));
        }
    }
    return records;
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
                if (isMainThread()) {
                    record();
                } else {
                    Runtime::current().mainLoop().post(std::move(record));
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
    ownBeginPending_ = true;
    ownEndPending_ = false;
}

void MenuSessionMonitor::ownMenuEnded() {
    isOwnMenuTracking_ = false;
    ownMenuEndedAt_ = Runtime::current().clock().now();
    ownEndPending_ = true;
}

void MenuSessionMonitor::handleMenuTracking(TrackingKind kind, Instant at) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!isRunning_) {
        return;
    }
    const bool isBegin = kind == TrackingKind::begin;
    bool& pending = isBegin ? ownBeginPending_ : ownEndPending_;
    // A negative gap (the announcement taken before the own end was noted) counts as within the grace.
    const bool isOwn =
        pending && (isOwnMenuTracking_ || (ownMenuEndedAt_ && at - *ownMenuEndedAt_ < kOwnAnnouncementGrace));
    if (isOwn) {
        pending = false;
    } else if (isBegin) {
        lastForeignBegin_ = at;
    } else {
        lastForeignEnd_ = at;
    }
    const char* whose = isOwn ? "ours" : "another app";
    if (isBegin) {
        log_.debug("HIToolbox begin ({})", whose);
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
    if (!lastForeignBegin_ || *lastForeignBegin_ <= after) {
        return std::nullopt;
    }
    if (lastForeignEnd_ && *lastForeignEnd_ >= *lastForeignBegin_) {
        return std::nullopt;
    }
    return lastForeignBegin_;
}

}  // namespace ombrix
