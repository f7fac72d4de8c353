// The [Log since launch] lines: their form, the cut of a long log to its newest lines and older notices,
// and the read from the program's log store on the simulated Mac, which may refuse to open.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/diagnostics_log.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace diagnostics_log_test {

// 2026-01-15T09:00:00.123Z.
const Date kNine = Date::fromTimeIntervalSince1970(1768467600) + std::chrono::milliseconds(123);

// Builds an entry at the fixed instant kNine under the program's own subsystem; the category
// defaults to "hiding", so most cases below differ only in level and message.
LogEntry logEntry(LogLevel level, std::string message, std::string category = "hiding") {
    return LogEntry{.date = kNine,
                    .level = level,
                    .subsystem = "com.velmorn.ombrix",
                    .category = category,
                    .message = std::move(message)};
}

// The default level prints as "notice", and only notice, error and fault count as important. Each
// line break becomes one " ⏎ ", with "\r\n" counting as a single break, so a message stays on one
// line. The offset moves the printed clock: 09:00:00.123 plus 15 hours prints as 00:00:00.123 with
// the day one later.
TEST(DiagnosticsLogLineTest, TimeCategoryLevelAndOneLinePerMessage) {
    const struct {
        LogEntry entry;
        std::chrono::seconds offset;
        std::string text;
        bool important;
    } cases[] = {
        {logEntry(LogLevel::defaultLevel, "applied"), std::chrono::seconds(0),
         "01-15 09:00:00.123 [hiding] notice: applied", true},
        {logEntry(LogLevel::debug, "scan"), std::chrono::seconds(0),
         "01-15 09:00:00.123 [hiding] debug: scan", false},
        {logEntry(LogLevel::info, "x", "catalog"), std::chrono::seconds(0),
         "01-15 09:00:00.123 [catalog] info: x", false},
        {logEntry(LogLevel::error, "bad"), std::chrono::seconds(0), "01-15 09:00:00.123 [hiding] error: bad",
         true},
        {logEntry(LogLevel::fault, "worse"), std::chrono::seconds(0),
         "01-15 09:00:00.123 [hiding] fault: worse", true},
        {logEntry(LogLevel::info, "one\ntwo\r\nthree\u2028four"), std::chrono::seconds(0),
         "01-15 09:00:00.123 [hiding] info: one \u23CE two \u23CE three \u23CE four", false},
        {logEntry(LogLevel::info, "late"), std::chrono::hours(15), "01-16 00:00:00.123 [hiding] info: late",
         false},
    };
    for (const auto& c : cases) {
        const DiagnosticsLogLine line = diagnosticsLogLine(c.entry, c.offset);
        EXPECT_EQ(line.text, c.text);
        // The expected text is streamed because the case struct has no label of its own.
        EXPECT_EQ(line.isImportant, c.important) << c.text;
    }
}

// The default function is empty and is tested before it is called, so no predicate means no line
// is important; calling an empty std::function would throw.
std::vector<DiagnosticsLogLine> numberedLines(size_t count,
                                              const std::function<bool(size_t)>& important = {}) {
    std::vector<DiagnosticsLogLine> out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back({"line " + std::to_string(i), important && important(i)});
    }
    return out;
}

TEST(DiagnosticsLogTrimTest, KeepsTheNewestAndTheNewestImportantOlderLines) {
    EXPECT_TRUE(trimmedLogLines({}).empty());

    const std::vector<std::string> whole = trimmedLogLines(numberedLines(kNewestKept));
    ASSERT_EQ(whole.size(), kNewestKept);
    EXPECT_EQ(whole.front(), "line 0");

    const std::vector<std::string> oneOver = trimmedLogLines(numberedLines(kNewestKept + 1));
    ASSERT_EQ(oneOver.size(), kNewestKept + 2);
    EXPECT_EQ(oneOver[0], "(1 older entries left out; 0 notices and errors among them follow)");
    EXPECT_EQ(oneOver[1], "(the newest 4000 entries)");
    EXPECT_EQ(oneOver[2], "line 1");
    EXPECT_EQ(oneOver.back(), "line 4000");

    // 1000 older lines, every other one important: the newest 300 of those 500 stay, oldest first.
    const std::vector<std::string> cut =
        trimmedLogLines(numberedLines(kNewestKept + 1000, [](size_t i) { return i % 2 == 0; }));
    ASSERT_EQ(cut.size(), 1 + kImportantKept + 1 + kNewestKept);
    EXPECT_EQ(cut[0], "(1000 older entries left out; 300 notices and errors among them follow)");
    EXPECT_EQ(cut[1], "line 400");
    EXPECT_EQ(cut[kImportantKept], "line 998");
    EXPECT_EQ(cut[kImportantKept + 1], "(the newest 4000 entries)");
    EXPECT_EQ(cut[kImportantKept + 2], "line 1000");
}

class DiagnosticsLogReadTest : public testing::RuntimeTest {
protected:
    std::vector<std::string> read(Instant since) {
        std::optional<std::vector<std::string>> result;
        // The values come in as coroutine parameters rather than captures. Parameters are copied
        // into the coroutine frame, while the temporary lambda object ends with the full
        // expression.
        spawn([](std::shared_ptr<ProcessLog> log, Instant from,
                 std::optional<std::vector<std::string>>* out) -> Task<void> {
            *out = co_await readLogSinceLaunch(std::move(log), from);
        }(world->platform().processLog, since, &result));
        // The task writes the result only when it finishes, so the runtime is drained first. If it
        // never ends, the empty optional is reported and an empty vector comes back, so later
        // checks fail instead of throwing.
        runUntilIdle();
        EXPECT_TRUE(result);
        return result.value_or(std::vector<std::string>{});
    }

    std::shared_ptr<SimWorld> world = testing::WorldBuilder().build(runtime().home());
};

TEST_F(DiagnosticsLogReadTest, ReadsTheProgramsOwnLinesSinceTheStart) {
    Logger("com.velmorn.ombrix", "hiding").notice("before");
    advance(seconds(1));
    const Instant since = runtime().clock().now();
    Logger("com.velmorn.ombrix", "catalog").info("after");
    Logger("com.example.other", "x").error("not ours");
    // Only "after" is expected: "before" was logged a second ahead of the start instant, and "not
    // ours" comes from another subsystem.
    const std::vector<std::string> got = read(since);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ends_with(" [catalog] info: after")) << got[0];
}

TEST_F(DiagnosticsLogReadTest, AStoreThatDoesNotOpenGivesOneLineSayingWhy) {
    // The store's error text is carried into a single line inside the "could not be read" notice.
    world->setLogStoreFailure("The log store is not available.");
    EXPECT_EQ(read(runtime().clock().now()),
              std::vector<std::string>{"(the log could not be read: The log store is not available.)"});
}

}  // namespace diagnostics_log_test
}  // namespace
}  // namespace ombrix
