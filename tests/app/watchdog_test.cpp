/*
 * Tests the watchdog that finds a silent main thread, releases hiding, traces the stall and, with
 * the divider expanded, ends the process. Seams replace the clock, the heartbeat and check
 * installers, the trace thread and the exit. The test therefore calls beat() and check() itself on
 * the virtual clock and records traces and exits instead of acting on them. setMechanism gives the
 * watchdog the hiding mechanism and a reader of whether the divider is expanded.
 */
#include "app/watchdog.h"

#include <gtest/gtest.h>

#include "recording_mechanism.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace watchdog_test {

using Reason = Watchdog::TraceReason;

struct StartedTrace {
    Reason reason;
    int64_t silentMs;
};

// A watchdog on the test runtime's virtual clock: the test beats and checks by hand, traces are recorded
// (their signals come at once), and the exit is recorded instead of taken.
class WatchdogTest : public testing::RuntimeTest {
protected:
    WatchdogTest() {
        Watchdog::Seams seams;
        // Uptime follows the virtual clock, so advance() is the only thing that makes silence
        // grow.
        seams.uptimeNanos = [this] { return static_cast<uint64_t>(now().sinceOrigin.count()); };
        seams.wallMillis = [] { return int64_t{1'700'000'000'000}; };
        seams.installHeartbeat = [this](std::function<void()>) { ++heartbeatsInstalled; };
        seams.installCheck = [this](std::function<bool()>) { ++checksInstalled; };
        seams.captureContext = [this]() -> std::optional<TraceContext> {
            ++contextsCaptured;
            if (!hasContext) {
                return std::nullopt;
            }
            return TraceContext{};
        };
        // Releasing both signals at once means the watchdog never waits on a trace, which is why
        // the logs report 0 ms.
        seams.startTraceThread = [this](TraceContext, int64_t, int64_t silentMs, Reason reason,
                                        std::shared_ptr<TraceSignals> signals) {
            traces.push_back({reason, silentMs});
            signals->entryWritten.release();
            signals->namesWritten.release();
            return true;
        };
        seams.exitNow = [this](int status) { exits.push_back(status); };
        watchdog = Watchdog::make(std::move(seams));
        // Moves the clock off zero before any beat.
        advance(seconds(60));  // the uptime of a Mac that has run a while
    }

    void start() {
        watchdog->start();
        watchdog->setMechanism(mechanism, [this] { return mechanism->expanded.load(); });
    }

    // The main thread answers, then is silent for `silence`; then, with `dividerExpanded` as given (any
    // collapse queued by an earlier release has run by then), the check runs.
    void silentFor(Duration silence, bool dividerExpanded = false) {
        watchdog->beat();
        advance(silence);
        if (dividerExpanded) {
            mechanism->expanded = true;
        }
        watchdog->check();
    }

    std::vector<Reason> traceReasons() const {
        std::vector<Reason> reasons;
        for (const auto& trace : traces) {
            reasons.push_back(trace.reason);
        }
        return reasons;
    }

    bool hasContext = true;
    int heartbeatsInstalled = 0;
    int checksInstalled = 0;
    int contextsCaptured = 0;
    std::vector<StartedTrace> traces;
    std::vector<int> exits;
    std::shared_ptr<testing::RecordingMechanism> mechanism = std::make_shared<testing::RecordingMechanism>();
    std::shared_ptr<Watchdog> watchdog;
};

// Beats every 250 ms and checks every 500 ms. Silence never passes 250 ms, far below the stall
// limit, for 20 s.
TEST_F(WatchdogTest, AMainThreadThatAnswersEvery250MsTriggersNothing) {
    start();
    mechanism->engaged = true;
    for (int tick = 1; tick <= 80; ++tick) {
        advance(milliseconds(250));
        watchdog->beat();
        if (tick % 2 == 0) {
            watchdog->check();
        }
    }
    EXPECT_TRUE(mechanism->releases().empty());
    EXPECT_TRUE(traces.empty());
}

TEST_F(WatchdogTest, OnlyASilenceAboveTwoSecondsIsAStall) {
    start();
    struct Case {
        Duration silence;
        bool released;
    };
    // Exactly two seconds of silence is not a stall, while 2.001 s is, and it releases the engaged
    // mechanism.
    for (const Case& c : {Case{seconds(2.0), false}, Case{seconds(2.001), true}}) {
        mechanism->engaged = true;
        size_t before = mechanism->releases().size();
        silentFor(c.silence);
        EXPECT_EQ(mechanism->releases().size() - before, c.released ? 1u : 0u) << toSeconds(c.silence);
    }
}

TEST_F(WatchdogTest, WithNothingHeldTheSecondCheckOfAStallTracesOnce) {
    start();
    testing::LogCapture log(true);
    // With nothing engaged, the first check only notes the stall. The second, 500 ms later, traces
    // it with 2500 + 500 = 3000 ms of silence.
    silentFor(seconds(2.5));
    EXPECT_TRUE(traces.empty()) << "the first check that sees the stall only notes it";
    advance(milliseconds(500));
    watchdog->check();
    ASSERT_EQ(traceReasons(), std::vector<Reason>{Reason::nothingHeld});
    EXPECT_EQ(traces[0].silentMs, 3000);
    EXPECT_TRUE(log.logged("main thread silent 3000 ms (nothing held): tracing"));
    // A third check within the same stall starts no further trace and releases nothing.
    advance(milliseconds(500));
    watchdog->check();
    EXPECT_EQ(traces.size(), 1u);
    EXPECT_TRUE(mechanism->releases().empty());
}

TEST_F(WatchdogTest, WithHidingHeldTheFirstCheckReleasesAndTraces) {
    start();
    mechanism->engaged = true;
    // When hiding is engaged, the first check that sees the stall both releases it and traces it.
    silentFor(seconds(2.1));
    EXPECT_EQ(mechanism->releases(), std::vector<ReleaseReason>{ReleaseReason::watchdog});
    EXPECT_EQ(traceReasons(), std::vector<Reason>{Reason::released});
    advance(milliseconds(500));
    watchdog->check();
    EXPECT_EQ(traces.size(), 1u) << "the same stall is traced once";
    EXPECT_TRUE(exits.empty());
}

TEST_F(WatchdogTest, AnExpandedDividerEndsTheProcessEvenAfterFiveStallTraces) {
    start();
    // Six stalls, each released, but only the first five are traced.
    for (int stall = 0; stall < 6; ++stall) {
        mechanism->engaged = true;
        silentFor(seconds(3));
    }
    EXPECT_EQ(traces.size(), 5u) << "the sixth stall trace is skipped";

    testing::LogCapture log(true);
    mechanism->engaged = true;
    // The exit still traces despite the cap on stall traces, releases with the watchdog reason,
    // and exits with status 1.
    silentFor(seconds(3), true);
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(traces.back().reason, Reason::exit);
    EXPECT_EQ(mechanism->releases().back(), ReleaseReason::watchdog);
    EXPECT_TRUE(
        log.logged("main thread silent 3000 ms with the separator expanded: exiting; trace written with "
                   "names after 0 ms"));
}

TEST_F(WatchdogTest, TheDividerIsReadBeforeTheReleaseQueuesItsCollapse) {
    start();
    mechanism->engaged = true;
    // The expanded flag read at the check decides the exit, even though the release has already
    // queued the collapse.
    silentFor(seconds(2.5), true);
    EXPECT_EQ(exits, std::vector<int>{1});
    // The collapse posted by the release runs only when the run loop turns.
    runUntilIdle();
    EXPECT_FALSE(mechanism->expanded) << "the collapse ran only once the main thread turned";
}

TEST_F(WatchdogTest, WithoutATraceContextNothingIsTracedAndTheExitDoesNotWait) {
    hasContext = false;
    start();
    testing::LogCapture log(true);
    mechanism->engaged = true;
    // With no trace context captured at start, the stall is logged as untraced and the exit
    // proceeds at once.
    silentFor(seconds(2.5));
    EXPECT_TRUE(log.logged("main thread silent 2500 ms (released): no trace"));
    mechanism->engaged = true;
    silentFor(seconds(2.5), true);
    EXPECT_TRUE(log.logged("exiting; trace not written after 0 ms"));
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_TRUE(traces.empty());
}

TEST_F(WatchdogTest, TheRestrictionServiceIsReleasedButNeverEndsTheProcess) {
    watchdog->start();
    // With no reader for the divider, a stall releases hiding but can never end the process.
    watchdog->setMechanism(mechanism, nullptr);
    mechanism->engaged = true;
    silentFor(seconds(5), true);
    EXPECT_EQ(mechanism->releases(), std::vector<ReleaseReason>{ReleaseReason::watchdog});
    EXPECT_TRUE(exits.empty());
}

TEST_F(WatchdogTest, AStallDuringAnUpdateWithNothingHeldSaysSo) {
    start();
    // When an update is being installed, a stall with nothing held is traced with its own reason.
    watchdog->installingUpdate = true;
    silentFor(seconds(2.5));
    advance(milliseconds(500));
    watchdog->check();
    EXPECT_EQ(traceReasons(), std::vector<Reason>{Reason::duringUpdate});
}

// Each stall here is traced on its second check, and the beat before the next stall starts it
// afresh.
TEST_F(WatchdogTest, AHeartbeatBetweenStallsLetsTheNextOneBeTracedUpToFive) {
    start();
    for (int stall = 0; stall < 7; ++stall) {
        mechanism->engaged = true;
        silentFor(seconds(2.5));
        advance(milliseconds(500));
        watchdog->check();
    }
    EXPECT_EQ(traces.size(), 5u);
    // The watchdog counts all seven traces it starts, while the seam ran only five.
    EXPECT_EQ(watchdog->tracesStarted(), 7);
    EXPECT_EQ(mechanism->releases().size(), 7u);
}

// A second start neither captures the context again nor installs the heartbeat or check again.
TEST_F(WatchdogTest, StartingTwiceCapturesAndInstallsOnce) {
    watchdog->start();
    watchdog->start();
    EXPECT_EQ(contextsCaptured, 1);
    EXPECT_EQ(heartbeatsInstalled, 1);
    EXPECT_EQ(checksInstalled, 1);
}

TEST_F(WatchdogTest, ADisabledWatchdogChecksNothing) {
    start();
    // Turning the watchdog off after start means even ten seconds of silence releases nothing.
    watchdog->enabled = false;
    mechanism->engaged = true;
    silentFor(seconds(10));
    EXPECT_TRUE(mechanism->releases().empty());
}

}  // namespace watchdog_test
}  // namespace
}  // namespace ombrix
