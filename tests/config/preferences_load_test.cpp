// Loading the preferences: every key read leniently, nothing written, the document reconciled with the
// hidden sets.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "panel_document_fixtures.h"
#include "preferences_fixture.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace preferences_load_test {

using testing::group;
using Strings = std::vector<std::string>;
using IDs = Preferences::IDSet;

// Adds nothing to the shared fixture; the tests below drive loading only.
class PreferencesLoadTest : public testing::PreferencesTest {};

// With nothing stored, every getter returns its default and loading writes nothing. The store
// still has no keys afterwards.
TEST_F(PreferencesLoadTest, AnEmptyStoreGivesEveryDefaultAndWritesNothing) {
    const Preferences& p = load();
    EXPECT_TRUE(p.hiddenOwnerIDs().empty());
    EXPECT_TRUE(p.hiddenSystemItemIDs().empty());
    EXPECT_FALSE(p.systemItemRemoval());
    EXPECT_TRUE(p.systemItemsPanelShowsHidden());
    EXPECT_TRUE(p.systemItemsPanelExcluded().empty());
    EXPECT_EQ(p.panelConfig(), PanelConfig::defaultDocument());
    EXPECT_FALSE(p.isPanelConfigReadOnly());
    EXPECT_FALSE(p.wasPanelConfigUnreadable());
    EXPECT_EQ(p.newAppPolicy(), NewAppPolicy::show);
    EXPECT_FALSE(p.privacyGuardEnabled());
    EXPECT_TRUE(p.clicksHiddenIcons());
    EXPECT_EQ(p.hiddenOpenStyle(), HiddenOpenStyle::underChevron);
    EXPECT_EQ(p.panelIconSource(), PanelIconSource::menuBarIcon);
    EXPECT_EQ(p.menuBarSymbol(), MenuBarSymbol::stacked);
    EXPECT_FALSE(p.notificationCenterShortcut());
    EXPECT_TRUE(takeWrites().empty());
    EXPECT_TRUE(store().keys().empty());
}

// Values stored under the wrong type, or with unknown names, read as defaults. They are left in
// the store exactly as they were, checked by comparing whole-store snapshots.
TEST_F(PreferencesLoadTest, ValuesOfTheWrongKindOrUnknownNamesReadAsDefaultsAndStayStored) {
    // Names match case-sensitively, so "Hide" is unknown.
    store().set(Preferences::kNewAppPolicyKey, "Hide");
    store().set(Preferences::kMenuBarSymbolKey, "triangle");
    store().set(Preferences::kOpenStyleKey, 1);
    store().set(Preferences::kIconSourceKey, true);
    store().set(Preferences::kPrivacyGuardKey, 1);  // an integer is not a boolean
    store().set(Preferences::kClicksHiddenIconsKey, "no");
    store().set(Preferences::kPanelShowsHiddenKey, PropertyListArray{});
    // One non-string element makes the whole owners array read as empty, not just that element.
    store().set(Preferences::kHiddenOwnersKey, PropertyListArray{"com.example.a", 3});
    // A single string where an array is expected also reads as an empty set.
    store().set(Preferences::kHiddenSystemItemsKey, "system:wifi");
    const PropertyListDictionary before = store().dictionaryRepresentation();
    takeWrites();

    const Preferences& p = load();
    EXPECT_EQ(p.newAppPolicy(), NewAppPolicy::show);
    EXPECT_EQ(p.menuBarSymbol(), MenuBarSymbol::stacked);
    EXPECT_EQ(p.hiddenOpenStyle(), HiddenOpenStyle::underChevron);
    EXPECT_EQ(p.panelIconSource(), PanelIconSource::menuBarIcon);
    EXPECT_FALSE(p.privacyGuardEnabled());
    EXPECT_TRUE(p.clicksHiddenIcons());
    EXPECT_TRUE(p.systemItemsPanelShowsHidden());
    EXPECT_TRUE(p.hiddenOwnerIDs().empty());
    EXPECT_TRUE(p.hiddenSystemItemIDs().empty());
    EXPECT_TRUE(takeWrites().empty());
    EXPECT_EQ(store().dictionaryRepresentation(), before);
}

// Exact names select their choices. A stored false reads as false rather than as the default true.
TEST_F(PreferencesLoadTest, StoredChoicesMatchOnlyTheirExactNames) {
    store().set(Preferences::kNewAppPolicyKey, "hide");
    store().set(Preferences::kMenuBarSymbolKey, "arrowColor");
    store().set(Preferences::kOpenStyleKey, "showsIcon");
    store().set(Preferences::kIconSourceKey, "appIcon");
    store().set(Preferences::kPrivacyGuardKey, true);
    store().set(Preferences::kClicksHiddenIconsKey, false);
    store().set(Preferences::kPanelShowsHiddenKey, false);
    const Preferences& p = load();
    EXPECT_EQ(p.newAppPolicy(), NewAppPolicy::hide);
    EXPECT_EQ(p.menuBarSymbol(), MenuBarSymbol::arrowColor);
    EXPECT_EQ(p.hiddenOpenStyle(), HiddenOpenStyle::showsIcon);
    EXPECT_EQ(p.panelIconSource(), PanelIconSource::appIcon);
    EXPECT_TRUE(p.privacyGuardEnabled());
    EXPECT_FALSE(p.clicksHiddenIcons());
    EXPECT_FALSE(p.systemItemsPanelShowsHidden());

    // "Stacked" differs in case from the accepted name, so it falls back to the default.
    store().set(Preferences::kMenuBarSymbolKey, "Stacked");
    EXPECT_EQ(load().menuBarSymbol(), MenuBarSymbol::stacked);
}

// Each ID set keeps only identifiers of its own kind. The owners set drops "system:wifi", the
// system set drops the owner identifier, and the excluded set keeps only "system:wifi".
TEST_F(PreferencesLoadTest, EachIDSetKeepsOnlyItsKindOfIdentifier) {
    store().set(Preferences::kHiddenOwnersKey, PropertyListArray{"com.example.a", "system:wifi"});
    store().set(Preferences::kHiddenSystemItemsKey, PropertyListArray{"com.example.a"});
    store().set(Preferences::kPanelExcludedKey, PropertyListArray{"system:wifi", "com.example.b"});
    const Preferences& p = load();
    EXPECT_EQ(p.hiddenOwnerIDs(), (IDs{"com.example.a"}));
    EXPECT_TRUE(p.hiddenSystemItemIDs().empty());
    EXPECT_EQ(p.systemItemsPanelExcluded(), (IDs{"system:wifi"}));
    // With no stored document, the document is built from the hidden owners alone.
    EXPECT_EQ(p.panelConfig().allEntries(), (Strings{"com.example.a"}));
}

// A shortcut is read only from an array of exactly two integers, each between 0 and 4294967295.
// Anything else reads as absent.
TEST_F(PreferencesLoadTest, OnlyTwoUnsigned32BitIntegersAreANotificationCenterShortcut) {
    struct Case {
        const char* name;
        PropertyListValue stored;
        std::optional<StoredShortcut> expected;
    };
    const Case cases[] = {
        {"key code and modifiers", PropertyListArray{49, 256}, StoredShortcut{49, 256}},
        {"the largest values", PropertyListArray{int64_t{4294967295}, 0}, StoredShortcut{4294967295u, 0}},
        {"one integer", PropertyListArray{49}, std::nullopt},
        {"three integers", PropertyListArray{49, 256, 0}, std::nullopt},
        {"a negative key code", PropertyListArray{-1, 256}, std::nullopt},
        {"modifiers beyond 32 bits", PropertyListArray{49, int64_t{4294967296}}, std::nullopt},
        {"a string inside", PropertyListArray{"49", 256}, std::nullopt},
        {"a real inside", PropertyListArray{49.0, 256}, std::nullopt},
        {"not an array", PropertyListValue("49,256"), std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same key and then clears the write log before loading.
        store().set(Preferences::kNotificationCenterShortcutKey, c.stored);
        takeWrites();
        EXPECT_EQ(load().notificationCenterShortcut(), c.expected) << c.name;
        // Valid or not, the stored value is what it was: the write-back is in the same form.
        EXPECT_EQ(store().object(Preferences::kNotificationCenterShortcutKey), c.stored) << c.name;
        // Loading writes nothing, whether or not the value was valid.
        EXPECT_TRUE(takeWrites().empty()) << c.name;
    }
}

// A removal record with a non-integer owner PID fails to decode as a whole. It then reads as
// absent and its bytes stay untouched.
TEST_F(PreferencesLoadTest, ARemovalRecordThatDoesNotDecodeReadsAsAbsentAndStays) {
    storeText(Preferences::kSystemItemRemovalKey,
              R"({"unitID":"system:sound","at":1.5,"toggleBefore":"1","ownerPIDs":[412,"x"]})");
    const auto before = store().data(Preferences::kSystemItemRemovalKey);
    EXPECT_FALSE(load().systemItemRemoval());
    EXPECT_EQ(store().data(Preferences::kSystemItemRemovalKey), before);

    // The same fields in a different key order decode, so key order does not matter.
    storeText(Preferences::kSystemItemRemovalKey,
              R"({"ownerPIDs":[412],"toggleBefore":"1","at":1.5,"unitID":"system:sound"})");
    const std::optional<SystemItemUnits::Move> move = load().systemItemRemoval();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->unitID, "system:sound");
    // "at" is read as seconds since the reference date, here 1.5.
    EXPECT_EQ(move->at, Date::fromTimeIntervalSinceReferenceDate(1.5));
    EXPECT_EQ(move->toggleBefore, "1");
    EXPECT_EQ(move->ownerPIDs, (std::vector<pid_t>{412}));
}

// The hidden owners are {a, c} while the document holds {b, c}. Loading drops b, which is not
// hidden, and adds a to "work", the group for new apps. The stored bytes remain unchanged.
TEST_F(PreferencesLoadTest, TheStoredDocumentIsReconciledWithTheHiddenSetsButNotSaved) {
    store().set(Preferences::kHiddenOwnersKey, PropertyListArray{"com.example.a", "com.example.c"});
    PanelConfig stored;
    stored.ombrixs = {group("main", {"com.example.b", "com.example.c"}), group("work")};
    stored.newAppsOmbrixID = "work";
    storeDocument(stored);
    const auto bytesBefore = store().data(Preferences::kPanelConfigKey);
    takeWrites();

    const Preferences& p = load();
    EXPECT_EQ(p.panelConfig().ombrixs[0].entries, (Strings{"com.example.c"}));
    EXPECT_EQ(p.panelConfig().ombrixs[1].entries, (Strings{"com.example.a"}));
    EXPECT_TRUE(takeWrites().empty());
    EXPECT_EQ(store().data(Preferences::kPanelConfigKey), bytesBefore);
}

// Written under macOS 26, where Siri may be hidden; on 27 it is not offered and has no place.
TEST_F(PreferencesLoadTest, ASystemEntryWithoutAPlaceOnThisVersionLeavesTheDocumentAtTheNextSave) {
    // The system set still keeps "system:siri" on 27, though it has no document place there.
    store().set(Preferences::kHiddenSystemItemsKey, PropertyListArray{"system:siri"});
    PanelConfig stored;
    stored.ombrixs = {group("main", {"system:siri"})};
    storeDocument(stored);

    Preferences& p = load(kMacOS27);
    // The in-memory document omits the entry, but the stored bytes still hold it.
    EXPECT_TRUE(p.panelConfig().allEntries().empty());
    EXPECT_EQ(p.hiddenSystemItemIDs(), (IDs{"system:siri"}));
    EXPECT_EQ(storedDocument().allEntries(), (Strings{"system:siri"}));  // not saved at load

    // The first save rewrites the document without Siri. The system set keeps it hidden.
    p.setHidden("com.example.a", true);
    EXPECT_EQ(storedDocument().allEntries(), (Strings{"com.example.a"}));
    EXPECT_EQ(p.hiddenSystemItemIDs(), (IDs{"system:siri"}));
}

// A version 2 document is read and normalised but marked read-only. Later edits change only the
// in-memory copy and the hidden sets, never the stored bytes.
TEST_F(PreferencesLoadTest, ADocumentFromANewerVersionIsUsedButNeverOverwritten) {
    store().set(Preferences::kHiddenOwnersKey, PropertyListArray{"com.example.a"});
    storeText(
        Preferences::kPanelConfigKey,
        R"({"version":2,"ombrixs":[{"id":"work","entries":["com.example.a"]},{"id":"main"}],"future":1})");
    const auto bytesBefore = store().data(Preferences::kPanelConfigKey);
    takeWrites();

    Preferences& p = load();
    EXPECT_TRUE(p.isPanelConfigReadOnly());
    // Normalisation moves "main" to the front, ahead of the stored "work".
    EXPECT_EQ(p.panelConfig().ombrixs[0].id, "main");  // normalised
    EXPECT_EQ(p.panelConfig().ombrix("work")->entries, (Strings{"com.example.a"}));

    // Each setHidden writes the owners key once. setShowsAddCell writes nothing, because the
    // document is read-only.
    p.setHidden("com.example.b", true);
    p.setHidden("com.example.a", false);
    p.setShowsAddCell(false);
    EXPECT_EQ(p.hiddenOwnerIDs(), (IDs{"com.example.b"}));
    EXPECT_EQ(p.panelConfig().allEntries(), (Strings{"com.example.b"}));
    EXPECT_FALSE(p.panelConfig().showsAddCell);
    // The hidden set is still written; the document is not.
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kHiddenOwnersKey, Preferences::kHiddenOwnersKey}));
    EXPECT_EQ(store().data(Preferences::kPanelConfigKey), bytesBefore);
    EXPECT_EQ(store().stringArray(Preferences::kHiddenOwnersKey), (Strings{"com.example.b"}));
}

// Bytes that do not decode are copied under a separate key on the first such load only. The loaded
// document is rebuilt from the hidden sets, and the first real change overwrites the unreadable
// document.
TEST_F(PreferencesLoadTest, AnUnreadableDocumentIsKeptAsideOnceEverAndReplacedAtTheFirstChange) {
    store().set(Preferences::kHiddenOwnersKey, PropertyListArray{"com.example.a"});
    storeText(Preferences::kPanelConfigKey, "first, not JSON");
    takeWrites();
    const testing::LogCapture log(true);

    Preferences& first = load();
    EXPECT_TRUE(first.wasPanelConfigUnreadable());
    EXPECT_EQ(first.panelConfig().allEntries(), (Strings{"com.example.a"}));
    // Loading writes only the copy; the document key keeps its unreadable bytes until a change.
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kUnreadablePanelConfigKey}));
    EXPECT_EQ(store().data(Preferences::kUnreadablePanelConfigKey), testing::bytes("first, not JSON"));
    EXPECT_EQ(store().data(Preferences::kPanelConfigKey), testing::bytes("first, not JSON"));

    // A later unreadable load keeps the first copy.
    storeText(Preferences::kPanelConfigKey, "[\"second\"]");
    takeWrites();
    Preferences& second = load();
    EXPECT_TRUE(second.wasPanelConfigUnreadable());
    // The copy already exists, so this second unreadable load writes nothing.
    EXPECT_TRUE(takeWrites().empty());
    EXPECT_EQ(store().data(Preferences::kUnreadablePanelConfigKey), testing::bytes("first, not JSON"));

    // The first change saves a fresh document holding both owners.
    second.setHidden("com.example.b", true);
    EXPECT_EQ(storedDocument().allEntries(), (Strings{"com.example.a", "com.example.b"}));
    // Once replaced, the document reads normally on the next load.
    EXPECT_FALSE(load().wasPanelConfigUnreadable());
    // Reading says nothing: the copy under its own key is what is left of the person's document.
    EXPECT_TRUE(log.entries().empty()) << log.text();
}

// A string under the document key also counts as unreadable. It is kept aside as a string, and the
// default document is used.
TEST_F(PreferencesLoadTest, AValueOfAnotherKindUnderTheDocumentKeyIsKeptAsideToo) {
    store().set(Preferences::kPanelConfigKey, R"({"version":1})");
    const Preferences& p = load();
    EXPECT_TRUE(p.wasPanelConfigUnreadable());
    EXPECT_EQ(p.panelConfig(), PanelConfig::defaultDocument());
    EXPECT_EQ(store().string(Preferences::kUnreadablePanelConfigKey), R"({"version":1})");
}

}  // namespace preferences_load_test
}  // namespace
}  // namespace ombrix
