/*
 * Checks the simulated window server's list in both forms: the raw property-list array from
 * copyWindowInfoList and the typed WindowInfo entries from copyWindowInfo. The fixture builds one
 * app with one item and keeps the window list so each test can inject faults through the world.
 * Faults in the whole list, in single entries or in single keys stay in force until they are set
 * back to none or cleared. They change only what the window list hands over and leave the world's
 * own screen unchanged.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_window_list_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimWindowListTest : public testing::WorldTest {
protected:
    void SetUp() override {
        // The fixture asks for version 15.4 and one app with a single item, so the list has at
        // least one window to check.
        world = build(WorldBuilder().version(15, 4).app(AppBuilder("com.example.a", "A").items(1)));
        windowList = world->platform().windowList;
    }

    PropertyListArray entries() const {
        // Yields an empty array when the list is not an array, so loops over the entries then do
        // nothing.
        return windowList->copyWindowInfoList(WindowListOption::all)->asArray().value_or(PropertyListArray{});
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<WindowList> windowList;
};

TEST_F(SimWindowListTest, EntriesAreDictionariesOfTheDocumentedKinds) {
    auto typed = windowList->copyWindowInfo(WindowListOption::all);
    ASSERT_TRUE(typed);
    PropertyListArray raw = entries();
    // Both reads must agree on the number of entries before they are compared one by one.
    ASSERT_EQ(raw.size(), typed->size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Reading an entry and writing it again gives the entry the window server handed over.
        EXPECT_EQ(PropertyListValue((*typed)[i].dictionary()), raw[i]);
    }
    // The first entry must hold a number, an owner name and bounds that read as a rectangle.
    const PropertyListDictionary first = *raw.front().asDictionary();
    EXPECT_TRUE(first.at(WindowInfoKey::number).asInteger());
    EXPECT_TRUE(first.at(WindowInfoKey::ownerName).asString());
    EXPECT_TRUE(rectFromDictionary(first.at(WindowInfoKey::bounds)));
}

TEST_F(SimWindowListTest, TheListFailsOrIsNoListOfDictionaries) {
    world->setWindowListFault(SimWindowListFault::noList);
    // With noList neither read yields anything.
    EXPECT_FALSE(windowList->copyWindowInfoList(WindowListOption::all));
    EXPECT_FALSE(windowList->copyWindowInfo(WindowListOption::all));

    world->setWindowListFault(SimWindowListFault::notAList);
    auto notAList = windowList->copyWindowInfoList(WindowListOption::all);
    ASSERT_TRUE(notAList);
    // notAList hands over a non-empty dictionary in place of the array, and the typed read refuses
    // it.
    EXPECT_FALSE(notAList->asDictionary().value_or(PropertyListDictionary{}).empty());
    EXPECT_FALSE(windowList->copyWindowInfo(WindowListOption::all));

    world->setWindowListFault(SimWindowListFault::entryOfAnotherKind);
    // Only the last entry is of another kind, yet the typed read fails for the whole list, not
    // just that entry.
    EXPECT_FALSE(entries().back().asDictionary());
    EXPECT_FALSE(windowList->copyWindowInfo(WindowListOption::all));

    world->setWindowListFault(SimWindowListFault::none);
    // Setting the fault back to none restores the typed read.
    EXPECT_TRUE(windowList->copyWindowInfo(WindowListOption::all));
    // The world's own view is never affected.
    EXPECT_FALSE(world->screen().windows.empty());
}

TEST_F(SimWindowListTest, KeysGoMissingOrMistypedInOneWindowOrInEvery) {
    SimWindowNumber first = static_cast<SimWindowNumber>(
        *entries().front().asDictionary()->at(WindowInfoKey::number).asInteger());
    // The owner name is mistyped in the first window only, the layer in every window, and alpha
    // goes missing everywhere.
    world->setWindowKeyFault(WindowInfoKey::ownerName, SimWindowKeyFault::mistyped, first);
    world->setWindowKeyFault(WindowInfoKey::layer, SimWindowKeyFault::mistyped);
    world->setWindowKeyFault(WindowInfoKey::alpha, SimWindowKeyFault::missing);
    for (const PropertyListValue& value : entries()) {
        const PropertyListDictionary entry = *value.asDictionary();
        EXPECT_FALSE(entry.count(WindowInfoKey::alpha));
        // A mistyped layer arrives as a string.
        EXPECT_TRUE(entry.at(WindowInfoKey::layer).asString());
        bool isFirst =
            entry.count(WindowInfoKey::number) && entry.at(WindowInfoKey::number).asInteger() == first;
        EXPECT_EQ(entry.at(WindowInfoKey::ownerName).asString().has_value(), !isFirst);
    }
    // A later fault for the same key and window replaces the earlier one; clearing ends them all.
    world->setWindowKeyFault(WindowInfoKey::layer, SimWindowKeyFault::missing);
    EXPECT_FALSE(entries().front().asDictionary()->count(WindowInfoKey::layer));
    // After clearing, every typed entry has its layer, alpha and owner name again.
    world->clearWindowKeyFaults();
    std::vector<WindowInfo> cleared = *windowList->copyWindowInfo(WindowListOption::all);
    for (const WindowInfo& info : cleared) {
        EXPECT_TRUE(info.layer && info.alpha && info.ownerName);
    }
}

}  // namespace sim_window_list_test
}  // namespace
}  // namespace ombrix
