// The About tab on the simulated Mac: its version line, the update channel, the diagnostics report's save
// through the save panel (cancel, failure, success, the disabled button and spinner while it runs), the
// acknowledgements with a missing licence text, and its pictures in light and dark.
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/files.h"
#include "runtime/png.h"
#include "runtime/string_catalog.h"
#include "settings/about_view.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/spinner.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace about_tab_test {

// The button's title ends in a single ellipsis character, and harness.click finds the button by
// this exact text.
constexpr const char* kSaveReport = "Save Diagnostics Report\u2026";
// What slowReport yields. The saved file is compared with it in full.
constexpr const char* kReportText = "Ombrix \u2014 Diagnostics Report\n";
// Passed as the harness environment's accent colour for every view in these tests.
constexpr render::Color kAboutAccent{0.0, 0.478, 1.0, 1.0};

// The report takes a second to build, as the log read takes its time.
Task<std::string> slowReport(int* made) {
    // Counts every report started, so a tap while one is being made, or a cancelled panel, can be
    // shown to start none.
    ++*made;
    // One virtual second passes before the text is ready, so the tests can look at the view while
    // the report is still being made.
    co_await sleepFor(seconds(1));
    co_return kReportText;
}

// Builds one simulated world, an AppUpdater over its software-update, bundle and defaults
// services, and AboutServices with a fixed version "1.4" build "210" and the bundle's
// acknowledgements. reportText is replaced by slowReport. Its lambda captures this, so the
// services must not be used after the fixture is gone.
class AboutTabTest : public testing::RuntimeTest {
protected:
    AboutTabTest() {
        const Platform platform = world->platform();
        updater = AppUpdater::make({platform.softwareUpdate, platform.bundles, platform.standardDefaults});
        auto made = std::make_shared<AboutServices>(AboutServices{
            .platform = platform,
            .updater = updater,
            .version = {.displayName = "Ombrix", .version = "1.4", .build = "210", .isEarlyAccess = false},
            .acknowledgements =
                std::make_shared<const std::vector<Acknowledgement>>(makeAcknowledgements(*platform.bundles)),
        });
        made->reportText = [this] { return slowReport(&reports); };
        services = made;
    }

    // Every harness gets the same size and accent, and only the colour scheme varies between them.
    static ui::ViewHarness::Options options(ui::ColorScheme scheme = ui::ColorScheme::light) {
        ui::ViewHarness::Options options;
        options.size = {680, 1400};
        options.environment.colorScheme = scheme;
        options.environment.accentColor = kAboutAccent;
        return options;
    }

    // A fresh AboutView on each call. All of them share the fixture's services, so state kept
    // there, such as the updater's channel, carries from one harness to the next.
    ui::View tab() const {
        AboutView view;
        view.services = services;
        return view;
    }

    std::string documents() const { return world->home().string() + "/Documents"; }
    // Matches the suggestedName the save panel is expected to offer, inside the folder that
    // saveFile("~/Documents") chooses.
    std::string reportPath() const { return documents() + "/Ombrix Diagnostics 2026-01-15.txt"; }
    std::optional<std::string> written() const {
        // Reads at most 1 << 20 = 1,048,576 bytes of the report file through the world's file
        // system. Its bytes are what the tests compare with kReportText.
        const ReadFileResult read =
            readFile(world->platform().fileSystem->fileSystemRepresentation(reportPath()), 1 << 20);
        return read.bytes;
    }

    // In-class initialisers run before the constructor body, which already calls
    // world->platform().
    std::shared_ptr<SimWorld> world = testing::WorldBuilder().build(runtime().home());
    std::shared_ptr<AppUpdater> updater;
    std::shared_ptr<const AboutServices> services;
    int reports = 0;
};

// The line is "Version <version> (<build>)", with " · Early Access" added when isEarlyAccess is
// set. In these cases the flag is set exactly when the major version is 0, as with "0.9.2" build
// "87" and plain "0".
TEST(AboutVersionLineTest, EarlyAccessWhenTheMajorVersionIsZero) {
    const struct {
        AppVersionTexts version;
        std::string line;
    } cases[] = {
        {{.version = "1.4", .build = "210", .isEarlyAccess = false}, "Version 1.4 (210)"},
        {{.version = "0.9.2", .build = "87", .isEarlyAccess = true},
         "Version 0.9.2 (87) \u00B7 Early Access"},
        {{.version = "0", .build = "12", .isEarlyAccess = true}, "Version 0 (12) \u00B7 Early Access"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aboutVersionLine(c.version), c.line);
    }
}

// The defaults observer runs on Executor::immediate, so each write is counted as it happens. The
// first click on Beta stores true and the updater follows it. Clicking the already chosen Beta
// again writes nothing, so the count stays at 1.
TEST_F(AboutTabTest, BetaIsStoredOnceChosen) {
    ui::ViewHarness harness(tab(), options());
    EXPECT_TRUE(harness.findText("Version 1.4 (210)"));
    int changes = 0;
    Subscription watch = world->platform().standardDefaults->addObserver(
        [&](const std::string& key) { changes += key == AppUpdater::kBetaKey; }, Executor::immediate());
    ASSERT_TRUE(harness.click("Beta"));
    runUntilIdle();
    EXPECT_EQ(world->platform().standardDefaults->boolValue(AppUpdater::kBetaKey), true);
    EXPECT_TRUE(updater->receivesBetaUpdates());
    ASSERT_TRUE(harness.click("Beta"));
    runUntilIdle();
    EXPECT_EQ(changes, 1);
}

TEST_F(AboutTabTest, SaveWritesTheReportWhereThePersonChoseAndShowsItInFinder) {
    ui::ViewHarness harness(tab(), options());
    ASSERT_TRUE(harness.click(kSaveReport));
    // Exactly one panel is shown, offering plain text, allowing new folders, and suggesting the
    // report's file name.
    const std::vector<SimFilesUIModel::ShownSavePanel> panels = world->savePanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].options, (SavePanelOptions{.allowedContentTypes = {"public.plain-text"},
                                                   .canCreateDirectories = true,
                                                   .suggestedName = "Ombrix Diagnostics 2026-01-15.txt"}));
    // Choosing the folder starts the report, which takes the one second of slowReport.
    ASSERT_TRUE(world->saveFile("~/Documents"));
    harness.update();
    // While the report is made the button does nothing and the spinner shows.
    EXPECT_TRUE(harness.find<ui::Spinner>());
    // A second click while the report is being made opens no second panel, so the count stays at
    // 1.
    ASSERT_TRUE(harness.click(kSaveReport));
    EXPECT_EQ(world->savePanels().size(), 1u);
    // After the second has passed the report is written, the spinner goes, and the file is
    // revealed. reports == 1 confirms that the ignored click started nothing.
    advance(seconds(1));
    runUntilIdle();
    harness.update();
    EXPECT_FALSE(harness.find<ui::Spinner>());
    EXPECT_EQ(written(), kReportText);
    EXPECT_EQ(world->revealedInFinder(), (std::vector<std::vector<std::string>>{{reportPath()}}));
    EXPECT_EQ(reports, 1);
}

TEST_F(AboutTabTest, AFailedWriteShowsWhyUntilTheNextSaveAndACancelChangesNothing) {
    ui::ViewHarness harness(tab(), options());
    // ENOSPC makes every write fail. The error shown is the localized sentence filled with
    // strerror's text for that code.
    world->setFileWriteFailure(ENOSPC);
    ASSERT_TRUE(harness.click(kSaveReport));
    ASSERT_TRUE(world->saveFile("~/Documents"));
    advance(seconds(1));
    runUntilIdle();
    harness.update();
    const std::string error =
        localized("The report could not be saved: %@", {std::string(std::strerror(ENOSPC))});
    EXPECT_TRUE(harness.findText(error));
    EXPECT_TRUE(world->revealedInFinder().empty());

    // Cancel: the error stays and no report is made.
    ASSERT_TRUE(harness.click(kSaveReport));
    // Passing nullopt answers the panel with a cancel.
    ASSERT_TRUE(world->saveFile(std::nullopt));
    runUntilIdle();
    harness.update();
    EXPECT_TRUE(harness.findText(error));
    EXPECT_EQ(reports, 1);

    // Once the failure is cleared, choosing a folder removes the old error at once, before the
    // report's second has passed.
    world->setFileWriteFailure(std::nullopt);
    ASSERT_TRUE(harness.click(kSaveReport));
    ASSERT_TRUE(world->saveFile("~/Documents"));
    harness.update();
    EXPECT_FALSE(harness.findText(error));
    advance(seconds(1));
    runUntilIdle();
    EXPECT_EQ(written(), kReportText);
    EXPECT_EQ(world->revealedInFinder().size(), 1u);
}

TEST_F(AboutTabTest, SendFeedbackOpensTheFeedbackPage) {
    ui::ViewHarness harness(tab(), options());
    ASSERT_TRUE(harness.click("Send Feedback\u2026"));
    EXPECT_EQ(world->openedURLs(), std::vector<std::string>{AboutView::feedbackURL()});
}

// With the fmt licence resource missing, the second entry carries a notice instead of the text. A
// resource whose bytes are not text is treated the same way.
TEST_F(AboutTabTest, AMissingLicenceTextGivesANoticeWhereToFindIt) {
    world->setBundleTextResource("fmt.txt", std::nullopt);
    const std::vector<Acknowledgement> list = makeAcknowledgements(*world->platform().bundles);
    // The list holds two entries. The first takes its licence text from the bundle, which starts
    // "MIT License".
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].licenseText.starts_with("MIT License")) << list[0].licenseText;
    EXPECT_EQ(
        list[1].licenseText,
        "The licence text is missing from this copy; see https://github.com/fmtlib/fmt/blob/master/LICENSE");
    world->setBundleTextResource("fmt.txt", std::string("\xFF\xFE not text"));
    EXPECT_TRUE(
        makeAcknowledgements(*world->platform().bundles)[1].licenseText.starts_with("The licence text is "
                                                                                    "missing"));
}

// The world and its write failure are shared by both passes. Each colour scheme gets a fresh
// harness, a failed save and the acknowledgements opened. It then renders to a PNG written into
// OMBRIX_SETTINGS_TEST_OUTPUT_DIR, and checks that the error and an acknowledgement entry are
// still found.
TEST_F(AboutTabTest, PicturesInLightAndDarkWithAnErrorAndTheAcknowledgementsOpen) {
    world->setFileWriteFailure(ENOSPC);
    for (const auto& [scheme, file] : {std::pair{ui::ColorScheme::light, "about-tab-light.png"},
                                       std::pair{ui::ColorScheme::dark, "about-tab-dark.png"}}) {
        ui::ViewHarness harness(tab(), options(scheme));
        ASSERT_TRUE(harness.click(kSaveReport));
        ASSERT_TRUE(world->saveFile("~/Documents"));
        advance(seconds(1));
        runUntilIdle();
        ASSERT_TRUE(harness.click("Acknowledgements"));
        harness.update();
        const Image picture = harness.render();
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        ASSERT_TRUE(writeFileAtomically(std::filesystem::path(OMBRIX_SETTINGS_TEST_OUTPUT_DIR) / file, *png));
        EXPECT_TRUE(harness.findText(
            localized("The report could not be saved: %@", {std::string(std::strerror(ENOSPC))})));
        EXPECT_TRUE(harness.findText("JSON for Modern C++"));
        EXPECT_TRUE(harness.findText("Victor Zverovich \u00B7 MIT License"));
    }
}

}  // namespace about_tab_test
}  // namespace
}  // namespace ombrix
