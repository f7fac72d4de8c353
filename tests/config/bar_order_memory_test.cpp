/*
 * Tests BarOrderMemory, which keeps an ordered list of distinct strings in defaults under
 * kOrderKey, capped at kCapacity. Loading drops repeats and anything past the cap without
 * rewriting the store. record merges a reading, and writes and notifies only when the order
 * changes; setOrder notifies without writing. The fixture's remembering seeds the stored array,
 * clears the write log and builds a fresh memory.
 */
#include "config/bar_order_memory.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "defaults_fixture.h"

namespace ombrix {
namespace {
namespace bar_order_memory_test {

using Strings = std::vector<std::string>;
using testing::ChangeCount;

// Makes "s0" up to "s" followed by count - 1, with the prefix given.
Strings numbered(std::size_t count, const std::string& prefix = "s") {
    Strings result;
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(prefix + std::to_string(i));
    }
    return result;
}

PropertyListArray stored(const Strings& strings) {
    return PropertyListArray(strings.begin(), strings.end());
}

class BarOrderMemoryTest : public testing::DefaultsTest {
protected:
    // Each call replaces the previous memory, so every case starts from its seeded array.
    BarOrderMemory& remembering(const Strings& order) {
        store().set(BarOrderMemory::kOrderKey, stored(order));
        takeWrites();
        memory_ = std::make_unique<BarOrderMemory>(defaults());
        return *memory_;
    }

private:
    std::unique_ptr<BarOrderMemory> memory_;
};

TEST_F(BarOrderMemoryTest, TheStoredOrderIsReadWithoutRepeatsAndAtMostFiveHundredAndNotCorrected) {
    struct Case {
        const char* name;
        PropertyListValue stored;
        Strings expected;
    };
    Strings sixHundred = numbered(600);
    // In the third case, the inserted repeat of s0 is dropped first, leaving s0 to s500, and the
    // cap then cuts the list to s0 to s499. A non-string member or a non-array yields an empty
    // order.
    const Case cases[] = {
        {"repeats", stored({"a", "b", "a", "c"}), {"a", "b", "c"}},
        {"too many", stored(sixHundred), Strings(sixHundred.begin(), sixHundred.begin() + 500)},
        {"repeats before the cap count once", stored([] {
             Strings s = numbered(501);
             s.insert(s.begin() + 1, "s0");
             return s;
         }()),
         numbered(500)},
        {"not all strings", PropertyListArray{"a", 1}, {}},
        {"not an array", PropertyListValue("a"), {}},
    };
    for (const Case& c : cases) {
        store().set(BarOrderMemory::kOrderKey, c.stored);
        takeWrites();
        BarOrderMemory memory(defaults());
        EXPECT_EQ(memory.order(), c.expected) << c.name;
        EXPECT_TRUE(takeWrites().empty()) << c.name;
        // The raw stored value is untouched even when the order read from it differs.
        EXPECT_EQ(store().object(BarOrderMemory::kOrderKey), c.stored) << c.name;
    }
}

TEST_F(BarOrderMemoryTest, ARecordingMergesIntoTheMemoryAndIsStoredOnlyWhenItChanges) {
    struct Case {
        Strings remembered;
        Strings reading;
        Strings expected;
    };
    // The reading's strings keep the reading's relative order. In the third case B and D, missing
    // from the reading, follow A as in memory, before the new E.
    const Case cases[] = {
        {{"a", "b", "c"}, {"c", "a"}, {"c", "a", "b"}},
        {{"a", "b"}, {"x"}, {"a", "b", "x"}},
        {{"A", "B", "C", "D"}, {"C", "A", "E"}, {"C", "A", "B", "D", "E"}},
        {{"A", "B"}, {"X", "B", "Y", "A"}, {"X", "B", "Y", "A"}},
        {{}, {"a", "b", "a"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        BarOrderMemory& memory = remembering(c.remembered);
        ChangeCount changes([&] { memory.order(); });
        memory.record(c.reading);
        EXPECT_EQ(memory.order(), c.expected);
        // Each record that changes the order notifies once and writes the key once.
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(takeWrites(), (Strings{BarOrderMemory::kOrderKey}));
        EXPECT_EQ(store().stringArray(BarOrderMemory::kOrderKey), c.expected);
    }
}

TEST_F(BarOrderMemoryTest, AnEmptyOrUnchangingReadingLeavesTheMemoryAndTheStoreAlone) {
    // The stored array holds a repeat, so any write would show.
    BarOrderMemory& memory = remembering({"a", "b", "a"});
    ChangeCount changes([&] { memory.order(); });
    memory.record({});
    // A reading that already matches the memory's order, or a subset of it in place, changes
    // nothing.
    memory.record({"a", "b"});
    memory.record({"b"});
    EXPECT_EQ(memory.order(), (Strings{"a", "b"}));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(takeWrites().empty());
}

TEST_F(BarOrderMemoryTest, AtTheCapANewLastStringIsDroppedAndAnEarlierOnePushesTheLastOut) {
    const Strings full = numbered(BarOrderMemory::kCapacity);
    BarOrderMemory& memory = remembering(full);

    // At capacity, a merge that would put the new string last cuts it away, leaving the order as
    // it was, so nothing is written.
    memory.record({"new"});
    EXPECT_EQ(memory.order(), full);
    EXPECT_TRUE(takeWrites().empty());

    // Placing "new" before s250 inserts it at index 250, and the cap then cuts s499, leaving s498
    // last.
    memory.record({"new", "s250"});
    ASSERT_EQ(memory.order().size(), BarOrderMemory::kCapacity);
    EXPECT_EQ(memory.order()[250], "new");
    EXPECT_EQ(memory.order()[251], "s250");
    EXPECT_EQ(memory.order().back(), "s498");
    EXPECT_EQ(takeWrites(), (Strings{BarOrderMemory::kOrderKey}));
}

TEST_F(BarOrderMemoryTest, SettingTheOrderNotifiesOnlyADifferentOneAndWritesNothing) {
    BarOrderMemory& memory = remembering({"a"});
    ChangeCount changes([&] { memory.order(); });
    // An equal order sends no notice; setOrder never writes to the store.
    memory.setOrder({"a"});
    memory.setOrder({"b", "a"});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(takeWrites().empty());
}

}  // namespace bar_order_memory_test
}  // namespace
}  // namespace ombrix
