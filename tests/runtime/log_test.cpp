/*
 * Tests the log store and the logger: LogStore keeps a fixed-size ring of entries, answers queries
 * by instant, formats standard-error lines and passes each appended entry to observers on their
 * executor, while Logger writes to whichever store is current, a runtime's own or a fallback when
 * none is installed. LogCapture from the test support records what reaches the current store and
 * can silence its standard-error output while it lives. Tests that build a TestRuntime rely on its
 * store becoming current for that runtime's life.
 */
#include "runtime/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/subscription.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {

// Instant and date are both offset by the same milliseconds, so an entry's two times stay in step;
// every entry gets the category hiding.
LogEntry entryAt(int64_t millis, std::string message) {
    LogEntry entry;
    entry.instant = Instant{std::chrono::milliseconds(millis)};
    entry.date = Date::fromTimeIntervalSince1970(1'768'467'600) + std::chrono::milliseconds(millis);
    entry.category = "hiding";
    entry.message = std::move(message);
    return entry;
}

std::vector<std::string> messagesOf(const std::vector<LogEntry>& entries) {
    std::vector<std::string> messages;
    for (const auto& entry : entries) {
        messages.push_back(entry.message);
    }
    return messages;
}

// With capacity 3, appending m1 to m5 drops the two oldest, and each later append pushes out the
// oldest that is left.
TEST(LogStoreTest, KeepsOnlyTheNewestEntriesOldestFirst) {
    LogStore store(3);
    for (int i = 1; i <= 5; ++i) {
        store.append(entryAt(i, "m" + std::to_string(i)));
    }
    EXPECT_EQ(messagesOf(store.all()), (std::vector<std::string>{"m3", "m4", "m5"}));
    store.append(entryAt(6, "m6"));
    EXPECT_EQ(messagesOf(store.all()), (std::vector<std::string>{"m4", "m5", "m6"}));
    store.clear();
    EXPECT_TRUE(store.all().empty());
}

TEST(LogStoreTest, EntriesSinceIncludesTheInstantItself) {
    LogStore store(4);
    // Capacity 4 with six appends keeps m3 to m6 at 30 to 60 ms; 40 ms includes m4 exactly, 41 ms
    // skips it, the zero instant returns all four and 61 ms is past the newest entry.
    for (int i = 1; i <= 6; ++i) {  // wraps the ring, so the oldest kept entry is not at index 0
        store.append(entryAt(i * 10, "m" + std::to_string(i)));
    }
    EXPECT_EQ(messagesOf(store.entriesSince(Instant{std::chrono::milliseconds(40)})),
              (std::vector<std::string>{"m4", "m5", "m6"}));
    EXPECT_EQ(messagesOf(store.entriesSince(Instant{std::chrono::milliseconds(41)})),
              (std::vector<std::string>{"m5", "m6"}));
    EXPECT_EQ(messagesOf(store.entriesSince(Instant{})).size(), 4u);
    EXPECT_TRUE(store.entriesSince(Instant{std::chrono::milliseconds(61)}).empty());
}

TEST(LogStoreTest, StandardErrorLineFormat) {
    LogEntry entry = entryAt(123, "apply finished in 12 ms");
    entry.level = LogLevel::defaultLevel;
    // The line holds the UTC time with milliseconds, the category in brackets, the level name,
    // then the message.
    EXPECT_EQ(LogStore::formatLine(entry),
              "2026-01-15T09:00:00.123Z [hiding] default: apply finished in 12 ms");
}

TEST(LogStoreTest, LevelNames) {
    EXPECT_EQ(logLevelName(LogLevel::debug), "debug");
    EXPECT_EQ(logLevelName(LogLevel::info), "info");
    EXPECT_EQ(logLevelName(LogLevel::defaultLevel), "default");
    EXPECT_EQ(logLevelName(LogLevel::error), "error");
    EXPECT_EQ(logLevelName(LogLevel::fault), "fault");
}

// Observers added without an executor get entries through the main loop: nothing arrives until the
// runtime runs, and then entries come in the order they were appended.
TEST(LogStoreTest, ObserversRunOnTheMainLoopInAppendOrderUntilTheirSubscriptionEnds) {
    testing::TestRuntime runtime;
    LogStore store(8);
    std::vector<std::string> seen;
    bool onMainThread = true;
    Subscription observing = store.addObserver([&](const LogEntry& entry) {
        seen.push_back(entry.message);
        onMainThread = onMainThread && isMainThread();
    });
    std::thread([&] {
        store.append(entryAt(1, "first"));
        store.append(entryAt(2, "second"));
    }).join();
    EXPECT_TRUE(seen.empty());  // not on the logging thread
    runtime.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(onMainThread);

    // This delivery is already queued when the subscription is cancelled, yet it must not reach
    // the observer once the loop runs.
    store.append(entryAt(3, "on its way when the subscription ends"));
    observing.cancel();
    store.append(entryAt(4, "after"));
    runtime.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

// With the immediate executor the observer runs inside append itself, and an append made from
// within the observer is delivered straight away, right after the entry that caused it.
TEST(LogStoreTest, ImmediateObserverSeesEntriesAtOnceAndMayLog) {
    LogStore store(8);
    std::vector<std::string> seen;
    Subscription observing = store.addObserver(
        [&](const LogEntry& entry) {
            seen.push_back(entry.message);
            if (entry.message == "first") {
                store.append(entryAt(2, "from observer"));
            }
        },
        Executor::immediate());
    store.append(entryAt(1, "first"));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "from observer"}));
    observing.cancel();
    store.append(entryAt(3, "after"));
    EXPECT_EQ(seen.size(), 2u);
}

// With no runtime installed, lines go to the fallback store, which takes its instants from the
// live clock, so entriesSince(before) must include both lines; other lines may already be there,
// hence at least two.
TEST(LoggerTest, WithNoRuntimeWritesToTheFallbackStoreAndCaptures) {
    ASSERT_EQ(Runtime::currentOrNull(), nullptr);
    testing::LogCapture capture(/*silenceStderr=*/true);
    Logger logger(std::string(kLogSubsystem), "catalog");
    Instant before = LiveClock().now();
    logger.info("scan took {} ms", 7);
    logger.error("owner {} vanished", "com.example.app");

    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"scan took 7 ms", "owner com.example.app vanished"}));
    EXPECT_TRUE(capture.logged("vanished"));
    EXPECT_FALSE(capture.contains("missing text"));
    EXPECT_EQ(capture.entries("catalog").size(), 2u);
    EXPECT_TRUE(capture.entries("hiding").empty());
    EXPECT_EQ(capture.count([](const LogEntry& e) { return e.level == LogLevel::error; }), 1u);
    EXPECT_EQ(capture.entries().front().subsystem, kLogSubsystem);

    auto since = LogStore::current().entriesSince(before);
    ASSERT_GE(since.size(), 2u);
    EXPECT_EQ(since.back().message, "owner com.example.app vanished");
}

// One world after another in one process: each runtime's log starts empty, takes its lines with the
// runtime's clock, and keeps its own settings, while lines logged between worlds go to the fallback.
TEST(LoggerTest, EachRuntimeKeepsALogOfItsOwn) {
    // The logger is made before any runtime and used across all three phases, so each call must
    // write to whichever store is current at that moment.
    Logger logger(std::string(kLogSubsystem), "app");
    std::weak_ptr<LogStore> firstStore;
    {
        testing::TestRuntime first;
        testing::LogCapture quiet(/*silenceStderr=*/true);
        // The first runtime's store is shared-owned; the weak pointer expiring after the block
        // shows that nothing else kept it alive.
        firstStore = first.logStore().weak_from_this();
        EXPECT_EQ(&LogStore::current(), &first.logStore());
        first.logStore().setMinimumLevel(LogLevel::error);
        logger.error("from the first world");
        ASSERT_EQ(messagesOf(first.logStore().all()), std::vector<std::string>{"from the first world"});
    }
    EXPECT_TRUE(firstStore.expired());

    testing::LogCapture between(/*silenceStderr=*/true);
    logger.error("between worlds");
    EXPECT_TRUE(between.logged("between worlds"));

    testing::TestRuntime second;
    testing::LogCapture quiet(/*silenceStderr=*/true);
    // Advancing the clock by 2 seconds makes the expected instant and date nonzero, so a match
    // shows the entry took this runtime's clock; the debug line is recorded because the error
    // minimum stayed with the first store.
    second.advance(seconds(2));
    logger.debug("from the second world");
    const std::vector<LogEntry> entries = second.logStore().all();
    ASSERT_EQ(messagesOf(entries), std::vector<std::string>{"from the second world"});
    EXPECT_EQ(entries.front().instant, second.now());
    EXPECT_EQ(entries.front().date, second.date());
    EXPECT_FALSE(between.contains("from the second world"));
}

// An argument that counts how often it is formatted.
struct CountedArgument {
    int* formats;
};

}  // namespace
}  // namespace ombrix

// Each format increments the counter and prints the new count, so a count of zero proves the
// argument was never formatted.
template <>
struct fmt::formatter<ombrix::CountedArgument> : fmt::formatter<int> {
    auto format(const ombrix::CountedArgument& argument, fmt::format_context& context) const {
        return fmt::formatter<int>::format(++*argument.formats, context);
    }
};

namespace ombrix {
namespace {

// Restores the current store's minimum level at the end of a test.
class MinimumLevel {
public:
    // On scope end the current store's minimum is set to debug.
    explicit MinimumLevel(LogLevel level) { LogStore::current().setMinimumLevel(level); }
    ~MinimumLevel() { LogStore::current().setMinimumLevel(LogLevel::debug); }
    MinimumLevel(const MinimumLevel&) = delete;
    MinimumLevel& operator=(const MinimumLevel&) = delete;
};

// Below the error minimum the call must skip formatting its arguments altogether, not only the
// recording; notice writes at the default level.
TEST(LoggerTest, ADisabledLevelIsNeitherFormattedNorRecorded) {
    testing::LogCapture capture(/*silenceStderr=*/true);
    MinimumLevel minimum(LogLevel::error);
    Logger logger(std::string(kLogSubsystem), "scanner");
    struct Case {
        LogLevel level;
        void (*write)(const Logger&, CountedArgument);
        bool recorded;
    };
    const Case cases[] = {
        {LogLevel::debug, [](const Logger& l, CountedArgument a) { l.debug("{}", a); }, false},
        {LogLevel::info, [](const Logger& l, CountedArgument a) { l.info("{}", a); }, false},
        {LogLevel::defaultLevel, [](const Logger& l, CountedArgument a) { l.notice("{}", a); }, false},
        {LogLevel::error, [](const Logger& l, CountedArgument a) { l.error("{}", a); }, true},
        {LogLevel::fault, [](const Logger& l, CountedArgument a) { l.fault("{}", a); }, true},
    };
    for (const Case& c : cases) {
        int formats = 0;
        const size_t before = capture.entries().size();
        c.write(logger, CountedArgument{&formats});
        EXPECT_EQ(formats, c.recorded ? 1 : 0) << logLevelName(c.level);
        EXPECT_EQ(capture.entries().size() - before, c.recorded ? 1u : 0u) << logLevelName(c.level);
    }
    // A message that needs no formatting is also dropped at a disabled level.
    logger.log(LogLevel::info, "already formatted");
    EXPECT_FALSE(capture.contains("already formatted"));
}

// Each capture silences standard error while alive; ending the inner one leaves it silenced
// because the outer one still lives, and the outer capture records lines logged during both.
TEST(LogCaptureTest, RestoresTheStandardErrorSinkAndStopsRecording) {
    LogStore& store = LogStore::current();
    ASSERT_TRUE(store.stderrEnabled());
    Logger logger(std::string(kLogSubsystem), "app");
    {
        testing::LogCapture outer(true);
        {
            testing::LogCapture inner(true);
            EXPECT_FALSE(store.stderrEnabled());
            logger.debug("both see this");
            EXPECT_EQ(inner.lines().size(), 1u);
        }
        EXPECT_FALSE(store.stderrEnabled());
        logger.debug("only the outer sees this");
        EXPECT_EQ(outer.lines().size(), 2u);
        EXPECT_FALSE(outer.logged("never logged"));
    }
    EXPECT_TRUE(store.stderrEnabled());
}

// A test that ends its runtime while a capture of its log is alive (a relaunch) leaves the capture with
// what it recorded, and the capture's end touches no store but its own.
TEST(LogCaptureTest, OutlivesTheRuntimeWhoseLogItRecords) {
    Logger logger(std::string(kLogSubsystem), "app");
    auto runtime = std::make_unique<testing::TestRuntime>();
    auto capture = std::make_unique<testing::LogCapture>(/*silenceStderr=*/true);
    logger.info("before the runtime ends");
    runtime.reset();
    // The capture silenced the runtime's store, so once the runtime is gone the fallback store
    // that is now current still writes to standard error.
    ASSERT_TRUE(LogStore::current().stderrEnabled());
    testing::LogCapture fallback(/*silenceStderr=*/true);
    logger.info("after the runtime ended");
    EXPECT_EQ(capture->lines(), std::vector<std::string>{"before the runtime ends"});
    capture.reset();
    // Ending the outlived capture leaves the fallback store as the fallback capture set it, with
    // standard error still silenced.
    EXPECT_FALSE(LogStore::current().stderrEnabled());
    EXPECT_TRUE(fallback.logged("after the runtime ended"));
}

}  // namespace
}  // namespace ombrix
