/*
 * Tests the simulated device object services for audio and cameras, which answer a read in two
 * calls: propertyDataSize gives the byte count, then propertyData fills a buffer of that size.
 * readIDs makes both calls for a list of 32-bit object IDs. Listeners added with
 * addPropertyListener run on their executor after a change, once per real change, and not at all
 * once removed before their call runs.
 */
#include <gtest/gtest.h>

#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_devices_test {

namespace P = DeviceProperty;

class SimDevicesTest : public testing::WorldTest {};

std::vector<uint32_t> readIDs(const DeviceObjects& service, DeviceObjectID object,
                              DevicePropertyAddress address) {
    uint32_t size = 0;
    EXPECT_EQ(service.propertyDataSize(object, address, &size), DeviceError::kNone);
    // Each ID takes 4 bytes, so a size of 8 makes room for two IDs.
    std::vector<uint32_t> ids(size / 4);
    EXPECT_EQ(service.propertyData(object, address, &size, ids.data()), DeviceError::kNone);
    // propertyData sets size to the bytes it wrote, and the resize keeps only the IDs it filled.
    ids.resize(size / 4);
    return ids;
}

TEST_F(SimDevicesTest, AnswersSizeThenDataReadsOfDevicesAndProcesses) {
    auto world = build();
    auto audio = world->platform().audioObjects;
    uint32_t headset = world->addAudioDevice("Headset", true, true);
    uint32_t speakers = world->addAudioDevice("Speakers", false, true);
    uint32_t process = world->addAudioProcess(400);
    world->setAudioProcessInput(process, {headset});

    // Devices come back in the order they were added.
    EXPECT_EQ(readIDs(*audio, P::kSystemObject, {P::kDevices}), (std::vector<uint32_t>{headset, speakers}));
    EXPECT_EQ(readIDs(*audio, P::kSystemObject, {P::kProcessObjectList}), std::vector<uint32_t>{process});
    // The process's input devices are exactly those given to setAudioProcessInput.
    EXPECT_EQ(readIDs(*audio, process, {P::kProcessDevices, P::kScopeInput}), std::vector<uint32_t>{headset});
    uint32_t size = 0;
    ASSERT_EQ(audio->propertyDataSize(speakers, {P::kStreams, P::kScopeInput}, &size), DeviceError::kNone);
    // Speakers report zero bytes of input streams, and that zero-size read still succeeds.
    EXPECT_EQ(size, 0u);
    // An object ID that was never made gives kBadObject.
    EXPECT_EQ(audio->propertyDataSize(999, {P::kIsRunningSomewhere}, &size), DeviceError::kBadObject);

    // The fault hits only kDevices on the audio service, so other properties still read.
    world->setDeviceReadFault(SimDeviceService::audio, P::kDevices, true);
    EXPECT_NE(audio->propertyDataSize(P::kSystemObject, {P::kDevices}, &size), DeviceError::kNone);
    EXPECT_EQ(audio->propertyDataSize(P::kSystemObject, {P::kProcessObjectList}, &size), DeviceError::kNone);
}

TEST_F(SimDevicesTest, ListenersHearOfChangesOnTheirExecutorUntilRemoved) {
    auto world = build();
    auto cameras = world->platform().mediaIOObjects;
    int listCalls = 0;
    int runningCalls = 0;
    DeviceObjects::ListenerToken listToken = 0;
    ASSERT_EQ(
        cameras->addPropertyListener(
            P::kSystemObject, {P::kDevices}, Executor::mainLoop(), [&](auto) { ++listCalls; }, &listToken),
        DeviceError::kNone);
    uint32_t camera = world->addCamera("FaceTime HD Camera");
    EXPECT_EQ(listCalls, 0) << "delivered on the executor, not inside the change";
    runUntilIdle();
    EXPECT_EQ(listCalls, 1);

    DeviceObjects::ListenerToken runningToken = 0;
    ASSERT_EQ(cameras->addPropertyListener(
                  camera, {P::kIsRunningSomewhere}, Executor::mainLoop(), [&](auto) { ++runningCalls; },
                  &runningToken),
              DeviceError::kNone);
    world->setCameraRunning(camera, true);
    world->setCameraRunning(camera, true);  // no change
    runUntilIdle();
    EXPECT_EQ(runningCalls, 1);

    world->setCameraRunning(camera, false);
    // Removed after the change but before the main loop runs, so the queued call must be dropped.
    EXPECT_EQ(cameras->removePropertyListener(camera, {P::kIsRunningSomewhere}, runningToken),
              DeviceError::kNone);
    runUntilIdle();
    EXPECT_EQ(runningCalls, 1) << "a listener removed before its call runs is not called";
    // Only the device-list listener is still registered.
    EXPECT_EQ(world->deviceListenerCount(SimDeviceService::camera), 1u);
}

}  // namespace sim_devices_test
}  // namespace
}  // namespace ombrix
