#include "runtime/live_runtime.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace ombrix {

namespace detail {

// What the thread of one live serial queue touches. The thread holds it too, so the queue may be
// destroyed on its own thread, inside one of its own jobs (a job holding the last reference to the
// service that owns the queue), while the thread's loop is still running.
struct QueueThreadState {
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
};

// The thread behind one live serial queue.
class QueueThread {
public:
    explicit QueueThread(std::string label)
        : state_(std::make_shared<QueueThreadState>()),
          thread_([state = state_, label = std::move(label)] { loop(state, label); }),
          threadId_(thread_.get_id()) {}
    ~QueueThread() {
        stop();
        if (thread_.joinable()) {
            // Destroyed inside one of its own jobs: the loop ends after that job, on shared state.
            thread_.detach();
        }
    }
    QueueThread(const QueueThread&) = delete;
    QueueThread& operator=(const QueueThread&) = delete;

    void submit(std::function<void()> job) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->stopping) {
                return;
            }
            state_->jobs.push_back(std::move(job));
        }
        state_->condition.notify_one();
    }

    // Lets the running job finish, drops the waiting ones and, from any other thread, joins the thread.
    // Idempotent. On the queue's own thread it only asks the loop to end after the running job.
    void stop() {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
            dropped.swap(state_->jobs);
        }
        state_->condition.notify_one();
        if (std::this_thread::get_id() == threadId_) {
            return;
        }
        std::lock_guard joinLock(joinMutex_);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    // Thread names are limited to 15 characters: keep the end of the label, which tells queues apart.
    static constexpr size_t kThreadNameLength = 15;

    static void loop(const std::shared_ptr<QueueThreadState>& state, const std::string& label) {
        std::string name =
            label.size() > kThreadNameLength ? label.substr(label.size() - kThreadNameLength) : label;
        pthread_setname_np(pthread_self(), name.c_str());
        std::unique_lock lock(state->mutex);
        while (true) {
            state->condition.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
            if (state->stopping) {
                return;
            }
            std::function<void()> job = std::move(state->jobs.front());
            state->jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    std::shared_ptr<QueueThreadState> state_;
    std::mutex joinMutex_;
    std::thread thread_;
    const std::thread::id threadId_;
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

LiveRuntime::LiveRuntime() : mainLoop_(clock_), lanes_(kMaximumLanes - 1) {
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

void LiveRuntime::spend(Duration duration) {
    if (duration.count() > 0) {
        std::this_thread::sleep_for(duration);
    }
}

void LiveRuntime::runInLanes(size_t count, size_t lanes, const std::function<void(size_t)>& body) {
    lanes_.run(count, lanes, body);
}

}  // namespace ombrix
