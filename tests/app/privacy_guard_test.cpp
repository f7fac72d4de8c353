/*
 * Tests how microphone and camera use is detected, first through the pure rule that decides from
 * input devices and audio processes, then through a PrivacyGuard built over a simulated world's
 * audio and media-IO objects. The guard reads devices only while some client is set, and its
 * readings land once the run loop turns. The fixture records each value its capture observer
 * reports. Readings carry a session and a sequence so that stale ones can be dropped. Removing the
 * last client stops the guard and clears its state without notifying observers.
 */
#include "app/privacy_guard.h"

#include <functional>

#include <gtest/gtest.h>

#include "app/privacy_guard_rules.h"
#include "support/observer_checks.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace privacy_guard_test {

using PrivacyGuardRules::AudioInputDevice;
using PrivacyGuardRules::AudioProcess;

// Per the cases, a running device like builtIn counts whatever the processes say. A running device
// like headsetPlaying, which differs from builtIn only in its second field, counts only when a
// process reports input or when the process list is unknown.
TEST(PrivacyGuardRules, DecideWhenTheMicrophoneIsInUse) {
    const AudioInputDevice builtIn{1, false, true};
    const AudioInputDevice headsetPlaying{2, true, true};
    const AudioInputDevice idle{3, false, false};
    // Each case holds the rule's two inputs and the answer it should give; `what` names the case
    // in any failure message.
    struct Case {
        const char* what;
        std::vector<AudioInputDevice> devices;
        std::optional<std::vector<AudioProcess>> processes;
        bool active;
    };
    // The two process cases with headsetPlaying differ only in the process's second field, 1
    // against 0, and that alone turns the answer from true to false.
    const std::vector<Case> cases = {
        {"a running input-only microphone, whatever the processes",
         {builtIn, headsetPlaying},
         std::vector<AudioProcess>{},
         true},
        {"a headset running for playback only",
         {headsetPlaying},
         std::vector<AudioProcess>{{false, 0}},
         false},
        {"the headset while a process runs input on it",
         {headsetPlaying},
         std::vector<AudioProcess>{{true, 1}},
         true},
        {"a process running input on no input device",
         {headsetPlaying},
         std::vector<AudioProcess>{{true, 0}},
         false},
        {"the processes could not be read", {headsetPlaying}, std::nullopt, true},
        {"no running input device", {idle}, std::nullopt, false},
        {"no input device at all", {}, std::nullopt, false},
    };
    // The rule is a free function, so every case runs on its own without a world or a run loop.
    for (const Case& c : cases) {
        EXPECT_EQ(PrivacyGuardRules::isMicrophoneActive(c.devices, c.processes), c.active) << c.what;
    }
}

class PrivacyGuardTest : public testing::WorldTest {
protected:
    // The guard is built with no client, so it reads nothing until watch() or a test sets one.
    PrivacyGuardTest() {
        world = build();
        Platform platform = world->platform();
        guard = PrivacyGuard::make(platform.audioObjects, platform.mediaIOObjects);
        // The subscription is held as a member because dropping it stops the observer hearing, as
        // the test at 261 checks.
        observation = guard->addCaptureObserver([this](bool active) { changes.push_back(active); });
    }

    // runUntilIdle lets the first refresh run, so the guard's values reflect the world when
    // watch() returns.
    void watch() {
        guard->setClient(PrivacyGuard::Client::hiding, true);
        runUntilIdle();
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<PrivacyGuard> guard;
    std::vector<bool> changes;
    Subscription observation;
};

// Each case builds a fresh world and its own guard, so devices and faults from one case never
// reach the next or the fixture's guard.
TEST_F(PrivacyGuardTest, ReadsTheDevicesOfTheMac) {
    struct Case {
        const char* what;
        std::function<void(SimWorld&)> setUp;
        bool microphone;
        bool camera;
    };
    const std::vector<Case> cases = {
        {"nothing at all", [](SimWorld&) {}, false, false},
        {"a built-in microphone that records",
         [](SimWorld& w) {
             // An input-only device that is running counts on its own, with no audio process at
             // all.
             w.setAudioDeviceRunning(w.addAudioDevice("Built-in Microphone", true, false), true);
         },
         true, false},
        {"a microphone nobody uses",
         [](SimWorld& w) { w.addAudioDevice("Built-in Microphone", true, false); }, false, false},
        {"speakers that play",
         [](SimWorld& w) { w.setAudioDeviceRunning(w.addAudioDevice("Speakers", false, true), true); }, false,
         false},
        {"a headset that plays only",
         [](SimWorld& w) {
             w.setAudioDeviceRunning(w.addAudioDevice("Headset", true, true), true);
             // The process exists but takes no input from the headset, so the headset only plays.
             w.addAudioProcess(400);
         },
         false, false},
        {"a headset a process records from",
         [](SimWorld& w) {
             uint32_t headset = w.addAudioDevice("Headset", true, true);
             w.setAudioDeviceRunning(headset, true);
             // Marking the process as taking input from the headset is what turns the headset into
             // a recording microphone.
             w.setAudioProcessInput(w.addAudioProcess(400), {headset});
         },
         true, false},
        {"a playing headset while the process list cannot be read",
         [](SimWorld& w) {
             w.setAudioDeviceRunning(w.addAudioDevice("Headset", true, true), true);
             // With the process list unreadable, a running headset counts as recording, the same
             // as the rule's nullopt case.
             w.setDeviceReadFault(SimDeviceService::audio, DeviceProperty::kProcessObjectList, true);
         },
         true, false},
        {"a recording microphone whose running state cannot be read",
         [](SimWorld& w) {
             w.setAudioDeviceRunning(w.addAudioDevice("Built-in Microphone", true, false), true);
             // If the running state itself cannot be read, even a recording microphone reads as
             // inactive.
             w.setDeviceReadFault(SimDeviceService::audio, DeviceProperty::kIsRunningSomewhere, true);
         },
         false, false},
        {"a camera in use", [](SimWorld& w) { w.setCameraRunning(w.addCamera("FaceTime HD Camera"), true); },
         false, true},
        {"a camera nobody uses", [](SimWorld& w) { w.addCamera("FaceTime HD Camera"); }, false, false},
        {"a camera in use while camera reads fail",
         [](SimWorld& w) {
             w.setCameraRunning(w.addCamera("FaceTime HD Camera"), true);
             // A fault with no property named fails every camera read, so a running camera reads
             // as unused.
             w.setDeviceReadFault(SimDeviceService::camera, std::nullopt, true);
         },
         false, false},
    };
    for (const Case& c : cases) {
        auto fresh = build();
        c.setUp(*fresh);
        Platform platform = fresh->platform();
        auto caseGuard = PrivacyGuard::make(platform.audioObjects, platform.mediaIOObjects);
        caseGuard->setClient(PrivacyGuard::Client::hiding, true);
        // The reading lands only once the run loop turns after setClient, so the checks must
        // follow runUntilIdle.
        runUntilIdle();
        EXPECT_EQ(caseGuard->isMicrophoneActive(), c.microphone) << c.what;
        EXPECT_EQ(caseGuard->isCameraActive(), c.camera) << c.what;
        // Capture is active whenever either the microphone or the camera is.
        EXPECT_EQ(caseGuard->isCaptureActive(), c.microphone || c.camera) << c.what;
    }
}

TEST_F(PrivacyGuardTest, FollowsDevicesThatStartAndStopWhileWatching) {
    uint32_t headset = world->addAudioDevice("Headset", true, true);
    uint32_t process = world->addAudioProcess(400);
    watch();
    EXPECT_FALSE(guard->isCaptureActive());

    // A running headset with no process taking its input still counts only as playing.
    world->setAudioDeviceRunning(headset, true);
    runUntilIdle();
    EXPECT_FALSE(guard->isMicrophoneActive()) << "playing only";
    world->setAudioProcessInput(process, {headset});
    runUntilIdle();
    EXPECT_TRUE(guard->isMicrophoneActive());

    // The camera must be picked up by a refresh before it starts; this turn of the loop gives the
    // guard that refresh.
    uint32_t camera = world->addCamera("FaceTime HD Camera");
    runUntilIdle();
    world->setCameraRunning(camera, true);
    runUntilIdle();
    EXPECT_TRUE(guard->isCameraActive());
    // Both stop within one turn, and the observer hears only changes of the combined capture
    // state. The microphone starting gives true, the camera joining changes nothing, and both
    // stopping gives false.
    world->setAudioProcessInput(process, {});
    world->setCameraRunning(camera, false);
    runUntilIdle();
    EXPECT_FALSE(guard->isCaptureActive());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(PrivacyGuardTest, EveryCaptureObserverHearsUntilItsSubscriptionIsDropped) {
    watch();
    const uint32_t camera = world->addCamera("FaceTime HD Camera");
    runUntilIdle();
    // The shared check adds observers, drives capture on and off with the camera, and expects each
    // observer to hear until its own subscription is dropped.
    testing::expectObserversHearUntilDropped(
        "capture",
        [this](std::function<void()> heard) { return guard->addCaptureObserver([heard](bool) { heard(); }); },
        [&] {
            world->setCameraRunning(camera, true);
            runUntilIdle();
            world->setCameraRunning(camera, false);
            runUntilIdle();
        });
}

// A device added while watching gets its listener at the next refresh, and removing the device
// takes that listener away again.
TEST_F(PrivacyGuardTest, ANewDeviceGetsAListenerAtTheNextRefresh) {
    watch();
    size_t before = world->deviceListenerCount(SimDeviceService::audio);
    uint32_t microphone = world->addAudioDevice("USB Microphone", true, false);
    runUntilIdle();
    EXPECT_EQ(world->deviceListenerCount(SimDeviceService::audio), before + 1);
    world->setAudioDeviceRunning(microphone, true);
    runUntilIdle();
    EXPECT_TRUE(guard->isMicrophoneActive());
    world->removeAudioDevice(microphone);
    runUntilIdle();
    EXPECT_FALSE(guard->isMicrophoneActive());
    EXPECT_EQ(world->deviceListenerCount(SimDeviceService::audio), before);
}

// While the camera's listener cannot be registered, the guard still starts. Any later refresh,
// triggered here by adding speakers, retries the registration.
TEST_F(PrivacyGuardTest, AListenerThatCannotBeRegisteredIsTriedAgain) {
    world->setDeviceListenerFault(SimDeviceService::camera, true);
    watch();
    EXPECT_EQ(world->deviceListenerCount(SimDeviceService::camera), 0u);
    world->setDeviceListenerFault(SimDeviceService::camera, false);
    world->addAudioDevice("Speakers", false, true);  // any refresh will do
    runUntilIdle();
    EXPECT_EQ(world->deviceListenerCount(SimDeviceService::camera), 1u);
}

// Adding a second client after watch() needs no turn of the run loop, because the guard has
// already read the recording microphone.
TEST_F(PrivacyGuardTest, TheLastClientLeavingStopsAndClearsWithoutTheCallback) {
    world->setAudioDeviceRunning(world->addAudioDevice("Built-in Microphone", true, false), true);
    watch();
    guard->setClient(PrivacyGuard::Client::reactions, true);
    EXPECT_TRUE(guard->isMicrophoneActive());
    EXPECT_EQ(changes, std::vector<bool>{true});

    uint64_t session = guard->session();
    guard->setClient(PrivacyGuard::Client::reactions, true);
    guard->setClient(PrivacyGuard::Client::hiding, false);
    // Removing hiding while reactions remains keeps the same session.
    EXPECT_EQ(guard->session(), session) << "one client is still there";
    guard->setClient(PrivacyGuard::Client::reactions, false);
    // Stopping also removes every device listener, and the cleared values reach no observer, so
    // changes still holds only the first true.
    runUntilIdle();
    EXPECT_FALSE(guard->isStarted());
    EXPECT_FALSE(guard->isMicrophoneActive());
    EXPECT_FALSE(guard->isCaptureActive());
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_EQ(world->deviceListenerCount(SimDeviceService::audio), 0u);
    EXPECT_EQ(world->deviceListenerCount(SimDeviceService::camera), 0u);
    guard->setClient(PrivacyGuard::Client::reactions, false);
    // The stop at 312 raised the session by one. The repeated removal at 320 finds no client and
    // raises it no further.
    EXPECT_EQ(guard->session(), session + 1) << "removing a client that is not there changes nothing";
}

// Readings are applied by hand here, bypassing the devices, to test how they are ordered.
TEST_F(PrivacyGuardTest, StaleReadingsAreDropped) {
    watch();
    uint64_t session = guard->session();
    CaptureReading reading;
    reading.session = session;
    reading.sequence = 50;
    reading.isCameraRunning = true;
    guard->apply(reading);
    EXPECT_TRUE(guard->isCameraActive());

    // A reading whose sequence is equal to or below the last applied one (50) is ignored.
    for (uint64_t sequence : {uint64_t{50}, uint64_t{49}}) {
        CaptureReading old = reading;
        old.sequence = sequence;
        old.isCameraRunning = false;
        guard->apply(old);
        EXPECT_TRUE(guard->isCameraActive()) << sequence;
    }
    CaptureReading otherSession = reading;
    // A reading from an older session is ignored even though its sequence, 51, is newer.
    otherSession.session = session - 1;
    otherSession.sequence = 51;
    otherSession.isCameraRunning = false;
    guard->apply(otherSession);
    EXPECT_TRUE(guard->isCameraActive());

    // Removing and re-adding the only client starts a new session, whose first reading is taken
    // even at sequence 1.
    guard->setClient(PrivacyGuard::Client::hiding, false);
    guard->setClient(PrivacyGuard::Client::hiding, true);
    CaptureReading first;
    first.session = guard->session();
    first.sequence = 1;
    first.isMicrophoneRunning = true;
    guard->apply(first);
    EXPECT_TRUE(guard->isMicrophoneActive()) << "a new session takes its first reading whatever its sequence";
}

}  // namespace privacy_guard_test
}  // namespace
}  // namespace ombrix
