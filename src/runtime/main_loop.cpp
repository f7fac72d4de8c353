#include "runtime/main_loop.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "runtime/main_thread.h"

namespace ombrix {

namespace {

// The timer map is swept of cancelled entries when it reaches this size, then at twice its live size.
constexpr size_t kMinimumSweepSize = 64;

constexpr Duration kShortestInterval{1};

}  // namespace

void TimerHandle::cancel() {
    if (entry_) {
        entry_->cancelled.store(true, std::memory_order_relaxed);
    }
}

bool TimerHandle::isActive() const {
    if (!entry_ || entry_->cancelled.load(std::memory_order_relaxed)) {
        return false;
    }
    return entry_->interval.count() > 0 || !entry_->fired;
}

MainLoop::MainLoop(Clock& clock)
    : clock_(clock), link_(std::make_shared<detail::LoopLink>()), sweepAt_(kMinimumSweepSize) {
    link_->loop = this;
}

MainLoop::~MainLoop() {
    {
        // Waits for a post through the link that is under way.
        std::lock_guard lock(link_->mutex);
        link_->loop = nullptr;
    }
    std::deque<detail::PostedJob> posted;
    TimerMap timers;
    DueTimers due;
    {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
        timers.swap(timers_);
        due.swap(due_);
    }
    // A closure may hold a handle to its own timer: release the closures, not only the map's references.
    for (auto& [key, entry] : timers) {
        entry->fn = nullptr;
    }
    for (auto& [key, entry] : due) {
        entry->fn = nullptr;
    }
}

void MainLoop::post(std::function<void()> fn) {
    if (std::function<void()> handler = enqueue({std::move(fn), true})) {
        handler();
    }
}

void MainLoop::postForQueue(std::function<void()> fn) {
    if (std::function<void()> handler = enqueue({std::move(fn), false})) {
        handler();
    }
}

std::function<void()> MainLoop::enqueue(detail::PostedJob job) {
    std::lock_guard lock(mutex_);
    bool wasEmpty = posted_.empty();
    posted_.push_back(std::move(job));
    return wasEmpty ? wakeLocked() : nullptr;
}

std::function<void(std::function<void()>)> MainLoop::poster() const {
    return makePoster(true);
}

std::function<void(std::function<void()>)> MainLoop::queuePoster() const {
    return makePoster(false);
}

std::function<void(std::function<void()>)> MainLoop::makePoster(bool wakesMainThread) const {
    return [link = link_, wakesMainThread](std::function<void()> fn) {
        std::function<void()> handler;
        {
            std::lock_guard lock(link->mutex);
            if (link->loop == nullptr) {
                return;  // `fn` is released after the lock, in case its closure posts again
            }
            handler = link->loop->enqueue({std::move(fn), wakesMainThread});
        }
        // The host's wake handler is a copy, safe to call once the loop is gone; called outside the lock
        // in case it logs, and the log posts to this loop.
        if (handler) {
            handler();
        }
    };
}

TimerHandle MainLoop::schedule(Duration after, std::function<void()> fn) {
    return scheduleAt(clock_.now() + std::max(after, Duration(0)), std::move(fn));
}

TimerHandle MainLoop::scheduleAt(Instant deadline, std::function<void()> fn) {
    return addTimer(deadline, Duration(0), std::move(fn));
}

TimerHandle MainLoop::scheduleRepeating(Duration interval, std::function<void()> fn) {
    interval = std::max(interval, kShortestInterval);
    return addTimer(clock_.now() + interval, interval, std::move(fn));
}

TimerHandle MainLoop::scheduleForQueue(Duration after, std::function<void()> fn) {
    return addTimer(clock_.now() + std::max(after, Duration(0)), Duration(0), std::move(fn), false);
}

TimerHandle MainLoop::scheduleRepeatingForQueue(Duration firstAfter, Duration interval,
                                                std::function<void()> fn) {
    interval = std::max(interval, kShortestInterval);
    return addTimer(clock_.now() + std::max(firstAfter, Duration(0)), interval, std::move(fn), false);
}

TimerHandle MainLoop::addTimer(Instant deadline, Duration interval, std::function<void()> fn,
                               bool wakesMainThread) {
    OMBRIX_ASSERT_MAIN_THREAD();
    auto entry = std::make_shared<detail::TimerEntry>();
    entry->fn = std::move(fn);
    entry->interval = interval;
    entry->wakesMainThread = wakesMainThread;
    std::function<void()> handler;
    std::vector<std::shared_ptr<detail::TimerEntry>> swept;
    {
        std::lock_guard lock(mutex_);
        swept = sweepCancelledLocked();
        std::optional<Instant> earliest = earliestTimerLocked();
        timers_.emplace(TimerKey{deadline, nextSequence_++}, entry);
        if (!earliest || deadline < *earliest) {
            handler = wakeLocked();
        }
    }
    for (auto& removed : swept) {
        removed->fn = nullptr;
    }
    if (handler) {
        handler();
    }
    return TimerHandle(std::move(entry));
}

size_t MainLoop::liveTimers() const {
    std::lock_guard lock(mutex_);
    size_t live = 0;
    for (const auto& [key, entry] : timers_) {
        live += entry->cancelled.load(std::memory_order_relaxed) ? 0 : 1;
    }
    for (const auto& [key, entry] : due_) {
        live += entry->cancelled.load(std::memory_order_relaxed) ? 0 : 1;
    }
    return live;
}

std::vector<std::shared_ptr<detail::TimerEntry>> MainLoop::sweepCancelledLocked() {
    std::vector<std::shared_ptr<detail::TimerEntry>> removed;
    if (timers_.size() < sweepAt_) {
        return removed;
    }
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second->cancelled.load(std::memory_order_relaxed)) {
            removed.push_back(std::move(it->second));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    sweepAt_ = std::max(kMinimumSweepSize, timers_.size() * 2);
    return removed;
}

void MainLoop::setWakeHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    wakeHandler_ = std::move(handler);
}

std::function<void()> MainLoop::wakeLocked() {
    ++wakeCount_;
    wakeCondition_.notify_one();
    return wakeHandler_;
}

bool MainLoop::runDue() {
    OMBRIX_ASSERT_MAIN_THREAD();
    bool ranWork = runPosted();
    bool firedTimers = fireDueTimers();
    noteTurnEnded();
    return ranWork || firedTimers;
}

void MainLoop::noteJob(bool wakesMainThread) {
    if (wakesMainThread && idle_) {
        idle_ = false;
        wakeUps_.fetch_add(1, std::memory_order_relaxed);
    }
}

void MainLoop::noteTurnEnded() {
    Instant now = clock_.now();
    std::lock_guard lock(mutex_);
    // Queue jobs waiting here run on a queue's thread when live, while the main thread sleeps.
    bool mainWorkWaits = std::any_of(posted_.begin(), posted_.end(),
                                     [](const detail::PostedJob& job) { return job.wakesMainThread; });
    for (auto it = timers_.begin(); !mainWorkWaits && it != timers_.end() && it->first.deadline <= now;
         ++it) {
        mainWorkWaits = it->second->wakesMainThread && !it->second->cancelled.load(std::memory_order_relaxed);
    }
    // Only the main thread's own work ends an idle stretch (`noteJob`).
    if (!mainWorkWaits) {
        idle_ = true;
    }
}

bool MainLoop::runPosted() {
    size_t count;
    {
        std::lock_guard lock(mutex_);
        count = posted_.size();
    }
    bool ran = false;
    // Items are taken one at a time, so a host that re-enters the loop from a job keeps the FIFO order.
    for (size_t i = 0; i < count; ++i) {
        detail::PostedJob job;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) {
                break;
            }
            job = std::move(posted_.front());
            posted_.pop_front();
        }
        ran = true;
        if (job.fn) {
            noteJob(job.wakesMainThread);
            job.fn();
        }
    }
    return ran;
}

bool MainLoop::fireDueTimers() {
    const Instant now = clock_.now();
    {
        std::lock_guard lock(mutex_);
        // The timers due now leave the map in one step, in order, so firing k of them costs k steps and
        // not a search each. Timers scheduled during this turn go to the map and wait for the next one,
        // even when they are due now. A host that re-enters the loop from a timer fires the rest of this
        // batch first, behind its own timers due by then.
        auto end = timers_.upper_bound(TimerKey{now, std::numeric_limits<uint64_t>::max()});
        for (auto it = timers_.begin(); it != end; ++it) {
            due_.emplace_back(it->first, std::move(it->second));
        }
        timers_.erase(timers_.begin(), end);
    }
    bool fired = false;
    while (true) {
        TimerKey key;
        std::shared_ptr<detail::TimerEntry> entry;
        {
            std::lock_guard lock(mutex_);
            if (due_.empty()) {
                break;
            }
            key = due_.front().first;
            entry = std::move(due_.front().second);
            due_.pop_front();
        }
        if (entry->cancelled.load(std::memory_order_relaxed)) {
            entry->fn = nullptr;
            continue;
        }
        fired = true;
        entry->fired = true;
        noteJob(entry->wakesMainThread);
        // The closure is moved out while it runs, so it may cancel its own timer or drop its handle.
        std::function<void()> fn = std::move(entry->fn);
        entry->fn = nullptr;
        fn();
        if (entry->interval.count() == 0 || entry->cancelled.load(std::memory_order_relaxed)) {
            continue;
        }
        Instant next = key.deadline + entry->interval;
        if (next <= now) {
            auto missed = (now - key.deadline) / entry->interval;
            next = key.deadline + entry->interval * (missed + 1);
        }
        entry->fn = std::move(fn);
        std::lock_guard lock(mutex_);
        timers_.emplace(TimerKey{next, nextSequence_++}, std::move(entry));
    }
    return fired;
}

std::optional<Instant> MainLoop::earliestTimerLocked() const {
    std::optional<Instant> earliest;
    // The rest of a batch being fired, when a timer of it asks.
    for (const auto& [key, entry] : due_) {
        if (!entry->cancelled.load(std::memory_order_relaxed)) {
            earliest = key.deadline;
            break;
        }
    }
    for (const auto& [key, entry] : timers_) {
        if (!entry->cancelled.load(std::memory_order_relaxed)) {
            return earliest ? std::min(*earliest, key.deadline) : key.deadline;
        }
    }
    return earliest;
}

std::optional<Instant> MainLoop::nextDeadline() const {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) {
        return clock_.now();
    }
    return earliestTimerLocked();
}

bool MainLoop::hasPostedWork() const {
    std::lock_guard lock(mutex_);
    return !posted_.empty();
}

void MainLoop::run() {
    OMBRIX_ASSERT_MAIN_THREAD();
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
        }
        runDue();
        std::unique_lock lock(mutex_);
        if (stopRequested_) {
            stopRequested_ = false;
            return;
        }
        if (!posted_.empty()) {
            continue;
        }
        uint64_t seen = wakeCount_;
        auto woken = [&] { return stopRequested_ || wakeCount_ != seen; };
        if (std::optional<Instant> deadline = earliestTimerLocked()) {
            Duration wait = *deadline - clock_.now();
            if (wait.count() > 0) {
                wakeCondition_.wait_for(lock, wait, woken);
            }
        } else {
            wakeCondition_.wait(lock, woken);
        }
    }
}

void MainLoop::stop() {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    wakeCondition_.notify_one();
}

}  // namespace ombrix
