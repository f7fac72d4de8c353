/*
 * Tests how WorldReport::make turns a simulated world into JSON. Its "restriction" section lists
 * live assertions and open process activities. Its "defaults" section decodes only the panel
 * document's bytes as JSON and keeps other data in stored "$data" form. Each own window carries
 * its accessibility tree, with frames in window-server points, beside announcements and haptics
 * that share a time. Each test builds a world on the runtime's home with WorldBuilder, acts
 * through its platform, moves the clock on, and then makes a fresh report.
 */
#include "host/world_report.h"

#include <gtest/gtest.h>

#include <string_view>
#include <variant>

#include "runtime/property_list.h"
#include "runtime/user_defaults.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace world_report_test {

class WorldReportTest : public testing::RuntimeTest {};

TEST_F(WorldReportTest, ListsTheRestrictionsInForceAndTheOpenActivities) {
    auto world = testing::WorldBuilder().version(27, 0).build(runtime().home());
    // With nothing active, both lists are present as empty arrays rather than left out.
    EXPECT_EQ(WorldReport::make(*world, {}, {})["restriction"],
              (Json{{"liveAssertions", Json::array()}, {"openActivities", Json::array()}}));

    Platform platform = world->platform();
    // makeConfiguration and makeAssertion return variants, and std::get throws if they hold
    // anything but the object, which ends the test.
    auto configuration = std::get<std::shared_ptr<RestrictionConfiguration>>(
        platform.restrictionFramework->makeConfiguration({0, 2}, {"com.velmorn.ombrix"}));
    auto assertion =
        std::get<std::shared_ptr<RestrictionAssertion>>(platform.restrictionFramework->makeAssertion());
    // Only an assertion whose activation returns no error (nullopt) should be listed as live
    // below.
    ASSERT_EQ(assertion->activate(configuration, [](auto) {}), std::nullopt);
    // The options number and reason given here are expected back unchanged in the report's entry,
    // with the token's id.
    ProcessActivityToken token = platform.processActivities->beginActivity(0xEFFFFF, "hiding");
    advance(std::chrono::seconds(1));

    const Json restriction = WorldReport::make(*world, {}, {})["restriction"];
    ASSERT_EQ(restriction["liveAssertions"].size(), 1u);
    // The system items and bundle identifiers come back exactly as passed to makeConfiguration.
    EXPECT_EQ(restriction["liveAssertions"][0]["systemItems"], Json::array({0, 2}));
    EXPECT_EQ(restriction["liveAssertions"][0]["bundleIdentifiers"], Json::array({"com.velmorn.ombrix"}));
    EXPECT_EQ(restriction["openActivities"],
              Json::array({Json{{"token", token.id}, {"options", 0xEFFFFF}, {"reason", "hiding"}}}));
}

TEST_F(WorldReportTest, ShowsThePanelDocumentAsItsJsonAndOtherBytesAsStored) {
    auto world = testing::WorldBuilder().version(26, 1).build(runtime().home());
    const std::shared_ptr<UserDefaults>& defaults = world->platform().standardDefaults;
    // Stores the text as raw Data bytes, not as a string, so the report has to choose whether to
    // decode them.
    auto bytes = [](std::string_view text) { return PropertyListValue(Data(text.begin(), text.end())); };
    defaults->set("ox.panel.config", bytes(R"({"version": 3, "ombrixes": []})"));
    // The same JSON bytes under another key, to show that the key and not the content decides the
    // decoding.
    defaults->set("ox.other", bytes(R"({"version": 3})"));
    Json stored = WorldReport::make(*world, {}, {})["defaults"];
    EXPECT_EQ(stored["ox.panel.config"], (Json{{"version", 3}, {"ombrixes", Json::array()}}));
    // Only the panel document is decoded; other data keeps its stored form.
    EXPECT_TRUE(stored["ox.other"].contains("$data")) << stored["ox.other"].dump();

    // A document that is not JSON is shown as stored, so nothing of it is lost.
    defaults->set("ox.panel.config", bytes("{not json"));
    // Overwriting the key needs a new report, since the earlier Json is a separate value.
    stored = WorldReport::make(*world, {}, {})["defaults"];
    EXPECT_TRUE(stored["ox.panel.config"].contains("$data")) << stored["ox.panel.config"].dump();
}

TEST_F(WorldReportTest, GivesOwnWindowsTheirAccessibilityTreeAndListsAnnouncementsAndTaps) {
    auto world = testing::WorldBuilder().version(26, 1).display(1440, 900, 1).build(runtime().home());
    Platform platform = world->platform();
    // A window 200 x 100 whose top-left lies at (300, 200) in window-server points.
    auto window = platform.windows->makeWindow(Rect(300, 600, 200, 100), WindowStyleMask::titled);
    WindowAccessibilityElement button{"AXButton",           "Show All",  "", "show",
                                      Rect(10, 20, 80, 22), {"AXPress"}, {}};
    // A title cut short to its row, and the button whole.
    WindowAccessibilityElement title{
        "AXStaticText", "Forecast for the coast", "", "", Rect(10, 50, 60, 16), {}, {}};
    title.truncated = true;
    // The button comes first and the title second, which the checks by index 0 and 1 rely on.
    window->setAccessibilityContent(
        WindowAccessibilityElement{"AXGroup", "", "", "", Rect(0, 0, 200, 100), {}, {button, title}},
        nullptr);
    window->orderFront();
    advance(std::chrono::seconds(1));
    platform.announcements->announce("3 items shown", AnnouncementPriority::medium);
    platform.haptics->perform(HapticFeedbackPattern::alignment, HapticPerformanceTime::now);
    // Drains pending work so the announcement and the haptic are recorded before the report is
    // made.
    runUntilIdle();

    const Json report = WorldReport::make(*world, {}, {});
    Json tree;
    // Keeps the last own window's tree, and this world has just the one made above.
    for (const Json& shown : report["windows"]) {
        if (shown["kind"] == "own") {
            tree = shown["accessibility"];
        }
    }
    ASSERT_TRUE(tree.is_object());
    EXPECT_EQ(tree["role"], "AXGroup");
    ASSERT_EQ(tree["children"].size(), 2u);
    const Json& shownButton = tree["children"][0];
    // Only a text cut short says so.
    EXPECT_FALSE(shownButton.contains("truncated"));
    EXPECT_EQ(tree["children"][1]["truncated"], true);
    EXPECT_EQ(shownButton["role"], "AXButton");
    EXPECT_EQ(shownButton["label"], "Show All");
    EXPECT_EQ(shownButton["identifier"], "show");
    EXPECT_EQ(shownButton["actions"], Json::array({"AXPress"}));
    // Frames on the screen, in window-server points.
    EXPECT_EQ(shownButton["frame"]["x"], 310);
    EXPECT_EQ(shownButton["frame"]["y"], 220);

    ASSERT_EQ(report["announcements"].size(), 1u);
    EXPECT_EQ(report["announcements"][0]["text"], "3 items shown");
    // The medium priority is reported as the number 50.
    EXPECT_EQ(report["announcements"][0]["priority"], 50);
    EXPECT_EQ(report["haptics"][0]["pattern"], "alignment");
    // No clock advance separates the announcement from the haptic, so both carry the same time.
    EXPECT_EQ(report["announcements"][0]["time"], report["haptics"][0]["time"]);
}

}  // namespace world_report_test
}  // namespace
}  // namespace ombrix
