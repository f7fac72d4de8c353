#include "runtime/serial_queue.h"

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

uint64_t SerialQueue::wakeUpsOfAllQueues() {
    return allQueuesWakeUps.load(std::memory_order_relaxed);
}

Executor SerialQueue::executor() const {
    return Executor([port = port_](Executor::Job job) { port->submit(std::move(job)); });
}

}  // namespace ombrix
