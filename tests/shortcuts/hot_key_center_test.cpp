/*
 * Checks HotKeyCenter, first over ScriptedHotKeys, which records every Carbon call and answers
 * registrations from a queue, then over the simulated world's hot keys. The first registration
 * installs a single press handler. Each combination gets the next id under the center's signature
 * and is registered exclusively. If the key is already held elsewhere, the same id is retried
 * without options and the result is recorded as shared or failed. Presses are matched by signature
 * and id to the stored closures, and presses for other signatures are declined. KeyCombo's JSON
 * coding and its conversion to stored shortcuts are checked as well.
 */
#include "shortcuts/hot_key_center.h"

#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace hot_key_center_test {

using Registration = HotKeyCenter::Registration;

// Carbon's hot keys with scripted answers: every call is recorded; registrations answer from a queue
// (success with a fresh reference when it is empty).
class ScriptedHotKeys final : public HotKeys {
public:
    // These are the arguments of one registerHotKey call.
    struct Call {
        uint32_t keyCode;
        uint32_t modifiers;
        EventHotKeyID id;
        uint32_t options;
    };

    OSStatus installPressHandler(PressHandler handler) override {
        ++installs;
        // The handler is kept so that tests can deliver presses straight through press.
        press = std::move(handler);
        return installStatus;
    }
    HotKeyRegistrationResult registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id,
                                            uint32_t options) override {
        calls.push_back({keyCode, modifiers, id, options});
        if (answers.empty()) {
            // With no scripted answer the call succeeds, and the reference counts up from 100.
            return {HotKeyStatus::noErr, nextRef++};
        }
        HotKeyRegistrationResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
    OSStatus unregisterHotKey(HotKeyRef ref) override {
        unregistered.push_back(ref);
        return HotKeyStatus::noErr;
    }

    OSStatus installStatus = HotKeyStatus::noErr;
    int installs = 0;
    PressHandler press;
    std::vector<Call> calls;
    std::deque<HotKeyRegistrationResult> answers;
    std::vector<HotKeyRef> unregistered;
    HotKeyRef nextRef = 100;
};

constexpr KeyCombo kComboA{0, CarbonModifier::command};
constexpr KeyCombo kComboB{11, CarbonModifier::command | CarbonModifier::shift};

class HotKeyCenterTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedHotKeys> carbon = std::make_shared<ScriptedHotKeys>();
    std::shared_ptr<HotKeyCenter> center = HotKeyCenter::make(carbon);
};

TEST_F(HotKeyCenterTest, FirstRegistrationInstallsTheHandlerOnceAndRegistersExclusively) {
    int fired = 0;
    // Ids are handed out from 1 in registration order.
    EXPECT_EQ(center->registerHotKey(kComboA, [&] { ++fired; }), Registration::exclusive(1));
    EXPECT_EQ(center->registerHotKey(kComboB, [] {}), Registration::exclusive(2));
    EXPECT_EQ(carbon->installs, 1);
    EXPECT_EQ(center->handlerStatus(), HotKeyStatus::noErr);
    ASSERT_EQ(carbon->calls.size(), 2u);
    EXPECT_EQ(carbon->calls[0].options, kEventHotKeyExclusive);
    // The first exclusive call carries the signature with id 1.
    EXPECT_EQ(carbon->calls[0].id, (EventHotKeyID{fourCharCode("OXKY"), 1}));

    // A press with status 0 and a matching id runs the closure and is reported as handled.
    EXPECT_EQ(carbon->press(HotKeyPress{0, {HotKeyCenter::kSignature, 1}}), HotKeyStatus::noErr);
    EXPECT_EQ(fired, 1);
}

TEST_F(HotKeyCenterTest, AFailedHandlerInstallationFailsEveryRegistrationWithItsStatus) {
    // The install is tried once. Every later registration fails with its status and never reaches
    // Carbon's register call.
    carbon->installStatus = -50;
    EXPECT_EQ(center->registerHotKey(kComboA, [] {}), Registration::failed(-50));
    EXPECT_EQ(center->registerHotKey(kComboB, [] {}), Registration::failed(-50));
    EXPECT_EQ(carbon->installs, 1);
    EXPECT_TRUE(carbon->calls.empty());
    // A failed registration is still listed but has no id.
    EXPECT_EQ(center->registrations().at(kComboA), Registration::failed(-50));
    EXPECT_EQ(center->id(kComboA), std::nullopt);

    // Unregistering a failed entry removes it without releasing any reference.
    center->unregister(kComboA);
    EXPECT_FALSE(center->registrations().contains(kComboA));
    EXPECT_TRUE(carbon->unregistered.empty());
}

TEST_F(HotKeyCenterTest, ACombinationHeldElsewhereIsSharedOrFailsWithTheSecondStatus) {
    struct Case {
        const char* name;
        HotKeyRegistrationResult second;
        Registration expected;
    };
    const Case cases[] = {
        {"second call succeeds", {HotKeyStatus::noErr, HotKeyRef{7}}, Registration::shared(1)},
        {"second call fails", {-9868, std::nullopt}, Registration::failed(-9868)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hotKeys = std::make_shared<ScriptedHotKeys>();
        auto registry = HotKeyCenter::make(hotKeys);
        // The first answer reports the key already held. The center retries with options 0 and the
        // same id. Success becomes shared(1), and failure takes the second status and keeps no id.
        hotKeys->answers = {{HotKeyStatus::eventHotKeyExistsErr, std::nullopt}, c.second};
        EXPECT_EQ(registry->registerHotKey(kComboA, [] {}), c.expected);
        ASSERT_EQ(hotKeys->calls.size(), 2u);
        EXPECT_EQ(hotKeys->calls[1].options, 0u);
        EXPECT_EQ(hotKeys->calls[1].id, hotKeys->calls[0].id);
        EXPECT_EQ(registry->id(kComboA),
                  c.expected.isRegistered() ? std::optional<uint32_t>(1) : std::nullopt);
    }
}

TEST_F(HotKeyCenterTest, RefusalsStillTakeAnIdAndSuccessWithoutReferenceFails) {
    // A refusal still uses id 1, and a success without a reference fails with status 0 and uses id
    // 2. The next registration therefore gets id 3.
    carbon->answers = {{-9879, std::nullopt}, {HotKeyStatus::noErr, std::nullopt}};
    EXPECT_EQ(center->registerHotKey(kComboA, [] {}), Registration::failed(-9879));
    EXPECT_EQ(center->registerHotKey(kComboB, [] {}), Registration::failed(0));
    EXPECT_EQ(center->registerHotKey(KeyCombo{1, 0x100}, [] {}), Registration::exclusive(3));
}

TEST_F(HotKeyCenterTest, RegisteringAgainReplacesTheEntryAndModifiersOutsideTheMaskMakeAnotherKey) {
    center->registerHotKey(kComboA, [] {});
    carbon->answers = {{-9879, std::nullopt}};
    // Registering the same combination again replaces the exclusive entry with the new failure.
    center->registerHotKey(kComboA, [] {});
    EXPECT_EQ(center->registrations().at(kComboA), Registration::failed(-9879));

    // Adding 0x400 to the modifiers gives a combination that is kept as a separate entry.
    const KeyCombo withCapsLock{kComboA.keyCode, kComboA.modifiers | 0x400};
    center->registerHotKey(withCapsLock, [] {});
    EXPECT_EQ(center->registrations().size(), 2u);
}

TEST_F(HotKeyCenterTest, UnregisterForgetsTheEntryAndReleasesTheReference) {
    int fired = 0;
    center->registerHotKey(kComboA, [&] { ++fired; });
    center->unregister(kComboA);
    // The only reference released is 100, the one the first registration was given.
    EXPECT_EQ(carbon->unregistered, std::vector<HotKeyRef>{100});
    EXPECT_EQ(center->id(kComboA), std::nullopt);
    // After unregister, firing the old id does nothing.
    center->fire(1);
    EXPECT_EQ(fired, 0);
    center->unregister(kComboA);  // no entry: nothing
    EXPECT_EQ(carbon->unregistered.size(), 1u);
}

TEST_F(HotKeyCenterTest, PressesOfOthersOrUnreadableOnesAreLeftToOtherHandlers) {
    int fired = 0;
    center->registerHotKey(kComboA, [&] { ++fired; });
    // Another signature, or a press whose parameters could not be read, returns eventNotHandledErr
    // so that other handlers can take it.
    EXPECT_EQ(center->handlePressed({0, {fourCharCode("ABCD"), 1}}), HotKeyStatus::eventNotHandledErr);
    EXPECT_EQ(center->handlePressed({HotKeyStatus::eventParameterNotFoundErr, {HotKeyCenter::kSignature, 1}}),
              HotKeyStatus::eventNotHandledErr);
    // The center's own signature with an unknown id is treated as handled, yet nothing fires.
    EXPECT_EQ(center->handlePressed({0, {HotKeyCenter::kSignature, 99}}), HotKeyStatus::noErr);
    EXPECT_EQ(fired, 0);
}

TEST(KeyComboTest, CodesAsAKeyedRecordAndConvertsWithStoredShortcuts) {
    // 6400 is the decimal form of 0x1900, the stored modifier value.
    EXPECT_EQ(showAllCombo.toJson(), (Json{{"keyCode", 4}, {"modifiers", 6400}}));
    EXPECT_EQ(KeyCombo::fromJson(Json{{"keyCode", 2}, {"modifiers", 6400}}), standardPanelCombo);
    // A negative key code, one of 2^32 that is outside 32 bits, or a string value are all
    // rejected.
    EXPECT_EQ(KeyCombo::fromJson(Json{{"keyCode", -1}, {"modifiers", 0}}), std::nullopt);
    EXPECT_EQ(KeyCombo::fromJson(Json{{"keyCode", 4294967296LL}, {"modifiers", 0}}), std::nullopt);
    EXPECT_EQ(KeyCombo::fromJson(Json{{"keyCode", "4"}, {"modifiers", 0}}), std::nullopt);
    EXPECT_EQ(KeyCombo::from(StoredShortcut{4, 0x1900}), showAllCombo);
    EXPECT_EQ(showAllCombo.stored(), (StoredShortcut{4, 0x1900}));
}

// The same registry over the simulated Mac's Carbon hot keys.
class SimulatedHotKeysTest : public testing::RuntimeTest {};

TEST_F(SimulatedHotKeysTest, APressInTheWorldFiresTheHandlerOnTheMainLoop) {
    auto world = testing::WorldBuilder().build(runtime().home());
    auto registry = HotKeyCenter::make(world->platform().hotKeys);
    int fired = 0;
    EXPECT_EQ(registry->registerHotKey(showAllCombo, [&] { ++fired; }), Registration::exclusive(1));

    // The press reaches the closure only once the main loop runs.
    world->keyDown(4, SimModifier::control | SimModifier::option | SimModifier::command);
    EXPECT_EQ(fired, 0);
    runUntilIdle();
    EXPECT_EQ(fired, 1);

    world->keyDown(4, SimModifier::control | SimModifier::command);  // not the combination
    runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST_F(SimulatedHotKeysTest, AKeyAnotherAppHoldsIsRegisteredSharedAndThatAppTakesItsPresses) {
    auto world = testing::WorldBuilder().build(runtime().home());
    // The other app holds key code 2 with these modifiers before our registration.
    world->holdHotKeyInAnotherApp(2, 0x1900);
    auto registry = HotKeyCenter::make(world->platform().hotKeys);
    int fired = 0;
    // The registration is shared, and the other app takes the press, so our closure never fires.
    EXPECT_EQ(registry->registerHotKey(standardPanelCombo, [&] { ++fired; }), Registration::shared(1));
    world->keyDown(2, SimModifier::control | SimModifier::option | SimModifier::command);
    runUntilIdle();
    EXPECT_EQ(fired, 0);
}

TEST_F(SimulatedHotKeysTest, AHandlerThatCannotBeInstalledFailsRegistration) {
    auto world = testing::WorldBuilder().build(runtime().home());
    // The handler install fails with -108, so registration fails and no press is delivered.
    world->setHotKeyHandlerInstallStatus(-108);
    auto registry = HotKeyCenter::make(world->platform().hotKeys);
    EXPECT_EQ(registry->registerHotKey(showAllCombo, [] {}), Registration::failed(-108));
    world->keyDown(4, SimModifier::control | SimModifier::option | SimModifier::command);
    runUntilIdle();
    EXPECT_EQ(world->hotKeyPressesDelivered(), 0);
}

}  // namespace hot_key_center_test
}  // namespace
}  // namespace ombrix
