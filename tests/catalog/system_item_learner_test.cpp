/*
 * Drives the system item learner through a simulated macOS 27 world and checks when it reads the
 * menu bar agent's wrappers, whether each read counts as free, and what it folds into the ledger
 * store. The fixture builds the learner over the catalog, a ledger store on the platform's
 * standard defaults and a hooked preference domain, and models the controller's hiding state with
 * two flags and a captured observer handler. Tests change that state with setInactive, which calls
 * the handler and runs the loop. They then advance virtual time and count the reads logged under
 * "systemItems". The last test calls SystemItemWrappers::seenUnitIDs directly, with no world.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/system_item_learner.h"
#include "catalog/system_item_wrappers.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace system_item_learner_test {

using testing::catalogItem;
using testing::ItemBuilder;
using testing::reading;
using testing::WorldBuilder;
using Wrapper = SystemItemWrappers::Wrapper;

// The version given to the learner unless a test passes another; below major 27 the learner does
// not start, as BelowMacOS27NothingStarts shows.
constexpr OSVersion kVersion27{27, 2};

// The world's preference domains, running `duringRead` once at the first read of a value, which the
// learner makes after the agent's wrappers were read: a way to change the world while a read is under
// way.
class HookedDomains final : public PreferencesDomains {
public:
    // Every call is forwarded to the world's own domains, so the values read are unchanged and
    // only the hook is added.
    explicit HookedDomains(std::shared_ptr<PreferencesDomains> inner) : inner_(std::move(inner)) {}

    bool synchronize(const std::string& domain) override {
        // std::exchange empties duringRead before calling it, so an action runs at most once per
        // assignment and later synchronize calls go straight through.
        if (auto act = std::exchange(duringRead, nullptr)) {
            act();
        }
        // The action runs before the inner synchronize, so any state it changes is already in
        // place when the value behind it is read.
        return inner_->synchronize(domain);
    }
    std::optional<PropertyListValue> copyValue(const std::string& key, const std::string& domain,
                                               PreferencesHost host) const override {
        return inner_->copyValue(key, domain, host);
    }

    // Set per test case; when empty, synchronize only forwards.
    std::function<void()> duringRead;

private:
    std::shared_ptr<PreferencesDomains> inner_;
};

ItemBuilder systemItem(const std::string& identifier) {
    return ItemBuilder().identifier(identifier).autosaveName(identifier);
}

// A macOS 27 Mac with Wi-Fi and Focus drawn by the agent (Focus shows only while nothing restricts).
WorldBuilder mac27() {
    return WorldBuilder()
        .version(27, 2)
        .systemItem(systemItem("com.apple.menuextra.wifi"))
        .systemItem(systemItem("com.apple.menuextra.focusmode"));
}

class SystemItemLearnerTest : public testing::CatalogTest {
public:
    using CatalogTest::world;

    // Builds the world first, then the store and hooked domains over its platform, and then the
    // learner that takes them. The hiding callbacks read the fixture's fields, so tests steer
    // hiding by assigning inactive and mechanismEngaged. Calling it again, as the looping tests
    // do, replaces every one of these objects.
    void buildLearner(const WorldBuilder& builder, OSVersion version = kVersion27) {
        build(builder, version);
        store = std::make_shared<SystemItemLedgerStore>(world->platform().standardDefaults);
        domains = std::make_shared<HookedDomains>(world->platform().preferencesDomains);
        SystemItemLearner::Hiding hiding;
        // The lambdas capture this, so each call sees the field's value at that moment, not at
        // build time.
        hiding.isInactive = [this] { return inactive; };
        hiding.isEngaged = [this] { return mechanismEngaged; };
        // The learner's handler lands in stateChanged and ending the subscription empties it
        // again, so an empty stateChanged means no live subscription.
        hiding.observeState = [this](std::function<void()> handler) {
            stateChanged = std::move(handler);
            return Subscription([this] { stateChanged = nullptr; });
        };
        learner = SystemItemLearner::make(catalog, hiding, running, store, *osVersion,
                                          {world->platform().accessibility, domains});
    }

    // The controller's state becomes inactive (or not) and tells its observers.
    void setInactive(bool value) {
        inactive = value;
        // With no subscription, as before start or below macOS 27, only the flag changes.
        if (stateChanged) {
            stateChanged();
        }
        // Lets the learner react, and lets any read it starts at once finish, before returning.
        runUntilIdle();
    }
    // The catalog publishes a snapshot with these items.
    void publish(std::vector<MenuBarItem> items) {
        // Queues one scripted reading, asks for a scan and advances 0.2 s, so the snapshot is
        // published and the learner has seen it.
        readings->script.push_back(reading(std::move(items)));
        catalog->requestScan("test", false);
        advance(seconds(0.2));
    }
    // Releases hiding (it was held) and lets the read after the release finish.
    void release() {
        // The tests treat a change from false to true as a release. The 0.2 s covers the delay,
        // between 0.1 s and 0.15 s, that precedes the read after a release.
        setInactive(false);
        setInactive(true);
        advance(seconds(0.2));
    }

    // The reads folded in so far, as logged.
    std::vector<std::string> reads() const {
        // Each message under "systemItems" is one finished read, so the number of lines is the
        // number of reads.
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("systemItems")) {
            lines.push_back(entry.message);
        }
        return lines;
    }
    std::string lastRead() const {
        auto lines = reads();
        return lines.empty() ? "" : lines.back();
    }

    // What the learner's view of hiding reads; declared first, so that it outlives the learner.
    std::function<void()> stateChanged;
    // True means hiding is released; the first test's reads become free only after it is set.
    bool inactive = false;
    // While true, a change schedules no read even when hiding is released.
    bool mechanismEngaged = false;
    std::shared_ptr<SystemItemLedgerStore> store;
    std::shared_ptr<HookedDomains> domains;
    std::shared_ptr<SystemItemLearner> learner;
};

TEST_F(SystemItemLearnerTest, BelowMacOS27NothingStarts) {
    // The world and the learner both get 26.4.
    buildLearner(WorldBuilder().version(26, 4), {26, 4});
    learner->start();
    advance(seconds(1));
    EXPECT_FALSE(learner->isStarted());
    // The learner never subscribed to hiding changes.
    EXPECT_FALSE(stateChanged);
    EXPECT_TRUE(reads().empty());
}

TEST_F(SystemItemLearnerTest, ReadsAtStartAfterEachReleaseAndThenAtMostEveryThirtySeconds) {
    buildLearner(mac27());
    learner->start();
    // A second start adds nothing: there is still exactly one read.
    learner->start();
    runUntilIdle();
    // The first read happens at once, though hiding holds; it is never free.
    ASSERT_EQ(reads().size(), 1u);
    EXPECT_EQ(lastRead(), "system items read: system:focus, system:wifi (not free)");

    // The read after this release lands between 0.1 s and 0.15 s later, as the two checks show.
    setInactive(true);
    advance(seconds(0.1));
    EXPECT_EQ(reads().size(), 1u);
    advance(seconds(0.05));
    ASSERT_EQ(reads().size(), 2u);
    EXPECT_EQ(lastRead(), "system items read: system:focus, system:wifi (free)");
    // The 30 s limit counts from this moment, the start of the second read.
    const Instant lastReadStart = now();

    // While released, changes within 30 s of the last read's start schedule nothing.
    for (double at : {10.0, 29.0}) {
        // advanceTo sets absolute times. Each setInactive(true) is a fresh change notice even
        // though the flag already holds.
        runtime().advanceTo(lastReadStart + seconds(at));
        setInactive(true);
        EXPECT_EQ(reads().size(), 2u) << at;
    }
    // At exactly 30 s the change is no longer too soon. The read is counted right after
    // setInactive, with no delay, since hiding was already released.
    runtime().advanceTo(lastReadStart + seconds(30));
    setInactive(true);
    EXPECT_EQ(reads().size(), 3u);

    // None while the mechanism holds icons, and none while hiding is not released.
    mechanismEngaged = true;
    advance(seconds(31));
    setInactive(true);
    EXPECT_EQ(reads().size(), 3u);
    mechanismEngaged = false;
    // Assigning the flag sends no notice. The publish is then a change while hiding holds, and it
    // reads nothing.
    inactive = false;
    advance(seconds(31));
    publish({});
    EXPECT_EQ(reads().size(), 3u);
}

TEST_F(SystemItemLearnerTest, AReadIsFreeOnlyUnderAllSixConditions) {
    struct Case {
        const char* name;
        std::function<void(SystemItemLearnerTest&)> beforeRelease;  // may also arrange the world
        std::function<void(SystemItemLearnerTest&)> duringRead;
        std::function<void(SystemItemLearnerTest&)> atRelease;  // within the first 0.15 s
        bool free;
    };
    // In the "as the read began" cases, atRelease breaks the condition at 0.05 s and duringRead
    // restores it inside the first synchronize, so only a check made as the read starts sees the
    // break. The "during the read" cases break it only inside that synchronize.
    const Case cases[] = {
        {"everything holds", nullptr, nullptr, nullptr, true},
        {"hiding held again before the read", nullptr, nullptr,
         [](SystemItemLearnerTest& t) { t.setInactive(false); }, false},
        {"hiding held as the read began", nullptr, [](SystemItemLearnerTest& t) { t.inactive = true; },
         [](SystemItemLearnerTest& t) { t.inactive = false; }, false},
        {"the mechanism engaged as the read began", nullptr,
         [](SystemItemLearnerTest& t) { t.mechanismEngaged = false; },
         [](SystemItemLearnerTest& t) { t.mechanismEngaged = true; }, false},
        {"hiding held during the read", nullptr, [](SystemItemLearnerTest& t) { t.inactive = false; },
         nullptr, false},
        {"the mechanism engaged during the read", nullptr,
         [](SystemItemLearnerTest& t) { t.mechanismEngaged = true; }, nullptr, false},
        {"an incomplete read",
         [](SystemItemLearnerTest& t) {
             // The fault makes reading Wi-Fi's AXChildren fail with cannotComplete. The read is
             // still logged, but it is incomplete.
             const pid_t cc = *t.world->pidOf("com.apple.controlcenter");
             t.world->setWrapperFault(*t.world->findItem(cc, "com.apple.menuextra.wifi"), "AXChildren",
                                      AXError::cannotComplete);
         },
         nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rebuilds the world and the learner; the flags are reset because the fixture
        // keeps them across builds.
        buildLearner(mac27());
        inactive = false;
        mechanismEngaged = false;
        learner->start();
        runUntilIdle();
        if (c.beforeRelease) {
            c.beforeRelease(*this);
        }
        if (c.duringRead) {
            // Wraps the case's action so it can reach the fixture; HookedDomains empties it after
            // the first synchronize.
            domains->duringRead = [this, act = c.duringRead] { act(*this); };
        }
        setInactive(true);
        if (c.atRelease) {
            // 0.05 s falls before the delayed read, so atRelease acts while that read is pending.
            advance(seconds(0.05));
            c.atRelease(*this);
        }
        advance(seconds(0.2));
        ASSERT_EQ(reads().size(), 2u);
        // The first read is the start's, so the second is the one under test.
        EXPECT_EQ(lastRead().ends_with("(free)"), c.free) << lastRead();
        // Cleared so the next case counts from zero.
        log.clear();
    }
}

TEST_F(SystemItemLearnerTest, AReadTooSoonAfterTheReleaseIsNotFree) {
    // Hiding is already released at the start: the start's read comes at once, before the bar settled.
    buildLearner(mac27());
    // Set directly before start, so no notice is sent. The start's read is then the only read, and
    // no settle time passed since the release.
    inactive = true;
    learner->start();
    runUntilIdle();
    ASSERT_EQ(reads().size(), 1u);
    EXPECT_TRUE(lastRead().ends_with("(not free)"));
}

// Each case's world draws only its listed items. Wi-Fi and sound alone do not make the read free;
// a live activity pill or now playing does.
TEST_F(SystemItemLearnerTest, OnlyAPillOrAnItemMacOSHidesProvesTheBarUnrestricted) {
    struct Case {
        const char* name;
        std::vector<std::string> identifiers;
        bool free;
    };
    const Case cases[] = {
        {"only items a restriction may allow",
         {"com.apple.menuextra.wifi", "com.apple.menuextra.sound"},
         false},
        {"a live activity's pill", {"com.apple.menuextra.wifi", "live-activity-pill-timer"}, true},
        {"now playing", {"com.apple.menuextra.now-playing"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldBuilder builder = WorldBuilder().version(27, 2);
        for (const std::string& identifier : c.identifiers) {
            builder.systemItem(systemItem(identifier));
        }
        buildLearner(builder);
        learner->start();
        runUntilIdle();
        release();
        EXPECT_EQ(lastRead().ends_with("(free)"), c.free) << lastRead();
        log.clear();
    }
}

TEST_F(SystemItemLearnerTest, NoAgentMeansNoReadAndTheNextChangeTriesAgain) {
    buildLearner(mac27());
    // With the agent gone, the start's attempt logs no read and leaves the ledger empty.
    ASSERT_TRUE(world->quit("com.apple.MenuBarAgent"));
    runUntilIdle();
    inactive = true;
    learner->start();
    advance(seconds(1));
    EXPECT_TRUE(reads().empty());
    EXPECT_TRUE(store->ledger().entries.empty());

    SimAppSpec agent;
    agent.bundleIdentifier = "com.apple.MenuBarAgent";
    agent.name = "Menu Bar";
    agent.bundlePath = "/System/Library/CoreServices/MenuBarAgent.app";
    agent.kind = SimAppKind::background;
    ASSERT_TRUE(world->launch(agent));
    advance(seconds(1));
    // The failed try left no read time behind, so the next change reads at once.
    setInactive(true);
    // Counted right after setInactive, with no further advance.
    EXPECT_EQ(reads().size(), 1u);
}

TEST_F(SystemItemLearnerTest, VisibilityValuesAndFreeReadsFoldIntoTheLedger) {
    // Sound is switched off in System Settings, Display shown, Battery has no value; none is drawn.
    buildLearner(mac27()
                     .domainValue("com.apple.controlcenter", "Sound", int64_t{8}, true)
                     .domainValue("com.apple.controlcenter", "Display", int64_t{2}, true));
    // The orders come out as 5, 6 and 7: in an assignment the right side is evaluated before
    // entries[key] inserts the key, so the size is 0, 1 and 2 at each step.
    SystemItemLedger seeded;
    for (const char* key : {"system:sound", "system:display", "system:battery"}) {
        seeded.entries[key] =
            SystemItemLedger::Entry{static_cast<int64_t>(seeded.entries.size()) + 5, false, {}, {}};
    }
    // Saved before start, so the learner's first fold works on these entries.
    store->save(seeded);
    learner->start();
    runUntilIdle();
    release();
    // The folding checked below needs this second read to be free.
    ASSERT_TRUE(lastRead().ends_with("(free)"));

    const SystemItemLedger& ledger = store->ledger();
    // Switched off: forgotten. With a value: stale without an absent day. Without one: an absent day.
    EXPECT_FALSE(ledger.entries.contains("system:sound"));
    ASSERT_TRUE(ledger.entries.contains("system:display"));
    EXPECT_TRUE(ledger.entries.at("system:display").isStale);
    EXPECT_TRUE(ledger.entries.at("system:display").absentDays.empty());
    ASSERT_TRUE(ledger.entries.contains("system:battery"));
    EXPECT_EQ(ledger.entries.at("system:battery").absentDays.size(), 1u);
    // The free read orders what it saw from the left.
    EXPECT_EQ(ledger.entries.at("system:focus").order, 0);
    // Wi-Fi, seen second, gets order 1; the seeded orders 5 to 7 play no part for the seen units.
    EXPECT_EQ(ledger.entries.at("system:wifi").order, 1);
}

TEST_F(SystemItemLearnerTest, TheCampoAppKeepsTheSpotlightEntryFresh) {
    buildLearner(mac27());
    // An hour before the clock's date, used as an old not-there time.
    const Date earlier = runtime().clock().date() - seconds(3600);
    SystemItemLedger seeded;
    seeded.entries["system:wifi"] = {0, false, {}, {}};
    // Spotlight starts stale, with one absent day and a not-there time, so a refresh shows in
    // every field.
    seeded.entries["system:spotlight"] = {7, true, {20000}, earlier};
    store->save(seeded);
    // Hiding holds, so nothing reads; only the catalog's campo item is noted.
    learner->start();
    runUntilIdle();
    log.clear();

    // This publish uses "com.apple.Campo" while later calls use "com.apple.campo"; both spellings
    // are recognized.
    publish({catalogItem("com.apple.Campo", 650, 0, 500.0)});
    const SystemItemLedger::Entry refreshed = store->ledger().entries.at("system:spotlight");
    // Noting the item clears staleness, the absent days and the not-there time.
    EXPECT_EQ(refreshed, (SystemItemLedger::Entry{7, false, {}, std::nullopt}));
    EXPECT_EQ(store->ledger().entries.at("system:wifi"),
              (SystemItemLedger::Entry{0, false, {}, std::nullopt}));

    // A fresh entry is left alone, also the moment another part found it not there.
    SystemItemLedger marked = store->ledger();
    // A not-there time on an otherwise fresh entry is left as it is: the equality below shows the
    // publish did not clear it.
    marked.entries["system:spotlight"].notThereAt = runtime().clock().date();
    store->save(marked);
    publish({catalogItem("com.apple.campo", 650, 0, 500.0)});
    EXPECT_EQ(store->ledger(), marked);
    // Hiding still holds and the log was cleared after start, so neither publish caused a read.
    EXPECT_TRUE(reads().empty());
}

TEST_F(SystemItemLearnerTest, TheCampoItemTakesSpotlightsPlaceInARead) {
    buildLearner(mac27());
    learner->start();
    runUntilIdle();
    // Spotlight ends the list below, as in seenUnitIDs' case where an undrawn campo goes last.
    publish({catalogItem("com.apple.campo", 650)});  // not drawn
    release();
    EXPECT_EQ(lastRead(), "system items read: system:focus, system:wifi, system:spotlight (free)");
}

// Each wrapper pairs an optional identifier with a left edge. campoMinX adds spotlight at that
// edge and nullopt means no campo item. The result lists unit keys by edge.
TEST(SystemItemWrappersTest, SeenUnitsGoByLeftEdgeEachOnce) {
    // The largest double marks a campo item with no drawn place, and it sorts after every real
    // edge.
    constexpr double kUndrawn = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        std::vector<Wrapper> wrappers;
        std::optional<double> campoMinX;
        std::vector<std::string> seen;
    };
    // Under the 27 flags, the clock wrapper is dropped like the unnamed and pill wrappers, and a
    // repeated unit keeps its smallest edge. On a tie, input order is kept and campo comes after
    // the wrappers.
    const Case cases[] = {
        {"by left edge",
         {{"com.apple.menuextra.wifi", 900}, {"com.apple.menuextra.sound", 850}},
         std::nullopt,
         {"system:sound", "system:wifi"}},
        {"a unit twice, at its leftmost place",
         {{"com.apple.menuextra.wifi", 900},
          {"com.apple.menuextra.sound", 850},
          {"com.apple.menuextra.wifi", 800}},
         std::nullopt,
         {"system:wifi", "system:sound"}},
        {"wrappers that name no unit",
         {{std::nullopt, 100},
          {"live-activity-pill-timer", 200},
          {"com.apple.menuextra.clock", 950},
          {"com.apple.menuextra.battery", 300}},
         std::nullopt,
         {"system:battery"}},
        {"campo among the drawn",
         {{"com.apple.menuextra.wifi", 900}},
         700.0,
         {"system:spotlight", "system:wifi"}},
        {"campo not drawn goes last",
         {{"com.apple.menuextra.wifi", 900}},
         kUndrawn,
         {"system:wifi", "system:spotlight"}},
        {"equal edges keep the read's order",
         {{"com.apple.menuextra.wifi", 900}, {"com.apple.menuextra.sound", 900}},
         900.0,
         {"system:wifi", "system:sound", "system:spotlight"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemItemWrappers::seenUnitIDs(c.wrappers, c.campoMinX, OSVersionFlags(kVersion27)),
                  c.seen)
            << c.name;
    }
}

}  // namespace system_item_learner_test
}  // namespace
}  // namespace ombrix
