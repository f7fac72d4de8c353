#include "runtime/serial_queue.h"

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

Executor SerialQueue::executor() const {
    return Executor([port = port_](Executor::Job job) { port->submit(std::move(job)); });
}

}  // namespace ombrix
