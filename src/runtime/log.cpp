#include "runtime/log.h"

#include <algorithm>
#include <cstdio>

#include "runtime/runtime.h"

namespace ombrix {

namespace {

// The fallback's clock, like its store, is never destroyed: threads may still log while the process
// exits.
Clock& fallbackClock() {
    static auto* clock = new LiveClock();
    return *clock;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::defaultLevel:
            return "default";
        case LogLevel::error:
            return "error";
        case LogLevel::fault:
            return "fault";
    }
    return "default";
}

LogStore& LogStore::fallback() {
    // Never destroyed: threads may still log while the process exits.
    static auto* store = new std::shared_ptr<LogStore>(std::make_shared<LogStore>(kFallbackCapacity));
    return **store;
}

LogStore::LogStore(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void LogStore::append(LogEntry entry) {
    if (!isEnabled(entry.level)) {
        return;
    }
    bool printed = false;
    {
        std::lock_guard lock(mutex_);
        printed = stderrEnabled_ && entry.level >= stderrThreshold_;
    }
    if (printed) {
        // One write per line, so lines of different threads never interleave.
        std::string line = formatLine(entry);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }

    std::lock_guard orderLock(appendOrderMutex_);
    {
        std::lock_guard lock(mutex_);
        if (ring_.size() < capacity_) {
            ring_.push_back(entry);
        } else {
            // A fresh copy moved in, not a copy assigned: assigning would reuse the slot's strings,
            // whose buffers then only ever grow to the longest line the slot has held.
            ring_[head_] = LogEntry(entry);
            head_ = (head_ + 1) % capacity_;
        }
    }
    observers_.notify(entry);
}

std::vector<LogEntry> LogStore::all() const {
    std::lock_guard lock(mutex_);
    std::vector<LogEntry> entries;
    entries.reserve(ring_.size());
    for (std::size_t i = 0; i < ring_.size(); ++i) {
        entries.push_back(ring_[(head_ + i) % ring_.size()]);
    }
    return entries;
}

std::vector<LogEntry> LogStore::entriesSince(Instant instant) const {
    std::lock_guard lock(mutex_);
    std::vector<LogEntry> entries;
    for (std::size_t i = 0; i < ring_.size(); ++i) {
        const LogEntry& entry = ring_[(head_ + i) % ring_.size()];
        if (entry.instant >= instant) {
            entries.push_back(entry);
        }
    }
    return entries;
}

void LogStore::clear() {
    std::lock_guard lock(mutex_);
    ring_.clear();
    head_ = 0;
}

Subscription LogStore::addObserver(Observer observer, Executor executor) {
    return observers_.add(std::move(observer), std::move(executor));
}

void LogStore::setMinimumLevel(LogLevel level) {
    minimumLevel_.store(level, std::memory_order_relaxed);
}

void LogStore::setStderrThreshold(LogLevel level) {
    std::lock_guard lock(mutex_);
    stderrThreshold_ = level;
}

void LogStore::setStderrEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    stderrEnabled_ = enabled;
}

bool LogStore::stderrEnabled() const {
    std::lock_guard lock(mutex_);
    return stderrEnabled_;
}

std::string LogStore::formatLine(const LogEntry& entry) {
    return fmt::format("{} [{}] {}: {}", entry.date.iso8601(), entry.category, logLevelName(entry.level),
                       entry.message);
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::log(LogLevel level, std::string message) const {
    // The store and the clock of one runtime, read once.
    Runtime* runtime = Runtime::currentOrNull();
    LogStore& store = runtime != nullptr ? runtime->logStore() : LogStore::fallback();
    if (!store.isEnabled(level)) {
        return;
    }
    Clock& clock = runtime != nullptr ? runtime->clock() : fallbackClock();
    LogEntry entry;
    entry.date = clock.date();
    entry.instant = clock.now();
    entry.level = level;
    entry.subsystem = subsystem_;
    entry.category = category_;
    entry.message = std::move(message);
    store.append(std::move(entry));
}

}  // namespace ombrix
