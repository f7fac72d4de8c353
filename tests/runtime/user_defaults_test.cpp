/*
 * Tests UserDefaults, a key-value store for one domain persisted as a JSON file in a preferences
 * folder under a temporary home. The tests show that each changing write reaches the file before
 * set returns, with keys sorted and typed values wrapped so that they reload as the same kind.
 * Unreadable files are renamed aside with a numbered suffix and logged. Observers are called
 * asynchronously on the main loop or on a given executor, and reload reports the keys that differ
 * from memory. The fixture owns a TestRuntime, so runUntilIdle delivers pending observer calls.
 */
#include "runtime/user_defaults.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/files.h"
#include "runtime/main_thread.h"
#include "runtime/serial_queue.h"
#include "runtime/subscription.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace user_defaults_test {

// The domain names the file: the fixture's file() is the domain followed by ".json".
constexpr const char* kDomain = "com.velmorn.ombrix";

// 2026-01-15T09:00:00.123Z
const Date kDefaultsDate = Date::fromTimeIntervalSince1970(1'768'467'600) + std::chrono::milliseconds(123);

// Each test gets a fresh temporary home; the preferences folder does not exist until something
// writes it.
class UserDefaultsTest : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return home_.path() / "Library" / "Preferences"; }
    std::filesystem::path file() const { return folder() / (std::string(kDomain) + ".json"); }

    std::string fileText(const std::filesystem::path& path) const {
        // Reads at most 1 MiB; a failed read gives "(unreadable)", so an expectation shows that
        // text instead of failing here.
        return readFile(path, 1 << 20).bytes.value_or("(unreadable)");
    }
    void writeText(const std::filesystem::path& path, const std::string& text) const {
        ASSERT_TRUE(makeFolders(path.parent_path()));
        // Writes raw bytes without going through UserDefaults, standing in for another writer or a
        // damaged file.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Observers are called on the main loop, which the test drives.
    testing::TestRuntime runtime_;
    testing::TempDir home_;
    // Captures log entries so tests can check the corrupt-file error while keeping stderr quiet.
    testing::LogCapture log_{/*silenceStderr=*/true};
};

TEST_F(UserDefaultsTest, EveryKindRoundTripsThroughTheFile) {
    const PropertyListDictionary stored = {
        {"ox.bool", true},
        {"ox.integer", int64_t{1} << 40},
        {"ox.real", 1.0},
        {"ox.string", "Yeniden Adlandır"},
        {"ox.data", Data{0, 1, 254, 255}},
        {"ox.date", kDefaultsDate},
        {"ox.array", PropertyListArray{"b", "a"}},
        {"ox.dictionary", PropertyListDictionary{{"k", PropertyListArray{1.5, false}}}},
    };
    {
        // The first set creates the missing folder; leaving the block ends this instance before a
        // fresh one reads the file.
        UserDefaults defaults(kDomain, folder());  // the folder does not exist yet
        for (const auto& [key, value] : stored) {
            defaults.set(key, value);
        }
    }
    UserDefaults fresh(kDomain, folder());
    EXPECT_EQ(fresh.dictionaryRepresentation(), stored);
    EXPECT_EQ(fresh.real("ox.real"), 1.0);
    // A stored real is not readable as an integer, even when its value is whole.
    EXPECT_FALSE(fresh.integer("ox.real").has_value()) << "1.0 stays a real";
    EXPECT_EQ(fresh.date("ox.date")->iso8601(), "2026-01-15T09:00:00.123Z");
    EXPECT_EQ(fresh.stringArray("ox.array"), (std::vector<std::string>{"b", "a"}));
    // keys() comes back sorted, so "ox.array" is first.
    EXPECT_EQ(fresh.keys().front(), "ox.array");
}

TEST_F(UserDefaultsTest, TypedReadsOfAnotherKindGiveNone) {
    UserDefaults defaults(kDomain, folder());
    defaults.set("bool", true);
    defaults.set("integer", 3);
    defaults.set("real", 2.5);
    defaults.set("string", "3");
    defaults.set("data", Data{3});
    defaults.set("date", kDefaultsDate);
    defaults.set("array", PropertyListArray{"a", 3});
    defaults.set("dictionary", PropertyListDictionary{{"a", 3}});

    struct Case {
        std::string key;
        bool isBool, isInteger, isReal, isString, isData, isDate, isArray, isDictionary, isStringArray;
    };
    // Each flag says which typed read should succeed: an integer also reads as a real, and
    // stringArray needs every element to be a string.
    const std::vector<Case> cases = {
        {"bool", true, false, false, false, false, false, false, false, false},
        {"integer", false, true, true, false, false, false, false, false, false},
        {"real", false, false, true, false, false, false, false, false, false},
        {"string", false, false, false, true, false, false, false, false, false},
        {"data", false, false, false, false, true, false, false, false, false},
        {"date", false, false, false, false, false, true, false, false, false},
        {"array", false, false, false, false, false, false, true, false, false},  // not all strings
        {"dictionary", false, false, false, false, false, false, false, true, false},
        {"absent", false, false, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolValue(c.key).has_value(), c.isBool);
        EXPECT_EQ(defaults.integer(c.key).has_value(), c.isInteger);
        EXPECT_EQ(defaults.real(c.key).has_value(), c.isReal);
        EXPECT_EQ(defaults.string(c.key).has_value(), c.isString);
        EXPECT_EQ(defaults.data(c.key).has_value(), c.isData);
        EXPECT_EQ(defaults.date(c.key).has_value(), c.isDate);
        EXPECT_EQ(defaults.array(c.key).has_value(), c.isArray);
        EXPECT_EQ(defaults.dictionary(c.key).has_value(), c.isDictionary);
        EXPECT_EQ(defaults.stringArray(c.key).has_value(), c.isStringArray);
        // object returns a value of any kind and is empty only when the key is absent.
        EXPECT_EQ(defaults.object(c.key).has_value(), c.key != "absent");
    }
}

TEST_F(UserDefaultsTest, FileIsCompactJsonWithSortedKeys) {
    UserDefaults defaults(kDomain, folder());
    defaults.set("ox.b", 1.0);
    defaults.set("ox.a", Data{'f', 'o', 'o'});
    // Keys appear in sorted order, the real keeps its ".0" so it reloads as a real, and data is
    // wrapped in a "$data" object holding its bytes as text.
    EXPECT_EQ(fileText(file()), R"({"ox.a":{"$data":"Zm9v"},"ox.b":1.0})");
}

// An unparsable file is renamed to ".corrupt-1" and logged once as an error in "app"; a later
// unparsable file gets ".corrupt-2" because the first name is taken.
TEST_F(UserDefaultsTest, CorruptFilesAreKeptAsideAndNeverOverwritten) {
    writeText(file(), "{\"ox.a\": tru");
    {
        UserDefaults defaults(kDomain, folder());
        EXPECT_TRUE(defaults.keys().empty());
        EXPECT_TRUE(log_.logged("corrupt-1"));
        EXPECT_EQ(
            log_.count([](const LogEntry& e) { return e.level == LogLevel::error && e.category == "app"; }),
            1u);
        EXPECT_FALSE(std::filesystem::exists(file()));
        defaults.set("ox.a", true);  // a later write makes a fresh file
        EXPECT_EQ(fileText(file()), R"({"ox.a":true})");
    }

    writeText(file(), "[\"top level is not an object\"]");
    UserDefaults second(kDomain, folder());
    EXPECT_TRUE(second.keys().empty());
    EXPECT_EQ(fileText(folder() / "com.velmorn.ombrix.json.corrupt-1"), "{\"ox.a\": tru");
    EXPECT_EQ(fileText(folder() / "com.velmorn.ombrix.json.corrupt-2"), "[\"top level is not an object\"]");
}

TEST_F(UserDefaultsTest, UnreadableAndEmptyFilesAreKeptAsideToo) {
    // An empty file is treated as corrupt and moved aside as well.
    writeText(file(), "");
    UserDefaults empty(kDomain, folder());
    EXPECT_TRUE(std::filesystem::exists(folder() / "com.velmorn.ombrix.json.corrupt-1"));

    // A folder at the file's path is renamed aside whole, and a later write creates a proper file
    // in its place.
    std::filesystem::create_directories(folder() / "other.json");  // a folder where the file should be
    UserDefaults other("other", folder());
    EXPECT_TRUE(other.keys().empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder() / "other.json.corrupt-1"));
    other.set("k", 1);
    EXPECT_EQ(fileText(folder() / "other.json"), R"({"k":1})");
}

// Setting an equal value or removing an absent key neither writes the file nor notifies; the
// hand-written marker would disappear on any rewrite.
TEST_F(UserDefaultsTest, WritingTheStoredValueAgainDoesNotRewriteOrNotify) {
    UserDefaults defaults(kDomain, folder());
    std::vector<std::string> changed;
    Subscription observing = defaults.addObserver([&](const std::string& key) { changed.push_back(key); });

    defaults.set("ox.a", PropertyListArray{"x"});
    // Marks the file, so a rewrite would show.
    writeText(file(), R"({"ox.a":["x"],"marker":true})");
    defaults.set("ox.a", PropertyListArray{"x"});
    defaults.remove("ox.absent");
    runtime_.runUntilIdle();
    EXPECT_EQ(fileText(file()), R"({"ox.a":["x"],"marker":true})");
    EXPECT_EQ(changed, (std::vector<std::string>{"ox.a"}));

    // Changing the kind from array to integer is a change, so the three notifications are the
    // first set, this set and the remove; removing the last key leaves "{}".
    defaults.set("ox.a", 1);  // another kind is a change
    defaults.remove("ox.a");
    runtime_.runUntilIdle();
    EXPECT_EQ(changed, (std::vector<std::string>{"ox.a", "ox.a", "ox.a"}));
    EXPECT_EQ(fileText(file()), "{}");
}

// Notifications are posted to the main loop; each observer reads the value when it runs, so both
// calls see 5.
TEST_F(UserDefaultsTest, ObserversRunOnTheMainLoopNotOnTheWriterAndReadTheValueThen) {
    UserDefaults defaults(kDomain, folder());
    struct Seen {
        std::string key;
        std::optional<int64_t> value;
        bool onMainThread;
    };
    std::vector<Seen> seen;
    Subscription observing = defaults.addObserver([&](const std::string& key) {
        seen.push_back({key, defaults.integer(key), isMainThread()});
    });
    std::thread([&] {
        defaults.set("ox.count", 4);
        defaults.set("ox.count", 5);
    }).join();
    EXPECT_TRUE(seen.empty());  // nothing ran on the writing thread

    runtime_.runUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.key, "ox.count");
        EXPECT_EQ(s.value, 5);  // read when the observer runs, after both changes
        EXPECT_TRUE(s.onMainThread);
    }
}

// Cancelling also stops a call that was already posted, and dropping a Subscription ends it the
// same way.
TEST_F(UserDefaultsTest, AnEndedObserverIsNeverCalledAgainNotEvenForAnEarlierChange) {
    UserDefaults defaults(kDomain, folder());
    int calls = 0;
    Subscription observing = defaults.addObserver([&](const std::string&) { ++calls; });
    defaults.set("ox.count", 4);
    observing.cancel();  // the change's call is on its way to the main loop
    defaults.set("ox.count", 5);
    runtime_.runUntilIdle();
    EXPECT_EQ(calls, 0);

    {
        Subscription dropped = defaults.addObserver([&](const std::string&) { ++calls; });
        defaults.set("ox.count", 6);
    }
    runtime_.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

// With the queue's executor, the observer call is queued as a job behind "job before"; the
// expected order has it run before main-loop work posted after the set and before "job after".
TEST_F(UserDefaultsTest, AnObserverOfCodeOnASerialQueueRunsAsAJobOfThatQueue) {
    UserDefaults defaults(kDomain, folder());
    SerialQueue queue("com.velmorn.ombrix.item-images");
    std::vector<std::string> order;
    Subscription observing = defaults.addObserver(
        [&](const std::string& key) { order.push_back("observer " + key); }, queue.executor());
    queue.async([&] { order.push_back("job before"); });
    defaults.set("ox.count", 1);
    runtime_.mainLoop().post([&] { order.push_back("main loop work"); });
    queue.async([&] { order.push_back("job after"); });
    runtime_.runUntilIdle();
    EXPECT_EQ(order,
              (std::vector<std::string>{"job before", "observer ox.count", "main loop work", "job after"}));
}

// reload compares the file with memory and notifies added, changed and removed keys, but not
// "ox.kept"; the list is sorted because only the set of keys is checked.
TEST_F(UserDefaultsTest, ReloadReadsAnotherWriterAndNotifiesChangedKeys) {
    UserDefaults defaults(kDomain, folder());
    defaults.set("ox.kept", "same");
    defaults.set("ox.changed", 1);
    defaults.set("ox.removed", 1);
    std::vector<std::string> changed;
    Subscription observing = defaults.addObserver([&](const std::string& key) { changed.push_back(key); });

    writeText(file(), R"({"ox.added":true,"ox.changed":2,"ox.kept":"same"})");
    defaults.reload();
    runtime_.runUntilIdle();
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"ox.added", "ox.changed", "ox.removed"}));
    EXPECT_EQ(defaults.integer("ox.changed"), 2);
    EXPECT_FALSE(defaults.object("ox.removed").has_value());
}

// Saving another key or reloading the same file must leave stored values as they are.
TEST_F(UserDefaultsTest, StoredValuesSurviveOtherSavesAndReloadsUnchanged) {
    // A NaN real is written as a "$real" string and a date as "$date" seconds with a fraction.
    const std::string stored = R"({"d":{"$date":3000000002.371997},"k":{"$real":"nan"}})";
    writeText(file(), stored);
    UserDefaults defaults(kDomain, folder());
    std::vector<std::string> changed;
    Subscription observing = defaults.addObserver([&](const std::string& key) { changed.push_back(key); });

    defaults.reload();
    // Setting NaN again and setting the date read back count as no change, so the file stays byte
    // for byte the same.
    defaults.set("k", std::numeric_limits<double>::quiet_NaN());
    defaults.set("d", *defaults.date("d"));
    EXPECT_EQ(fileText(file()), stored);

    // The extra nanosecond does not show in the file, which keeps only ".123". The stored
    // 790160400 is 978,307,200 less than the 1,768,467,600 seconds given to kDefaultsDate.
    defaults.set("e", kDefaultsDate + std::chrono::nanoseconds(1));
    defaults.set("o", 1);
    EXPECT_EQ(fileText(file()),
              R"({"d":{"$date":3000000002.371997},"e":{"$date":790160400.123},"k":{"$real":"nan"},"o":1})");
    defaults.reload();
    runtime_.runUntilIdle();
    // Only the two sets notify; the final reload finds memory equal to the file and reports
    // nothing.
    EXPECT_EQ(changed, (std::vector<std::string>{"e", "o"}));
}

// Four threads each write ten distinct keys while reading, so 4 × 10 = 40 keys must reach the
// file.
TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    UserDefaults defaults(kDomain, folder());
    constexpr int kThreads = 4;
    constexpr int kWritesEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < kWritesEach; ++i) {
                defaults.set("ox.t" + std::to_string(t) + "." + std::to_string(i), i);
                (void)defaults.integer("ox.t0.0");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // A new instance reads only the file, so its key count shows every write was saved, not only
    // kept in memory.
    UserDefaults fresh(kDomain, folder());
    EXPECT_EQ(fresh.keys().size(), static_cast<std::size_t>(kThreads * kWritesEach));
    EXPECT_EQ(fresh.integer("ox.t3.9"), 9);
}

}  // namespace user_defaults_test
}  // namespace
}  // namespace ombrix
