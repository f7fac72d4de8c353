// The system's log: `Logger(subsystem, category)` writes leveled, lower-case English lines.
//
// Every line goes to the current runtime's `LogStore` (a bounded in-memory store the diagnostics report
// reads back with `entriesSince`) and to the standard-error sink when its level reaches the sink's
// threshold. Loggers are cheap values and may be used from any thread; the store and the sink are
// thread-safe. Timestamps come from the current runtime's clock.
//
// The log belongs to the running program, not to the process: each runtime owns its store
// (`Runtime::logStore()`), made empty with the runtime and gone with it, so a world (a simulated Mac and
// the program on it) never reads lines of an earlier world in the same process, and nothing is reset by
// hand between runs. A relaunch of the program inside one world keeps the world's runtime, so its log
// goes on, as the Mac's log outlives a process. With no runtime installed (before start-up, after
// teardown, a test without one) lines go to the fallback store: a small store of the process
// (`kFallbackCapacity` entries), never destroyed, timestamped by the live clock, that no runtime reads.
// `LogStore::current()` is whichever of the two a line logged now goes to.
//
// A standard-error line reads "2026-01-15T09:00:00.123Z [hiding] default: message": the date in ISO 8601
// UTC with milliseconds, the category, the level name and the message. When the store is full the
// oldest entry gives way to the newest.
//
// Levels below the store's minimum level (`setMinimumLevel`; by default none, every level is recorded) are
// disabled: their entries are neither stored, printed nor observed, and a logger checks the level before
// it formats anything, so a disabled line costs no formatting of its arguments.
//
// Observers of the store (`addObserver`) see every entry appended after they registered, in the order
// the entries were appended, on the executor they were registered with: the main loop unless another
// is given. `Executor::immediate()` calls an observer at once on the logging thread, for recorders that
// must hold every line the moment it is written (a test's log capture, the record of a headless run);
// such an observer must be thread-safe and quick, may log (it then sees its own entry too), and must not
// wait for another thread that logs. Once its `Subscription` is cancelled or destroyed the observer is
// not running on another thread and is never called again, so its owner may go away (handler_list.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/runtime.h"
#include "runtime/subscription.h"

namespace ombrix {

enum class LogLevel { debug, info, defaultLevel, error, fault };

// "debug", "info", "default", "error", "fault".
std::string_view logLevelName(LogLevel level);

struct LogEntry {
    Date date;
    Instant instant;
    LogLevel level = LogLevel::defaultLevel;
    std::string subsystem;
    std::string category;
    std::string message;
};

// Owned through a `shared_ptr` (by its runtime, or the process for the fallback), so that whoever outlives
// a store may hold it weakly (`weak_from_this`).
class LogStore : public std::enable_shared_from_this<LogStore> {
public:
    static constexpr std::size_t kDefaultCapacity = 20'000;
    static constexpr std::size_t kFallbackCapacity = 1'000;

    // Thread-safe. The current runtime's store, or the fallback store when none is installed. Inline:
    // every log line asks, before it formats anything.
    static LogStore& current() {
        if (const Runtime* runtime = Runtime::currentOrNull()) {
            return runtime->logStore();
        }
        return fallback();
    }

    explicit LogStore(std::size_t capacity = kDefaultCapacity);

    void append(LogEntry entry);
    // Entries at or after `instant`, oldest first.
    std::vector<LogEntry> entriesSince(Instant instant) const;
    std::vector<LogEntry> all() const;
    void clear();

    // Observes every entry appended from now on; see the contract above.
    using Observer = std::function<void(const LogEntry&)>;
    [[nodiscard]] Subscription addObserver(Observer observer, Executor executor = Executor::mainLoop());

    // Thread-safe. Entries below `level` are not recorded at all (default: `debug`, every level is).
    void setMinimumLevel(LogLevel level);
    // Thread-safe and lock-free. Whether an entry of `level` is recorded.
    bool isEnabled(LogLevel level) const { return level >= minimumLevel_.load(std::memory_order_relaxed); }

    // The standard-error sink prints entries at or above this level (default: `defaultLevel`).
    void setStderrThreshold(LogLevel level);
    void setStderrEnabled(bool enabled);
    bool stderrEnabled() const;

    // The standard-error line of an entry, without the line feed.
    static std::string formatLine(const LogEntry& entry);

private:
    friend class Logger;
    // The process's store of lines logged with no runtime installed.
    static LogStore& fallback();

    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::vector<LogEntry> ring_;
    std::size_t head_ = 0;  // index of the oldest entry once the ring is full
    LogLevel stderrThreshold_ = LogLevel::defaultLevel;
    bool stderrEnabled_ = true;
    std::atomic<LogLevel> minimumLevel_{LogLevel::debug};

    // Held from storing an entry until its observers' calls are handed over, so that they see entries
    // in the order they were stored; recursive, since an immediate observer may log.
    std::recursive_mutex appendOrderMutex_;
    HandlerList<void(const LogEntry&)> observers_;
};

class Logger {
public:
    Logger(std::string subsystem, std::string category);

    void log(LogLevel level, std::string message) const;

    template <typename... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const {
        logFormatted(LogLevel::debug, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const {
        logFormatted(LogLevel::info, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void notice(fmt::format_string<Args...> format, Args&&... args) const {
        logFormatted(LogLevel::defaultLevel, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const {
        logFormatted(LogLevel::error, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void fault(fmt::format_string<Args...> format, Args&&... args) const {
        logFormatted(LogLevel::fault, format, std::forward<Args>(args)...);
    }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    // The level is checked before the message is formatted.
    template <typename... Args>
    void logFormatted(LogLevel level, fmt::format_string<Args...> format, Args&&... args) const {
        if (LogStore::current().isEnabled(level)) {
            log(level, fmt::format(format, std::forward<Args>(args)...));
        }
    }

    std::string subsystem_;
    std::string category_;
};

// The system's own subsystem name in the log.
inline constexpr std::string_view kLogSubsystem = "com.velmorn.ombrix";

}  // namespace ombrix
