// The learned open strategies, self-placing keys and undrawn records, over a fresh defaults domain on
// the virtual clock.
#include <gtest/gtest.h>

#include "opening/open_strategy_store.h"
#include "runtime/runtime.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace open_strategy_store_test {

using testing::RuntimeTest;
using Record = OpenStrategyStore::UndrawnRecord;
using Learned = std::map<std::string, OpenStrategy>;
using Strings = std::vector<std::string>;

// The unit for the day-based windows: 13 days kept and 14 dropped on load, 6 days proven and 7
// not.
constexpr Duration kDay = std::chrono::hours(24);
// Compared as a plain string; a record noted on other screens is not the same record.
const std::string kScreens = "0,0,1512,982";

// Every test calls freshDefaults before load, since defaults starts out null.
class OpenStrategyStoreTest : public RuntimeTest {
public:
    // A fresh domain per call, so that a table of cases starts every case afresh.
    std::shared_ptr<UserDefaults> freshDefaults() {
        // Incrementing domains gives each call its own directory under the runtime home, so
        // nothing stored in one case is seen by the next.
        defaults = std::make_shared<UserDefaults>("com.velmorn.ombrix",
                                                  runtime().home() / std::to_string(++domains));
        return defaults;
    }
    std::unique_ptr<OpenStrategyStore> load(HidingSystem system = HidingSystem::menuBarAgent) {
        return std::make_unique<OpenStrategyStore>(defaults, system);
    }
    Date today() const { return Runtime::current().clock().date(); }
    // Writes the JSON text as raw bytes under kUndrawnKey, the form in which storedUndrawn reads
    // it back.
    void storeUndrawn(const Json& records) {
        const std::string text = records.dump();
        defaults->set(OpenStrategyStore::kUndrawnKey, Data(text.begin(), text.end()));
    }
    // Encodes through Record::toJson, so stored fixtures match the store's own encoding exactly.
    static Json record(Date lastSeen, Strings launches = {"L1", "L2"}) {
        return Record{std::move(launches), lastSeen, kScreens}.toJson();
    }
    std::optional<Json> storedUndrawn() const {
        const std::optional<Data> data = defaults->data(OpenStrategyStore::kUndrawnKey);
        if (!data) {
            return std::nullopt;
        }
        // The stored bytes are parsed as JSON text, so tests compare parsed JSON rather than raw
        // bytes.
        return parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    }

    std::shared_ptr<UserDefaults> defaults;
    int domains = 0;
};

// Loading upgrades the stored version to at least 5. From version 4 only pressHidden entries
// survive, and the key is rewritten. A non-string value drops every entry; below 5 the key is
// rewritten empty, but at 5 it is left as stored. An unknown name, an empty key or a mixed-case
// key changes only what is loaded, never what is stored at 5.
TEST_F(OpenStrategyStoreTest, LoadsLearnedStrategiesAndUpgradesOlderFormats) {
    struct Case {
        std::string name;
        std::optional<PropertyListValue> strategies;
        std::optional<int64_t> version;
        Learned learned;
        // What the strategies key holds afterwards.
        std::optional<PropertyListValue> stored;
    };
    const PropertyListDictionary both{{"a", "revealThenClick"}, {"b", "pressHidden"}};
    const PropertyListDictionary withNumber{{"a", "pressHidden"}, {"b", 3}};
    const PropertyListDictionary pressOnly{{"b", "pressHidden"}};
    const Case cases[] = {
        {"first launch", std::nullopt, std::nullopt, {}, PropertyListDictionary{}},
        {"version 4 keeps only presses", both, 4, {{"b", OpenStrategy::pressHidden}}, pressOnly},
        {"version 5 keeps all",
         both,
         5,
         {{"a", OpenStrategy::revealThenClick}, {"b", OpenStrategy::pressHidden}},
         both},
        {"a number drops everything, rewritten below 5", withNumber, 4, {}, PropertyListDictionary{}},
        {"a number drops everything, left as stored at 5", withNumber, 5, {}, withNumber},
        {"an unknown name is skipped alone",
         PropertyListDictionary{{"a", "pressHidden"}, {"b", "teleport"}},
         5,
         {{"a", OpenStrategy::pressHidden}},
         PropertyListDictionary{{"a", "pressHidden"}, {"b", "teleport"}}},
        {"mixed-case keys are lowered",
         PropertyListDictionary{{"Com.Example.A", "revealForClick"}, {"", "pressHidden"}},
         5,
         {{"com.example.a", OpenStrategy::revealForClick}},
         PropertyListDictionary{{"Com.Example.A", "revealForClick"}, {"", "pressHidden"}}},
        {"not a dictionary", "pressHidden", 4, {}, PropertyListDictionary{}},
    };
    // Both systems run the same cases; only the key differs, the separator's carrying a
    // ".separator" suffix.
    for (const HidingSystem system : {HidingSystem::menuBarAgent, HidingSystem::separator}) {
        const std::string key =
            system == HidingSystem::menuBarAgent ? "ox.openStrategy" : "ox.openStrategy.separator";
        for (const Case& c : cases) {
            SCOPED_TRACE(key + ": " + c.name);
            freshDefaults();
            if (c.strategies) {
                defaults->set(key, *c.strategies);
            }
            if (c.version) {
                defaults->set(key + ".version", *c.version);
            }
            const auto store = load(system);
            EXPECT_EQ(store->learned(), c.learned);
            EXPECT_EQ(defaults->object(key), c.stored);
            // A missing version counts as 0, so every case expects 5 or more afterwards.
            EXPECT_EQ(defaults->integer(key + ".version"), std::max<int64_t>(c.version.value_or(0), 5));
        }
    }
}

TEST_F(OpenStrategyStoreTest, LooksUpAndRecordsUnderLowerCasedKeys) {
    freshDefaults();
    const auto store = load();
    store->record(OpenStrategy::revealThenClick, true, "Com.Example.A");
    // Keys are lowered both when recording and when looking up, so any casing finds the entry, and
    // the stored dictionary holds the lowered key.
    EXPECT_EQ(store->learned("COM.EXAMPLE.a"), OpenStrategy::revealThenClick);
    EXPECT_EQ(defaults->dictionary("ox.openStrategy"),
              (PropertyListDictionary{{"com.example.a", "revealThenClick"}}));
    EXPECT_EQ(load()->learned("com.example.a"), OpenStrategy::revealThenClick);

    // A failure forgets only the strategy that is learned.
    store->record(OpenStrategy::pressHidden, false, "com.example.a");
    EXPECT_EQ(store->learned("com.example.a"), OpenStrategy::revealThenClick);
    bool changed = false;
    // The second closure runs only when something the first one read changes. Recording the same
    // success again changes nothing, while a failure of the learned strategy removes it and fires.
    withObservationTracking([&] { (void)store->learned(); }, [&] { changed = true; });
    store->record(OpenStrategy::revealThenClick, true, "com.example.a");
    EXPECT_FALSE(changed);
    store->record(OpenStrategy::revealThenClick, false, "com.example.a");
    EXPECT_TRUE(changed);
    EXPECT_EQ(store->learned("com.example.a"), std::nullopt);
    EXPECT_EQ(defaults->dictionary("ox.openStrategy"), PropertyListDictionary{});

    // An empty key never reaches the stored data.
    store->record(OpenStrategy::pressHidden, true, "");
    store->setSelfPlacing(false, "");
    EXPECT_EQ(store->learned(""), std::nullopt);
    EXPECT_TRUE(store->rememberedKeys().empty());
}

TEST_F(OpenStrategyStoreTest, KeepsTheKeysWhoseMenusOpenAwayFromTheIcon) {
    freshDefaults();
    defaults->set("ox.openStrategy.selfPlacing", PropertyListArray{"Com.B", "", "com.a"});
    const auto store = load();
    // Stored keys are lowered and an empty one is dropped.
    EXPECT_EQ(store->selfPlacing(), (std::set<std::string>{"com.a", "com.b"}));
    // A menu that opened at its icon: the app does not place its menus itself.
    store->setSelfPlacing(true, "COM.A");
    store->setSelfPlacing(false, "Com.C");
    EXPECT_EQ(store->selfPlacing(), (std::set<std::string>{"com.b", "com.c"}));
    EXPECT_EQ(defaults->stringArray("ox.openStrategy.selfPlacing"), (Strings{"com.b", "com.c"}));

    freshDefaults();
    // A single non-string element discards the whole array on load.
    defaults->set("ox.openStrategy.selfPlacing", PropertyListArray{"com.a", 3});
    EXPECT_TRUE(load()->selfPlacing().empty());
}

// Records 13 days old are kept, while 14-day-old, future-dated and empty-keyed records are
// dropped. Any drop rewrites the stored JSON, and dropping every record removes the key. When
// nothing is dropped, the stored JSON is left exactly as it was, including unknown members.
TEST_F(OpenStrategyStoreTest, LoadsUndrawnRecordsAndDropsStaleOnes) {
    const Date now = today();
    struct Case {
        std::string name;
        Json stored;
        std::set<std::string> loaded;
        // What is stored afterwards; none when the key is removed.
        std::optional<Json> after;
    };
    const Json fresh = record(now - 13 * kDay);
    const Json old = record(now - 14 * kDay);
    const Json future = record(now + seconds(1));
    const Case cases[] = {
        {"fresh records stay untouched",
         Json{{"com.a", fresh}, {"com.b", fresh}},
         {"com.a", "com.b"},
         Json{{"com.a", fresh}, {"com.b", fresh}}},
        {"14 days old is dropped", Json{{"com.a", fresh}, {"com.b", old}}, {"com.a"}, Json{{"com.a", fresh}}},
        {"the only record dropped removes the key", Json{{"com.b", old}}, {}, std::nullopt},
        {"a record from the future is dropped",
         Json{{"com.a", fresh}, {"com.b", future}},
         {"com.a"},
         Json{{"com.a", fresh}}},
        {"an empty key is dropped", Json{{"com.a", fresh}, {"", fresh}}, {"com.a"}, Json{{"com.a", fresh}}},
        {"extra members are ignored",
         Json{{"com.a", Json{{"launches", Json::array({"L1"})},
                             {"lastSeen", 790'000'000},
                             {"screens", "s"},
                             {"note", true}}}},
         {"com.a"},
         Json{{"com.a", Json{{"launches", Json::array({"L1"})},
                             {"lastSeen", 790'000'000},
                             {"screens", "s"},
                             {"note", true}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDefaults();
        storeUndrawn(c.stored);
        const auto store = load();
        std::set<std::string> loaded;
        for (const auto& entry : store->undrawn()) {
            loaded.insert(entry.first);
        }
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(storedUndrawn(), c.after);
    }
}

TEST_F(OpenStrategyStoreTest, ReadsLastSeenAsSecondsSince2001AndLeavesUndecodableDataAsStored) {
    freshDefaults();
    // 2026-01-14 09:00:00 UTC, a day before the test clock's start.
    const double yesterday = 790'074'000;
    storeUndrawn(Json{
        {"com.a",
         Json{{"launches", Json::array({"L1", "L2"})}, {"lastSeen", yesterday}, {"screens", kScreens}}}});
    const auto store = load();
    ASSERT_TRUE(store->undrawn().contains("com.a"));
    // lastSeen is read as seconds since 2001 and written back as the same number.
    EXPECT_EQ(store->undrawn().at("com.a").lastSeen, today() - kDay);
    EXPECT_EQ(store->undrawn().at("com.a").toJson().at("lastSeen"), yesterday);

    // Text that is not JSON, is not an object, has a non-number lastSeen or has a non-string
    // launch loads nothing. Its bytes stay stored unchanged.
    for (const std::string text :
         {"not json", "[]", R"({"com.a": {"launches": ["L1"], "lastSeen": "yesterday", "screens": "s"}})",
          R"({"com.a": {"launches": [1], "lastSeen": 1, "screens": "s"}})"}) {
        SCOPED_TRACE(text);
        freshDefaults();
        defaults->set(OpenStrategyStore::kUndrawnKey, Data(text.begin(), text.end()));
        const auto unreadable = load();
        EXPECT_TRUE(unreadable->undrawn().empty());
        EXPECT_EQ(defaults->data(OpenStrategyStore::kUndrawnKey), Data(text.begin(), text.end()));
    }
}

TEST_F(OpenStrategyStoreTest, NotesUndrawnSightingsAcrossLaunches) {
    freshDefaults();
    const Date now = today();
    const auto store = load();
    // Repeats of a launch count once and only the two latest distinct launches are kept, so L1,
    // L2, L2, L3 leaves {L2, L3}.
    for (const std::string launch : {"L1", "L2", "L2", "L3"}) {
        store->noteUndrawn("Com.A", 500, kScreens, launch, now);
    }
    EXPECT_EQ(store->undrawn().at("com.a"), (Record{{"L2", "L3"}, now, kScreens}));
    // A second store loaded from the same domain sees the record, so noting it writes it through
    // at once.
    EXPECT_EQ(load()->undrawn().at("com.a"), (Record{{"L2", "L3"}, now, kScreens}));
    // Other screens start the record afresh.
    store->noteUndrawn("com.a", 500, "0,0,1920,1080", "L4", now + seconds(5));
    EXPECT_EQ(store->undrawn().at("com.a"), (Record{{"L4"}, now + seconds(5), "0,0,1920,1080"}));
    // hasUndrawnRecord lowers its key, and the undrawn key counts among the remembered keys.
    EXPECT_TRUE(store->hasUndrawnRecord("COM.A"));
    EXPECT_EQ(store->rememberedKeys(), std::set<std::string>{"com.a"});
}

// The stored record proves the icon undrawn only with two launches, screens equal to those asked
// about, and a lastSeen less than 7 days before now that is not in the future. Six days passes,
// and exactly seven does not.
TEST_F(OpenStrategyStoreTest, ProvesAnIconUndrawn) {
    const Date now = today();
    struct Case {
        std::string name;
        Strings launches;
        Date lastSeen;
        std::string screens;
        bool proven;
    };
    const Case cases[] = {
        {"2 launches, 6 days ago", {"L1", "L2"}, now - 6 * kDay, kScreens, true},
        {"exactly 7 days ago", {"L1", "L2"}, now - 7 * kDay, kScreens, false},
        {"one launch", {"L1"}, now - kDay, kScreens, false},
        {"other screens", {"L1", "L2"}, now - kDay, "0,0,800,600", false},
        {"seen in the future", {"L1", "L2"}, now + kDay, kScreens, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDefaults();
        const auto store = load();
        for (const std::string& launch : c.launches) {
            store->noteUndrawn("com.a", 1, c.screens, launch, c.lastSeen);
        }
        // Another process: only the stored record can prove it.
        EXPECT_EQ(store->isProvenUndrawn("Com.A", 500, kScreens, now), c.proven);
    }
}

// A sighting from this run, for the same pid and screens, proves on its own with one launch,
// whatever time has passed since. A different pid, different screens or an empty key do not.
TEST_F(OpenStrategyStoreTest, ThisRunsSightingProvesForTheSameProcessAndScreens) {
    freshDefaults();
    const Date now = today();
    const auto store = load();
    store->noteUndrawn("com.a", 500, kScreens, "L1", now);
    EXPECT_TRUE(store->isProvenUndrawn("com.a", 500, kScreens, now + 30 * kDay));
    EXPECT_FALSE(store->isProvenUndrawn("com.a", 501, kScreens, now));
    EXPECT_FALSE(store->isProvenUndrawn("com.a", 500, "0,0,800,600", now));
    EXPECT_FALSE(store->isProvenUndrawn("", 500, kScreens, now));
}

TEST_F(OpenStrategyStoreTest, ForgetsAnUndrawnRecordByTheKeyAsGiven) {
    freshDefaults();
    const auto store = load();
    store->noteUndrawn("com.a", 500, kScreens, "L1", today());
    store->noteUndrawn("com.b", 501, kScreens, "L1", today());
    // forgetUndrawn does not lower its key, so "Com.A" misses the stored "com.a".
    store->forgetUndrawn("Com.A");
    EXPECT_TRUE(store->hasUndrawnRecord("com.a"));
    store->forgetUndrawn("com.a");
    EXPECT_FALSE(store->hasUndrawnRecord("com.a"));
    EXPECT_EQ(storedUndrawn(), (Json{{"com.b", Record{{"L1"}, today(), kScreens}.toJson()}}));
    // Forgetting the last record removes the key instead of leaving an empty object.
    store->forgetUndrawn("com.b");
    EXPECT_EQ(defaults->object(OpenStrategyStore::kUndrawnKey), std::nullopt);
}

TEST_F(OpenStrategyStoreTest, ResetForgetsEverythingButTheVersion) {
    freshDefaults();
    const auto store = load();
    store->record(OpenStrategy::pressHidden, true, "com.a");
    store->setSelfPlacing(false, "com.b");
    store->noteUndrawn("com.c", 500, kScreens, "L1", today());
    EXPECT_EQ(store->rememberedKeys(), (std::set<std::string>{"com.a", "com.b", "com.c"}));
    // reset clears the strategies, the self-placing keys and the undrawn records in memory and in
    // defaults. It keeps the version at 5.
    store->reset();
    EXPECT_TRUE(store->rememberedKeys().empty());
    EXPECT_FALSE(store->isProvenUndrawn("com.c", 500, kScreens, today()));
    EXPECT_EQ(defaults->dictionary("ox.openStrategy"), PropertyListDictionary{});
    EXPECT_EQ(defaults->array("ox.openStrategy.selfPlacing"), PropertyListArray{});
    EXPECT_EQ(defaults->object(OpenStrategyStore::kUndrawnKey), std::nullopt);
    EXPECT_EQ(defaults->integer("ox.openStrategy.version"), 5);
}

// The other system's keys, and for the separator an undrawn record 20 days old, are snapshotted
// before the store runs. After recording, noting and reset, removing this system's three keys must
// leave the domain equal to the snapshot. So the other version stays at 4, and the separator store
// never drops the old undrawn record.
TEST_F(OpenStrategyStoreTest, EachHidingSystemKeepsToItsOwnKeys) {
    const Date now = today();
    struct Case {
        HidingSystem system;
        std::string own;
        std::string other;
    };
    for (const Case& c : {Case{HidingSystem::menuBarAgent, "ox.openStrategy", "ox.openStrategy.separator"},
                          Case{HidingSystem::separator, "ox.openStrategy.separator", "ox.openStrategy"}}) {
        SCOPED_TRACE(c.own);
        freshDefaults();
        const PropertyListDictionary others{{"com.x", "revealThenClick"}};
        defaults->set(c.other, others);
        defaults->set(c.other + ".selfPlacing", PropertyListArray{"com.y"});
        defaults->set(c.other + ".version", 4);
        if (c.system == HidingSystem::separator) {
            storeUndrawn(Json{{"com.z", record(now - 20 * kDay)}});
        }
        const PropertyListDictionary before = defaults->dictionaryRepresentation();

        const auto store = load(c.system);
        EXPECT_TRUE(store->rememberedKeys().empty());
        store->record(OpenStrategy::pressHidden, true, "com.a");
        store->setSelfPlacing(false, "com.b");
        store->noteUndrawn("com.c", 500, kScreens, "L1", now);
        store->reset();

        PropertyListDictionary after = defaults->dictionaryRepresentation();
        // These own keys must still exist after reset, empty but present, and with the version.
        for (const std::string suffix : {"", ".selfPlacing", ".version"}) {
            EXPECT_TRUE(after.contains(c.own + suffix)) << suffix;
            after.erase(c.own + suffix);
        }
        EXPECT_EQ(after, before);
    }
}

// The separator store ignores noteUndrawn entirely, so two launches prove nothing and no record
// appears.
TEST_F(OpenStrategyStoreTest, BelowMacOS27NothingIsNotedUndrawn) {
    freshDefaults();
    const auto store = load(HidingSystem::separator);
    store->noteUndrawn("com.a", 500, kScreens, "L1", today());
    store->noteUndrawn("com.a", 500, kScreens, "L2", today());
    EXPECT_FALSE(store->isProvenUndrawn("com.a", 500, kScreens, today()));
    EXPECT_FALSE(store->hasUndrawnRecord("com.a"));
    EXPECT_TRUE(store->undrawn().empty());
}

}  // namespace open_strategy_store_test
}  // namespace
}  // namespace ombrix
