// The hidden sets and the panel document kept in step in both directions, and the document edits.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "panel_document_fixtures.h"
#include "preferences_fixture.h"

namespace ombrix {
namespace {
namespace preferences_hidden_sets_test {

using Strings = std::vector<std::string>;
using IDs = Preferences::IDSet;
using testing::ChangeCount;
using testing::group;

// Adds a way to seed the store with a document and the two hidden sets that agree with it, so a
// test starts from a state that loading leaves unchanged.
class PreferencesHiddenSetsTest : public testing::PreferencesTest {
protected:
    // Stores a document and the hidden owners it lists, as a consistent earlier run leaves them.
    void storeConsistent(const PanelConfig& config) {
        // Splits the document's entries by kind: each identifier that isSystemItemID accepts goes
        // to the system list, every other one to the owners list.
        PropertyListArray owners;
        PropertyListArray systems;
        for (const std::string& entry : config.allEntries()) {
            (Preferences::isSystemItemID(entry) ? systems : owners).push_back(entry);
        }
        // Both hidden lists are stored before the document, matching the document entry by entry,
        // so loading has nothing to reconcile.
        store().set(Preferences::kHiddenOwnersKey, owners);
        store().set(Preferences::kHiddenSystemItemsKey, systems);
        storeDocument(config);
        // Discards the writes made while seeding, so a test's expected write list holds only what
        // Preferences itself writes.
        takeWrites();
    }
};

// Starting from an empty store, one setHidden call must notify each watched value once and write
// the document key before the owners key, in that order.
TEST_F(PreferencesHiddenSetsTest, HidingAnOwnerWithAnEmptyDocumentWritesEachKeyOnce) {
    Preferences& p = load();
    // The closures only read a value; the counters are compared with the number of changes seen to
    // that value.
    ChangeCount owners([&] { p.hiddenOwnerIDs(); });
    ChangeCount document([&] { p.panelConfig(); });
    p.setHidden("com.example.app", true);
    EXPECT_TRUE(p.isHidden("com.example.app"));
    EXPECT_EQ(p.hiddenOwnerIDs(), (IDs{"com.example.app"}));
    EXPECT_EQ(p.panelConfig().ombrixs.size(), 1u);
    EXPECT_EQ(p.panelConfig().ombrixs[0].entries, (Strings{"com.example.app"}));
    EXPECT_EQ(owners.count(), 1);
    EXPECT_EQ(document.count(), 1);
    // The order is part of what is checked: the document is saved first, then the owners set.
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kPanelConfigKey, Preferences::kHiddenOwnersKey}));
    EXPECT_EQ(storedDocument(), p.panelConfig());

    // Already hidden: nothing at all.
    p.setHidden("com.example.app", true);
    // Showing an owner that was never hidden is also a no-op: no notification and no write.
    p.setHidden("com.example.other", false);
    EXPECT_EQ(owners.count(), 1);
    EXPECT_EQ(document.count(), 1);
    EXPECT_TRUE(takeWrites().empty());
}

// A newly hidden owner lands in the group named by newAppsOmbrixID. When that name matches no
// group ("gone") or is absent, it goes to the first group, "main".
TEST_F(PreferencesHiddenSetsTest, AHiddenOwnerGoesToTheGroupThatReceivesNewOwners) {
    struct Case {
        std::optional<std::string> newAppsOmbrixID;
        Strings main;
        Strings work;
    };
    // Each case lists the expected entries of "main" and "work" after hiding "com.example.new".
    const Case cases[] = {
        {"work", {"com.example.a"}, {"com.example.b", "com.example.new"}},
        {"gone", {"com.example.a", "com.example.new"}, {"com.example.b"}},
        {std::nullopt, {"com.example.a", "com.example.new"}, {"com.example.b"}},
    };
    for (const Case& c : cases) {
        PanelConfig stored;
        stored.ombrixs = {group("main", {"com.example.a"}), group("work", {"com.example.b"})};
        stored.newAppsOmbrixID = c.newAppsOmbrixID;
        // Each case reseeds the store, so state from the previous case does not carry over.
        storeConsistent(stored);
        Preferences& p = load();
        p.setHidden("com.example.new", true);
        // The streamed text names the failing case, and prints "(none)" when there is no target
        // group.
        EXPECT_EQ(p.panelConfig().ombrixs[0].entries, c.main) << c.newAppsOmbrixID.value_or("(none)");
        EXPECT_EQ(p.panelConfig().ombrixs[1].entries, c.work) << c.newAppsOmbrixID.value_or("(none)");
    }
}

// Showing "com.example.b" removes it from "work", leaving only "com.example.c". It also leaves the
// owners set as {a, c}, and writes the document before the owners set.
TEST_F(PreferencesHiddenSetsTest, ShowingAnOwnerTakesItOutOfItsGroupAndTheSet) {
    PanelConfig stored;
    stored.ombrixs = {group("main", {"com.example.a"}), group("work", {"com.example.b", "com.example.c"})};
    storeConsistent(stored);
    Preferences& p = load();
    p.setHidden("com.example.b", false);
    EXPECT_FALSE(p.isHidden("com.example.b"));
    EXPECT_EQ(p.hiddenOwnerIDs(), (IDs{"com.example.a", "com.example.c"}));
    EXPECT_EQ(p.panelConfig().ombrix("work")->entries, (Strings{"com.example.c"}));
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kPanelConfigKey, Preferences::kHiddenOwnersKey}));
}

// Whether a system identifier may appear in the document depends on the OS version. Below 27 only
// an item that is not offered is refused. From 27 on, only an item that can be hidden on that
// minor version is accepted. Owner identifiers are accepted on every version.
TEST_F(PreferencesHiddenSetsTest, WhichSystemItemsHaveAPlaceInTheDocumentDependsOnTheVersion) {
    struct Case {
        OSVersion version;
        const char* id;
        bool isEntry;
    };
    const Case cases[] = {
        // Below 27 only a unit that is not offered stays out; an unknown one is let in.
        {{26, 1, 0}, "system:siri", true},   // locked
        {{26, 1, 0}, "system:sound", true},  // hideable or locked by the minor version
        {{26, 1, 0}, "system:wifi", false},  // not offered
        {{26, 1, 0}, "system:unknown", true},
        {{15, 6, 0}, "system:bluetooth", false},
        // From 27 only a hideable unit is let in.
        {{27, 2, 0}, "system:sound", true},
        {{27, 0, 0}, "system:sound", false},  // not verified on this minor version
        {{27, 2, 0}, "system:focus", false},  // macOS hides it
        {{27, 2, 0}, "system:siri", false},   // not offered
        {{27, 2, 0}, "system:unknown", false},
        {{27, 2, 0}, "com.example.app", true},
    };
    for (const Case& c : cases) {
        // The label joins the version text and the identifier, so a failure names its case.
        const std::string label = c.version.text() + " " + c.id;
        Preferences& p = load(c.version);
        EXPECT_EQ(p.isDocumentEntry(c.id), c.isEntry) << label;
        // Clears whatever earlier cases left in the write log, so the count below belongs to this
        // case alone.
        takeWrites();

        // The identifier enters the hidden set even when it has no place in the document. In that
        // case the document stays empty and its key is not written at all.
        p.setHidden(c.id, true);
        EXPECT_TRUE(p.isHidden(c.id)) << label;
        EXPECT_EQ(p.panelConfig().allEntries().size(), c.isEntry ? 1u : 0u) << label;
        const Strings written = takeWrites();
        // Counts the document key among the writes: exactly one save when the item has a place in
        // the document, none otherwise.
        EXPECT_EQ(std::count(written.begin(), written.end(), Preferences::kPanelConfigKey), c.isEntry ? 1 : 0)
            << label;

        // Showing it again empties the document and both sets, so the next case loads from empty
        // sets.
        p.setHidden(c.id, false);
        EXPECT_FALSE(p.isHidden(c.id)) << label;
        EXPECT_TRUE(p.panelConfig().allEntries().empty()) << label;
        EXPECT_TRUE(p.hiddenOwnerIDs().empty() && p.hiddenSystemItemIDs().empty()) << label;
    }
}

// Setting the owners set directly keeps only owner identifiers and sorts them. It then writes the
// owners key before the document, the reverse of setHidden's order.
TEST_F(PreferencesHiddenSetsTest, SettingAHiddenSetNotifiesAndWritesOncePerRealChange) {
    Preferences& p = load();
    ChangeCount owners([&] { p.hiddenOwnerIDs(); });

    // "system:sound" is dropped as a system identifier, so the set and the stored array both
    // become {"a", "b"}.
    p.setHiddenOwnerIDs({"b", "a", "system:sound"});
    EXPECT_EQ(p.hiddenOwnerIDs(), (IDs{"a", "b"}));
    EXPECT_EQ(owners.count(), 1);
    EXPECT_EQ(store().stringArray(Preferences::kHiddenOwnersKey), (Strings{"a", "b"}));
    EXPECT_EQ(p.panelConfig().allEntries(), (Strings{"a", "b"}));
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kHiddenOwnersKey, Preferences::kPanelConfigKey}));

    // Filters to the current set: no change at all.
    p.setHiddenOwnerIDs({"a", "b", "system:wifi"});
    EXPECT_EQ(owners.count(), 1);
    EXPECT_TRUE(takeWrites().empty());

    // Removing "a" is a real change: one more notification, and "a" leaves the document too.
    p.setHiddenOwnerIDs({"b"});
    EXPECT_EQ(owners.count(), 2);
    EXPECT_EQ(p.panelConfig().allEntries(), (Strings{"b"}));
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kHiddenOwnersKey, Preferences::kPanelConfigKey}));
}

// On 27 the system set keeps only system identifiers. The document receives only those that have a
// place on this version.
TEST_F(PreferencesHiddenSetsTest, ASystemItemSetChangedDirectlyReconcilesOnlyItsDocumentEntries) {
    Preferences& p = load(kMacOS27);
    // "com.example.a" is dropped from this set. "system:focus" stays hidden but gets no document
    // entry, because the table above shows macOS hides it on 27.
    p.setHiddenSystemItemIDs({"system:sound", "system:focus", "com.example.a"});
    EXPECT_EQ(p.hiddenSystemItemIDs(), (IDs{"system:focus", "system:sound"}));
    EXPECT_EQ(p.panelConfig().allEntries(), (Strings{"system:sound"}));
    EXPECT_EQ(storedDocument().allEntries(), (Strings{"system:sound"}));

    // An edit of the document keeps the system items hidden outside it.
    p.setHidden("com.example.a", true);
    EXPECT_EQ(p.hiddenSystemItemIDs(), (IDs{"system:focus", "system:sound"}));
    // Showing "system:sound" takes it out of both the set and the document.
    p.setHidden("system:sound", false);
    EXPECT_EQ(p.hiddenSystemItemIDs(), (IDs{"system:focus"}));
    EXPECT_EQ(p.panelConfig().allEntries(), (Strings{"com.example.a"}));
}

// Copying the sets out of an edited document raises the isAssigningFromConfig flag. Any change to
// a set that is seen while the flag is up is not written back into the document.
TEST_F(PreferencesHiddenSetsTest, TheSetsCopiedOutOfTheDocumentAreNotReconciledBackIntoIt) {
    Preferences& p = load(kMacOS27);
    std::vector<bool> seenAssigning;
    // Records the flag on each read of the owners set, so the test can see its value during the
    // change.
    ChangeCount owners([&] {
        p.hiddenOwnerIDs();
        seenAssigning.push_back(p.isAssigningFromConfig());
    });

    // One edit that hides an app and a system item together: copying out the owners first must not drop
    // the system item from the document before its set is copied too.
    p.editPanelConfig([](PanelConfig& config) {
        // One assignment puts two owners and a system item into the first group together.
        config.ombrixs[0].entries = {"com.example.a", "system:sound", "com.example.b"};
    });
    EXPECT_EQ(p.panelConfig().allEntries(), (Strings{"com.example.a", "system:sound", "com.example.b"}));
    EXPECT_EQ(p.hiddenOwnerIDs(), (IDs{"com.example.a", "com.example.b"}));
    EXPECT_EQ(p.hiddenSystemItemIDs(), (IDs{"system:sound"}));
    EXPECT_FALSE(p.isAssigningFromConfig());
    // One save of the document, then one write per set, owners before system items.
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kPanelConfigKey, Preferences::kHiddenOwnersKey,
                                     Preferences::kHiddenSystemItemsKey}));
    // The tracking re-reads inside the change: the flag was up while the set changed.
    ASSERT_GE(seenAssigning.size(), 2u);
    // The first entry is recorded before the edit, so index 1 is the read taken during the change.
    EXPECT_TRUE(seenAssigning[1]);
}

// Each call here either normalises to the current value or targets nothing that exists. So the
// document is neither changed, notified nor saved.
TEST_F(PreferencesHiddenSetsTest, AnEditThatChangesNothingAfterNormalisingDoesNothing) {
    PanelConfig stored;
    stored.ombrixs = {group("main", {"com.example.a"})};
    // The override's label is already "Mail", so the padded rename below trims to the same value.
    stored.appOverrides["com.example.a"].label = "Mail";
    storeConsistent(stored);
    Preferences& p = load();
    ChangeCount document([&] { p.panelConfig(); });

    p.setPanelLabel("  Mail ", "com.example.a");  // cleans to the current label
    // Sorting a group id that does not exist changes nothing.
    p.setSort(PanelSort::custom, "no such group");
    // Ordering the entries of a missing group changes nothing either.
    p.setEntryOrder({"com.example.a"}, "no such group");
    // Resetting an app that has no override leaves appOverrides as it was.
    p.resetNameAndIcon("com.example.unknown");
    p.editBadge("com.example.b", [](BadgeSetting&) {});  // an empty badge is dropped again
    // An edit that leaves the settings at their defaults must not create a notifications entry.
    p.editNotificationSettings([](NotificationSettings&) {});
    EXPECT_EQ(document.count(), 0);
    EXPECT_TRUE(takeWrites().empty());
}

// Toggling the pause on creates notification settings with reactionsPaused set. Toggling it off
// again removes them entirely, both in memory and in the stored document.
TEST_F(PreferencesHiddenSetsTest, PausingReactionsTwiceLeavesNoNotificationSettings) {
    Preferences& p = load();
    p.toggleReactionsPaused();
    ASSERT_TRUE(p.panelConfig().notifications);
    EXPECT_TRUE(p.panelConfig().notifications->reactionsPaused);
    p.toggleReactionsPaused();
    EXPECT_FALSE(p.panelConfig().notifications);
    EXPECT_FALSE(storedDocument().notifications);
}

// Each case applies one named edit to the same seeded document, then checks three things. The
// change took effect, the stored document equals the one in memory, and the hidden owners are
// untouched.
TEST_F(PreferencesHiddenSetsTest, TheNamedEditsChangeAndSaveTheDocument) {
    struct Case {
        const char* name;
        std::function<void(Preferences&)> edit;
        std::function<bool(const PanelConfig&)> holds;
    };
    const Case cases[] = {
        {"rename", [](Preferences& p) { p.setPanelLabel("  Chat   app ", "com.example.a"); },
         [](const PanelConfig& c) { return c.appOverrides.at("com.example.a").label == "Chat app"; }},
        {"editor rename", [](Preferences& p) { p.setEditorLabel("Notes", "com.example.b"); },
         [](const PanelConfig& c) { return c.appOverrides.at("com.example.b").label == "Notes"; }},
        {"reset keeps the badge",
         [](Preferences& p) {
             p.setCustomIcon(IconChoice{IconChoice::Kind::symbol, "star"}, "com.example.a");
             p.setShowsDot(false, "com.example.a");
             // Reset clears the label and icon set just before. The badge override made by
             // setShowsDot survives with showsDot false.
             p.resetNameAndIcon("com.example.a");
         },
         [](const PanelConfig& c) {
             const AppOverride& o = c.appOverrides.at("com.example.a");
             return !o.label && !o.icon && o.badge && o.badge->showsDot == false;
         }},
        {"badge",
         [](Preferences& p) { p.editBadge("com.example.b", [](BadgeSetting& b) { b.revealSeconds = 9; }); },
         [](const PanelConfig& c) { return c.appOverrides.at("com.example.b").badge->revealSeconds == 9; }},
        {"entry order",
         [](Preferences& p) {
             // "com.example.x" is not in "work" and is dropped. Asking for an order also switches
             // the group's sort to custom.
             p.setEntryOrder({"com.example.c", "com.example.b", "com.example.x"}, "work");
         },
         [](const PanelConfig& c) {
             // Copies the group out so both its entries and its sort can be compared.
             const Ombrix work = *c.ombrix("work");
             return work.entries == Strings{"com.example.c", "com.example.b"} &&
                    work.sort == PanelSort::custom;
         }},
        {"sort", [](Preferences& p) { p.setSort(PanelSort::menuBar, "work"); },
         [](const PanelConfig& c) { return c.ombrix("work")->sort == PanelSort::menuBar; }},
        {"main sort", [](Preferences& p) { p.setMainSort(PanelSort::menuBar); },
         [](const PanelConfig& c) { return c.ombrixs[0].sort == PanelSort::menuBar; }},
        {"panel shortcut", [](Preferences& p) { p.setPanelShortcut(ShortcutChoice::none()); },
         [](const PanelConfig& c) { return c.ombrixs[0].shortcut == ShortcutChoice::none(); }},
        {"notification settings",
         [](Preferences& p) {
             // Setting a non-default indicator has to create the notification settings.
             p.editNotificationSettings(
                 [](NotificationSettings& n) { n.indicator = ChevronIndicator::count; });
         },
         [](const PanelConfig& c) {
             return c.notifications && c.notifications->indicator == ChevronIndicator::count;
         }},
        {"document layout",
         [](Preferences& p) { p.editMainLayout([](LayoutChoice& l) { l.style = PanelStyle::list; }); },
         [](const PanelConfig& c) { return c.layout.style == PanelStyle::list && !c.ombrixs[0].layout; }},
        {"main group's own layout",
         [](Preferences& p) {
             // Gives the main group a layout of its own, so the next call edits that layout
             // instead of the document's.
             p.editPanelConfig([](PanelConfig& c) { c.ombrixs[0].layout = LayoutChoice{}; });
             // Asks for a 12 by 0 grid. The check below expects it stored as 8 by 1.
             p.editMainLayout([](LayoutChoice& l) { l.fixedGrid = GridShape{12, 0}; });
         },
         [](const PanelConfig& c) {
             // The document-wide layout keeps no fixed grid, because the edit went to the main
             // group.
             return c.ombrixs[0].layout->fixedGrid == GridShape{8, 1} && !c.layout.fixedGrid;  // clamped
         }},
        {"add cell", [](Preferences& p) { p.setShowsAddCell(false); },
         [](const PanelConfig& c) { return !c.showsAddCell; }},
        {"filtering", [](Preferences& p) { p.setFiltersWhileTyping(false); },
         [](const PanelConfig& c) { return !c.filtersWhileTyping; }},
    };
    // Reseeds the same two groups for every case, so each edit starts from identical state.
    for (const Case& c : cases) {
        PanelConfig stored;
        stored.ombrixs = {group("main", {"com.example.a"}),
                          group("work", {"com.example.b", "com.example.c"})};
        storeConsistent(stored);
        Preferences& p = load();
        c.edit(p);
        EXPECT_TRUE(c.holds(p.panelConfig())) << c.name;
        EXPECT_EQ(storedDocument(), p.panelConfig()) << c.name;
        EXPECT_EQ(p.hiddenOwnerIDs(), (IDs{"com.example.a", "com.example.b", "com.example.c"})) << c.name;
    }
}

// The owner entry named by the mixed-case identifier is replaced in place by "system:spotlight".
// This happens only on 27 and only when the document is writable. The owners set loses the
// identifier and the system set gains the new one.
TEST_F(PreferencesHiddenSetsTest, SpotlightHiddenAsItsOldOwnerBecomesTheSystemItemInPlaceOn27) {
    PanelConfig stored;
    stored.ombrixs = {group("main", {"com.example.a"}),
                      group("work", {"com.example.b", "COM.Apple.Campo", "com.example.c"})};
    struct Case {
        const char* name;
        OSVersion version;
        bool readOnly;
        bool migrates;
    };
    const Case cases[] = {
        {"macOS 27", {27, 0, 0}, false, true},
        {"macOS 26", {26, 1, 0}, false, false},
        {"a read-only document", {27, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        PanelConfig version = stored;
        // Version 2 loads as read-only, as the load tests show, so that case must not migrate.
        version.version = c.readOnly ? 2 : 1;
        storeConsistent(version);
        Preferences& p = load(c.version);
        const PanelConfig before = p.panelConfig();
        p.migrateSpotlightOwner();
        // Without migration, the document, the hidden state and the store all stay exactly as they
        // were.
        if (!c.migrates) {
            EXPECT_EQ(p.panelConfig(), before) << c.name;
            EXPECT_TRUE(p.isHidden("COM.Apple.Campo")) << c.name;
            EXPECT_TRUE(takeWrites().empty()) << c.name;
            continue;
        }
        // The new system entry takes the old owner's position between b and c.
        EXPECT_EQ(p.panelConfig().ombrix("work")->entries,
                  (Strings{"com.example.b", "system:spotlight", "com.example.c"}));
        EXPECT_EQ(p.hiddenOwnerIDs(), (IDs{"com.example.a", "com.example.b", "com.example.c"}));
        EXPECT_EQ(p.hiddenSystemItemIDs(), (IDs{"system:spotlight"}));
        // Migration saves the document once, then writes each hidden set once.
        EXPECT_EQ(takeWrites(), (Strings{Preferences::kPanelConfigKey, Preferences::kHiddenOwnersKey,
                                         Preferences::kHiddenSystemItemsKey}));
        EXPECT_EQ(storedDocument(), p.panelConfig());
    }
}

}  // namespace preferences_hidden_sets_test
}  // namespace
}  // namespace ombrix
