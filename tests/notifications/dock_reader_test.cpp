/*
 * Checks how DockReader turns the Dock's accessibility elements into tiles. Each tile gets a
 * grouping owner and a reading. The owner is resolved from the tile's bundle or taken from a
 * path-keyed cache that the walk hands back. The reading is no tile, unreadable, or a tile with an
 * optional badge. A walk can fail outright, while readBadges re-reads the elements of an earlier
 * walk in the same order and flags any that no longer read; reading() is the per-tile rule from a
 * running-flag read and a label read, and isDisplayMirrored answers from the display list. Every
 * test works on a simulated world built with WorldBuilder and read through its platform services.
 */
#include "notifications/dock_reader.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace dock_reader_test {

using testing::AppBuilder;
using testing::WorldBuilder;

// Stands for a tile that exists but shows no label, so the expected tables read as "tile without
// badge" rather than a bare nullopt.
constexpr std::nullopt_t kTileWithoutBadge = std::nullopt;

// A running tile whose label parsed to a plain count, without the flag that a "12+" label sets in
// the re-read test below.
DockReading tileBadged(int64_t count) {
    return DockReading::tile(DockBadge{count, false});
}

class DockReaderTest : public testing::WorldTest {
protected:
    // Mail, Notes and Chat run as regular apps and get tiles. Pinned is pinned but not running.
    // Helper lives inside Suite's bundle while Suite itself does not run. Anon has no bundle
    // identifier, and the agent gets no tile. Mail's and Pinned's labels are set, and Chat's label
    // read fails.
    void SetUp() override {
        world_ = build(WorldBuilder()
                           .app(AppBuilder("com.example.mail", "Mail").regular())
                           .app(AppBuilder("com.example.notes", "Notes").regular())
                           .app(AppBuilder("com.example.chat", "Chat").regular())
                           .app(AppBuilder("com.example.pinned", "Pinned").notRunning())
                           .app(AppBuilder("com.example.suite", "Suite").notRunning())
                           .app(AppBuilder("com.example.suite.helper", "Helper")
                                    .path("/Applications/Suite.app/Contents/Helpers/Helper.app")
                                    .regular())
                           .app(AppBuilder("com.example.anon", "Anon").noBundleIdentifier().regular())
                           .app(AppBuilder("com.example.menu", "Menu Agent").agent()));
        platform_ = world_->platform();
        world_->pinToDock("/Applications/Pinned.app");
        world_->setDockBadge("/Applications/Mail.app", "3");
        world_->setDockBadge("/Applications/Pinned.app", "5");
        world_->setDockLabelFault("/Applications/Chat.app", AXError::cannotComplete);
    }

    DockReader::Services services() const {
        // A walk needs only these three services of the simulated platform.
        return {platform_.accessibility, platform_.bundles, platform_.fileSystem};
    }
    // The scenario runs the system Dock, so its pid is dereferenced without a check.
    pid_t dockPID() const { return *world_->pidOf("com.apple.dock"); }
    // With the default empty cache every owner is resolved from its tile's bundle; the walk
    // returns the cache it ended with.
    std::optional<DockReader::Walk> walk(DockReader::GroupingCache cache = {}) {
        return DockReader::walk(services(), dockPID(), std::move(cache));
    }
    // Keeps the walk's tile order, so readBadges results line up index by index with the walk's
    // tiles.
    static std::vector<AXElement> elementsOf(const DockReader::Walk& walk) {
        std::vector<AXElement> elements;
        for (const DockReader::Tile& tile : walk.tiles) {
            elements.push_back(tile.element);
        }
        return elements;
    }

    std::shared_ptr<SimWorld> world_;
    Platform platform_;
};

// Tiles come in Dock order, with the pinned tile first, and Menu Agent, which has no tile, is
// absent from the list.
TEST_F(DockReaderTest, WalkReadsEveryApplicationTileWithItsOwnerAndBadge) {
    const std::optional<DockReader::Walk> result = walk();
    ASSERT_TRUE(result);
    const struct {
        std::string groupingID;
        DockReading reading;
    } expected[] = {
        {"com.example.pinned", DockReading::noTile()},  // not running: no tile, though it has a label
        {"com.example.mail", tileBadged(3)},
        {"com.example.notes", DockReading::tile(kTileWithoutBadge)},
        {"com.example.chat", DockReading::unreadable()},
        {"com.example.suite", DockReading::tile(kTileWithoutBadge)},  // inside Suite's bundle
        {"path:/Applications/Anon.app", DockReading::tile(kTileWithoutBadge)},
    };
    // Six tiles, one per Dock entry; the cache gains one entry per tile path, the Helper's path
    // mapped to Suite's id because the helper sits inside Suite.app.
    ASSERT_EQ(result->tiles.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].groupingID);
        EXPECT_EQ(result->tiles[i].groupingID, expected[i].groupingID);
        EXPECT_EQ(result->tiles[i].reading, expected[i].reading);
    }
    // Chat's failing label shows only as that tile's unreadable reading; neither walk counter
    // rises for it.
    EXPECT_EQ(result->tilesWithoutURL, 0);
    EXPECT_EQ(result->unreadable, 0);
    EXPECT_EQ(result->groupingCache.size(), std::size(expected));
    EXPECT_EQ(result->groupingCache.at("/Applications/Suite.app/Contents/Helpers/Helper.app"),
              "com.example.suite");
}

TEST_F(DockReaderTest, TwoTilesOfOneBundleShareAnOwnerAndOneCacheEntry) {
    // Pinning Pinned a second time gives two tiles with the same bundle path, both at the front of
    // the Dock.
    world_->pinToDock("/Applications/Pinned.app");
    const std::optional<DockReader::Walk> result = walk();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->tiles[0].groupingID, "com.example.pinned");
    EXPECT_EQ(result->tiles[1].groupingID, "com.example.pinned");
    // The two tiles share one path, so the cache holds a single entry whose owner is Pinned.
    EXPECT_EQ(std::count_if(result->groupingCache.begin(), result->groupingCache.end(),
                            [](const auto& entry) { return entry.second == "com.example.pinned"; }),
              1);
}

TEST_F(DockReaderTest, CachedOwnersAreTakenFromTheCacheAndHandedBack) {
    // Mail's path is pre-seeded with a different owner, and a path that no tile has is supplied
    // alongside it.
    const std::optional<DockReader::Walk> result =
        walk({{"/Applications/Mail.app", "cached.owner"}, {"/Elsewhere/Gone.app", "gone"}});
    ASSERT_TRUE(result);
    // Tile 1 is Mail: the cached owner wins over what Mail's bundle would give.
    EXPECT_EQ(result->tiles[1].groupingID, "cached.owner");
    // An entry for a path the walk never met is kept in the returned cache, not dropped.
    EXPECT_EQ(result->groupingCache.at("/Elsewhere/Gone.app"), "gone");
}

TEST_F(DockReaderTest, WalkGivesNothingWhenTheTileListCannotBeRead) {
    const struct {
        const char* name;
        std::function<void(SimWorld&)> change;
    } cases[] = {
        {"no tile list", [](SimWorld& w) { w.setDockHasList(false); }},
        {"no trust", [](SimWorld& w) { w.setAccessibilityTrusted(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the world, so each case breaks a fresh one rather than the previous case's.
        SetUp();
        c.change(*world_);
        // Either failure yields no walk at all rather than an empty list of tiles.
        EXPECT_FALSE(walk());
    }
}

TEST_F(DockReaderTest, BadgeReReadFollowsTheTilesAndFlagsUnreadableOnes) {
    const std::optional<DockReader::Walk> first = walk();
    ASSERT_TRUE(first);
    // "12+" should read as 12 with the flag set, and "!", which holds no number, as a default
    // DockBadge.
    world_->setDockBadge("/Applications/Mail.app", "12+");
    world_->setDockBadge("/Applications/Notes.app", "!");

    const DockReader::BadgeReadings reread = DockReader::readBadges(elementsOf(*first));
    // Index 0 is Pinned, 1 Mail, 2 Notes and 3 Chat, whose label still fails.
    ASSERT_EQ(reread.readings.size(), first->tiles.size());
    EXPECT_EQ(reread.readings[1], DockReading::tile(DockBadge{12, true}));
    EXPECT_EQ(reread.readings[2], DockReading::tile(DockBadge{}));
    EXPECT_EQ(reread.readings[3], DockReading::unreadable());
    EXPECT_TRUE(reread.anyUnreadable);

    // With Chat's fault cleared no element of the old walk is unreadable any more.
    world_->setDockLabelFault("/Applications/Chat.app", std::nullopt);
    EXPECT_FALSE(DockReader::readBadges(elementsOf(*first)).anyUnreadable);
}

TEST_F(DockReaderTest, TilesOfARestartedDockReadUnreadable) {
    const std::optional<DockReader::Walk> first = walk();
    ASSERT_TRUE(first);
    // The elements read below belong to the Dock process that was just replaced.
    ASSERT_TRUE(world_->restartSystemProcess("com.apple.dock"));
    const DockReader::BadgeReadings reread = DockReader::readBadges(elementsOf(*first));
    EXPECT_TRUE(reread.anyUnreadable);
    // Mail's old element no longer reads, so it counts as unreadable rather than as a missing
    // tile.
    EXPECT_EQ(reread.readings[1], DockReading::unreadable());
    EXPECT_TRUE(walk());  // a fresh walk of the new Dock finds its tiles again
}

TEST(DockTileReadingTest, ReadsOneTile) {
    const AXRead running{AXRead::Value{AXObject(true)}};
    const AXRead stopped{AXRead::Value{AXObject(false)}};
    const AXRead failed{AXRead::Failed{AXError::cannotComplete}};
    const AXRead none{AXRead::NoValue{}};
    const AXRead label{AXRead::Value{AXObject("7")}};
    // A stopped app is noTile whatever its label. A failed label on a running tile is unreadable.
    // A missing or non-string label is a tile without badge. A running flag that is missing,
    // failed or not a Boolean is taken as running, so AXObject(0) does not mean stopped.
    const struct {
        const char* name;
        AXRead running;
        AXRead label;
        DockReading reading;
    } cases[] = {
        {"stopped with a label", stopped, label, DockReading::noTile()},
        {"stopped with a failed label", stopped, failed, DockReading::noTile()},
        {"failed label", running, failed, DockReading::unreadable()},
        {"no label", running, none, DockReading::tile(kTileWithoutBadge)},
        {"label", running, label, tileBadged(7)},
        {"label not a string", running, AXRead{AXRead::Value{AXObject(7)}},
         DockReading::tile(kTileWithoutBadge)},
        {"running flag missing", none, label, tileBadged(7)},
        {"running flag failed", failed, label, tileBadged(7)},
        {"running flag not a Boolean", AXRead{AXRead::Value{AXObject(0)}}, label, tileBadged(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockReader::reading(c.running, c.label), c.reading);
    }
}

class MirroredDisplayTest : public testing::WorldTest {};

TEST_F(MirroredDisplayTest, TellsWhetherADisplayIsMirrored) {
    // Only a real mirrored pair reports true; a failure to count or to list the displays reports
    // not mirrored.
    const struct {
        const char* name;
        int displays;
        bool secondMirrored;
        SimDisplayListFault fault;
        bool mirrored;
    } cases[] = {
        {"one display", 1, false, SimDisplayListFault::none, false},
        {"two side by side", 2, false, SimDisplayListFault::none, false},
        {"a mirrored pair", 2, true, SimDisplayListFault::none, true},
        {"count fails", 2, true, SimDisplayListFault::countFails, false},
        {"list fails", 2, true, SimDisplayListFault::listFails, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorldBuilder builder;
        builder.display(1440, 900);
        if (c.displays == 2) {
            // The second display sits at x = 1440, beside the 1440-wide first one.
            builder.display(1440, 900, 2, std::nullopt, Point{1440, 0});
        }
        SimScenario scenario = builder.scenario();
        if (c.secondMirrored) {
            scenario.displays.back().mirrored = true;
        }
        // Each case makes its own world with the chosen displays and fault instead of reusing the
        // fixture's.
        std::shared_ptr<SimWorld> world = SimWorld::make(scenario, runtime().home());
        world->setDisplayListFault(c.fault);
        EXPECT_EQ(DockReader::isDisplayMirrored(*world->platform().displays), c.mirrored);
    }
}

}  // namespace dock_reader_test
}  // namespace
}  // namespace ombrix
