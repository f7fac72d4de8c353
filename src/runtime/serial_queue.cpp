#include "runtime/serial_queue.h"

#include <thread>

#include "runtime/main_loop.h"

namespace ombrix {

namespace detail {

void QueuePort::submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (executor_) {
        executor_->submit(std::move(job));
    }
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
        runtime.mainLoop().schedule(delay,
                                    [port, job = std::move(job)]() mutable { port->submit(std::move(job)); });
        return;
    }
    std::thread([port, delay, job = std::move(job)]() mutable {
        std::this_thread::sleep_for(delay);
        port->submit(std::move(job));
    }).detach();
}

Executor SerialQueue::executor() const {
    return Executor([port = port_](Executor::Job job) { port->submit(std::move(job)); });
}

}  // namespace ombrix
