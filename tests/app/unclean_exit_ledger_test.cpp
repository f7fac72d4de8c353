/*
 * Tests the ledger that spots a crash loop from launch times kept in user defaults. Each launch
 * reads a clean-exit mark. If the previous exit was unclean, the launch time is added to a list of
 * unclean exits, and the mark is then set to false until something sets it true. Only dates within
 * 600 seconds before now are kept, in ascending order. Per the cases, two listed dates make a
 * crash loop and one does not.
 */
#include "app/unclean_exit_ledger.h"

#include <gtest/gtest.h>

#include "runtime/user_defaults.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace unclean_exit_ledger_test {

using namespace UncleanExitLedger;

// A fixed start time, so every date in the tests is an offset from it.
constexpr Date kStart = Date::fromTimeIntervalSince1970(1'768'467'600);

class UncleanExitLedgerTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    UserDefaults defaults{"com.velmorn.ombrix", folder.path()};

    // Reads the stored list as dates, treating every element as a date.
    std::vector<Date> stored() {
        std::vector<Date> dates;
        for (const auto& value : defaults.array(kUncleanExitsKey).value_or(PropertyListArray{})) {
            dates.push_back(*value.asDate());
        }
        return dates;
    }
};

TEST_F(UncleanExitLedgerTest, AFirstLaunchIsNoCrashLoopAndLeavesAnEmptyListAndAnUncleanMark) {
    // There is no earlier exit to judge, so nothing is listed, but the unclean mark is still
    // written for the next launch to find.
    EXPECT_FALSE(recordLaunch(kStart, defaults));
    EXPECT_EQ(defaults.array(kUncleanExitsKey), PropertyListArray{});
    EXPECT_EQ(defaults.boolValue(kCleanExitKey), false);
}

TEST_F(UncleanExitLedgerTest, CountsLaunchesAfterUncleanExitsInsideTheWindow) {
    struct Case {
        const char* name;
        Duration secondGap;  // from the first unclean launch to the next
        bool cleanBetween;
        bool crashLoop;
        size_t listed;
    };
    const Case cases[] = {
        {"two crashes 300 s apart", seconds(300), false, true, 2},
        {"two crashes 600 s apart", seconds(600), false, false, 1},
        {"a crash, then an orderly quit", seconds(300), true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir home;
        UserDefaults d("com.velmorn.ombrix", home.path());
        // The first launch leaves the mark false, so the launch 10 s later counts as following a
        // crash and is listed at kStart+10.
        EXPECT_FALSE(recordLaunch(kStart, d));                // first launch ever, then a crash
        EXPECT_FALSE(recordLaunch(kStart + seconds(10), d));  // follows an unclean exit: listed
        if (c.cleanBetween) {
            d.set(kCleanExitKey, true);
        }
        // At +310 the two dates are 300 s apart, so both stay and make a loop. At +610 the first
        // date is exactly 600 s old and drops out. With a clean exit in between, nothing new is
        // listed.
        EXPECT_EQ(recordLaunch(kStart + seconds(10) + c.secondGap, d), c.crashLoop);
        EXPECT_EQ(d.array(kUncleanExitsKey)->size(), c.listed);
    }
}

TEST_F(UncleanExitLedgerTest, DropsDatesInTheFutureAndAtTheWindowsEdgeAndSortsTheRest) {
    // A date 5 s in the future and one exactly 600 s old are dropped, while 599 s old and now
    // itself are kept, in sorted order.
    defaults.set(kUncleanExitsKey, PropertyListArray{kStart - seconds(100), kStart + seconds(5),
                                                     kStart - seconds(600), kStart - seconds(599), kStart});
    EXPECT_EQ(recentUncleanExits(kStart, defaults),
              (std::vector<Date>{kStart - seconds(599), kStart - seconds(100), kStart}));
}

TEST_F(UncleanExitLedgerTest, StoredValuesOfTheWrongKindReadAsNothingAndAreOverwritten) {
    // One non-date element makes the whole list read as empty, valid date and all.
    defaults.set(kUncleanExitsKey, PropertyListArray{kStart - seconds(10), "yesterday"});
    defaults.set(kCleanExitKey, int64_t{0});  // not a Bool: counts as a clean previous exit
    EXPECT_EQ(recentUncleanExits(kStart, defaults), std::vector<Date>{});
    // Because the integer mark reads as a clean exit, nothing is listed; the list is rewritten
    // empty and the mark is stored as a proper false.
    EXPECT_FALSE(recordLaunch(kStart, defaults));
    EXPECT_EQ(stored(), std::vector<Date>{});
    EXPECT_EQ(defaults.boolValue(kCleanExitKey), false);

    // A value that is not a list at all is replaced, and an unclean previous exit lists this
    // launch.
    defaults.set(kUncleanExitsKey, "not a list");
    defaults.set(kCleanExitKey, false);
    EXPECT_FALSE(recordLaunch(kStart, defaults));
    EXPECT_EQ(stored(), std::vector<Date>{kStart});
}

}  // namespace unclean_exit_ledger_test
}  // namespace
}  // namespace ombrix
