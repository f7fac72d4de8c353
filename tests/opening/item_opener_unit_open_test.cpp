// The own opens of macOS system items on macOS 27: the plan made when the open begins, the press of
// the item's wrapper in the menu bar agent, and what the system item ledger proves.
#include <gtest/gtest.h>

#include "menubar/drawn_items_reader.h"
#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_unit_open_test {

using testing::HoldsTest;
using testing::ItemBuilder;
using UnitAnswerKind = UnitOpenAnswer::Kind;

class UnitOpenTest : public HoldsTest {
protected:
    void makeUnits() {
        systemItems = {ItemBuilder().identifier("com.apple.menuextra.sound").menu({"Volume"}),
                       ItemBuilder().identifier("com.apple.menuextra.focusmode").menu({"Focus"})};
        makeHidden();
    }
    // The agent's element identifiers of the units named here.
    static std::string identifierOf(const std::string& name) {
        return "com.apple.menuextra." + std::string(name == "focus" ? "focusmode" : name);
    }
    MenuBarItem unit(const std::string& name) const {
        MenuBarItem item;
        item.owner.bundleID = "com.apple.controlcenter";
        item.pid = world->pidOf("com.apple.controlcenter").value_or(0);
        item.axIdentifier = identifierOf(name);
        item.id = MenuBarItemKey{"system:" + name, "id:" + *item.axIdentifier};
        return item;
    }
    UnitOpenAnswer runUnit(const std::string& name) {
        std::optional<UnitPlan> plan = planFor(unit(name));
        EXPECT_TRUE(plan);
        if (!plan) {
            return {};
        }
        return await(own->systemItems().run(std::move(*plan), ItemOpener::Action::primary, "Sound",
                                            OpenerPresses::kSystemItemLabel, now()));
    }
    void noteNotThere(const std::string& name, Duration ago, bool stale = false) {
        SystemItemLedger ledger;
        SystemItemLedger::Entry entry;
        entry.isStale = stale;
        if (ago > Duration{0}) {
            entry.notThereAt = Runtime::current().clock().date() - ago;
        }
        ledger.entries["system:" + name] = entry;
        this->ledger->save(ledger);
    }
};

TEST_F(UnitOpenTest, HasAPlanOnlyForASystemItemWithStepsOnMacOS27) {
    makeUnits();
    EXPECT_TRUE(planFor(unit("sound")));
    EXPECT_FALSE(planFor(appItem()));
    MenuBarItem unknown = unit("sound");
    unknown.axIdentifier = "com.apple.menuextra.nothing";
    EXPECT_FALSE(planFor(unknown));
    // Spotlight is an app's item on macOS 27: the strategies open it.
    EXPECT_FALSE(planFor(unit("spotlight")));
    world->setAccessibilityTrusted(false);
    EXPECT_FALSE(planFor(unit("sound")));
}

TEST_F(UnitOpenTest, BelowMacOS27ASystemItemHasNoPlan) {
    systemItems = {ItemBuilder().identifier("com.apple.menuextra.sound")};
    makeHolds(26);
    EXPECT_FALSE(planFor(unit("sound")));
}

TEST_F(UnitOpenTest, WithoutTheMenuBarAgentTheLeaseEndsAtOnce) {
    makeUnits();
    ASSERT_TRUE(world->quit(DrawnItemsReader::kAgentBundleID));
    runUntilIdle();
    const Instant began = now();
    EXPECT_EQ(runUnit("sound").kind, UnitAnswerKind::failed);
    EXPECT_EQ(now(), began);
    EXPECT_EQ(endReasons(), Strings{"MenuBarAgent is not running"});
}

TEST_F(UnitOpenTest, AUnitKeepsItsLeaseUntilItsPopUpClosesAndOneMacOSHidesGivesItBack) {
    makeUnits();
    UnitOpenAnswer sound = runUnit("sound");
    ASSERT_EQ(sound.kind, UnitAnswerKind::opened);
    ASSERT_TRUE(sound.hold);
    EXPECT_EQ(sound.hold->kind, OpenHold::Kind::untilUnitClosed);
    EXPECT_TRUE(sound.hold->lease->isActive());
    EXPECT_EQ(sound.hold->lease->systemItems(), std::set<int>{5});
    sound.hold->lease->end("test");
    log.clear();
    UnitOpenAnswer focus = runUnit("focus");
    ASSERT_EQ(focus.kind, UnitAnswerKind::opened);
    EXPECT_FALSE(focus.hold);
    EXPECT_EQ(endReasons(), Strings{"the menu opened; hiding comes back under it"});
}

TEST_F(UnitOpenTest, AWrapperNeverFoundProvesTheUnitNotThereOnlyWhenEverythingShowed) {
    struct Case {
        const char* name;
        const char* unit;
        bool notedNotThere;
    };
    const Case cases[] = {
        {"the item alone was revealed", "sound", false},
        {"everything was revealed", "focus", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeUnits();
        noteNotThere(c.unit, Duration{0});
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.identifier == identifierOf(c.unit)) {
                world->setWrapperFault(view.id, "AXChildren", AXError::cannotComplete);
            }
        }
        const Instant began = now();
        UnitOpenAnswer answer = runUnit(c.unit);
        EXPECT_EQ(answer.kind, UnitAnswerKind::failed);
        EXPECT_GE(now() - began, SystemItemPlans::kWrapperWithin);
        EXPECT_EQ(endReasons(), Strings{"not drawn within 1500 ms"});
        EXPECT_EQ(ledger->ledger().entries.at(std::string("system:") + c.unit).notThereAt.has_value(),
                  c.notedNotThere);
    }
}

TEST_F(UnitOpenTest, TheLedgerDecidesWhetherTheUnitIsThere) {
    struct Case {
        const char* name;
        Duration notThereAgo;  // zero: never noted
        bool stale;
        std::optional<std::string> setting;  // macOS's own visibility value; none: unset
        bool there;
    };
    const Case cases[] = {
        {"noted 59 s ago", seconds(59), false, std::nullopt, false},
        {"noted 60 s ago", seconds(60), false, std::nullopt, true},
        {"stale, switched off", Duration{0}, true, "8", false},
        {"stale, unset", Duration{0}, true, std::nullopt, false},
        {"stale, shown", Duration{0}, true, "18", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeUnits();
        noteNotThere("sound", c.notThereAgo, c.stale);
        if (c.setting) {
            world->setDomainValue("com.apple.controlcenter", "Sound", int64_t{std::stoll(*c.setting)}, true);
        }
        std::optional<UnitPlan> plan = planFor(unit("sound"));
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->lease != nullptr, c.there);
        if (!c.there) {
            UnitOpenAnswer answer =
                await(own->systemItems().run(std::move(*plan), ItemOpener::Action::primary, "Sound",
                                             OpenerPresses::kSystemItemLabel, now()));
            EXPECT_EQ(answer.kind, UnitAnswerKind::cannotOpen);
            EXPECT_FALSE(answer.text.empty());
        } else {
            plan->lease->end("test");
        }
    }
}

}  // namespace item_opener_unit_open_test
}  // namespace
}  // namespace ombrix
