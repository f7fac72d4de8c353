// The status-window pass, run through the job runner, against the simulated Mac below macOS 27.
#include <gtest/gtest.h>

#include "pictures/capture_job_runner.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace status_window_pass_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;
using Report = CaptureCoordinator::Report;

// Each test calls make before job or run, because job looks up the apps' PIDs in the world that
// make builds, and run uses the capturer and services that make fills in.
class StatusWindowPassTest : public testing::WorldTest {
protected:
    // With `pushedOff`, a very long item right of the two apps' items pushes them off the left edge of
    // the screen, as an expanded divider does.
    void make(int major, bool pushedOff = false) {
        WorldBuilder builder;
        // The display is 1440 by 900 at scale 2, and its major OS version picks which capture
        // rules the simulation follows.
        builder.version(major).display(1440, 900, 2);
        // The spacer app goes into the builder before the two apps that the tests target.
        if (pushedOff) {
            builder.app(AppBuilder("com.example.spacer", "Spacer").item(ItemBuilder().length(4000)));
        }
        // Each call builds a new world and replaces the one held before it, so a test that loops
        // over cases and calls make on each pass starts every case from a fresh bar.
        world = build(
            builder.app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().symbol("cloud")))
                .app(AppBuilder("com.example.notes", "Notes").item(ItemBuilder().symbol("pencil"))));
        const Platform platform = world->platform();
        // Both service sets and the capturer read from the same platform, so the runner and the
        // capturer see one shared simulated screen, window list and accessibility tree; the fourth
        // member is left null.
        services.statusWindows = {platform.accessibility, platform.windowList, platform.displays, nullptr,
                                  world->ownPID()};
        services.menuBarWindow = {platform.accessibility, platform.workspace, platform.displays};
        capturer = std::make_shared<MenuBarCapturer>(MenuBarCapturer::Services{
            platform.screenCapture, platform.permissions, platform.displays, world->ownPID()});
        // The world is run until nothing is pending, so that a job starts against settled windows
        // and items.
        runUntilIdle();
    }
    CaptureCoordinator::Job job(int major) {
        CaptureCoordinator::Job job;
        // The source and the window owner are both derived from the major version alone, with
        // minor and patch set to zero.
        job.source = CaptureSource::of(OSVersionFlags(OSVersion{major, 0, 0}));
        job.windowOwner = CaptureCoordinator::statusWindowOwner(OSVersionFlags(OSVersion{major, 0, 0}),
                                                                world->platform().workspace.get());
        // Weather is added first and Notes second; the later tests expect skipped lines in this
        // order and the surviving problem to belong to Notes, the last target.
        for (const std::string& bundleID : {"com.example.weather", "com.example.notes"}) {
            CaptureCoordinator::Target target;
            target.key = MenuBarItemKey{bundleID, "idx:0"};
            target.pid = *world->pidOf(bundleID);
            // Every target carries the same fingerprint, and the first test checks that each glyph
            // comes back with it unchanged.
            target.fingerprint = GlyphFingerprint{1, 7, 9};
            job.targets.push_back(target);
            // Competitor PIDs are filled in only for version 26 and above, so the runs on version
            // 15 leave the set empty.
            if (major >= 26) {
                job.competitorPIDs.insert(target.pid);
            }
        }
        return job;
    }
    // The job runs as a coroutine on the simulated clock. If it has not finished after the
    // advance, the EXPECT fails and an empty Report is returned, so the caller's checks still run
    // and report against it.
    Report run(CaptureCoordinator::Job job) {
        std::optional<Report> report;
        auto runner = [&]() -> Task<void> {
            report = co_await CaptureJobRunner::runJob(std::move(job), *capturer, services);
        };
        spawn(runner());
        // Five simulated seconds are far longer than any shot time these tests set; the longest is
        // 150 ms per shot.
        advance(std::chrono::seconds(5));
        EXPECT_TRUE(report.has_value());
        return report.value_or(Report());
    }
    // Builds the same key that job gives each target, so expected skipped lines can be put
    // together from the log text.
    std::string logText(const std::string& bundleID) const {
        return MenuBarItemKey{bundleID, "idx:0"}.logDescription();
    }

    std::shared_ptr<SimWorld> world;
    CaptureJobRunner::Services services;
    std::shared_ptr<MenuBarCapturer> capturer;
};

TEST_F(StatusWindowPassTest, EachTargetIsCutFromItsOwnWindowWithItsOwnFingerprint) {
    // make is called again for each version, so the run on version 26 does not see the world left
    // by the run on version 15.
    for (const int major : {15, 26}) {
        make(major);
        const Report report = run(job(major));
        EXPECT_EQ(report.problem, std::nullopt) << major;
        EXPECT_TRUE(report.skipped.empty()) << ::testing::PrintToString(report.skipped);
        ASSERT_EQ(report.methods.size(), 1u) << major;
        // A single method line that starts with "2 windows" means both targets were cut out of one
        // capture call.
        EXPECT_TRUE(report.methods[0].starts_with("2 windows by statusWindow in ")) << report.methods[0];
        ASSERT_EQ(report.glyphs.size(), 2u) << major;
        for (const auto& [key, glyph] : report.glyphs) {
            EXPECT_EQ(glyph.fingerprint, (GlyphFingerprint{1, 7, 9})) << key.description();
            // Each glyph has to come from its own status window and not from the display strip.
            EXPECT_FALSE(glyph.isFromDisplayStrip);
        }
    }
}

TEST_F(StatusWindowPassTest, ChecksBeforeThePictureLeaveTargetsOutWithTheirReason) {
    // The world is built once, and each case below starts from a new job over it.
    make(15);
    const std::string weather = logText("com.example.weather");
    const std::string notes = logText("com.example.notes");
    struct Case {
        std::string name;
        std::function<void(CaptureCoordinator::Job&)> change;
        std::vector<std::string> skipped;
        std::size_t methods;
        std::optional<std::string> problem;
    };
    // Case one changes only Weather's window ID, so Notes is still captured in one call. In case
    // two every target's index points past the live items, so both targets are skipped before any
    // capture. In case three the capture runs but finishes after the discard time, so the result
    // is dropped with a problem.
    const std::vector<Case> cases = {
        {"another window than the catalog's",
         [](CaptureCoordinator::Job& j) { j.targets[0].statusWindowID = 999999; },
         {weather + " is not in the window the catalog saw"},
         1,
         std::nullopt},
        {"no live item at the index, no target left: no capture call",
         [](CaptureCoordinator::Job& j) {
             for (auto& t : j.targets) {
                 t.index = 5;
             }
         },
         {weather + " has no status window", notes + " has no status window"},
         0,
         std::nullopt},
        {"pictures that arrive too late",
         [this](CaptureCoordinator::Job& j) { j.discardAfter = now() - std::chrono::seconds(1); },
         {},
         1,
         std::string("the capture ended too late to trust")},
    };
    for (const Case& c : cases) {
        CaptureCoordinator::Job j = job(15);
        // The change is applied to a fresh job taken from job(15), so no case carries over into
        // the next one.
        c.change(j);
        const Report report = run(j);
        EXPECT_EQ(report.skipped, c.skipped) << c.name;
        EXPECT_EQ(report.methods.size(), c.methods) << c.name;
        EXPECT_EQ(report.problem, c.problem) << c.name;
        EXPECT_TRUE(report.missed.empty()) << c.name;
        // Glyphs are checked only where a problem is set or no capture ran; in the first case
        // Notes still yields a glyph.
        if (c.problem || c.methods == 0) {
            EXPECT_TRUE(report.glyphs.empty()) << c.name;
        }
    }
}

TEST_F(StatusWindowPassTest, ShotsThatFailLeaveOnlyTheLastProblemAndNoSkippedLine) {
    make(15);
    // Two shots that are declined: no skipped line, and only the second's problem stays.
    SimScreenCaptureSwitches declined;
    // Every shot is declined, so each of the two per-window shots fails in turn. Notes is shot
    // last, so its error is the one left in the problem.
    declined.shotsDeclined = true;
    world->setScreenCaptureSwitches(declined);
    const Report report = run(job(15));
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_FALSE(report.hiddenRefused);
    // The expected text is built from the same error type, so the test follows that type's own
    // formatting.
    const WindowCaptureError declinedShot{WindowCaptureError::Kind::declined, ""};
    EXPECT_EQ(report.problem, logText("com.example.notes") + ": " + declinedShot.text());
}

TEST_F(StatusWindowPassTest, WindowsOffTheScreenArePicturedOnlyWhenAskedForAndAllowed) {
    struct Case {
        int major;
        bool capturesHidden;
        std::string reason;  // empty: pictured
        bool hiddenRefused;
    };
    // On version 15 a request for hidden windows is honoured. On version 26 it is refused, and
    // hiddenRefused is set.
    const std::vector<Case> cases = {
        {15, false, " not shown", false},
        {15, true, "", false},
        {26, false, " not shown", false},
        {26, true, " refused off the screen", true},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.major) + (c.capturesHidden ? " hidden" : " shown only");
        // pushedOff is on in every case, so both targeted windows start off the screen.
        make(c.major, true);
        CaptureCoordinator::Job j = job(c.major);
        // The version-derived source is replaced by one that sets only whether hidden windows are
        // captured.
        j.source = CaptureSource::statusWindows(c.capturesHidden);
        const Report report = run(j);
        EXPECT_EQ(report.hiddenRefused, c.hiddenRefused) << name;
        EXPECT_EQ(report.problem, std::nullopt) << name;
        EXPECT_TRUE(report.missed.empty()) << name;
        if (c.reason.empty()) {
            EXPECT_TRUE(report.skipped.empty()) << name << ::testing::PrintToString(report.skipped);
            EXPECT_EQ(report.glyphs.size(), 2u) << name;
        } else {
            EXPECT_EQ(report.skipped, (std::vector<std::string>{logText("com.example.weather") + c.reason,
                                                                logText("com.example.notes") + c.reason}))
                << name;
            EXPECT_TRUE(report.glyphs.empty()) << name;
        }
        // Windows left out before the capture make no capture call.
        EXPECT_EQ(report.methods.size(), c.reason == " not shown" ? 0u : 1u) << name;
    }
}

TEST_F(StatusWindowPassTest, AWindowThatMovesDuringTheCaptureIsRefusedPastOnePoint) {
    // The icons drift 20 pt a second from now on; the shots' time sets how far they drift between the
    // window list read before the capture and the one after it (two shots, one per window).
    struct Case {
        int shotMilliseconds;
        bool moved;
    };
    // At 20 pt a second, two 20 ms shots let the icons drift about 0.8 pt, which is under the
    // one-point limit. Two 150 ms shots let them drift about 6 pt, which is over it.
    for (const Case& c : {Case{20, false}, Case{150, true}}) {
        make(15);
        // The bar never settles here, so the icons keep drifting while the job runs.
        world->setBarNeverSettles(true);
        SimScreenCaptureSwitches slow;
        slow.shotTime = std::chrono::milliseconds(c.shotMilliseconds);
        world->setScreenCaptureSwitches(slow);
        const Report report = run(job(15));
        EXPECT_EQ(report.problem, std::nullopt) << c.shotMilliseconds;
        if (c.moved) {
            EXPECT_EQ(report.skipped, (std::vector<std::string>{logText("com.example.weather") + " moved",
                                                                logText("com.example.notes") + " moved"}));
            // Unlike targets left out before the capture, windows that moved are also counted as
            // missed.
            EXPECT_EQ(report.missed.size(), 2u);
            EXPECT_TRUE(report.glyphs.empty());
        } else {
            EXPECT_TRUE(report.skipped.empty()) << ::testing::PrintToString(report.skipped);
            EXPECT_EQ(report.glyphs.size(), 2u);
        }
    }
}

}  // namespace status_window_pass_test
}  // namespace
}  // namespace ombrix
