// Records what the system logs while a test runs.
//
// While a `LogCapture` is alive it sees every entry appended to the log store that was current when it
// was made (the test runtime's, or the fallback store with no runtime installed; log.h), from any thread,
// in the order they were appended; entries from before it was made are not included. Make it once the
// runtime is installed: a capture made before sees none of the runtime's lines. It can silence that
// store's standard-error sink for its lifetime (the previous setting comes back when it goes away, if the
// store is still there). Captures may nest; each records independently. A capture may outlive its
// runtime; it then records nothing more.
//
//   ombrix::testing::LogCapture log;
//   controller.apply();
//   EXPECT_TRUE(log.logged("apply finished"));   // on failure, prints every captured line
//   EXPECT_EQ(log.entries("hiding").size(), 2u);
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/log.h"
#include "runtime/subscription.h"

namespace ombrix {

// So gtest prints entries in failure messages as their standard-error line.
void PrintTo(const LogEntry& entry, std::ostream* out);

}  // namespace ombrix

namespace ombrix::testing {

class LogCapture {
public:
    explicit LogCapture(bool silenceStderr = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    std::vector<LogEntry> entries(std::string_view category) const;
    // The messages, oldest first.
    std::vector<std::string> lines() const;
    // Whether any message contains `substring`.
    bool contains(std::string_view substring) const;
    std::size_t count(const std::function<bool(const LogEntry&)>& predicate) const;

    // For EXPECT_TRUE: fails with every captured line listed when no message contains `substring`.
    ::testing::AssertionResult logged(std::string_view substring) const;
    // Every captured entry as its standard-error line, one per line.
    std::string text() const;

    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    Subscription subscription_;
    std::weak_ptr<LogStore> store_;
    bool restoreStderr_ = false;
    bool previousStderrEnabled_ = true;
};

}  // namespace ombrix::testing
