/*
 * Tests the system item ledger's rules and its store in defaults. SystemItemLedger maps unit keys
 * to entries holding an order, a stale flag, absent UTC day numbers and an optional not-there
 * time. updateLedger folds a Reading into those entries, isPresent answers for one key at a given
 * time, orderedKeys sorts the keys, and settingState interprets a preference value's text.
 * SystemItemLedgerStore loads the ledger from one defaults key as JSON, writes back only on a real
 * change and notifies observers of ledger().
 */
#include <gtest/gtest.h>

#include <memory>

#include "catalog/system_item_ledger.h"
#include "catalog/system_item_ledger_store.h"
#include "runtime/observation.h"
#include "runtime/user_defaults.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace system_item_ledger_test {

using Entry = SystemItemLedger::Entry;
using Reading = SystemItemLedger::Reading;

// 2026-01-15 09:00:00 UTC, on day 20468 since 1970.
constexpr Date kMorning = Date::fromTimeIntervalSince1970(1'768'467'600);
// Readings at kMorning fall on this day, so the absent-day expectations use it.
constexpr int64_t kDay = 20468;

Reading ledgerReading(std::vector<std::string> seen, bool isFree, Date at = kMorning) {
    Reading r;
    r.seen = std::move(seen);
    r.isFree = isFree;
    r.at = at;
    return r;
}

TEST(SystemItemLedgerTest, EmptyLedger) {
    SystemItemLedger ledger;
    // An unknown key counts as present even when skipping stale.
    EXPECT_TRUE(ledger.isPresent("system:wifi", true, kMorning));
    EXPECT_TRUE(ledger.orderedKeys().empty());
    // With no prior orders, new keys take consecutive orders from 0 in reading order.
    ledger.updateLedger(ledgerReading({"system:wifi", "system:sound"}, false));
    EXPECT_EQ(ledger.entries.at("system:wifi").order, 0);
    EXPECT_EQ(ledger.entries.at("system:sound").order, 1);
}

TEST(SystemItemLedgerTest, UpdateLedger) {
    // A stale entry with the previous day absent and a not-there time 5 s earlier, so a refresh
    // must clear all three.
    const Entry missed{3, true, {kDay - 1}, kMorning - seconds(5)};
    struct Case {
        const char* what;
        std::map<std::string, Entry> before;
        Reading reading;
        std::map<std::string, Entry> after;
    };
    Reading offAndSeen = ledgerReading({"system:sound"}, false);
    offAndSeen.offInSettings = {"system:wifi", "system:sound"};
    Reading freeWithSetting = ledgerReading({"system:sound"}, true);
    freeWithSetting.withSetting = {"system:wifi"};
    // In the first case the new key gets one past the highest known order (3 + 1 = 4). In the free
    // cases only seen keys are renumbered from 0. An unseen entry takes the reading's day and its
    // time as notThereAt, and a second, different absent day forgets it.
    const Case cases[] = {
        {"a non-free reading keeps a known order, refreshes the entry and appends a new key",
         {{"system:wifi", missed}},
         ledgerReading({"system:sound", "system:wifi"}, false),
         {{"system:wifi", {3, false, {}, std::nullopt}}, {"system:sound", {4, false, {}, std::nullopt}}}},
        {"a free reading orders by position; an unseen entry keeps its order and goes stale",
         {{"system:wifi", {5, false, {}, {}}},
          {"system:sound", {9, false, {}, {}}},
          {"system:battery", {0, false, {}, {}}}},
         ledgerReading({"system:wifi", "system:sound"}, true),
         {{"system:wifi", {0, false, {}, {}}},
          {"system:sound", {1, false, {}, {}}},
          {"system:battery", {0, true, {kDay}, kMorning}}}},
        {"a second free miss on the same day adds no day",
         {{"system:wifi", {2, true, {kDay}, kMorning - seconds(60)}}},
         ledgerReading({}, true),
         {{"system:wifi", {2, true, {kDay}, kMorning}}}},
        {"a free miss on another day forgets the entry",
         {{"system:wifi", {2, true, {kDay - 1}, kMorning - seconds(86400)}}},
         ledgerReading({}, true),
         {}},
        {"an item with a visibility setting goes stale but collects no day",
         {{"system:wifi", {0, false, {}, {}}}},
         freeWithSetting,
         {{"system:wifi", {0, true, {}, kMorning}}, {"system:sound", {0, false, {}, {}}}}},
        {"switched off and unseen is removed even from a non-free reading; seen is kept",
         {{"system:wifi", {0, false, {}, {}}}, {"system:sound", {1, true, {kDay}, kMorning}}},
         offAndSeen,
         {{"system:sound", {1, false, {}, {}}}}},
    };
    for (const Case& c : cases) {
        SystemItemLedger ledger{c.before};
        ledger.updateLedger(c.reading);
        EXPECT_EQ(ledger.entries, c.after) << c.what;
    }
}

TEST(SystemItemLedgerTest, DayNumbersAreWholeUtcDays) {
    SystemItemLedger ledger{{{"system:wifi", {0, false, {}, {}}}}};
    // One second before midnight UTC and the midnight after are two days: the second miss forgets it.
    const Date lastSecond = Date::fromTimeIntervalSince1970(static_cast<double>((kDay + 1) * 86400 - 1));
    ledger.updateLedger(ledgerReading({}, true, lastSecond));
    EXPECT_EQ(ledger.entries.at("system:wifi").absentDays, std::vector<int64_t>{kDay});
    ledger.updateLedger(ledgerReading({}, true, lastSecond + seconds(1)));
    // Two different absent days remove the entry.
    EXPECT_TRUE(ledger.entries.empty());
}

TEST(SystemItemLedgerTest, IsPresent) {
    struct Case {
        const char* what;
        Entry entry;
        bool skippingStale;
        Duration after;
        bool present;
    };
    // An entry with a not-there time is absent at any moment before notThereAt + 60 s, including
    // moments before notThereAt, and present from exactly 60 s on. The stale flag matters only
    // when skipping stale.
    const Case cases[] = {
        {"59 s after not there", {0, false, {}, kMorning}, false, seconds(59), false},
        {"60 s after not there", {0, false, {}, kMorning}, false, seconds(60), true},
        {"before not there", {0, false, {}, kMorning}, false, seconds(-10), false},
        {"stale, skipping stale", {0, true, {}, kMorning}, true, seconds(60), false},
        {"stale, not skipping", {0, true, {}, kMorning}, false, seconds(60), true},
        {"stale without a date, skipping", {0, true, {}, std::nullopt}, true, seconds(0), false},
        {"fresh", {0, false, {}, std::nullopt}, true, seconds(0), true},
    };
    for (const Case& c : cases) {
        SystemItemLedger ledger{{{"system:wifi", c.entry}}};
        EXPECT_EQ(ledger.isPresent("system:wifi", c.skippingStale, kMorning + c.after), c.present) << c.what;
        // A key not in the ledger is always present.
        EXPECT_TRUE(ledger.isPresent("system:other", true, kMorning)) << c.what;
    }
}

TEST(SystemItemLedgerTest, OrderedKeysByOrderThenKey) {
    // Sorted by order, with the key breaking ties. Sound at -1 comes first, then battery and wifi,
    // both at 0, battery first by name; clock at 7 comes last. The stale flag plays no part.
    SystemItemLedger ledger{{{"system:wifi", {0, false, {}, {}}},
                             {"system:battery", {0, true, {}, {}}},
                             {"system:sound", {-1, false, {}, {}}},
                             {"system:clock", {7, false, {}, {}}}}};
    EXPECT_EQ(ledger.orderedKeys(),
              (std::vector<std::string>{"system:sound", "system:battery", "system:wifi", "system:clock"}));
}

TEST(SystemItemLedgerTest, SettingState) {
    struct Case {
        std::optional<std::string> value;
        std::optional<bool> state;
    };
    // Only "8" gives true. "(missing)" and no value give nullopt, and every other text listed
    // gives false.
    const Case cases[] = {{"8", true},
                          {"2", false},
                          {"0", false},
                          {"", false},
                          {"(missing)", std::nullopt},
                          {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(SystemItemLedger::settingState(c.value), c.state) << c.value.value_or("none");
    }
}

class SystemItemLedgerStoreTest : public testing::RuntimeTest {
protected:
    // A real UserDefaults under the runtime's home, so the test can inspect and overwrite the
    // stored bytes.
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>("com.velmorn.ombrix", runtime().home() / "Library/Preferences");

    void store(const std::string& text) {
        defaults->set(SystemItemLedgerStore::kDefaultsKey, Data(text.begin(), text.end()));
    }
    std::string stored() const {
        std::optional<Data> data = defaults->data(SystemItemLedgerStore::kDefaultsKey);
        return data ? std::string(data->begin(), data->end()) : std::string("(none)");
    }
};

TEST_F(SystemItemLedgerStoreTest, SavesOnlyChangesAndReadsThemBack) {
    SystemItemLedgerStore ledgers(defaults);
    EXPECT_TRUE(ledgers.ledger().entries.empty());

    SystemItemLedger ledger{
        {{"system:wifi", {2, true, {kDay}, kMorning}}, {"system:sound", {0, false, {}, {}}}}};
    int changes = 0;
    // Counts changes to what ledger() returns; the first save makes one.
    Subscription loop = observeContinuously([&] { (void)ledgers.ledger(); }, [&] { ++changes; });
    ledgers.save(ledger);
    runUntilIdle();
    EXPECT_EQ(changes, 1);
    const std::string written = stored();

    // An equal ledger writes nothing and notifies nobody.
    store("overwritten by the test");
    ledgers.save(ledger);
    ledgers.setLedger(ledger);
    runUntilIdle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(stored(), "overwritten by the test");

    // Restoring the first save's bytes and loading them in a new store shows they round-trip.
    store(written);
    SystemItemLedgerStore reloaded(defaults);
    EXPECT_EQ(reloaded.ledger(), ledger);
}

TEST_F(SystemItemLedgerStoreTest, UndecodableDocumentsLoadEmptyAndStayStored) {
    // Each document fails as a whole. Causes include a missing absentDays, a wrongly typed field
    // in any entry (even next to a valid one), a non-integer day, a non-date notThereAt, entries
    // that are not an object, and no entries at all.
    const char* documents[] = {
        "not json",
        R"({"entries":{"system:wifi":{"order":0,"isStale":false}}})",
        R"({"entries":{"system:wifi":{"order":0,"isStale":false,"absentDays":[]},"system:x":{"order":"1","isStale":false,"absentDays":[]}}})",
        R"({"entries":{"system:wifi":{"order":0,"isStale":0,"absentDays":[]}}})",
        R"({"entries":{"system:wifi":{"order":0,"isStale":false,"absentDays":[1.5]}}})",
        R"({"entries":{"system:wifi":{"order":0,"isStale":false,"absentDays":[],"notThereAt":"today"}}})",
        R"({"entries":[]})",
        R"({})",
    };
    for (const char* document : documents) {
        store(document);
        SystemItemLedgerStore ledgers(defaults);
        EXPECT_TRUE(ledgers.ledger().entries.empty()) << document;
        // A failed load never rewrites what is stored.
        EXPECT_EQ(stored(), document);
    }
    // An unknown entry field and a top-level version are ignored, and a missing notThereAt decodes
    // as nullopt.
    store(
        R"({"entries":{"system:wifi":{"order":4,"isStale":true,"absentDays":[20468],"extra":1}},"version":2})");
    SystemItemLedgerStore ledgers(defaults);
    EXPECT_EQ(ledgers.ledger().entries.at("system:wifi"), (Entry{4, true, {20468}, std::nullopt}));
}

}  // namespace system_item_ledger_test
}  // namespace
}  // namespace ombrix
