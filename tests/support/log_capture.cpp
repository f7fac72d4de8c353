/*
 * Implements LogCapture. The constructor subscribes to the current LogStore with an immediate
 * executor, and each entry is appended to a mutex-guarded vector from whichever thread logged it.
 * Every reader takes the same mutex and returns a copy or a value derived from it, so a test sees
 * a consistent list while other threads log. The destructor cancels the subscription. It then
 * restores the standard-error setting, but only when this capture silenced it and the store still
 * exists.
 */
#include "support/log_capture.h"

#include <algorithm>

namespace ombrix {

void PrintTo(const LogEntry& entry, std::ostream* out) {
    *out << LogStore::formatLine(entry);
}

}  // namespace ombrix

namespace ombrix::testing {

LogCapture::LogCapture(bool silenceStderr) {
    LogStore& store = LogStore::current();
    // The store is held weakly so the capture may outlive it; in that case the destructor skips
    // the restore.
    store_ = store.weak_from_this();
    if (silenceStderr) {
        restoreStderr_ = true;
        previousStderrEnabled_ = store.stderrEnabled();
        store.setStderrEnabled(false);
    }
    // At once on the logging thread: a test reads what was logged right after the call that logged it,
    // with or without a runtime, whichever thread logged.
    subscription_ = store.addObserver(
        [this](const LogEntry& entry) {
            // Observers run on the logging thread, which need not be the test's thread, so each
            // append takes the lock.
            std::lock_guard lock(mutex_);
            entries_.push_back(entry);
        },
        Executor::immediate());
}

LogCapture::~LogCapture() {
    // The subscription is cancelled first so that no entry arrives while the rest of the capture
    // is torn down.
    subscription_.cancel();
    if (auto store = store_.lock(); store && restoreStderr_) {
        store->setStderrEnabled(previousStderrEnabled_);
    }
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<LogEntry> LogCapture::entries(std::string_view category) const {
    std::lock_guard lock(mutex_);
    std::vector<LogEntry> matching;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(matching),
                 [category](const LogEntry& entry) { return entry.category == category; });
    return matching;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> messages;
    messages.reserve(entries_.size());
    for (const auto& entry : entries_) {
        messages.push_back(entry.message);
    }
    return messages;
}

bool LogCapture::contains(std::string_view substring) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [substring](const LogEntry& entry) {
        return entry.message.find(substring) != std::string::npos;
    });
}

std::size_t LogCapture::count(const std::function<bool(const LogEntry&)>& predicate) const {
    // The entries are copied first so the predicate runs without the lock held. A predicate that
    // called back into this capture would otherwise deadlock on the non-recursive mutex.
    auto snapshot = entries();
    return static_cast<std::size_t>(std::count_if(snapshot.begin(), snapshot.end(), predicate));
}

::testing::AssertionResult LogCapture::logged(std::string_view substring) const {
    if (contains(substring)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no log line contains \"" << substring << "\"; captured:\n"
                                         << text();
}

std::string LogCapture::text() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& entry : entries_) {
        all += LogStore::formatLine(entry);
        all += '\n';
    }
    return all;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    // Only the recorded entries are removed. The subscription stays, so later entries are still
    // captured.
    entries_.clear();
}

}  // namespace ombrix::testing
