#include "runtime/live_runtime.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <utility>

namespace ombrix {

namespace detail {

// The thread behind one live serial queue.
class QueueThread {
public:
    explicit QueueThread(std::string label) : label_(std::move(label)), thread_([this] { loop(); }) {}
    ~QueueThread() { stop(); }
    QueueThread(const QueueThread&) = delete;
    QueueThread& operator=(const QueueThread&) = delete;

    void submit(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            jobs_.push_back(std::move(job));
        }
        condition_.notify_one();
    }

    // Lets the running job finish, drops the waiting ones and joins the thread. Idempotent; never called
    // on the queue's own thread.
    void stop() {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            dropped.swap(jobs_);
        }
        condition_.notify_one();
        std::lock_guard joinLock(joinMutex_);
        if (!thread_.joinable()) {
            return;
        }
        if (thread_.get_id() == std::this_thread::get_id()) {
            // The last owner went away inside one of the queue's own jobs: the loop ends after it.
            thread_.detach();
        } else {
            thread_.join();
        }
    }

private:
    // Thread names are limited to 15 characters: keep the end of the label, which tells queues apart.
    static constexpr size_t kThreadNameLength = 15;

    void loop() {
        std::string name =
            label_.size() > kThreadNameLength ? label_.substr(label_.size() - kThreadNameLength) : label_;
        pthread_setname_np(pthread_self(), name.c_str());
        std::unique_lock lock(mutex_);
        while (true) {
            condition_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    std::string label_;
    std::mutex mutex_;
    std::condition_variable condition_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::mutex joinMutex_;
    std::thread thread_;
};

namespace {

class LiveQueueExecutor final : public QueueExecutor {
public:
    explicit LiveQueueExecutor(std::shared_ptr<QueueThread> thread) : thread_(std::move(thread)) {}
    ~LiveQueueExecutor() override { thread_->stop(); }
    void submit(std::function<void()> job) override { thread_->submit(std::move(job)); }

private:
    std::shared_ptr<QueueThread> thread_;
};

}  // namespace

}  // namespace detail

LiveRuntime::LiveRuntime() : mainLoop_(clock_) {
    makeCurrent();
}

LiveRuntime::~LiveRuntime() {
    std::vector<std::shared_ptr<detail::QueueThread>> running;
    {
        std::lock_guard lock(queuesMutex_);
        for (auto& weak : queues_) {
            if (auto thread = weak.lock()) {
                running.push_back(std::move(thread));
            }
        }
        queues_.clear();
    }
    for (auto& thread : running) {
        thread->stop();
    }
    tasks_.destroyAll();
    resignCurrent();
}

std::unique_ptr<QueueExecutor> LiveRuntime::makeQueueExecutor(const std::string& name) {
    auto thread = std::make_shared<detail::QueueThread>(name);
    {
        std::lock_guard lock(queuesMutex_);
        std::erase_if(queues_, [](const auto& weak) { return weak.expired(); });
        queues_.push_back(thread);
    }
    return std::make_unique<detail::LiveQueueExecutor>(std::move(thread));
}

}  // namespace ombrix
