// The setters of the plain settings: a real change notifies once and is written once in its stored form;
// the current value again does nothing.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "preferences_fixture.h"

namespace ombrix {
namespace {
namespace preferences_settings_test {

using Strings = std::vector<std::string>;
using IDs = Preferences::IDSet;
using testing::ChangeCount;

class PreferencesSettingsTest : public testing::PreferencesTest {};

// Each pass through the loop loads the preferences anew. It calls the row's setter twice, then
// checks three things: the notification count, the keys written, and the stored form. Last, it
// reads the setting back through a second Preferences over the same store.
TEST_F(PreferencesSettingsTest, ARealChangeNotifiesAndWritesOnceAndReadsBackAtTheNextLaunch) {
    // One row per plain setting. Each row holds its store key and a setter that moves the setting
    // off its loaded value. It also holds the property-list form the store must hold afterwards
    // and a check on the value read back.
    struct Case {
        const char* key;
        std::function<void(Preferences&)> set;
        // The written form: enums as their case name ("hide", "appIcon"), flags as booleans, the
        // excluded set as an array.
        PropertyListValue stored;
        // True when the preferences hold the value that was set.
        std::function<bool(const Preferences&)> holds;
    };
    const Case cases[] = {
        {Preferences::kNewAppPolicyKey, [](Preferences& p) { p.setNewAppPolicy(NewAppPolicy::hide); }, "hide",
         [](const Preferences& p) { return p.newAppPolicy() == NewAppPolicy::hide; }},
        {Preferences::kOpenStyleKey, [](Preferences& p) { p.setHiddenOpenStyle(HiddenOpenStyle::showsIcon); },
         "showsIcon", [](const Preferences& p) { return p.hiddenOpenStyle() == HiddenOpenStyle::showsIcon; }},
        {Preferences::kIconSourceKey, [](Preferences& p) { p.setPanelIconSource(PanelIconSource::appIcon); },
         "appIcon", [](const Preferences& p) { return p.panelIconSource() == PanelIconSource::appIcon; }},
        {Preferences::kMenuBarSymbolKey,
         [](Preferences& p) { p.setMenuBarSymbol(MenuBarSymbol::stackedTwoTone); }, "stackedTwoTone",
         [](const Preferences& p) { return p.menuBarSymbol() == MenuBarSymbol::stackedTwoTone; }},
        {Preferences::kPrivacyGuardKey, [](Preferences& p) { p.setPrivacyGuardEnabled(true); }, true,
         [](const Preferences& p) { return p.privacyGuardEnabled(); }},
        {Preferences::kClicksHiddenIconsKey, [](Preferences& p) { p.setClicksHiddenIcons(false); }, false,
         [](const Preferences& p) { return !p.clicksHiddenIcons(); }},
        {Preferences::kPanelShowsHiddenKey, [](Preferences& p) { p.setSystemItemsPanelShowsHidden(false); },
         false, [](const Preferences& p) { return !p.systemItemsPanelShowsHidden(); }},
        {Preferences::kPanelExcludedKey,
         [](Preferences& p) {
             // Of these three IDs, only the two "system:" IDs reach the stored array and the set
             // read back. They come out ordered battery before wifi, not in the order given.
             p.setSystemItemsPanelExcluded({"system:wifi", "com.example.a", "system:battery"});
         },
         PropertyListArray{"system:battery", "system:wifi"},
         [](const Preferences& p) {
             return p.systemItemsPanelExcluded() == IDs{"system:battery", "system:wifi"};
         }},
        {Preferences::kNotificationCenterShortcutKey,
         [](Preferences& p) {
             // 4294967295 is the largest unsigned 32-bit value. The stored array holds it as a
             // 64-bit integer, and the check on the reopened preferences shows it reads back
             // unchanged.
             p.setNotificationCenterShortcut(StoredShortcut{49, 4294967295u});
         },
         PropertyListArray{49, int64_t{4294967295}},
         [](const Preferences& p) {
             return p.notificationCenterShortcut() == StoredShortcut{49, 4294967295u};
         }},
    };
    for (const Case& c : cases) {
        // load() gives the Preferences under test. Draining takeWrites() right after drops any
        // writes made while loading, so only the setter's writes are checked.
        Preferences& p = load();
        takeWrites();
        // The closure reads all nine settings, so a notification caused by any of them is counted,
        // not only the one being set.
        ChangeCount changes([&] {
            p.newAppPolicy();
            p.hiddenOpenStyle();
            p.panelIconSource();
            p.menuBarSymbol();
            p.privacyGuardEnabled();
            p.clicksHiddenIcons();
            p.systemItemsPanelShowsHidden();
            p.systemItemsPanelExcluded();
            p.notificationCenterShortcut();
        });
        // The second call passes the value already held. It must add neither a notification nor a
        // write, so the count stays at 1 and the key appears once.
        c.set(p);
        c.set(p);
        EXPECT_EQ(changes.count(), 1) << c.key;
        EXPECT_EQ(takeWrites(), (Strings{c.key})) << c.key;
        EXPECT_EQ(store().object(c.key), c.stored) << c.key;

        // A second Preferences over reopened() plays the next launch: it must see the value set,
        // decoded from the stored form.
        Preferences again(reopened(), OSVersionFlags(kMacOS26));
        EXPECT_TRUE(c.holds(again)) << c.key;
        // Removing the key means the next row's load starts from a store without this setting.
        store().remove(c.key);
    }
}

// Setting the shortcut already stored writes nothing. Setting std::nullopt removes the key
// outright instead of storing an empty value.
TEST_F(PreferencesSettingsTest, AnAbsentShortcutRemovesItsKey) {
    store().set(Preferences::kNotificationCenterShortcutKey, PropertyListArray{49, 256});
    Preferences& p = load();
    takeWrites();
    p.setNotificationCenterShortcut(StoredShortcut{49, 256});
    EXPECT_TRUE(takeWrites().empty());
    p.setNotificationCenterShortcut(std::nullopt);
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kNotificationCenterShortcutKey}));
    EXPECT_FALSE(store().object(Preferences::kNotificationCenterShortcutKey));
}

TEST_F(PreferencesSettingsTest, TheRemovalRecordIsWrittenOnlyWhenItChangesAndRemovedWhenAbsent) {
    Preferences& p = load();
    SystemItemUnits::Move move{
        "system:sound", Date::fromTimeIntervalSinceReferenceDate(790'000'000.25), "1", {412, 0}};
    // Only systemItemRemoval is read, so the count covers notifications about the removal record
    // alone.
    ChangeCount changes([&] { p.systemItemRemoval(); });
    p.setSystemItemRemoval(move);
    p.setSystemItemRemoval(move);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kSystemItemRemovalKey}));
    // The reopened preferences give back a Move equal to the one set, fractional date included.
    EXPECT_EQ(Preferences(reopened(), OSVersionFlags(kMacOS26)).systemItemRemoval(), move);

    // Changing only the owner PIDs is a real change, so it notifies and writes again.
    move.ownerPIDs = {412, 7};
    p.setSystemItemRemoval(move);
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kSystemItemRemovalKey}));

    p.setSystemItemRemoval(std::nullopt);
    // The three changes are the first set, the PID change and the clearing; the repeated set added
    // none.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(takeWrites(), (Strings{Preferences::kSystemItemRemovalKey}));
    EXPECT_FALSE(store().object(Preferences::kSystemItemRemovalKey));
}

TEST_F(PreferencesSettingsTest, AStoredValueOfTheWrongKindIsCorrectedAtTheNextChangeOnly) {
    // "Hide" differs in case from the written form "hide". Loading does not read it as hide: the
    // next setter call sees show as the current value.
    store().set(Preferences::kNewAppPolicyKey, "Hide");
    Preferences& p = load();
    p.setNewAppPolicy(NewAppPolicy::show);  // the value read: nothing to correct yet
    // As long as no real change happens, the stray stored value stays as it was.
    EXPECT_EQ(store().string(Preferences::kNewAppPolicyKey), "Hide");
    p.setNewAppPolicy(NewAppPolicy::hide);
    // A real change writes the value in its proper form and replaces the stray one.
    EXPECT_EQ(store().string(Preferences::kNewAppPolicyKey), "hide");
}

}  // namespace preferences_settings_test
}  // namespace
}  // namespace ombrix
