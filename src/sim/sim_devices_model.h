// The simulated Mac's audio and camera devices: one part of `SimModel`.
//
// CoreAudio's side: audio devices (with input streams, output streams, or both, each running for some
// process or not) and audio process objects (each running input on some input devices or not).
// CoreMediaIO's side: cameras, each running or not. Both answer property reads by object id and
// selector, and call their listeners when devices come or go, start or stop running, and when processes
// come or go or start or stop input. Switches make reads or listener registrations fail.
// Everything here is guarded by the model's lock; listeners are handed to their executors once the lock
// is released, and one removed before its call runs is not called.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_objects.h"
#include "platform/power_sources.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimDevicesModel {
public:
    struct AudioDevice {
        DeviceObjectID id = 0;
        std::string name;
        bool hasInput = false;
        bool hasOutput = false;
        bool isRunning = false;
    };
    struct AudioProcess {
        DeviceObjectID id = 0;
        pid_t pid = 0;
        std::vector<DeviceObjectID> inputDevices;  // running input on these; none when not running input
    };
    struct Camera {
        DeviceObjectID id = 0;
        std::string name;
        bool isRunning = false;
    };
    struct Listener {
        SimDeviceService service = SimDeviceService::audio;
        DeviceObjectID object = 0;
        DevicePropertyAddress address;
        Executor executor;
        DeviceObjects::Listener call;
        std::shared_ptr<std::atomic<bool>> active;
    };

    explicit SimDevicesModel(SimModel& model) : model_(model) {}
    SimDevicesModel(const SimDevicesModel&) = delete;
    SimDevicesModel& operator=(const SimDevicesModel&) = delete;

    DeviceObjectID addAudioDeviceLocked(std::string name, bool hasInput, bool hasOutput);
    bool removeAudioDeviceLocked(DeviceObjectID id);
    bool setAudioDeviceRunningLocked(DeviceObjectID id, bool running);
    DeviceObjectID addAudioProcessLocked(pid_t pid);
    bool removeAudioProcessLocked(DeviceObjectID id);
    bool setAudioProcessInputLocked(DeviceObjectID id, std::vector<DeviceObjectID> inputDevices);
    DeviceObjectID addCameraLocked(std::string name);
    bool removeCameraLocked(DeviceObjectID id);
    bool setCameraRunningLocked(DeviceObjectID id, bool running);

    // The bytes of one property, or the status a read of it answers.
    struct Answer {
        DeviceStatus status = DeviceError::kNone;
        std::vector<uint32_t> words;
    };
    Answer readLocked(SimDeviceService service, DeviceObjectID object,
                      const DevicePropertyAddress& address) const;

    DeviceStatus addListenerLocked(Listener listener, DeviceObjects::ListenerToken* token);
    DeviceStatus removeListenerLocked(SimDeviceService service, DeviceObjectID object,
                                      const DevicePropertyAddress& address,
                                      DeviceObjects::ListenerToken token);

    // ======== State (guarded by the model's lock) ========
    std::vector<AudioDevice> audioDevices;
    std::vector<AudioProcess> audioProcesses;
    std::vector<Camera> cameras;
    std::map<DeviceObjects::ListenerToken, Listener> listeners;
    // (service, selector) pairs whose reads fail; selector 0 fails every read of the service.
    std::set<std::pair<SimDeviceService, uint32_t>> readFaults;
    std::set<SimDeviceService> listenerFaults;
    // IOKit's power sources, by their "Type"; none: the information cannot be read. A desktop Mac lists
    // none, a laptop one of type "InternalBattery".
    std::optional<PowerSources::SourceTypes> powerSourceTypes = PowerSources::SourceTypes{};

private:
    // Calls the listeners of `service` registered on `object` for `selector`.
    void changedLocked(SimDeviceService service, DeviceObjectID object, uint32_t selector);
    DeviceObjectID nextIDLocked() { return nextObjectID_++; }

    SimModel& model_;
    DeviceObjectID nextObjectID_ = 100;
    DeviceObjects::ListenerToken nextToken_ = 1;
};

}  // namespace ombrix
