// The diagnostics report on a small fixed Mac without the object graph: the whole text, the log store
// that does not open, and the lines that depend on where the copy lies, the screens and the updater.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/app_updater.h"
#include "settings/diagnostics_report.h"
#include "settings/diagnostics_sections.h"
#include "settings/settings_outside.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace diagnostics_report_test {

// The application's answers as the report reads them: version values, a permission reading and the
// watchdog's lines; no object graph.
class ReportOutside final : public SettingsOutside {
public:
    // The stubs below return fixed answers; only the fields at the end feed the report, and a test
    // may change them before calling report().
    void setPermissionWatcher(bool) override {}
    void requestPermissionRead() override {}
    bool editKeyEquivalent(const Event&) override { return false; }
    bool isAllowedLocation() const override { return true; }
    bool isImageChooserOpen() const override { return false; }
    void cancelImageChooser() override {}
    AppVersionTexts versionTexts() const override { return version; }
    Task<DiagnosticsPermissions> diagnosticsPermissions() override { co_return permissions; }
    std::vector<std::string> watchdogReportLines() const override { return watchdog; }

    // isEarlyAccess adds "early access" after the version and build in the Version line.
    AppVersionTexts version{
        .displayName = "Ombrix", .version = "0.9.2", .build = "87", .isEarlyAccess = true};
    // The three readings print in three different wordings: a refused accessibility shows as "NOT
    // granted", a refused screen recording as "not granted", and posting events as "allowed".
    DiagnosticsPermissions permissions{
        .accessibility = false, .screenRecording = false, .postingEvents = true};
    std::vector<std::string> watchdog;
};

class DiagnosticsReportTest : public testing::RuntimeTest {
protected:
    // Each call replaces the world and the updater, so a test can call it again per case.
    // launchInstant is called once the world exists, and lines the test logs afterwards appear in
    // the report's log section.
    void make(testing::WorldBuilder builder) {
        world = builder.build(runtime().home());
        const Platform platform = world->platform();
        updater = AppUpdater::make({platform.softwareUpdate, platform.bundles, platform.standardDefaults});
        launch->launchInstant();
    }

    std::string report() {
        std::optional<std::string> text;
        // Same pattern as a plain spawn: the services aggregate and the output pointer are
        // coroutine parameters, so they live in the frame until the task ends.
        spawn([](DiagnosticsReportServices services, std::optional<std::string>* out) -> Task<void> {
            *out = co_await diagnosticsReportText(std::move(services));
        }({world->platform(), OSVersionFlags(world->version()), updater, outside, launch}, &text));
        runUntilIdle();
        EXPECT_TRUE(text);
        return text.value_or("");
    }

    // Lets tests call single section functions directly, without the asynchronous whole report.
    DiagnosticsInputs inputs() const {
        return DiagnosticsInputs{.platform = world->platform(), .flags = OSVersionFlags(world->version())};
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<AppUpdater> updater;
    std::shared_ptr<ReportOutside> outside = std::make_shared<ReportOutside>();
    std::shared_ptr<DiagnosticsReport> launch = std::make_shared<DiagnosticsReport>();
};

TEST_F(DiagnosticsReportTest, WholeTextOfASmallMacBeforeStartUpFinished) {
    // The second screen sits right of the first. The builder's point (1512, 0) prints as (1512,
    // −98), and −98 is 982 − 1080, the difference in the screens' heights, so the builder and the
    // report measure y from opposite edges.
    make(testing::WorldBuilder().version(26, 1).display(1512, 982).display(1920, 1080, 1, {}, {1512, 0}));
    updater->start();
    const Platform platform = world->platform();
    // Only keys starting with lower-case "ox." reach [Settings], so "OX.other" is left out. The
    // data value prints as its size, and the note's home folder and volume name are rewritten.
    platform.standardDefaults->set("ox.updates.beta", true);
    platform.standardDefaults->set("ox.knownOwners", Data(5, 0));
    platform.standardDefaults->set("ox.note", "see /Users/person/Notes and /Volumes/Backup/x");
    platform.standardDefaults->set("OX.other", 1);
    outside->watchdog = {"2026-01-15T08:59:00Z  main thread silent for 2.0 s", "  #0 frame"};
    // The half second makes the two logged lines print .500, after the updater's .000 notice.
    advance(std::chrono::milliseconds(500));
    // In the expected text this owner path keeps only its app folder.
    Logger("com.velmorn.ombrix", "hiding").notice("applied to path:/Users/person/Tools/Thing.app/idx:0");
    Logger("com.velmorn.ombrix", "catalog").info("two\nlines");

    // This world has no update entries, so the updater is off and logs why; that notice is the
    // first of the three log lines. With no object graph the [Hiding] section has no lines, which
    // leaves its heading followed by two blank lines.
    EXPECT_EQ(report(),
              "Ombrix \u2014 Diagnostics Report\n"
              "Generated: 2026-01-15T09:00:00Z\n"
              "\n"
              "[App]\n"
              "Version: 0.9.2 (87) early access\n"
              "Bundle ID: com.velmorn.ombrix\n"
              "Configuration: Release\n"
              "Path: /Applications/Ombrix.app\n"
              "Location: applications\n"
              "\n"
              "[System]\n"
              "macOS: Version 26.1\n"
              "Language: en-US; app runs in en\n"
              "Separate Spaces per display: true\n"
              "Reduce transparency: false, increase contrast: false\n"
              "Screen 0: 1512\u00D7982 at (0, 0), scale 2.0, top inset 0, menu bar 24 pt\n"
              "Screen 1: 1920\u00D71080 at (1512, -98), scale 1.0, top inset 0, menu bar 24 pt\n"
              "\n"
              "[Permissions]\n"
              "Accessibility: NOT granted\n"
              "Screen Recording: not granted\n"
              "Posting events: allowed\n"
              "\n"
              "[Hiding]\n"
              "\n"
              "\n"
              "[Updates]\n"
              "Updater: off (This copy has no valid update address.)\n"
              "Update channel: stable, automatic checks: true\n"
              "\n"
              "[Watchdog (last 5 stalls of the main thread)]\n"
              "2026-01-15T08:59:00Z  main thread silent for 2.0 s\n"
              "  #0 frame\n"
              "\n"
              "[Settings]\n"
              "ox.knownOwners = (5 bytes)\n"
              "ox.note = \"see ~/Notes and /Volumes/\u2026/x\"\n"
              "ox.updates.beta = true\n"
              "\n"
              "[Log since launch (3 lines)]\n"
              "01-15 09:00:00.000 [updates] notice: updates are off: This copy has no valid update address.\n"
              "01-15 09:00:00.500 [hiding] notice: applied to path:\u2026/Thing.app/idx:0\n"
              "01-15 09:00:00.500 [catalog] info: two \u23CE lines\n");
}

TEST_F(DiagnosticsReportTest, ALogStoreThatDoesNotOpenGivesOneLine) {
    make(testing::WorldBuilder());
    // A log store that refuses to open still gives a section; its count is 1, for the single
    // notice line.
    world->setLogStoreFailure("The operation could not be completed.");
    const std::string text = report();
    EXPECT_TRUE(
        text.ends_with("[Log since launch (1 lines)]\n"
                       "(the log could not be read: The operation could not be completed.)\n"))
        << text;
}

TEST_F(DiagnosticsReportTest, PathAndLocationFollowWhereTheCopyLies) {
    const struct {
        const char* bundle;
        std::string path;
        std::string location;
    } cases[] = {
        {"/Applications/Ombrix.app", "Path: /Applications/Ombrix.app", "Location: applications"},
        {"/Applications/Utilities/Ombrix.app", "Path: /Applications/Utilities/Ombrix.app",
         "Location: applicationsSubfolder"},
        {"/Users/person/Tools/Ombrix.app", "Path: \u2026/Ombrix.app", "Location: outside"},
        {"/Users/person/Applications/Ombrix.app", "Path: \u2026/Ombrix.app", "Location: userApplications"},
    };
    for (const auto& c : cases) {
        make(testing::WorldBuilder().ownBundlePath(c.bundle));
        const std::vector<std::string> lines = appSectionLines(inputs());
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[3], c.path) << c.bundle;
        EXPECT_EQ(lines[4], c.location) << c.bundle;
    }
    // A missing bundle identifier prints as "-". A location problem adds a last line to the
    // section.
    make(testing::WorldBuilder().ownBundleIdentifier(std::nullopt));
    DiagnosticsInputs withProblem = inputs();
    withProblem.locationProblem = "Move it.";
    const std::vector<std::string> lines = appSectionLines(withProblem);
    EXPECT_EQ(lines[1], "Bundle ID: -");
    EXPECT_EQ(lines.back(), "Location problem: Move it.");
}

// The second screen lies left of the origin. The six lines are macOS, Language, Spaces,
// transparency and the two Screen lines. The first screen always has a menu bar, while the second
// shows "(none)" exactly when displays share one Space.
TEST_F(DiagnosticsReportTest, AScreenOffTheOriginHasNoMenuBarWhileDisplaysShareASpace) {
    for (const bool separate : {true, false}) {
        make(testing::WorldBuilder()
                 .display(1440, 900)
                 .display(1280, 800, 2, {}, {-1280, 100})
                 .separateSpaces(separate));
        const std::vector<std::string> lines = systemSectionLines(inputs());
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_FALSE(lines[4].ends_with(" (none)")) << lines[4];
        EXPECT_EQ(lines[5].ends_with(" (none)"), !separate) << lines[5];
    }
}

TEST_F(DiagnosticsReportTest, UpdatesLines) {
    make(testing::WorldBuilder().ownUpdateEntries("https://updates.velmorn.com/ombrix/appcast.xml",
                                                  "b3hLZXk="));
    // With no updater, or with one not yet started, the first line reads "off (not started)" and
    // the channel line shows the stored defaults.
    EXPECT_EQ(updatesSectionLines(nullptr),
              (std::vector<std::string>{"Updater: off (not started)",
                                        "Update channel: stable, automatic checks: true"}));
    EXPECT_EQ(updatesSectionLines(updater.get())[0], "Updater: off (not started)");
    updater->start();
    updater->setChecksAutomatically(false);
    // Running but never checked: no date to show.
    EXPECT_EQ(
        updatesSectionLines(updater.get()),
        (std::vector<std::string>{"Updater: running", "Update channel: stable, automatic checks: false"}));
    // The automatic-checks switch and the beta channel show up in the channel line as soon as they
    // are set.
    updater->setReceivesBetaUpdates(true);
    // The scheduled check that finds 2.1 runs on 2026-02-01 at 08:00 UTC.
    advance(std::chrono::hours(17 * 24 - 1));
    ASSERT_TRUE(world->findUpdateByScheduledCheck("2.1"));
    runUntilIdle();
    // A completed check adds the Last check line, and a found update adds the Update waiting line.
    EXPECT_EQ(updatesSectionLines(updater.get()),
              (std::vector<std::string>{"Updater: running", "Update channel: beta, automatic checks: false",
                                        "Last check: 2026-02-01T08:00:00Z", "Update waiting: 2.1"}));
}

}  // namespace diagnostics_report_test
}  // namespace
}  // namespace ombrix
