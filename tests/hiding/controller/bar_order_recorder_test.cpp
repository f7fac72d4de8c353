/*
 * Tests the recorder that turns a menu bar reading into an ordered list of owners and stores that
 * list in the bar order memory. Each test calls `make`, which builds a one-display world and
 * creates the recorder over the catalog, the memory, the displays and the program's own PID and
 * bundle ID, with the system item unit order read from the fixture's `units`. `order` calls
 * ownerOrder directly on a snapshot. `publish` scripts a reading and runs a scan, so a started
 * recorder can record it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "config/bar_order_memory.h"
#include "hiding/controller/bar_order_recorder.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace bar_order_recorder_test {

using testing::catalogItem;
using testing::drawnItem;
using testing::reading;
using testing::WorldBuilder;
using Strings = std::vector<std::string>;

class BarOrderRecorderTest : public testing::CatalogTest {
protected:
    // Must run before `order` or `publish`. The unitOrder source reads `units` each time it is
    // called, so assigning `units` after `make` still changes what later records use.
    void make(OSVersion version = {26, 4}) {
        build(WorldBuilder().display(1000, 800), version);
        Platform platform = world->platform();
        memory = std::make_shared<BarOrderMemory>(platform.standardDefaults);
        BarOrderRecorder::Sources sources;
        sources.unitOrder = [this] { return units; };
        recorder = BarOrderRecorder::make(catalog, memory, platform.displays,
                                          {world->ownPID(), "com.velmorn.ombrix"}, std::move(sources));
    }
    void publish(MenuBarSnapshot snapshot) {
        // The scan consumes the scripted reading, and the one second on the virtual clock lets it
        // finish and publish before the test looks.
        readings->script.push_back(std::move(snapshot));
        catalog->requestScan("test", false);
        advance(seconds(1));
    }
    // `skipping` holds item keys of the "owner/idx:N" form that are left out, as a peeked icon is.
    Strings order(const MenuBarSnapshot& snapshot, std::set<std::string> skipping = {}) const {
        return recorder->ownerOrder(snapshot, skipping);
    }

    std::shared_ptr<BarOrderMemory> memory;
    std::shared_ptr<BarOrderRecorder> recorder;
    // The system item units in their remembered order, as the ledger would give them.
    Strings units;
};

TEST_F(BarOrderRecorderTest, EachOwnerStandsAtItsLeftmostIconAndTheOwnAndPeekedIconsAreLeftOut) {
    make();
    MenuBarItem own = catalogItem("com.velmorn.ombrix", 4242, 0, 50.0);
    MenuBarItem ownByPID = catalogItem("com.example.other", world->ownPID(), 0, 60.0);
    // com.example.a has icons at 500 and 300, so it stands at 300, ahead of com.example.b at 400.
    // The peeked icon at 200 is skipped by its key, and the undrawn one is dropped. The own icons
    // at 50 and 60 would otherwise lead: one is dropped by its bundle ID and the other by the own
    // PID.
    MenuBarSnapshot snapshot = reading(
        {catalogItem("com.example.a", 501, 0, 500.0), catalogItem("com.example.b", 502, 0, 400.0),
         catalogItem("com.example.a", 501, 1, 300.0), catalogItem("com.example.peeked", 503, 0, 200.0),
         catalogItem("com.example.undrawn", 504, 0), own, ownByPID});
    EXPECT_EQ(order(snapshot, {"com.example.peeked/idx:0"}), (Strings{"com.example.a", "com.example.b"}));
}

TEST_F(BarOrderRecorderTest, TheDividerKeepsOnlyTheShownSideAndNamesSystemUnits) {
    make();
    MenuBarSnapshot snapshot = reading({catalogItem("com.example.hidden", 501, 0, 100.0),
                                        // Its middle (311) lies exactly on the divider's right edge.
                                        catalogItem("com.example.edge", 502, 0, 300.0),
                                        catalogItem("com.apple.controlcenter", 503, 0, 600.0),
                                        catalogItem("com.example.shown", 504, 0, 400.0)});
    SeparatorLayout layout;
    // The divider's right edge is 200 + 111 = 311. The hidden icon at 100 is dropped. The edge
    // icon's middle, 300 + 11 = 311, is kept. The Control Center icon at 600 takes the layout's
    // owner name system:sound, which gives edge (300), shown (400), sound (600).
    layout.separator = Rect(200, 0, 111, 24);
    for (const auto& [key, owner, x] : {std::tuple{"com.apple.controlcenter/idx:0", "system:sound", 600.0},
                                        std::tuple{"com.example.shown/idx:0", "com.example.shown", 400.0}}) {
        SeparatorLayout::Item item;
        item.key = key;
        item.bundleID = owner;
        item.frame = Rect(x, 0, 22, 24);
        layout.items.push_back(item);
    }
    snapshot.separatorLayout = layout;
    EXPECT_EQ(order(snapshot), (Strings{"com.example.edge", "com.example.shown", "system:sound"}));
    // An unusable divider frame filters nothing.
    snapshot.separatorLayout->separator = Rect(200, 0, 111, 0);
    EXPECT_EQ(order(snapshot).front(), "com.example.hidden");
}

TEST_F(BarOrderRecorderTest, OnlyTheMainDisplayCountsWhenItShowsTheSystemItems) {
    make();
    MenuBarSnapshot snapshot = reading(
        {catalogItem("com.example.main", 501, 0, 100.0), catalogItem("com.example.second", 502, 0, 1500.0)});
    EXPECT_EQ(order(snapshot), (Strings{"com.example.main", "com.example.second"}));
    // Once the reading carries a system item, the icon at x 1500, past the 1000-wide main display,
    // drops out.
    snapshot.systemItems = {drawnItem(400, 900, true)};
    EXPECT_EQ(order(snapshot), (Strings{"com.example.main"}));
}

TEST_F(BarOrderRecorderTest, RecordsEachNewStablePublishOnceWithTheUnitsInPlaceOfCampo) {
    // On 27.0 the recorder replaces the campo icon at 700 with the unit order, so the units follow
    // com.example.a at 100.
    make({27, 0});
    units = {"system:wifi", "system:battery"};
    recorder->start();
    recorder->start();
    publish(reading(
        {catalogItem("com.apple.campo", 501, 0, 700.0), catalogItem("com.example.a", 502, 0, 100.0)}));
    EXPECT_EQ(memory->order(), (Strings{"com.example.a", "system:wifi", "system:battery"}));
    // An unstable publish is not recorded; the same reading seen again is recorded once.
    const auto recordedAt = recorder->recordedAt();
    // Two unstable readings are scripted because the unstable scan is followed by another; a scan
    // count of 2 shows that both were consumed without any record.
    readings->script.push_back(reading({catalogItem("com.example.b", 503, 0, 100.0)}, false));
    readings->script.push_back(reading({catalogItem("com.example.b", 503, 0, 100.0)}, false));
    catalog->requestScan("moving", false);
    advance(seconds(0.6));
    ASSERT_EQ(catalog->scanCount(), 2);
    EXPECT_EQ(recorder->recordedAt(), recordedAt);
    EXPECT_EQ(memory->order(), (Strings{"com.example.a", "system:wifi", "system:battery"}));
    // Clearing `units` means any new record would lose the units. The unchanged order afterwards
    // shows that a stable reading taken at the recorded time is not recorded again.
    units.clear();
    MenuBarSnapshot same = catalog->snapshot();
    same.isStable = true;
    same.takenAt = *recordedAt;
    recorder->record(same);
    EXPECT_EQ(memory->order(), (Strings{"com.example.a", "system:wifi", "system:battery"}));
}

}  // namespace bar_order_recorder_test
}  // namespace
}  // namespace ombrix
