/*
 * Drives the panel and Notification Center shortcut controllers against a simulated Mac at version
 * 27, with a Preferences over its defaults and a HotKeyCenter over its hot-key registry. Each test
 * stores a choice or stored combination in the preferences and calls apply, set, suspend, resume,
 * confirmPending or clear on a controller. It then checks the reported status, the effective and
 * pending combinations, what the center holds, and how many registration calls reached the
 * simulated system. Key presses go through the world and then runUntilIdle, so the handlers'
 * panelPresses and centerPresses counts are settled before they are read.
 */
#include "shortcuts/notification_center_shortcut_controller.h"
#include "shortcuts/panel_shortcut_controller.h"

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "platform/application.h"
#include "runtime/observation.h"
#include "shortcuts/shortcut_controllers.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace shortcut_controllers_test {

using Status = PanelShortcutController::Status;
using SetOutcome = PanelShortcutController::SetOutcome;
using Registration = HotKeyCenter::Registration;

// The tests address standardPanelCombo as key code 2 with these modifiers when they refuse or
// share it on the simulated Mac, so the table's fallback cases depend on that pairing.
constexpr uint32_t kCtrlOptCmd = 0x1900;
constexpr KeyCombo kComboP{35, kCtrlOptCmd};                                        // ⌃⌥⌘P
constexpr KeyCombo kComboK{40, CarbonModifier::control | CarbonModifier::command};  // ⌃⌘K
constexpr KeyCombo kComboN{45, CarbonModifier::option | CarbonModifier::command};   // ⌥⌘N
// ORed onto a combination's modifiers to show that the Notification Center check still matches the
// program's own shortcuts with this bit set.
constexpr uint32_t kCapsLockBit = 0x400;
// kInvalid is what the simulated Mac answers for a refused combination. kExists is expected when
// the program already holds the combination, and in those cases the registration-call count shows
// that macOS was not asked.
constexpr OSStatus kInvalid = HotKeyStatus::eventHotKeyInvalidErr;
constexpr OSStatus kExists = HotKeyStatus::eventHotKeyExistsErr;

// The program's shortcut controllers over a simulated Mac, with the emergency shortcut ⌃⌥⌘H registered
// as the shell does at launch.
class ShortcutControllersTest : public testing::RuntimeTest {
protected:
    // showAllCombo is registered before the controllers exist, so the center already holds it when
    // they are made; ACombinationTheProgramHoldsIsRefusedBeforeMacOSIsAsked depends on this.
    void SetUp() override {
        center->registerHotKey(showAllCombo, [] {});
        remake();
    }

    // A fresh pair over the current preferences and registry, as a new program would make, each
    // controller with the handler the shell gives it on macOS 27.
    void remake() { remake(shellHandlers()); }
    // Reads the current preferences and center members, so a test that replaces world or center
    // must call this afterwards, as the table loop does.
    void remake(ShortcutControllers::Handlers handlers) {
        controllers = std::make_unique<ShortcutControllers>(preferences, center, std::move(handlers));
    }
    // Each handler only counts, so a test checks which controller's registration a key press
    // reached by comparing the two counters.
    ShortcutControllers::Handlers shellHandlers() {
        return {.panel = [this] { ++panelPresses; }, .notificationCenter = [this] { ++centerPresses; }};
    }

    PanelShortcutController& panel() { return *controllers->panel(); }
    NotificationCenterShortcutController& center27() { return *controllers->notificationCenter(); }

    void storeChoice(const ShortcutChoice& choice) { preferences->setPanelShortcut(choice); }
    // True for a registration made by either controller or by SetUp, because every registration
    // goes through the same center.
    bool holds(const KeyCombo& combo) const { return center->id(combo).has_value(); }
    // Converts the combination's Carbon modifier bits into event modifier flags one at a time. Any
    // other bit, such as kCapsLockBit, is dropped before the key goes down.
    void press(const KeyCombo& combo) {
        uint64_t flags = 0;
        flags |= (combo.modifiers & CarbonModifier::command) ? ModifierFlag::command : 0;
        flags |= (combo.modifiers & CarbonModifier::shift) ? ModifierFlag::shift : 0;
        flags |= (combo.modifiers & CarbonModifier::option) ? ModifierFlag::option : 0;
        flags |= (combo.modifiers & CarbonModifier::control) ? ModifierFlag::control : 0;
        world->keyDown(static_cast<uint16_t>(combo.keyCode), flags);
        // Lets the handler task run, so the press counters are final when the next line reads
        // them.
        runUntilIdle();
    }

    // Members are initialised in declaration order: world is built first, then the preferences and
    // the center read its platform. Reordering these fields would make them read a world that does
    // not exist yet.
    std::shared_ptr<SimWorld> world = testing::WorldBuilder().version(27).build(runtime().home());
    std::shared_ptr<Preferences> preferences =
        std::make_shared<Preferences>(world->platform().standardDefaults, OSVersionFlags(world->version()));
    std::shared_ptr<HotKeyCenter> center = HotKeyCenter::make(world->platform().hotKeys);
    std::unique_ptr<ShortcutControllers> controllers;
    int panelPresses = 0;
    int centerPresses = 0;
};

TEST_F(ShortcutControllersTest, TheChoiceAndWhatMacOSAnswersDecideWhatIsInForce) {
    struct Case {
        const char* name;
        ShortcutChoice choice;
        std::function<void(SimWorld&)> mac;
        Status status;
        std::vector<KeyCombo> registered;
    };
    // Each case gives a choice, refusals or sharing set on the simulated Mac before the center is
    // made, the expected status, and exactly which of standardPanelCombo, kComboP and kComboK are
    // held afterwards. showAllCombo is not checked here.
    const std::vector<Case> cases = {
        {"none", ShortcutChoice::none(), [](SimWorld&) {}, Status::of(Status::Kind::inactive), {}},
        {"standard",
         ShortcutChoice::standard(),
         [](SimWorld&) {},
         Status::of(Status::Kind::ready),
         {standardPanelCombo}},
        {"standard, another app shares it",
         ShortcutChoice::standard(),
         [](SimWorld& mac) { mac.holdHotKeyInAnotherApp(2, kCtrlOptCmd, false); },
         Status::of(Status::Kind::shared),
         {standardPanelCombo}},
        {"standard refused",
         ShortcutChoice::standard(),
         [](SimWorld& mac) { mac.refuseHotKey(2, kCtrlOptCmd, kInvalid); },
         Status::failed(kInvalid),
         {}},
        {"custom",
         ShortcutChoice::custom(kComboP.stored()),
         [](SimWorld&) {},
         Status::of(Status::Kind::ready),
         {kComboP}},
        {"custom refused",
         ShortcutChoice::custom(kComboP.stored()),
         [](SimWorld& mac) { mac.refuseHotKey(35, kCtrlOptCmd, kInvalid); },
         Status::fellBack(kComboP.stored(), kInvalid),
         {standardPanelCombo}},
        {"custom refused, and ⌃⌥⌘D too",
         ShortcutChoice::custom(kComboP.stored()),
         [](SimWorld& mac) {
             // The custom combination is refused with kInvalid and the ⌃⌥⌘D fallback with 0. The
             // expected Status::failed(0) shows that the fallback's answer is the one reported.
             mac.refuseHotKey(35, kCtrlOptCmd, kInvalid);
             mac.refuseHotKey(2, kCtrlOptCmd, 0);
         },
         Status::failed(0),
         {}},
        {"custom ⌃⌥⌘D refused: no fallback",
         ShortcutChoice::custom(standardPanelCombo.stored()),
         [](SimWorld& mac) { mac.refuseHotKey(2, kCtrlOptCmd, kInvalid); },
         Status::failed(kInvalid),
         {}},
    };
    // Each case gets a fresh world, center and controllers, so no registration from an earlier
    // case carries over. showAllCombo is not registered again in this fresh center.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = testing::WorldBuilder().version(27).build(runtime().home());
        c.mac(*world);
        center = HotKeyCenter::make(world->platform().hotKeys);
        remake();
        // A combination registered before is given up when the choice turns to none.
        storeChoice(ShortcutChoice::custom(kComboK.stored()));
        panel().apply();
        ASSERT_TRUE(holds(kComboK));

        storeChoice(c.choice);
        panel().apply();
        EXPECT_EQ(panel().status(), c.status);
        // Inactive also counts here, so the "none" case expects standardPanelCombo as the
        // effective combination even though nothing is held.
        const bool fellBackOrFailed =
            c.status.kind != Status::Kind::ready && c.status.kind != Status::Kind::shared;
        EXPECT_EQ(panel().effective(),
                  fellBackOrFailed ? standardPanelCombo
                                   : KeyCombo::from(c.choice.shortcut.value_or(standardPanelCombo.stored())));
        std::vector<KeyCombo> held;
        for (const KeyCombo& combo : {standardPanelCombo, kComboP, kComboK}) {
            if (holds(combo)) {
                held.push_back(combo);
            }
        }
        EXPECT_EQ(held, c.registered);
    }
}

// After a fallback, apply does not retry the refused combination; only a suspend and resume pair
// tries it again.
TEST_F(ShortcutControllersTest, AFallbackStaysUntilARecordingEnds) {
    world->refuseHotKey(kComboP.keyCode, kComboP.modifiers, kInvalid);
    storeChoice(ShortcutChoice::custom(kComboP.stored()));
    panel().apply();
    ASSERT_EQ(panel().status(), Status::fellBack(kComboP.stored(), kInvalid));
    // Snapshot so the next apply can be shown to make no registration call at all.
    const int calls = world->hotKeyRegistrationCalls();

    panel().apply();
    EXPECT_EQ(world->hotKeyRegistrationCalls(), calls);

    // Once macOS would take it, a recording's end tries the custom combination again.
    world->refuseHotKey(kComboP.keyCode, kComboP.modifiers, std::nullopt);
    // Suspending releases the held fallback, but the status keeps the fallback result until resume
    // retries the custom combination.
    panel().suspend();
    EXPECT_FALSE(holds(standardPanelCombo));
    EXPECT_EQ(panel().status(), Status::fellBack(kComboP.stored(), kInvalid));
    panel().resume();
    EXPECT_EQ(panel().status(), Status::of(Status::Kind::ready));
    EXPECT_EQ(panel().effective(), kComboP);
    EXPECT_TRUE(holds(kComboP));
}

// showAllCombo is already held in the same center, so the custom choice falls back with kExists.
// The one registration call counted is for the ⌃⌥⌘D fallback.
TEST_F(ShortcutControllersTest, ACombinationTheProgramHoldsIsRefusedBeforeMacOSIsAsked) {
    storeChoice(ShortcutChoice::custom(showAllCombo.stored()));
    const int calls = world->hotKeyRegistrationCalls();
    panel().apply();
    EXPECT_EQ(panel().status(), Status::fellBack(showAllCombo.stored(), kExists));
    // Only ⌃⌥⌘D was asked for.
    EXPECT_EQ(world->hotKeyRegistrationCalls(), calls + 1);

    // The pending combination too.
    world->holdHotKeyInAnotherApp(kComboK.keyCode, kComboK.modifiers, false);
    // The shared pending registration holds kComboK in the center, so storing kComboK as the
    // choice afterwards fails with kExists and makes no new call.
    ASSERT_EQ(panel().set(kComboK), SetOutcome::of(SetOutcome::Kind::sharedPending));
    const int afterPending = world->hotKeyRegistrationCalls();
    storeChoice(ShortcutChoice::custom(kComboK.stored()));
    panel().apply();
    EXPECT_EQ(panel().status(), Status::fellBack(kComboK.stored(), kExists));
    EXPECT_EQ(world->hotKeyRegistrationCalls(), afterPending);
}

TEST_F(ShortcutControllersTest, RecordingACombination) {
    storeChoice(ShortcutChoice::custom(kComboP.stored()));
    panel().apply();

    // ⌃⌥⌘D is stored as the standard choice.
    EXPECT_EQ(panel().set(standardPanelCombo), SetOutcome::of(SetOutcome::Kind::saved));
    // The stored choice is read back from the first entry of ombrixs. Setting ⌃⌥⌘D saves
    // ShortcutChoice::standard(), not a custom choice equal to it.
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::standard());
    EXPECT_EQ(panel().effective(), standardPanelCombo);

    // The combination already registered is stored without registering again.
    const int calls = world->hotKeyRegistrationCalls();
    // ⌃⌥⌘D is already effective, so set saves it without a second registration call.
    EXPECT_EQ(panel().set(standardPanelCombo), SetOutcome::of(SetOutcome::Kind::saved));
    EXPECT_EQ(world->hotKeyRegistrationCalls(), calls);

    // Refused: nothing changes.
    world->refuseHotKey(kComboN.keyCode, kComboN.modifiers, kInvalid);
    // A refused set leaves both the stored choice and the held ⌃⌥⌘D unchanged.
    EXPECT_EQ(panel().set(kComboN), SetOutcome::refused(kInvalid));
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::standard());
    EXPECT_TRUE(holds(standardPanelCombo));

    // Recording while suspended resumes first.
    panel().suspend();
    // While suspended nothing is held. set resumes first, so the result is kComboK held, ⌃⌥⌘D
    // released, and the choice stored as custom.
    EXPECT_EQ(panel().set(kComboK), SetOutcome::of(SetOutcome::Kind::saved));
    EXPECT_FALSE(panel().isSuspended());
    EXPECT_TRUE(holds(kComboK));
    EXPECT_FALSE(holds(standardPanelCombo));
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::custom(kComboK.stored()));
}

TEST_F(ShortcutControllersTest, ASharedCombinationWaitsForThePerson) {
    panel().apply();
    world->holdHotKeyInAnotherApp(kComboP.keyCode, kComboP.modifiers, false);

    // sharedPending registers kComboP in shared mode but does not store it. Effective, status and
    // the stored choice stay on the standard combination until the pending one is confirmed or
    // discarded.
    EXPECT_EQ(panel().set(kComboP), SetOutcome::of(SetOutcome::Kind::sharedPending));
    EXPECT_EQ(panel().pending(), kComboP);
    EXPECT_EQ(panel().effective(), standardPanelCombo);
    EXPECT_EQ(panel().status(), Status::of(Status::Kind::ready));
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::standard());
    // Both open the panel meanwhile.
    press(standardPanelCombo);
    press(kComboP);
    EXPECT_EQ(panelPresses, 2);

    // Confirming stores the custom choice, releases ⌃⌥⌘D and reports shared, because another app
    // also holds kComboP.
    panel().confirmPending();
    EXPECT_EQ(panel().pending(), std::nullopt);
    EXPECT_EQ(panel().effective(), kComboP);
    EXPECT_EQ(panel().status(), Status::of(Status::Kind::shared));
    EXPECT_FALSE(holds(standardPanelCombo));
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::custom(kComboP.stored()));

    // Discarded, or dropped by a recording, a pending one is unregistered.
    world->holdHotKeyInAnotherApp(kComboK.keyCode, kComboK.modifiers, false);
    ASSERT_EQ(panel().set(kComboK), SetOutcome::of(SetOutcome::Kind::sharedPending));
    // Discarding unregisters the pending kComboK. Suspending instead does the same, and also
    // releases the effective kComboP.
    panel().discardPending();
    EXPECT_FALSE(holds(kComboK));
    ASSERT_EQ(panel().set(kComboK), SetOutcome::of(SetOutcome::Kind::sharedPending));
    panel().suspend();
    EXPECT_EQ(panel().pending(), std::nullopt);
    EXPECT_FALSE(holds(kComboK));
    EXPECT_FALSE(holds(kComboP));
}

// Two stores made before the observation runs lead to one reapply, for the last value (kComboP),
// and nothing registers inside the change notification itself.
TEST_F(ShortcutControllersTest, DocumentEditsReapplyOnceAfterTheChange) {
    panel().apply();
    // The subscription is kept for the whole test. observeContinuously runs observeInputs again
    // whenever onInputsChange fires.
    Subscription loop = observeContinuously([this] { panel().observeInputs(); }, panel().onInputsChange());
    const int calls = world->hotKeyRegistrationCalls();

    storeChoice(ShortcutChoice::custom(kComboK.stored()));
    storeChoice(ShortcutChoice::custom(kComboP.stored()));
    // Never inside the change notification.
    EXPECT_EQ(world->hotKeyRegistrationCalls(), calls);
    EXPECT_TRUE(holds(standardPanelCombo));

    runUntilIdle();
    EXPECT_EQ(world->hotKeyRegistrationCalls(), calls + 1);
    EXPECT_EQ(panel().effective(), kComboP);
    EXPECT_FALSE(holds(standardPanelCombo));

    // The loop re-armed.
    storeChoice(ShortcutChoice::none());
    runUntilIdle();
    EXPECT_EQ(panel().status(), Status::of(Status::Kind::inactive));
    EXPECT_FALSE(holds(kComboP));
}

TEST_F(ShortcutControllersTest, WithoutAHandlerNothingIsRegistered) {
    // Empty handlers: apply reports inactive, and set only stores the choice, without registering
    // it.
    remake({});
    panel().apply();
    EXPECT_EQ(panel().status(), Status::of(Status::Kind::inactive));
    EXPECT_EQ(panel().set(kComboP), SetOutcome::of(SetOutcome::Kind::saved));
    EXPECT_FALSE(holds(kComboP));
    EXPECT_EQ(preferences->panelConfig().ombrixs.front().shortcut, ShortcutChoice::custom(kComboP.stored()));
}

// ---- Notification Center

TEST_F(ShortcutControllersTest, TheProgramsOwnShortcutsInOrder) {
    // kComboN is shared by another app, so set leaves it pending. The expected list puts show-all
    // first, then ⌃⌥⌘D, then kComboP twice, then the pending kComboN, so equal entries are kept
    // rather than merged.
    world->holdHotKeyInAnotherApp(kComboN.keyCode, kComboN.modifiers, false);
    storeChoice(ShortcutChoice::custom(kComboP.stored()));
    panel().apply();
    ASSERT_EQ(panel().set(kComboN), SetOutcome::of(SetOutcome::Kind::sharedPending));
    const OwnShortcuts expected{{"Show All Icons", showAllCombo.stored()},
                                {"Open Panel", standardPanelCombo.stored()},
                                {"Open Panel", kComboP.stored()},
                                {"Open Panel", kComboP.stored()},
                                {"Open Panel", kComboN.stored()}};
    EXPECT_EQ(controllers->notificationCenter()->ownShortcuts(), expected);
}

TEST_F(ShortcutControllersTest, TheProgramsOwnShortcutsAreRefusedByName) {
    // A custom panel combination that fell back, and one that waits.
    world->refuseHotKey(kComboP.keyCode, kComboP.modifiers, kInvalid);
    storeChoice(ShortcutChoice::custom(kComboP.stored()));
    panel().apply();
    ASSERT_EQ(panel().status().kind, Status::Kind::fellBack);
    world->holdHotKeyInAnotherApp(kComboK.keyCode, kComboK.modifiers, false);
    ASSERT_EQ(panel().set(kComboK), SetOutcome::of(SetOutcome::Kind::sharedPending));

    using NCOutcome = NotificationCenterShortcutController::SetOutcome;
    struct Case {
        const char* name;
        KeyCombo combo;
        NCOutcome outcome;
    };
    const Case cases[] = {
        {"⌃⌥⌘H", showAllCombo, NCOutcome::own("Show All Icons")},
        {"⌃⌥⌘H with Caps Lock", {4, kCtrlOptCmd | kCapsLockBit}, NCOutcome::own("Show All Icons")},
        {"⌃⌥⌘D, in force after the fallback", standardPanelCombo, NCOutcome::own("Open Panel")},
        {"⌃⌥⌘D with Caps Lock", {2, kCtrlOptCmd | kCapsLockBit}, NCOutcome::own("Open Panel")},
        {"the fallen-back custom one", kComboP, NCOutcome::own("Open Panel")},
        {"the pending one", kComboK, NCOutcome::own("Open Panel")},
    };
    NotificationCenterShortcutController& nc = center27();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nc.set(c.combo), c.outcome);
        // A refusal never changes the Notification Center combination, so it stays empty after
        // every case.
        EXPECT_EQ(nc.combo(), std::nullopt);
    }
}

TEST_F(ShortcutControllersTest, OpenPanelStaysReservedWhileThePanelShortcutIsOff) {
    // With the panel choice none, ⌃⌥⌘D is still refused as "Open Panel".
    storeChoice(ShortcutChoice::none());
    panel().apply();
    EXPECT_EQ(center27().set(standardPanelCombo),
              NotificationCenterShortcutController::SetOutcome::own("Open Panel"));
}

TEST_F(ShortcutControllersTest, ChoosingAndClearingTheNotificationCenterShortcut) {
    NotificationCenterShortcutController& nc = center27();
    // Unlike the panel's sharedPending, a combination another app shares is saved at once, with a
    // shared registration.
    world->holdHotKeyInAnotherApp(kComboN.keyCode, kComboN.modifiers, false);
    // Shared is saved at once.
    EXPECT_EQ(nc.set(kComboN), NotificationCenterShortcutController::SetOutcome::saved());
    EXPECT_EQ(nc.combo(), kComboN);
    ASSERT_TRUE(nc.registration());
    EXPECT_EQ(nc.registration()->kind, Registration::Kind::shared);
    EXPECT_EQ(preferences->notificationCenterShortcut(), kComboN.stored());
    press(kComboN);
    EXPECT_EQ(centerPresses, 1);

    // Again: stored without registering again.
    const int calls = world->hotKeyRegistrationCalls();
    // Setting the combination it already holds stores it without a new registration call.
    EXPECT_EQ(nc.set(kComboN), NotificationCenterShortcutController::SetOutcome::saved());
    EXPECT_EQ(world->hotKeyRegistrationCalls(), calls);

    // Refused: the previous one stays.
    world->refuseHotKey(kComboK.keyCode, kComboK.modifiers, kInvalid);
    EXPECT_EQ(nc.set(kComboK), NotificationCenterShortcutController::SetOutcome::refused(kInvalid));
    EXPECT_EQ(nc.combo(), kComboN);
    EXPECT_TRUE(holds(kComboN));

    // clear unregisters the combination, removes the defaults key, and leaves nothing for a later
    // apply to register.
    nc.clear();
    EXPECT_FALSE(holds(kComboN));
    EXPECT_EQ(nc.combo(), std::nullopt);
    EXPECT_EQ(nc.registration(), std::nullopt);
    EXPECT_FALSE(world->platform().standardDefaults->object("ox.shortcut.notificationCenter"));
    nc.apply();
    EXPECT_EQ(nc.registration(), std::nullopt);
}

TEST_F(ShortcutControllersTest, BelowMacOS27TheChoiceIsOnlyStored) {
    // No notificationCenter handler is given, so set only stores the combination and apply makes
    // no registration call.
    remake({.panel = [this] { ++panelPresses; }});
    NotificationCenterShortcutController& nc = *controllers->notificationCenter();
    const int calls = world->hotKeyRegistrationCalls();
    EXPECT_EQ(nc.set(kComboK), NotificationCenterShortcutController::SetOutcome::saved());
    nc.apply();
    EXPECT_EQ(world->hotKeyRegistrationCalls(), calls);
    EXPECT_EQ(nc.registration(), std::nullopt);
    EXPECT_EQ(preferences->notificationCenterShortcut(), kComboK.stored());
}

TEST_F(ShortcutControllersTest, AStoredCombinationIsCheckedAndARefusedOneRetriedAfterARecording) {
    preferences->setNotificationCenterShortcut(kComboK.stored());
    // Remade so that the new controller reads the stored combination when it is constructed.
    remake();
    world->refuseHotKey(kComboK.keyCode, kComboK.modifiers, kInvalid);
    NotificationCenterShortcutController& nc = center27();
    ASSERT_EQ(nc.combo(), kComboK);
    nc.apply();
    // A refused stored combination leaves registration() holding the failure while registered()
    // stays empty.
    EXPECT_EQ(nc.registration(), Registration::failed(kInvalid));
    EXPECT_EQ(nc.registered(), std::nullopt);

    world->refuseHotKey(kComboK.keyCode, kComboK.modifiers, std::nullopt);
    // The refusal was lifted just before, so the resume after this suspend retries the combination
    // and now holds it exclusively.
    nc.suspend();
    nc.resume();
    ASSERT_TRUE(nc.registration());
    EXPECT_EQ(nc.registration()->kind, Registration::Kind::exclusive);
    EXPECT_TRUE(holds(kComboK));
}

// The panel takes kComboK first, so the Notification Center apply fails with kExists without
// asking macOS, and a press reaches only the panel handler.
TEST_F(ShortcutControllersTest, AStoredCombinationThePanelTookSinceIsRefused) {
    storeChoice(ShortcutChoice::custom(kComboK.stored()));
    preferences->setNotificationCenterShortcut(kComboK.stored());
    remake();
    panel().apply();
    const int calls = world->hotKeyRegistrationCalls();
    NotificationCenterShortcutController& nc = center27();
    nc.apply();
    EXPECT_EQ(nc.registration(), Registration::failed(kExists));
    EXPECT_EQ(world->hotKeyRegistrationCalls(), calls);
    press(kComboK);
    EXPECT_EQ(centerPresses, 0);
    EXPECT_EQ(panelPresses, 1);
}

}  // namespace shortcut_controllers_test
}  // namespace
}  // namespace ombrix
