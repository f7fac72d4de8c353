/*
 * Checks how the revealer reads the real bar from window lists, screens and the drawn-item
 * snapshot. It covers why the bar is busy, whether a bar window is drawn at a point, which display
 * holds a frame and how a snapshot becomes a bar read. It also covers which status windows sit in
 * a bar row and the screen signature string. The pure cases call static functions with hand-built
 * records. The last test runs the instance reads against a simulated world, where each answer
 * arrives through spawn and is read only after the runtime runs idle.
 */
#include <gtest/gtest.h>

#include "notifications/revealer_bar_reads.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace revealer_bar_reads_test {

using Reads = RevealerBarReads;

// A window record with id, pid, owner name, layer, bounds and opacity; owner and opacity default
// so each case sets only what it tests.
WindowRecord window(uint32_t id, pid_t pid, int layer, Rect bounds, std::optional<std::string> owner = "App",
                    double alpha = 1) {
    return WindowRecord{id, pid, std::move(owner), layer, bounds, alpha};
}

TEST(RevealerBarReadsTest, BusyVerdictTakesTheFirstReasonThatApplies) {
    const Rect barWindow(0, 0, 1440, 24);
    // A popover of a watched app hanging from the bar.
    const WindowRecord popover = window(7, 300, 3, Rect(1000, 24, 300, 200));
    // A layer-101 window from pid 400, which is outside the watched set, opening below the bar.
    const WindowRecord menu = window(8, 400, 101, Rect(900, 24, 200, 300));
    Reads::BusyInputs base;
    // Watched pids 300 and 100; one 1440 x 900 screen, a 24 pt bar and a status level of 25.
    base.watched = {300, 100};
    base.screenFrames = {Rect(0, 0, 1440, 900)};
    base.barHeight = 24;
    base.statusLevel = 25;
    // Copies the base inputs and applies one change, so each case differs from the base only
    // there.
    const auto with = [&](auto change) {
        Reads::BusyInputs inputs = base;
        change(inputs);
        return inputs;
    };
    const std::optional<std::string> none;
    // A bar not drawn outranks any window. A menu begin counts alone at 0.5 s, but at 2 s only
    // with an opaque layer-101 window, and such a window without a begin counts for nothing. A
    // watched pid's opaque window hanging from the bar is a popover, including pid 100's panel. An
    // unwatched pid, a status-level window, a window server window, a window 300 pt down and the
    // bar window itself give no reason.
    const struct {
        const char* name;
        Reads::BusyInputs inputs;
        std::vector<WindowRecord> windows;
        std::optional<std::string> expected;
    } cases[] = {
        {"bar not drawn", with([](auto& i) { i.barDrawn = false; }), {menu, popover}, Reads::kBarHidden},
        {"a menu begun 0.5 s ago with no window yet",
         with([](auto& i) { i.foreignMenuAge = 0.5; }),
         {},
         Reads::kMenuOpen},
        {"a menu begun 2 s ago with its window",
         with([](auto& i) { i.foreignMenuAge = 2; }),
         {menu},
         Reads::kMenuOpen},
        {"a menu begun 2 s ago without a window", with([](auto& i) { i.foreignMenuAge = 2; }), {}, none},
        {"a layer-101 window without a menu begin", base, {menu}, none},
        {"a faded layer-101 window",
         with([](auto& i) { i.foreignMenuAge = 2; }),
         {window(8, 400, 101, Rect(900, 24, 200, 300), "App", 0.01)},
         none},
        {"a watched popover", base, {popover}, Reads::kPopoverOpen},
        {"our own panel hanging from the bar",
         base,
         {window(9, 100, 3, Rect(600, 24, 400, 300), "Ombrix")},
         Reads::kPopoverOpen},
        {"a popover of an unwatched app", base, {window(7, 555, 3, Rect(1000, 24, 300, 200))}, none},
        {"a status-level window", base, {window(7, 300, 25, Rect(1000, 24, 300, 200))}, none},
        {"the window server's own, named with a space",
         base,
         {window(7, 300, 3, Rect(1000, 24, 300, 200), "Window Server")},
         none},
        {"a window away from the bar", base, {window(7, 300, 3, Rect(1000, 300, 300, 200))}, none},
        {"the bar window itself", base, {window(1, 300, 24, barWindow, "WindowServer")}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reads::busyVerdict(c.inputs, c.windows), c.expected);
    }
}

TEST(RevealerBarReadsTest, TheBarIsDrawnWhereAWindowServerBarWindowHoldsThePoint) {
    const Rect bar(0, 0, 1440, 24);
    // The point must lie in an opaque window owned by the window server, named with or without the
    // space, at layer 24 in these cases, with 1 pt of slack above its top: y -1 passes and y -2
    // fails. Opacity 0.01, another owner, layer 25 or an empty list fail.
    const struct {
        const char* name;
        std::vector<WindowRecord> windows;
        Point point;
        bool expected;
    } cases[] = {
        {"inside", {window(1, 50, 24, bar, "WindowServer")}, Point{100, 12}, true},
        {"the owner name with a space", {window(1, 50, 24, bar, "Window Server")}, Point{100, 12}, true},
        {"1 pt above, within the slack", {window(1, 50, 24, bar, "WindowServer")}, Point{100, -1}, true},
        {"2 pt above", {window(1, 50, 24, bar, "WindowServer")}, Point{100, -2}, false},
        {"faded to 0.01", {window(1, 50, 24, bar, "WindowServer", 0.01)}, Point{100, 12}, false},
        {"another owner", {window(1, 50, 24, bar, "Dock")}, Point{100, 12}, false},
        {"another layer", {window(1, 50, 25, bar, "WindowServer")}, Point{100, 12}, false},
        {"an empty list", {}, Point{100, 12}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reads::barWindowHolds(c.windows, c.point), c.expected);
    }
}

TEST(RevealerBarReadsTest, TheDisplayIsFoundInTopLeftCoordinatesAlsoWhenScreensAreStacked) {
    ScreenInfo first;
    first.frame = Rect(0, 0, 1440, 900);
    ScreenInfo above;  // Cocoa: stacked on top of the first
    above.frame = Rect(0, 900, 1920, 1080);
    ScreenInfo below;  // Cocoa: under the first
    below.frame = Rect(200, -800, 1280, 800);
    const std::vector<ScreenInfo> screens{first, above, below};
    // Screen frames are in Cocoa's bottom-left space and answers in top-left space, flipped about
    // y 900. The screen above, at y 900 and 1080 tall, maps to 900 - (900 + 1080) = -1080. The one
    // below, at y -800 and 800 tall, maps to 900 - 0 = 900. A frame on no screen, or an empty
    // list, gives nullopt.
    EXPECT_EQ(Reads::screenContaining(screens, Rect(100, 0, 22, 24)), Rect(0, 0, 1440, 900));
    EXPECT_EQ(Reads::screenContaining(screens, Rect(100, -1080, 22, 24)), Rect(0, -1080, 1920, 1080));
    EXPECT_EQ(Reads::screenContaining(screens, Rect(300, 900, 22, 24)), Rect(200, 900, 1280, 800));
    EXPECT_EQ(Reads::screenContaining(screens, Rect(5000, 0, 22, 24)), std::nullopt);
    EXPECT_EQ(Reads::screenContaining({}, Rect(100, 0, 22, 24)), std::nullopt);
}

// A drawn item 22 x 24 pt at x on the top row, optionally a system item with its identifier.
DrawnItem drawn(pid_t pid, std::optional<std::string> bundleID, double x, bool isSystem = false,
                std::optional<std::string> systemID = std::nullopt) {
    DrawnItem item;
    item.pid = pid;
    item.bundleID = std::move(bundleID);
    item.frame = Rect(x, 0, 22, 24);
    item.isSystem = isSystem;
    item.systemIdentifier = std::move(systemID);
    return item;
}

TEST(RevealerBarReadsTest, AnAgentReadKeepsTheDisplaysItemsAndNamesThem) {
    const Rect display(0, 0, 1440, 900);
    DrawnSnapshot snapshot;
    snapshot.isComplete = true;
    snapshot.hasOverflowButton = true;
    snapshot.items = {drawn(512, std::nullopt, 100), drawn(600, "com.example.a", 200),
                      drawn(90, "com.apple.controlcenter", 1300, true, "com.apple.menuextra.clock"),
                      drawn(601, "com.example.b", 1500)};
    // The item at x 1500 lies past the display's 1440 pt width and is dropped, leaving three. An
    // item with no bundle id is named by its pid, an app item by its bundle id and a system item
    // by its identifier.
    const BarRead read = Reads::barRead(snapshot, display, true);
    ASSERT_EQ(read.items.size(), 3u);
    EXPECT_EQ(read.items[0].base, "pid 512");
    EXPECT_EQ(read.items[1].base, "com.example.a");
    EXPECT_EQ(read.items[2].base, "com.apple.menuextra.clock");
    EXPECT_TRUE(read.isComplete);
    EXPECT_TRUE(read.hasOverflowButton);
    EXPECT_TRUE(read.namesItems);

    // namesItems also follows the third argument: false gives false.
    EXPECT_FALSE(Reads::barRead(snapshot, display, false).namesItems);

    // A system item without its identifier: "system", and the read no longer names its items.
    snapshot.items[2].systemIdentifier.reset();
    const BarRead unnamed = Reads::barRead(snapshot, display, true);
    EXPECT_EQ(unnamed.items[2].base, "system");
    EXPECT_FALSE(unnamed.namesItems);

    // Without a system item on this display the read is not complete, whatever the snapshot says.
    const BarRead other = Reads::barRead(snapshot, Rect(0, 0, 1000, 900), true);
    EXPECT_FALSE(other.isComplete);
    EXPECT_TRUE(other.namesItems);
}

TEST(RevealerBarReadsTest, BarWindowsAreTheStatusWindowsInABarRowAwayFromOursAndTheNotch) {
    const std::vector<Rect> displays{Rect(0, 0, 1512, 982), Rect(1512, -200, 1920, 1080)};
    const std::vector<Rect> own{Rect(1200, 0, 30, 33)};
    const std::vector<Rect> notches{Rect(656, 0, 200, 33)};
    const auto status = [](uint32_t id, Rect frame, bool onScreen = true) {
        return StatusWindow{id, 300, frame, onScreen};
    };
    // Only on-screen windows at the top of a display's row, of bar height and clear of our own
    // frames and the notch gap by their middle are kept. Window 7 sits at the top of the second
    // display, at y -200. Window 8's middle, 845 + 11 = 856, is the notch's right edge, which is
    // excluded as in the verdict rule.
    const std::vector<StatusWindow> windows{
        status(1, Rect(1000, 0, 22, 33)),        // kept
        status(2, Rect(1205, 0, 22, 33)),        // over our chevron
        status(3, Rect(700, 0, 22, 33)),         // in the notch gap
        status(4, Rect(900, 0, 22, 33), false),  // off screen
        status(5, Rect(900, 3, 22, 33)),         // 3 pt below the row
        status(6, Rect(900, 0, 22, 60)),         // too tall
        status(7, Rect(2000, -200, 22, 24)),     // the second display's row
        status(8, Rect(845, 0, 22, 33)),         // middle at the notch's right edge: kept
    };
    EXPECT_EQ(Reads::barWindows(windows, displays, own, notches), (std::set<uint32_t>{1, 7, 8}));
}

TEST(RevealerBarReadsTest, TheScreenSignatureNamesEachFrameAndNotchGap) {
    ScreenInfo notched;
    notched.frame = Rect(0, 0, 1512, 982);
    notched.auxiliaryTopLeftArea = Rect(0, 950, 656, 32);
    notched.auxiliaryTopRightArea = Rect(856, 950, 656, 32);
    notched.safeAreaTopInset = 33;
    ScreenInfo plain;
    plain.frame = Rect(1512, 0, 1920, 1080.5);
    // Each screen gives its frame with one decimal, then its notch gap or "-", with screens joined
    // by "; ". The gap runs from the left area's end at 656 to the right area's start at 856, so
    // it is 200 wide. Its span, 949 to 982, is the top 33 pt of the frame, equal to the safe-area
    // inset.
    EXPECT_EQ(Reads::screenSignature({notched, plain}),
              "(0.0, 0.0, 1512.0, 982.0) (656.0, 949.0, 200.0, 33.0); (1512.0, 0.0, 1920.0, 1080.5) -");
    // Areas that leave no gap are no notch.
    notched.auxiliaryTopRightArea = Rect(656, 950, 856, 32);
    EXPECT_EQ(Reads::screenSignature({notched}), "(0.0, 0.0, 1512.0, 982.0) -");
    EXPECT_EQ(Reads::screenSignature({}), "");
}

class RevealerBarReadsWorldTest : public testing::WorldTest {
protected:
    // Builds the instance reads over a world's platform, with the world's own pid and OS flags.
    std::shared_ptr<RevealerBarReads> make(const std::shared_ptr<SimWorld>& world) {
        const Platform platform = world->platform();
        Reads::Services services;
        services.readingFrom(platform);
        services.ownPID = world->ownPID();
        return std::make_shared<RevealerBarReads>(services, OSVersionFlags(world->version()));
    }
};

TEST_F(RevealerBarReadsWorldTest, ReadsWhatTheAgentDrawsAndWhereTheBarIs) {
    auto world =
        build(testing::WorldBuilder()
                  .version(27)
                  .display(1440, 900)
                  .systemItem(testing::ItemBuilder().identifier("com.apple.menuextra.wifi"))
                  .app(testing::AppBuilder("com.example.weather", "Weather").item(testing::ItemBuilder())));
    auto reads = make(world);
    const Rect display = reads->display(Rect(100, 0, 22, 24));
    EXPECT_EQ(display, Rect(0, 0, 1440, 900));
    // With no frame it still answers with a display, here the only one.
    EXPECT_EQ(reads->display(std::nullopt), Rect(0, 0, 1440, 900));

    std::optional<BarRead> read;
    // The read answers asynchronously: the callback stores the answer, and runUntilIdle lets it
    // arrive before the asserts.
    spawn(reads->readDrawn(display, true), [&](std::optional<BarRead> answer) { read = std::move(answer); });
    runUntilIdle();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isComplete);
    EXPECT_TRUE(read->namesItems);
    std::set<std::string> bases;
    for (const BarRead::Item& item : read->items)
        bases.insert(item.base);
    EXPECT_TRUE(bases.count("com.example.weather")) << ::testing::PrintToString(bases);
    EXPECT_TRUE(bases.count("com.apple.menuextra.wifi")) << ::testing::PrintToString(bases);

    bool drawn = false;
    spawn(reads->barIsDrawn(Point{100, 12}), [&](bool answer) { drawn = answer; });
    runUntilIdle();
    EXPECT_TRUE(drawn);
    // At y 400 no bar window holds the point.
    spawn(reads->barIsDrawn(Point{100, 400}), [&](bool answer) { drawn = answer; });
    runUntilIdle();
    EXPECT_FALSE(drawn);

    // Starts as a non-empty marker, so a callback that never ran is not mistaken for a nullopt
    // answer.
    std::optional<std::string> reason = "unset";
    std::set<uint32_t> ids;
    spawn(reads->busyReason(Point{100, 12}),
          [&](std::pair<std::optional<std::string>, std::set<uint32_t>> answer) {
              reason = answer.first;
              ids = answer.second;
          });
    runUntilIdle();
    EXPECT_EQ(reason, std::nullopt);
    // Nothing is busy in this world, yet the second part of the answer still lists window ids.
    EXPECT_FALSE(ids.empty());
}

}  // namespace revealer_bar_reads_test
}  // namespace
}  // namespace ombrix
