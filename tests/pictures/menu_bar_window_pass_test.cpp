// The menu-bar-window pass against the simulated Mac of macOS 27: its agent, its bar pictures and its
// refusals, on the virtual clock.
#include "pictures/menu_bar_window_pass.h"

#include <gtest/gtest.h>

#include "menubar/drawn_items_reader.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace menu_bar_window_pass_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;
using Report = CaptureCoordinator::Report;

class MenuBarWindowPassTest : public testing::WorldTest {
protected:
    // Builds a version-27 world with one 1440×900 display at scale 2 and two apps showing one
    // symbol item each, then wires the pass's services and a capturer given the test's own pid.
    void make() {
        world =
            build(WorldBuilder()
                      .version(27)
                      .display(1440, 900, 2)
                      .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().symbol("cloud")))
                      .app(AppBuilder("com.example.notes", "Notes").item(ItemBuilder().symbol("pencil"))));
        const Platform platform = world->platform();
        services = {platform.accessibility, platform.workspace, platform.displays};
        capturer = std::make_shared<MenuBarCapturer>(MenuBarCapturer::Services{
            platform.screenCapture, platform.permissions, platform.displays, world->ownPID()});
        // Lets the simulated apps put their items in the bar before any test reads them.
        runUntilIdle();
    }

    // A job for the two apps' items, where the agent draws them now.
    CaptureCoordinator::Job job() {
        CaptureCoordinator::Job job;
        job.source = CaptureSource::menubarWindow();
        // The agent's pid comes from the workspace, so it always matches the simulated agent.
        job.agentPID = DrawnItemsReader::menuBarAgentPID(*services.workspace);
        // A single display, id 1, whose bar spans the full 1440 pt width at 24 pt high with no
        // notch.
        job.displays = {CaptureCoordinator::DisplayBar{1, Rect(0, 0, 1440, 24), 24, std::nullopt}};
        // Each target's drawnFrame and fingerprint size come from this read, so by default every
        // target matches what the pass will see.
        std::optional<DrawnSnapshot> drawn = DrawnItemsReader::read(
            services.accessibility, *services.workspace, false, DrawnItemsReader::kTimeout);
        EXPECT_TRUE(drawn.has_value());
        for (const std::string& bundleID : {"com.example.weather", "com.example.notes"}) {
            const pid_t pid = *world->pidOf(bundleID);
            for (const DrawnItem& item : drawn ? drawn->items : std::vector<DrawnItem>{}) {
                if (item.pid == pid) {
                    CaptureCoordinator::Target target;
                    // Each app has a single item, so both keys use the discriminator idx:0.
                    target.key = MenuBarItemKey{bundleID, "idx:0"};
                    target.pid = pid;
                    target.drawnFrame = item.frame;
                    target.fingerprint = GlyphFingerprint::make(1, item.frame.size);
                    job.targets.push_back(target);
                }
            }
        }
        // Exactly one drawn item per app is expected.
        EXPECT_EQ(job.targets.size(), 2u);
        return job;
    }
    // The text the pass uses for a target's key in its refusal messages.
    std::string logText(const std::string& bundleID) const {
        return MenuBarItemKey{bundleID, "idx:0"}.logDescription();
    }

    std::shared_ptr<SimWorld> world;
    MenuBarWindowPass::Services services;
    std::shared_ptr<MenuBarCapturer> capturer;
};

// With both items drawn inside the bar, a single capture of display 1 yields both glyphs, which
// therefore share one capturedAt, carry the display's scale of 2 and are not marked as strip
// glyphs.
TEST_F(MenuBarWindowPassTest, EveryDrawnSafeTargetIsCutFromOnePictureOfItsDisplay) {
    make();
    const Report report = MenuBarWindowPass::picture(job(), *capturer, services);
    EXPECT_EQ(report.problem, std::nullopt);
    EXPECT_TRUE(report.skipped.empty()) << ::testing::PrintToString(report.skipped);
    ASSERT_EQ(report.methods.size(), 1u);
    // Each pictured display adds one method line naming the display and menubarWindow.
    EXPECT_TRUE(report.methods[0].starts_with("display 1 by menubarWindow in ")) << report.methods[0];
    ASSERT_EQ(report.glyphs.size(), 2u);
    const CachedGlyph& weather = report.glyphs.at(MenuBarItemKey{"com.example.weather", "idx:0"});
    const CachedGlyph& notes = report.glyphs.at(MenuBarItemKey{"com.example.notes", "idx:0"});
    EXPECT_EQ(weather.capturedAt, notes.capturedAt);
    EXPECT_FALSE(weather.isFromDisplayStrip);
    EXPECT_EQ(weather.scale, 2);
}

// Each case changes the job and checks which targets are refused and with what words, how many are
// missed, how many displays were pictured, and the problem; refusals made before any picture are
// not counted as missed.
TEST_F(MenuBarWindowPassTest, RefusalsNameTheTargetAndOnlyPictureFaultsCountAsMissed) {
    make();
    const std::string weather = logText("com.example.weather");
    const std::string notes = logText("com.example.notes");
    struct Case {
        std::string name;
        std::function<void(CaptureCoordinator::Job&)> change;
        std::vector<std::string> skipped;
        std::size_t missed;
        std::size_t methods;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases = {
        {"targets that match nothing",
         [](CaptureCoordinator::Job& j) {
             for (auto& t : j.targets) {
                 // No drawn item has this pid, so both targets are refused as not drawn and no
                 // picture is taken.
                 t.pid = 99999;
             }
         },
         {weather + " not drawn", notes + " not drawn"},
         0,
         0,
         std::nullopt},
        {"a bar that ends 1.5 pt before the items' right edge holds neither",
         [](CaptureCoordinator::Job& j) {
             const double right = std::max(j.targets[0].drawnFrame->maxX(), j.targets[1].drawnFrame->maxX());
             const double left = std::min(j.targets[0].drawnFrame->minX(), j.targets[1].drawnFrame->minX());
             // The width is right − 1.5 − (left − 1); with left 1000 and right 1100, for example,
             // the bar starts at 999 with width 99.5 and ends at 1098.5.
             j.displays[0].bar = Rect(left - 1, 0, right - 1.5 - (left - 1), 24);
             // Only the rightmost item reaches past the bar.
         },
         {},
         0,
         1,
         std::nullopt},
        {"behind the notch",
         [](CaptureCoordinator::Job& j) { j.displays[0].notch = Rect(0, 0, 1440, 32); },
         {weather + " behind the notch", notes + " behind the notch"},
         0,
         0,
         std::nullopt},
        {"pictures that arrive too late",
         [this](CaptureCoordinator::Job& j) { j.discardAfter = now() - std::chrono::seconds(1); },
         {},
         0,
         1,
         std::string("the capture ended too late to trust")},
    };
    for (const Case& c : cases) {
        CaptureCoordinator::Job j = job();
        c.change(j);
        const Report report = MenuBarWindowPass::picture(j, *capturer, services);
        // The bar case is checked by its shape, because which item is rightmost depends on the
        // layout.
        if (c.name.starts_with("a bar that ends")) {
            // The rightmost item is outside every bar; the other is pictured.
            ASSERT_EQ(report.skipped.size(), 1u) << c.name;
            EXPECT_TRUE(report.skipped[0].ends_with(" outside every menu bar")) << c.name;
            EXPECT_EQ(report.glyphs.size(), 1u) << c.name;
        } else {
            EXPECT_EQ(report.skipped, c.skipped) << c.name;
            // With no picture taken, or with a problem reported, no glyph may come back.
            if (c.methods == 0 || c.problem) {
                EXPECT_TRUE(report.glyphs.empty()) << c.name;
            }
        }
        EXPECT_EQ(report.missed.size(), c.missed) << c.name;
        EXPECT_EQ(report.methods.size(), c.methods) << c.name;
        EXPECT_EQ(report.problem, c.problem) << c.name;
    }
}

// Icons overlapped where the bar overflows are refused before the capture and counted as missed;
// in both cases the method count equals the glyph count, so a display is pictured only when some
// target survives.
TEST_F(MenuBarWindowPassTest, IconsStackedWhereTheBarOverflowsAreRefusedBeforeAnyPictureAndMissed) {
    make();
    // Finds the simulated bar view of an app's item; if there is none, the test fails and an empty
    // view is returned.
    auto itemOf = [this](const std::string& bundleID) {
        for (const SimStatusItemView& item : world->screen().items) {
            if (item.ownerBundleIdentifier == bundleID) {
                return item;
            }
        }
        ADD_FAILURE() << bundleID;
        return SimStatusItemView{};
    };
    const SimStatusItemView weather = itemOf("com.example.weather");
    const SimStatusItemView notes = itemOf("com.example.notes");
    const std::string weatherText = logText("com.example.weather");
    const std::string notesText = logText("com.example.notes");
    struct Case {
        std::string name;
        std::function<void()> stack;
        std::vector<std::string> skipped;
        std::size_t glyphs;
    };
    const std::vector<Case> cases = {
        {"one icon drawn over the other",
         [&] {
             // Moves weather's wrapper so its left edge sits 3 pt right of notes' left edge,
             // making the two icons overlap so that both are refused.
             world->setWrapperOffset(weather.id, Point{notes.frame.minX() - weather.frame.minX() + 3, 0});
         },
         {weatherText + " stacked where the menu bar overflows",
          notesText + " stacked where the menu bar overflows"},
         0},
        {"the overflow button over one icon",
         [&] { world->setOverflowButtonFrame(weather.frame.offsetBy(4, 0)); },
         {weatherText + " stacked where the menu bar overflows"},
         1},
    };
    for (const Case& c : cases) {
        c.stack();
        const Report report = MenuBarWindowPass::picture(job(), *capturer, services);
        // Both stacking changes are undone so the next case starts from the normal bar.
        world->setWrapperOffset(weather.id, Point{0, 0});
        world->setOverflowButtonFrame(std::nullopt);
        std::vector<std::string> skipped = report.skipped;
        // Refusals come in no fixed order, so both lists are sorted before comparing.
        std::sort(skipped.begin(), skipped.end());
        std::vector<std::string> expected = c.skipped;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(skipped, expected) << c.name;
        EXPECT_EQ(report.missed.size(), c.skipped.size()) << c.name;
        EXPECT_EQ(report.glyphs.size(), c.glyphs) << c.name;
        EXPECT_EQ(report.methods.size(), c.glyphs) << c.name;
    }
}

TEST_F(MenuBarWindowPassTest, AnAgentThatCannotBeReadEndsThePassWithOnlyItsProblem) {
    make();
    CaptureCoordinator::Job j = job();
    // Without accessibility trust the agent cannot be read, and the pass ends with that problem
    // alone: no refusals and no pictures.
    world->setAccessibilityTrusted(false);
    const Report report = MenuBarWindowPass::picture(j, *capturer, services);
    EXPECT_EQ(report.problem, "MenuBarAgent could not be read");
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_TRUE(report.methods.empty());
}

TEST_F(MenuBarWindowPassTest, WithoutTheWholeLayoutOfTheItemsNeverPicturedNothingIsPictured) {
    make();
    CaptureCoordinator::Job j = job();
    // A failing AXPosition on the first bar item leaves the layout of items never pictured
    // unreadable, so nothing is pictured and nothing is counted as missed.
    world->setWrapperFault(world->screen().items.front().id, "AXPosition", AXError::cannotComplete);
    const Report report = MenuBarWindowPass::picture(j, *capturer, services);
    EXPECT_EQ(report.problem, "where the items never pictured are could not be read");
    EXPECT_TRUE(report.methods.empty());
    EXPECT_TRUE(report.glyphs.empty());
    EXPECT_TRUE(report.missed.empty());
}

TEST_F(MenuBarWindowPassTest, AFailedSecondReadOfTheItemsNeverPicturedCountsOnlyAgainstThePicturedIcons) {
    make();
    CaptureCoordinator::Job j = job();
    // Weather is not drawn, so the read after the picture is not for it; Notes is pictured.
    j.targets[0].pid = 99999;
    // A system item's frame answers the two reads before the picture, then fails.
    const std::vector<SimStatusItemView> items = world->screen().items;
    const auto system = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.isSystem; });
    ASSERT_NE(system, items.end());
    world->setWrapperFault(system->id, "AXPosition", AXError::cannotComplete, 2);
    const Report report = MenuBarWindowPass::picture(j, *capturer, services);
    // Display 1 was still pictured, but the failed re-read costs notes its glyph and counts it as
    // missed, while weather is refused only as not drawn and is not missed.
    EXPECT_EQ(report.methods.size(), 1u);
    EXPECT_TRUE(report.glyphs.empty());
    EXPECT_EQ(report.skipped, (std::vector<std::string>{logText("com.example.weather") + " not drawn",
                                                        logText("com.example.notes") +
                                                            " too near an item never pictured, or a stack"}));
    EXPECT_EQ(report.missed, (std::unordered_set<MenuBarItemKey>{j.targets[1].key}));
}

TEST_F(MenuBarWindowPassTest, AnItemThatMovesBetweenTheTwoReadsIsRefusedAsMoved) {
    make();
    CaptureCoordinator::Job j = job();
    // The icons drift from now on, and the picture takes long enough for the second read of the agent
    // to see them several points further on than the first.
    world->setBarNeverSettles(true);
    SimScreenCaptureSwitches slowShots;
    slowShots.shotTime = std::chrono::milliseconds(300);
    world->setScreenCaptureSwitches(slowShots);
    const Report report = MenuBarWindowPass::picture(j, *capturer, services);
    EXPECT_TRUE(report.glyphs.empty());
    EXPECT_EQ(report.skipped, (std::vector<std::string>{logText("com.example.weather") + " moved",
                                                        logText("com.example.notes") + " moved"}));
    // Both moved items are missed, yet the pass reports no problem, since movement is a refusal
    // per target.
    EXPECT_EQ(report.missed.size(), 2u);
    EXPECT_EQ(report.problem, std::nullopt);
}

TEST_F(MenuBarWindowPassTest, AGlyphWiderThanItsItemIsRefusedUnlessTheItemHasNoWidth) {
    make();
    struct Case {
        std::string name;
        std::optional<Size> fingerprintSize;
        bool refused;
    };
    // An item as wide as its drawn frame keeps its glyph: the test above.
    const std::vector<Case> cases = {
        {"an item far narrower than its glyph", Size{4, 22}, true},
        {"an item without a width", std::nullopt, false},
    };
    for (const Case& c : cases) {
        CaptureCoordinator::Job j = job();
        CaptureCoordinator::Target& weather = j.targets[0];
        // The fingerprint size stands for the item's size; a 4 pt width is narrower than the cut
        // glyph, while no size skips the width check.
        weather.fingerprint = GlyphFingerprint::make(1, c.fingerprintSize);
        const Report report = MenuBarWindowPass::picture(j, *capturer, services);
        EXPECT_EQ(report.glyphs.contains(weather.key), !c.refused) << c.name;
        EXPECT_EQ(report.missed.contains(weather.key), c.refused) << c.name;
        EXPECT_EQ(report.skipped,
                  c.refused ? std::vector<std::string>{weather.key.logDescription() + " wider than the item"}
                            : std::vector<std::string>{})
            << c.name;
        if (report.glyphs.contains(weather.key)) {
            // A kept glyph carries the target's fingerprint unchanged.
            EXPECT_EQ(report.glyphs.at(weather.key).fingerprint, weather.fingerprint) << c.name;
        }
    }
}

TEST_F(MenuBarWindowPassTest, AFailedPictureOfTheFirstDisplayLeavesTheSecondPicturedAndNoTraceOfItsTargets) {
    make();
    CaptureCoordinator::Job j = job();
    // Split the bar between a display that cannot be pictured, holding the left icon, and the real one.
    std::sort(j.targets.begin(), j.targets.end(),
              [](const auto& a, const auto& b) { return a.drawnFrame->minX() < b.drawnFrame->minX(); });
    // The split sits 1 pt left of the right icon's minX, so display 77 holds the left icon and
    // display 1 the right one.
    const double split = j.targets[1].drawnFrame->minX() - 1;
    j.displays = {CaptureCoordinator::DisplayBar{77, Rect(0, 0, split, 24), 24, std::nullopt},
                  CaptureCoordinator::DisplayBar{1, Rect(split, 0, 1440 - split, 24), 24, std::nullopt}};
    const Report report = MenuBarWindowPass::picture(j, *capturer, services);
    ASSERT_EQ(report.methods.size(), 1u);
    EXPECT_TRUE(report.methods[0].starts_with("display 1 by ")) << report.methods[0];
    ASSERT_TRUE(report.problem);
    // The failure is reported as a problem prefixed with the display's id, while display 1 still
    // gives its method line and glyph.
    EXPECT_TRUE(report.problem->starts_with("display 77: ")) << *report.problem;
    EXPECT_EQ(report.glyphs.size(), 1u);
    EXPECT_TRUE(report.glyphs.contains(j.targets[1].key));
    EXPECT_TRUE(report.skipped.empty()) << ::testing::PrintToString(report.skipped);
    // The left icon's target shows up neither among the refusals nor among the missed.
    EXPECT_TRUE(report.missed.empty());
}

}  // namespace menu_bar_window_pass_test
}  // namespace
}  // namespace ombrix
