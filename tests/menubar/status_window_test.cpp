/*
 * Tests StatusWindow, a window-list entry held as id, owner pid, frame and on-screen flag,
 * together with its static helpers. These decide whether a window sits in a menu bar or may still
 * be an item, order the windows left to right, compare two lists and pick the window at a known
 * rectangle. The first tests use hand-made windows against two display bounds.
 * StatusWindowListTest reads the window list of a simulated macOS 15.4 with one app of two icons
 * and injects key and list faults into it. The last test feeds raw property-list entries to
 * WindowInfo::read and StatusWindow::make.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>

#include "menubar/bar_context.h"
#include "menubar/own_status_items.h"
#include "menubar/screen_geometry.h"
#include "menubar/status_window.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace status_window_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// The level passed to make; the entry in the last test stores the same 25 under its layer key.
constexpr int kLevel = 25;

// The owner pid is fixed at 500; only the id, frame and on-screen flag vary.
StatusWindow windowAt(uint32_t id, Rect frame, bool onScreen = true) {
    return StatusWindow{id, 500, frame, onScreen};
}

// Two displays: the main one, and one to its right whose top lies 180 points higher.
const std::vector<Rect> kTwoBars{Rect(0, 0, 1440, 900), Rect(1440, -180, 1920, 1080)};

TEST(StatusWindowTest, InMenuBarAndCandidates) {
    // The cases pin the limits: a height of 50 passes and 50.5 fails, and a top up to 2 points
    // below a display's top passes while 2.01 fails. A window 0.5 wide can sit in a bar but is no
    // candidate. A window off every display, or with no displays at all, stays a candidate even
    // when it is not on screen.
    struct Case {
        const char* name;
        StatusWindow w;
        std::vector<Rect> bars;
        bool inBar;
        bool candidate;
    } cases[] = {
        {"in the main bar", windowAt(1, Rect(100, 0, 30, 24)), kTwoBars, true, true},
        {"50 high", windowAt(1, Rect(100, 0, 30, 50)), kTwoBars, true, true},
        {"50.5 high", windowAt(1, Rect(100, 0, 30, 50.5)), kTwoBars, false, false},
        {"0.5 wide", windowAt(1, Rect(100, 0, 0.5, 24)), kTwoBars, true, false},
        {"2 below the top", windowAt(1, Rect(100, 2, 30, 22)), kTwoBars, true, true},
        {"2.01 below the top", windowAt(1, Rect(100, 2.01, 30, 22)), kTwoBars, false, false},
        {"in the second bar", windowAt(1, Rect(2000, -180, 30, 24)), kTwoBars, true, true},
        {"10 below the top", windowAt(1, Rect(100, 10, 30, 24)), kTwoBars, false, false},
        // Level with the second display's top but over the first only: beside the bars.
        {"level with another top",
         windowAt(1, Rect(1000, -180, 30, 24)),
         {Rect(0, -190, 1440, 900), Rect(1440, -180, 1920, 1080)},
         false,
         true},
        // Pushed off every display by the expanded divider: still an item.
        {"pushed off", windowAt(1, Rect(-9000, 0, 30, 24)), kTwoBars, false, true},
        {"pushed off, not on screen", windowAt(1, Rect(-9000, 0, 30, 24), false), kTwoBars, false, true},
        {"in a bar but not on screen", windowAt(1, Rect(100, 0, 30, 24), false), kTwoBars, false, false},
        {"no bars", windowAt(1, Rect(100, 500, 30, 24)), {}, false, true},
        {"no bars, not on screen", windowAt(1, Rect(100, 500, 30, 24), false), {}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.w.isInMenuBar(c.bars), c.inBar) << c.name;
        EXPECT_EQ(c.w.isItemCandidate(c.bars), c.candidate) << c.name;
    }
}

TEST(StatusWindowTest, NotchGapsAreOutsideTheBar) {
    std::vector<Rect> notches{Rect(600, 0, 200, 32)};
    // Spans 690–720, so its middle, 705, is inside the 600–800 gap: out of the bar.
    EXPECT_FALSE(windowAt(1, Rect(690, 0, 30, 24)).isInMenuBar(kTwoBars, notches));
    // Starts at the gap's right edge, so its middle, 815, lies beyond the gap.
    EXPECT_TRUE(windowAt(1, Rect(800, 0, 30, 24)).isInMenuBar(kTwoBars, notches));
    // Its middle decides: a window reaching into the gap from the left is still outside it.
    EXPECT_TRUE(windowAt(1, Rect(580, 0, 30, 24)).isInMenuBar(kTwoBars, notches));
    // Middle 590 + 15 = 605, inside the gap.
    EXPECT_FALSE(windowAt(1, Rect(590, 0, 30, 24)).isInMenuBar(kTwoBars, notches));
}

TEST(StatusWindowTest, ListsOrderedLeftToRight) {
    std::vector<StatusWindow> windows{windowAt(9, Rect(300, 0, 30, 24)), windowAt(3, Rect(100, 0, 30, 24)),
                                      windowAt(2, Rect(300, 0, 30, 24)), windowAt(5, Rect(100, 400, 30, 24)),
                                      windowAt(7, Rect(-9000, 0, 30, 24), false)};
    // Ordered by x, ties by id: the pushed-off 7 at -9000 comes first, 3 at 100, then 2 before 9
    // at 300; window 5, 400 below the top, is left out.
    EXPECT_EQ(StatusWindow::inMenuBar(windows, kTwoBars), (std::vector<uint32_t>{7, 3, 2, 9}));
}

TEST(StatusWindowTest, SameFrames) {
    std::vector<StatusWindow> a{windowAt(1, Rect(100, 0, 30, 24)), windowAt(2, Rect(140, 0, 30, 24))};
    std::vector<StatusWindow> withinAPoint{windowAt(2, Rect(141, 1, 29, 25)),
                                           windowAt(1, Rect(99, 0, 31, 24))};
    std::vector<StatusWindow> beyond{windowAt(1, Rect(101.01, 0, 30, 24)), windowAt(2, Rect(140, 0, 30, 24))};
    std::vector<StatusWindow> otherFlag{windowAt(1, Rect(100, 0, 30, 24), false),
                                        windowAt(2, Rect(140, 0, 30, 24))};
    // Windows are matched by id, not by position, and each value may differ by up to a point.
    EXPECT_TRUE(StatusWindow::sameFrames(a, withinAPoint));
    // 101.01 is just over a point from 100.
    EXPECT_FALSE(StatusWindow::sameFrames(a, beyond));
    EXPECT_FALSE(StatusWindow::sameFrames(a, otherFlag));
    // Lists of different lengths never match.
    EXPECT_FALSE(StatusWindow::sameFrames(a, {a[0]}));
    EXPECT_TRUE(StatusWindow::sameFrames({}, {}));
    // A repeated id: the first window with it counts.
    EXPECT_TRUE(StatusWindow::sameFrames({a[0], a[0]}, {a[0], windowAt(1, Rect(500, 0, 30, 24))}));
}

TEST(StatusWindowTest, WindowAtAKnownRectangle) {
    Rect chevron(1300, 0, 30, 24);
    EXPECT_FALSE(StatusWindow::window(std::nullopt, {windowAt(1, chevron)}, kTwoBars));
    // The only window is 3 points off the rectangle, too far to count as there.
    EXPECT_FALSE(StatusWindow::window(chevron, {windowAt(1, Rect(1303, 0, 30, 24))}, kTwoBars));
    // Equal scores: the lower id.
    auto tie = StatusWindow::window(
        chevron, {windowAt(8, Rect(1301, 0, 30, 24)), windowAt(4, Rect(1299, 0, 30, 24))}, kTwoBars);
    EXPECT_EQ(tie->id, 4u);
    // A window in a bar wins over a closer one pushed off screen.
    auto inBar = StatusWindow::window(
        chevron, {windowAt(1, Rect(1300, -5000, 30, 24), false), windowAt(2, Rect(1302, 0, 30, 24))},
        kTwoBars);
    EXPECT_EQ(inBar->id, 2u);
    // With no window in a bar, the off-screen one is still chosen.
    auto offOnly = StatusWindow::window(chevron, {windowAt(1, Rect(1300, -5000, 30, 24), false)}, kTwoBars);
    EXPECT_EQ(offOnly->id, 1u);
    EXPECT_TRUE(StatusWindow::isBesideBars(Rect(1000, -180, 30, 24),
                                           {Rect(0, -190, 1440, 900), Rect(1440, -180, 1920, 1080)}));
    // With no displays, nothing lies beside the bars.
    EXPECT_FALSE(StatusWindow::isBesideBars(Rect(0, 0, 30, 24), {}));
}

// The window list of a simulated Mac with two icons of one app, read through the platform.
class StatusWindowListTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(WorldBuilder().version(15, 4).app(AppBuilder("com.example.a", "A").items(2)));
        a = *world->pidOf("A");
        for (const SimStatusItemView& v : world->screen().items) {
            (v.autosaveName == "Item-0" && v.ownerPID == a ? target : other) = v;
        }
    }

    // Reads the platform's window list on every call, so a fault set in a test shows up in the
    // next read.
    std::vector<StatusWindow> all() const { return StatusWindow::all(*world->platform().windowList); }

    // Finds an icon's entry by its window number, or nullopt if the entry was skipped.
    std::optional<StatusWindow> read(const SimStatusItemView& item) const {
        for (const StatusWindow& w : all()) {
            if (w.id == item.windowNumber) {
                return w;
            }
        }
        return std::nullopt;
    }

    std::shared_ptr<SimWorld> world;
    pid_t a = 0;
    SimStatusItemView target;
    SimStatusItemView other;
};

TEST_F(StatusWindowListTest, ReadsEveryStatusWindowAndNothingElse) {
    // The clock, Control Center and A's two icons; not the bar's or the desktop's windows.
    EXPECT_EQ(all().size(), 4u);
    EXPECT_EQ(read(target), (StatusWindow{target.windowNumber, a, target.frame, true}));
}

TEST_F(StatusWindowListTest, AnEntryMissingOrMistypingAKeyIsSkippedOrReadWithoutIt) {
    enum class Read { skipped, offScreen, whole };
    // Missing or mistyped number, owner pid, layer or bounds drop the entry; a bad isOnScreen
    // leaves the entry off screen; owner name and alpha are not needed at all.
    struct Case {
        const char* key;
        Read read;
    } cases[] = {
        {WindowInfoKey::number, Read::skipped},       {WindowInfoKey::ownerPID, Read::skipped},
        {WindowInfoKey::layer, Read::skipped},        {WindowInfoKey::bounds, Read::skipped},
        {WindowInfoKey::isOnScreen, Read::offScreen}, {WindowInfoKey::ownerName, Read::whole},
        {WindowInfoKey::alpha, Read::whole},
    };
    const StatusWindow whole = *read(target);
    for (const Case& c : cases) {
        for (SimWindowKeyFault fault : {SimWindowKeyFault::missing, SimWindowKeyFault::mistyped}) {
            // Faults are cleared first so each case tests only one key.
            world->clearWindowKeyFaults();
            world->setWindowKeyFault(c.key, fault, target.windowNumber);
            std::string label =
                std::string(c.key) + (fault == SimWindowKeyFault::missing ? " missing" : " mistyped");
            std::optional<StatusWindow> w = read(target);
            switch (c.read) {
                case Read::skipped:
                    EXPECT_FALSE(w) << label;
                    break;
                case Read::offScreen:
                    ASSERT_TRUE(w) << label;
                    EXPECT_FALSE(w->isOnScreen) << label;
                    EXPECT_EQ(w->frame, whole.frame) << label;
                    break;
                case Read::whole:
                    EXPECT_EQ(w, whole) << label;
                    break;
            }
            // The other entries are read as before.
            EXPECT_TRUE(read(other)) << label;
        }
    }
    // A key mistyped in every entry leaves no status window at all.
    world->clearWindowKeyFaults();
    // Given no window number, the fault hits every entry.
    world->setWindowKeyFault(WindowInfoKey::layer, SimWindowKeyFault::mistyped);
    EXPECT_TRUE(all().empty());
}

TEST_F(StatusWindowListTest, AListThatCannotBeReadIsEmpty) {
    for (SimWindowListFault fault :
         {SimWindowListFault::noList, SimWindowListFault::notAList, SimWindowListFault::entryOfAnotherKind}) {
        // A missing list, a value that is not a list and an entry of another kind all give an
        // empty list.
        world->setWindowListFault(fault);
        EXPECT_TRUE(all().empty()) << static_cast<int>(fault);
    }
    world->setWindowListFault(SimWindowListFault::none);
    EXPECT_EQ(all().size(), 4u);
}

TEST_F(StatusWindowListTest, WithoutADisplayListEveryIconIsACandidateButNoneIsInABar) {
    Platform p = world->platform();
    ScreenGeometry geometry(p.displays, p.screens, p.statusBar);
    world->setDisplayListFault(SimDisplayListFault::listFails);
    // The geometry is built before the fault but asked for bounds after it, so it meets the
    // failing list.
    std::vector<Rect> bars = geometry.displayBounds();
    ASSERT_TRUE(bars.empty());
    std::vector<StatusWindow> windows = all();
    // Without bars every window is a candidate, so inMenuBar keeps all of them.
    EXPECT_EQ(StatusWindow::inMenuBar(windows, bars).size(), windows.size());
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(),
                             [&](const StatusWindow& w) { return w.isInMenuBar(bars); }));
    // window still finds the target by its rectangle, but the window it returns is not in a bar.
    EXPECT_FALSE(StatusWindow::window(target.frame, windows, bars)->isInMenuBar(bars));
}

TEST(StatusWindowTest, ANumberMayComeAsARealAndIsCutToItsField) {
    PropertyListDictionary entry{
        {WindowInfoKey::number, 42.9},
        {WindowInfoKey::ownerPID, int64_t{612}},
        {WindowInfoKey::layer, 25.0},
        {WindowInfoKey::bounds, dictionaryFromRect(Rect(100, 0, 30, 24))},
        {WindowInfoKey::isOnScreen, int64_t{1}},
    };
    EXPECT_EQ(StatusWindow::make(WindowInfo::read(entry), kLevel),
              (StatusWindow{42, 612, Rect(100, 0, 30, 24), true}));
    entry[WindowInfoKey::number] = std::numeric_limits<double>::infinity();
    // Infinity does not fit the id field, so no window is made.
    EXPECT_FALSE(StatusWindow::make(WindowInfo::read(entry), kLevel));
    // A rectangle's dictionary without its height converts to none.
    entry[WindowInfoKey::number] = int64_t{42};
    PropertyListDictionary bounds = dictionaryFromRect(Rect(100, 0, 30, 24));
    // Bounds without the "Height" key cannot be turned into a rectangle.
    bounds.erase("Height");
    entry[WindowInfoKey::bounds] = bounds;
    EXPECT_FALSE(StatusWindow::make(WindowInfo::read(entry), kLevel));
}

}  // namespace status_window_test
}  // namespace
}  // namespace ombrix
