/*
 * Tests KnownOwnersStore, which groups menu bar items by owner and persists the groups as a JSON
 * document in user defaults. Each owner records identity, first and last seen times, its highest
 * item count and its last drawn items. merge takes one reading's items and its time and returns
 * the keys of owners it newly added that survive the cap. owners() exposes the current map. Saves
 * are delayed and coalesced, and termination forces one. A stored document that cannot be read
 * loads as empty, stays in place, and is kept aside once at the next save. The fixture counts
 * writes to the store's key through a defaults observer, and helpers build items and read back the
 * stored text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/known_owners_document.h"
#include "catalog/known_owners_store.h"
#include "runtime/observation.h"
#include "sim/sim_world.h"
#include "support/hash_checks.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace known_owners_store_test {

using KnownOwner = KnownOwnersStore::KnownOwner;
using testing::WorldBuilder;

// 2026-01-15 09:00:00 UTC, a whole number of seconds from the reference date, so stored dates read back
// exactly.
constexpr Date kT = Date::fromTimeIntervalSince1970(1'768'467'600);

// Fields for building one MenuBarItem. drawn decides whether the item gets a frame, and a
// parentBundleID makes its owner a nested app.
struct ItemFields {
    std::optional<std::string> bundleID;
    std::string name;
    std::optional<std::string> bundlePath;
    std::optional<std::string> parentBundleID;
    std::optional<std::string> parentName;
    bool drawn = true;
    std::optional<std::string> axIdentifier;
    int64_t index = 0;
};

// Copies the fields into the owner. Only when there is a parent identifier does it invent a parent
// path from the parent name, with "Parent" when no name is given. It fixes the location to
// applications and derives the item id from the owner id, the accessibility identifier and the
// index. Drawn items get one fixed frame.
MenuBarItem item(const ItemFields& fields) {
    MenuBarItem item;
    item.owner.bundleID = fields.bundleID;
    item.owner.name = fields.name;
    item.owner.bundlePath = fields.bundlePath;
    item.owner.parentBundleID = fields.parentBundleID;
    item.owner.parentName = fields.parentName;
    if (fields.parentBundleID) {
        item.owner.parentPath = "/Applications/" + fields.parentName.value_or("Parent") + ".app";
    }
    item.owner.location = InstallLocation::applications;
    item.id = MenuBarItemKey::discriminated(item.owner.ownerID(), fields.axIdentifier, fields.index);
    item.index = fields.index;
    item.axIdentifier = fields.axIdentifier;
    if (fields.drawn) {
        item.drawnFrame = Rect{100, 0, 22, 24};
    }
    return item;
}

// A top-level app whose name equals its identifier and whose path is /Applications/<id>.app.
MenuBarItem appItem(const std::string& bundleID, int64_t index = 0, bool drawn = true) {
    return item({bundleID, bundleID, "/Applications/" + bundleID + ".app", {}, {}, drawn, {}, index});
}

class KnownOwnersStoreTest : public testing::RuntimeTest {
protected:
    // The observer counts only writes to the store's key. The lambda holds its own shared pointer
    // to the counter, and keeping the subscription as a member keeps it alive for the whole test.
    void SetUp() override {
        world = WorldBuilder().build(runtime().home());
        platform = world->platform();
        defaults = platform.standardDefaults;
        writes = std::make_shared<int>(0);
        writeObserver = defaults->addObserver([w = writes](const std::string& key) {
            if (key == KnownOwnersStore::kDefaultsKey) {
                ++*w;
            }
        });
    }
    std::shared_ptr<KnownOwnersStore> makeStore() {
        return KnownOwnersStore::make(defaults, platform.application);
    }
    // Seeds the stored document and lets the observer run, then zeroes the count so the seed is
    // not taken for a store write.
    void store(const std::string& text) {
        defaults->set(KnownOwnersStore::kDefaultsKey, Data(text.begin(), text.end()));
        runUntilIdle();
        *writes = 0;
    }
    std::optional<std::string> stored() const {
        std::optional<Data> data = defaults->data(KnownOwnersStore::kDefaultsKey);
        return data ? std::optional<std::string>(std::string(data->begin(), data->end())) : std::nullopt;
    }
    // Decodes the stored text, reading an absent value as an empty array. std::get throws if
    // decoding produced an error instead of owners.
    std::vector<KnownOwner> storedOwners() const {
        auto decoded = KnownOwnersDocument::decode(stored().value_or("[]"));
        return std::get<std::vector<KnownOwner>>(decoded);
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<int> writes;
    Subscription writeObserver;
};

// A helper nested in App.app and App itself form one owner keyed by the parent identifier. The
// top-level app represents the group, so the name and path are App's and parentBundleID is empty.
// maxItemCount counts both items.
TEST_F(KnownOwnersStoreTest, AnAppAndItsNestedHelperAreOneOwnerNamedByTheApp) {
    auto owners = makeStore();
    std::vector<MenuBarItem> items{
        item({"com.example.helper", "Helper", "/Applications/App.app/Contents/Library/LoginItems/Helper.app",
              "com.example.app", "App", true, "helper-item", 0}),
        item({"com.example.app", "App", "/Applications/App.app", {}, {}, false, {}, 0}),
    };
    EXPECT_EQ(owners->merge(items, kT), std::vector<std::string>{"com.example.app"});
    const KnownOwner& owner = owners->owners().at("com.example.app");
    EXPECT_EQ(owner.bundleID, "com.example.app");
    EXPECT_EQ(owner.parentBundleID, std::nullopt);
    EXPECT_EQ(owner.name, "App");
    EXPECT_EQ(owner.displayName, "App");
    EXPECT_EQ(owner.bundlePath, "/Applications/App.app");
    EXPECT_EQ(owner.ownerBundleIDs, (std::set<std::string>{"com.example.app", "com.example.helper"}));
    EXPECT_EQ(owner.maxItemCount, 2);
    EXPECT_EQ(owner.firstSeen, kT);
    EXPECT_EQ(owner.lastSeen, kT);
    // One item drawn: every item of the group is remembered, in the order given.
    EXPECT_EQ(owner.lastItems,
              (std::vector<PanelUnlistedOwners::Item>{{"helper-item", 0}, {std::nullopt, 0}}));
}

// Owners without a bundle identifier are keyed "path:" plus the bundle path, or plus the name when
// there is no path.
TEST_F(KnownOwnersStoreTest, RepresentativeAndKeysOfOtherGroups) {
    auto owners = makeStore();
    std::vector<MenuBarItem> items{
        // Only nested apps: the first is the representative.
        item({"com.example.agent",
              "Agent",
              "/Applications/Host.app/Contents/Agent.app",
              "com.example.host",
              "Host",
              true,
              {},
              0}),
        item({"com.example.agent2",
              "Agent 2",
              "/Applications/Host.app/Contents/Agent2.app",
              "com.example.host",
              "Host",
              true,
              {},
              0}),
        // A curated nested app is named by the table.
        item({"com.setapp.DesktopClient.SetappLauncher",
              "SetappLauncher",
              "/Applications/Setapp.app/Contents/Launcher.app",
              "com.setapp.DesktopClient",
              "Setapp Host",
              true,
              {},
              0}),
        item({{}, "NoID", "/Applications/NoID.app", {}, {}, true, {}, 0}),
        item({{}, "Nameless", {}, {}, {}, true, {}, 0}),
    };
    EXPECT_EQ(owners->merge(items, kT),
              (std::vector<std::string>{"com.example.host", "com.setapp.DesktopClient",
                                        "path:/Applications/NoID.app", "path:Nameless"}));
    // With only nested apps, the first agent represents the group, so name is Agent while
    // displayName is the parent's name, Host.
    const KnownOwner& host = owners->owners().at("com.example.host");
    EXPECT_EQ(host.bundleID, "com.example.agent");
    EXPECT_EQ(host.parentBundleID, "com.example.host");
    EXPECT_EQ(host.displayName, "Host");
    EXPECT_EQ(host.name, "Agent");
    // Here displayName comes from a fixed table for this parent identifier, not from the parent
    // name carried by the item.
    EXPECT_EQ(owners->owners().at("com.setapp.DesktopClient").displayName, "Setapp");
    EXPECT_TRUE(owners->owners().at("path:Nameless").ownerBundleIDs.empty());
}

TEST_F(KnownOwnersStoreTest, LaterMergesUpdateFieldsAndMoveLastSeenInMinuteSteps) {
    auto owners = makeStore();
    int changes = 0;
    // changes counts how many times the observation of owners() reports a change.
    Subscription loop = observeContinuously([&] { (void)owners->owners(); }, [&] { ++changes; });
    // Two items of one app make one new owner, so one key is returned.
    ASSERT_EQ(owners->merge({appItem("com.example.a", 0), appItem("com.example.a", 1)}, kT).size(), 1u);
    runUntilIdle();
    EXPECT_EQ(changes, 1);

    // Seen again 59 s later with the same items: nothing changes, nobody hears of it.
    EXPECT_TRUE(
        owners->merge({appItem("com.example.a", 0), appItem("com.example.a", 1)}, kT + seconds(59)).empty());
    runUntilIdle();
    EXPECT_EQ(changes, 1);
    // lastSeen moves only once at least 60 s have passed. At 59 s it stays kT and no change is
    // published.
    EXPECT_EQ(owners->owners().at("com.example.a").lastSeen, kT);

    // At 60 s lastSeen moves and lastItems is replaced by the single drawn item. maxItemCount
    // keeps its highest value, 2, and the returned list is empty because the owner is not new.
    EXPECT_TRUE(owners->merge({appItem("com.example.a", 0)}, kT + seconds(60)).empty());
    runUntilIdle();
    EXPECT_EQ(changes, 2);
    const KnownOwner& a = owners->owners().at("com.example.a");
    EXPECT_EQ(a.lastSeen, kT + seconds(60));
    EXPECT_EQ(a.firstSeen, kT);
    EXPECT_EQ(a.maxItemCount, 2);
    EXPECT_EQ(a.lastItems, (std::vector<PanelUnlistedOwners::Item>{{std::nullopt, 0}}));

    // Nothing drawn: the remembered items stay, the identifier set still grows.
    MenuBarItem undrawnHelper =
        item({"com.example.a.helper", "Helper", "/Applications/com.example.a.app/Contents/Helper.app",
              "com.example.a", "A", false, "h", 3});
    // At 61 s, only 1 s after the stored lastSeen, so lastSeen stays put. Three items raise
    // maxItemCount to 3.
    owners->merge({undrawnHelper, appItem("com.example.a", 0, false), appItem("com.example.a", 1, false)},
                  kT + seconds(61));
    const KnownOwner& again = owners->owners().at("com.example.a");
    EXPECT_EQ(again.lastItems, (std::vector<PanelUnlistedOwners::Item>{{std::nullopt, 0}}));
    EXPECT_EQ(again.maxItemCount, 3);
    EXPECT_TRUE(again.ownerBundleIDs.contains("com.example.a.helper"));
    EXPECT_EQ(again.lastSeen, kT + seconds(60));

    // A new owner seen undrawn has no remembered items; an empty list changes nothing.
    owners->merge({appItem("com.example.b", 0, false)}, kT);
    // A new owner seen undrawn has no remembered items at all, rather than an empty list.
    EXPECT_EQ(owners->owners().at("com.example.b").lastItems, std::nullopt);
    EXPECT_TRUE(owners->merge({}, kT + seconds(600)).empty());
    EXPECT_EQ(owners->owners().size(), 2u);
}

// The cap is 500 owners. The oldest at kT plus 499 at kT+60 fill it, and one more evicts the least
// recently seen owner.
TEST_F(KnownOwnersStoreTest, TheCapDropsTheOwnersSeenLeastRecently) {
    auto owners = makeStore();
    owners->merge({appItem("com.example.oldest")}, kT);
    std::vector<MenuBarItem> crowd;
    for (int i = 0; i < 499; ++i) {
        crowd.push_back(appItem("com.example.crowd" + std::to_string(i)));
    }
    owners->merge(crowd, kT + seconds(60));
    ASSERT_EQ(owners->owners().size(), 500u);

    EXPECT_EQ(owners->merge({appItem("com.example.newest")}, kT + seconds(120)),
              std::vector<std::string>{"com.example.newest"});
    EXPECT_EQ(owners->owners().size(), 500u);
    EXPECT_FALSE(owners->owners().contains("com.example.oldest"));
    EXPECT_TRUE(owners->owners().contains("com.example.newest"));

    // A new owner from an older reading is the least recent: the cap removes it again, unreported.
    EXPECT_TRUE(owners->merge({appItem("com.example.stale")}, kT).empty());
    EXPECT_FALSE(owners->owners().contains("com.example.stale"));
}

// Later merges do not restart the delay. The write lands 1 s after the first change, at
// 300+300+399+1 = 1000 ms, and carries all three owners, and nothing more is written afterwards.
TEST_F(KnownOwnersStoreTest, ChangesWithinASecondShareOneDelayedWrite) {
    auto owners = makeStore();
    owners->merge({appItem("com.example.a")}, kT);
    advance(milliseconds(300));
    owners->merge({appItem("com.example.b")}, kT);
    advance(milliseconds(300));
    owners->merge({appItem("com.example.c")}, kT);
    advance(milliseconds(399));
    EXPECT_EQ(*writes, 0);
    EXPECT_FALSE(stored());
    advance(milliseconds(1));
    EXPECT_EQ(*writes, 1);
    EXPECT_EQ(storedOwners().size(), 3u);
    advance(seconds(5));
    EXPECT_EQ(*writes, 1);
}

// Termination saves at once, so the document exists before runUntilIdle. The pending delayed write
// never runs, which leaves one write in total.
TEST_F(KnownOwnersStoreTest, QuittingWritesAtOnceAndTheDelayedWriteNeverFollows) {
    auto owners = makeStore();
    owners->merge({appItem("com.example.a")}, kT);
    advance(milliseconds(500));
    platform.application->terminate();
    EXPECT_EQ(storedOwners().size(), 1u);
    runUntilIdle();
    EXPECT_EQ(*writes, 1);
    advance(seconds(5));
    EXPECT_EQ(*writes, 1);
}

TEST_F(KnownOwnersStoreTest, QuittingWritesEvenWithoutChanges) {
    auto owners = makeStore();
    platform.application->terminate();
    // Even an empty store is saved on quit, as an empty array.
    EXPECT_EQ(stored(), "[]");
}

TEST_F(KnownOwnersStoreTest, TheDocumentReadsBackAsWritten) {
    auto owners = makeStore();
    // A nested helper that is drawn and a new app that is not: each writes an owner with different
    // optional fields present.
    owners->merge({item({"com.example.helper", "Helper", "/Applications/App.app/Contents/Helper.app",
                         "com.example.app", "App", true, "x", 2}),
                   appItem("com.example.b", 0, false)},
                  kT);
    advance(seconds(1));
    // Absent fields are left out; ids ascending.
    const std::string text = stored().value_or("");
    // find equals rfind only when a key appears at most once. Only the helper's owner has a parent
    // and remembered items, so absent optionals are omitted, not written as null.
    EXPECT_EQ(text.find("\"parentBundleID\""), text.rfind("\"parentBundleID\""));
    EXPECT_EQ(text.find("lastItems"), text.rfind("lastItems"));
    EXPECT_LT(text.find("com.example.app"), text.find("com.example.b"));
    // A fresh store reading the saved document must reproduce the same map, field for field.
    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->owners(), owners->owners());
}

TEST_F(KnownOwnersStoreTest, UnreadableDocumentsLoadEmptyAndStayUntilTheNextSave) {
    // One owner object without its closing brace, so cases can append more fields or close it
    // themselves.
    const std::string good =
        R"({"groupingID":"g","displayName":"G","name":"G","location":"applications","ownerBundleIDs":["g"],)"
        R"("firstSeen":1,"lastSeen":2,"maxItemCount":1)";
    struct Case {
        const char* what;
        std::string document;
    };
    // Wrong types, a missing required field, an unknown location, a bad nested item and a bad
    // later owner each reject the whole document, not just one owner.
    const Case cases[] = {
        {"not JSON", "[{"},
        {"not an array", "{}"},
        {"missing maxItemCount",
         R"([{"groupingID":"g","displayName":"G","name":"G","location":"applications","ownerBundleIDs":[],"firstSeen":1,"lastSeen":2}])"},
        {"maxItemCount of the wrong type", "[" + good.substr(0, good.size() - 1) + "\"1\"}]"},
        {"unknown location",
         "[" + std::string(good).replace(good.find("applications"), 12, "downloads") + "}]"},
        {"an identifier that is no string",
         "[" + std::string(good).replace(good.find("[\"g\"]"), 5, "[1]") + "}]"},
        {"an item without an index", "[" + good + R"(,"lastItems":[{"axIdentifier":"a"}]}])"},
        {"a bad second owner", "[" + good + "}," + good + R"(,"name":null}])"},
    };
    testing::LogCapture quiet(true);
    for (const Case& c : cases) {
        store(c.document);
        testing::LogCapture log(true);
        auto owners = makeStore();
        EXPECT_TRUE(owners->owners().empty()) << c.what;
        EXPECT_TRUE(log.logged("known owners unreadable, starting empty: ")) << c.what;
        // Loading never rewrites the stored bytes. Only a later save replaces them.
        EXPECT_EQ(stored(), c.document) << c.what;
    }
    auto owners = makeStore();
    owners->merge({appItem("com.example.a")}, kT);
    advance(seconds(1));
    EXPECT_EQ(storedOwners().size(), 1u);

    // A readable document with unknown keys loads; nothing is written by loading.
    store("[" + good + R"(,"future":true}])");
    testing::LogCapture log(true);
    auto fine = makeStore();
    EXPECT_EQ(fine->owners().size(), 1u);
    EXPECT_TRUE(log.entries("owners").empty());
}

TEST_F(KnownOwnersStoreTest, TheFirstSaveKeepsAnUnreadableDocumentAsideByteForByte) {
    // Reads the defaults value stored under the kept-aside prefix plus n. For example, n = 1 gives
    // the key ending "-1" that the log line names.
    auto keptAside = [this](int n) -> std::optional<std::string> {
        std::optional<Data> data = defaults->data(KnownOwnersStore::kKeptAsidePrefix + std::to_string(n));
        return data ? std::optional<std::string>(std::string(data->begin(), data->end())) : std::nullopt;
    };
    // Owners written by a later version, with a location this one does not know.
    const std::string later =
        R"([{"groupingID":"g","displayName":"G","name":"G","location":"network","ownerBundleIDs":[],)"
        R"("firstSeen":1,"lastSeen":2,"maxItemCount":1}])";
    store(later);
    {
        testing::LogCapture quiet(true);
        auto owners = makeStore();
        ASSERT_TRUE(owners->owners().empty());
        owners->merge({appItem("com.example.a")}, kT);
        testing::LogCapture log(true);
        // The first save after an unreadable load copies the original text aside under number 1,
        // then writes the current owners.
        advance(seconds(1));
        EXPECT_EQ(storedOwners().size(), 1u);
        EXPECT_EQ(keptAside(1), later);
        EXPECT_TRUE(log.logged("the unreadable known owners are kept under ox.knownOwners.corrupt-1"));
        // Only once: later saves write over their own document.
        owners->merge({appItem("com.example.b")}, kT);
        advance(seconds(1));
        EXPECT_EQ(keptAside(2), std::nullopt);
    }

    // The quit's save keeps a second one beside the first, which stays as it was.
    const std::string damaged = "[{\"groupingID\":\xff";
    store(damaged);
    testing::LogCapture quiet(true);
    auto owners = makeStore();
    // The termination save finds slot 1 taken and uses 2, leaving the earlier copy unchanged.
    platform.application->terminate();
    EXPECT_EQ(stored(), "[]");
    EXPECT_EQ(keptAside(1), later);
    EXPECT_EQ(keptAside(2), damaged);
}

TEST_F(KnownOwnersStoreTest, ADuplicateGroupingIDKeepsTheLaterLastSeen) {
    auto owner = [](const char* name, int lastSeen) {
        return std::string(R"({"groupingID":"g","displayName":"G","name":")") + name +
               R"(","location":"outside","ownerBundleIDs":[],"firstSeen":1,"lastSeen":)" +
               std::to_string(lastSeen) + R"(,"maxItemCount":1})";
    };
    // Among owners that share a grouping ID, the largest lastSeen wins, and on a tie the earlier
    // one stays: "later" at 9 beats "first" at 5 and the following "tie" at 9.
    store("[" + owner("first", 5) + "," + owner("later", 9) + "," + owner("tie", 9) + "]");
    auto owners = makeStore();
    ASSERT_EQ(owners->owners().size(), 1u);
    EXPECT_EQ(owners->owners().at("g").name, "later");
    EXPECT_EQ(owners->owners().at("g").location, InstallLocation::outside);
}

TEST_F(KnownOwnersStoreTest, AnOwnerThatCannotBeEncodedIsNotWritten) {
    store("[]");
    auto owners = makeStore();
    // When an owner cannot be encoded, the save logs the failure and leaves the stored "[]" alone,
    // while the owner stays in memory.
    owners->merge({item({"com.example.bad", "Bad \xff name", "/Applications/Bad.app", {}, {}, true, {}, 0})},
                  kT);
    testing::LogCapture log(true);
    advance(seconds(1));
    EXPECT_TRUE(log.logged("could not encode known owners: "));
    EXPECT_EQ(stored(), "[]");
    EXPECT_EQ(owners->owners().size(), 1u);
}

TEST(KnownOwnerTest, EveryFieldTakesPartInEqualityAndHashing) {
    KnownOwner owner{"g",
                     "b",
                     "p",
                     "D",
                     "N",
                     "/B.app",
                     "P",
                     "/P.app",
                     InstallLocation::applications,
                     {"b"},
                     kT,
                     kT,
                     1,
                     std::vector<PanelUnlistedOwners::Item>{{"x", 0}}};
    // Fourteen mutations, each changing one field of the base owner, one for each value in its
    // initializer.
    testing::expectEveryFieldTakesPart<KnownOwner>(
        owner, {{"groupingID", [](KnownOwner& o) { o.groupingID = "h"; }},
                {"bundleID", [](KnownOwner& o) { o.bundleID.reset(); }},
                {"parentBundleID", [](KnownOwner& o) { o.parentBundleID = "q"; }},
                {"displayName", [](KnownOwner& o) { o.displayName = "E"; }},
                {"name", [](KnownOwner& o) { o.name = "M"; }},
                {"bundlePath", [](KnownOwner& o) { o.bundlePath = "/C.app"; }},
                {"parentName", [](KnownOwner& o) { o.parentName.reset(); }},
                {"parentPath", [](KnownOwner& o) { o.parentPath = "/Q.app"; }},
                {"location", [](KnownOwner& o) { o.location = InstallLocation::outside; }},
                {"ownerBundleIDs", [](KnownOwner& o) { o.ownerBundleIDs.insert("c"); }},
                {"firstSeen", [](KnownOwner& o) { o.firstSeen = kT + seconds(1); }},
                {"lastSeen", [](KnownOwner& o) { o.lastSeen = kT + seconds(1); }},
                {"maxItemCount", [](KnownOwner& o) { o.maxItemCount = 2; }},
                {"lastItems", [](KnownOwner& o) { o.lastItems.reset(); }}});
}

}  // namespace known_owners_store_test
}  // namespace
}  // namespace ombrix
