#include "runtime/serial_queue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "runtime/main_loop.h"

namespace ombrix {

namespace {

std::atomic<uint64_t> allQueuesWakeUps{0};

}  // namespace

namespace detail {

void QueuePort::submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (!executor_) {
        return;
    }
    if (unfinished_->fetch_add(1, std::memory_order_relaxed) == 0) {
        wakeUps_.fetch_add(1, std::memory_order_relaxed);
        allQueuesWakeUps.fetch_add(1, std::memory_order_relaxed);
    }
    // The count is shared with the job, which may finish after the port is gone.
    executor_->submit([unfinished = unfinished_, job = std::move(job)] {
        job();
        unfinished->fetch_sub(1, std::memory_order_relaxed);
    });
}

bool QueuePort::isOpen() {
    std::lock_guard lock(mutex_);
    return executor_ != nullptr;
}

std::unique_ptr<QueueExecutor> QueuePort::close() {
    std::lock_guard lock(mutex_);
    return std::move(executor_);
}

}  // namespace detail

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)),
      port_(std::make_shared<detail::QueuePort>(Runtime::current().makeQueueExecutor(label_))) {}

SerialQueue::~SerialQueue() {
    // Waits for the running job and drops the waiting ones, without holding the port: a running job may
    // still hand work to this queue, which is then dropped.
    port_->close().reset();
}

void SerialQueue::asyncAfter(Duration delay, std::function<void()> job) {
    std::shared_ptr<detail::QueuePort> port = port_;
    Runtime& runtime = Runtime::current();
    if (runtime.runsQueuesOnMainThread()) {
        // The wait stands for a thread of the queue's own, so it does not wake the main thread.
        runtime.mainLoop().scheduleForQueue(
            delay, [port, job = std::move(job)]() mutable { port->submit(std::move(job)); });
        return;
    }
    std::thread([port, delay, job = std::move(job)]() mutable {
        std::this_thread::sleep_for(delay);
        port->submit(std::move(job));
    }).detach();
}

// What the timer's ticks and its handles share. The ticks hold it, not the handles' loop timer, so
// nothing refers back to the timer that fires them.
struct SerialQueue::RepeatingTimer::Shared {
    std::mutex mutex;
    std::condition_variable cancelledChanged;
    bool cancelled = false;

    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
    void cancel() {
        {
            std::lock_guard lock(mutex);
            cancelled = true;
        }
        cancelledChanged.notify_all();
    }
};

void SerialQueue::RepeatingTimer::cancel() {
    if (shared_) {
        shared_->cancel();
    }
    loopTimer_.cancel();
}

bool SerialQueue::RepeatingTimer::isActive() const {
    return shared_ && !shared_->isCancelled();
}

SerialQueue::RepeatingTimer SerialQueue::scheduleRepeating(Duration firstAfter, Duration interval,
                                                           std::function<void()> job) {
    interval = std::max(interval, Duration(1));
    firstAfter = std::max(firstAfter, Duration(0));
    auto shared = std::make_shared<RepeatingTimer::Shared>();
    auto sharedJob = std::make_shared<std::function<void()>>(std::move(job));
    std::shared_ptr<detail::QueuePort> port = port_;
    // One tick: the job goes to the queue, unless the timer is cancelled before it runs there. Once the
    // queue is gone the timer ends.
    auto tick = [port, shared, sharedJob] {
        if (shared->isCancelled()) {
            return;
        }
        if (!port->isOpen()) {
            shared->cancel();
            return;
        }
        port->submit([shared, sharedJob] {
            if (!shared->isCancelled()) {
                (*sharedJob)();
            }
        });
    };
    Runtime& runtime = Runtime::current();
    if (runtime.runsQueuesOnMainThread()) {
        return RepeatingTimer(shared,
                              runtime.mainLoop().scheduleRepeatingForQueue(firstAfter, interval, tick));
    }
    std::thread([shared, tick, firstAfter, interval] {
        auto deadline = std::chrono::steady_clock::now() + firstAfter;
        while (true) {
            {
                std::unique_lock lock(shared->mutex);
                if (shared->cancelledChanged.wait_until(lock, deadline, [&] { return shared->cancelled; })) {
                    return;
                }
            }
            tick();
            deadline += interval;
            const auto now = std::chrono::steady_clock::now();
            if (deadline <= now) {
                deadline += interval * ((now - deadline) / interval + 1);
            }
        }
    }).detach();
    return RepeatingTimer(shared, TimerHandle());
}

uint64_t SerialQueue::wakeUpsOfAllQueues() {
    return allQueuesWakeUps.load(std::memory_order_relaxed);
}

Executor SerialQueue::executor() const {
    return Executor([port = port_](Executor::Job job) { port->submit(std::move(job)); });
}

}  // namespace ombrix
