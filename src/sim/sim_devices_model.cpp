/*
 * Keeps the simulated audio devices, audio processes and cameras, answers property reads from them
 * and tells listeners when a property changes. Methods ending in Locked expect the model's lock to
 * be held. Each change calls changedLocked with the object and selector to announce. changedLocked
 * passes one call per matching listener to the model's deliverLocked, which posts it on that
 * listener's executor. Reads answer lists of words: object IDs, or a single 0 or 1 for a flag.
 */
#include "sim/sim_devices_model.h"

#include <algorithm>

#include "sim/sim_model.h"

namespace ombrix {

namespace {

namespace P = DeviceProperty;

// A linear search by `id` that answers null when the ID is absent; callers take null to mean an
// unknown object.
template <class T>
T* findByID(std::vector<T>& list, DeviceObjectID id) {
    auto found = std::find_if(list.begin(), list.end(), [&](const T& entry) { return entry.id == id; });
    return found == list.end() ? nullptr : &*found;
}

// The const overload reuses the mutable one and hands the result back as const.
template <class T>
const T* findByID(const std::vector<T>& list, DeviceObjectID id) {
    return findByID(const_cast<std::vector<T>&>(list), id);
}

// IDs come out in list order. New entries go on the back and removal keeps the order, so this is
// the order they were added.
template <class T>
std::vector<uint32_t> idsOf(const std::vector<T>& list) {
    std::vector<uint32_t> ids;
    for (const T& entry : list) {
        ids.push_back(entry.id);
    }
    return ids;
}

// A flag property answers one word: 1 for true, 0 for false.
SimDevicesModel::Answer value(bool flag) {
    return {DeviceError::kNone, {flag ? 1u : 0u}};
}

}  // namespace

// ---------------------------------------------------------------- Devices and processes

DeviceObjectID SimDevicesModel::addAudioDeviceLocked(std::string name, bool hasInput, bool hasOutput) {
    DeviceObjectID id = nextIDLocked();
    // A new device starts out not running.
    audioDevices.push_back({id, std::move(name), hasInput, hasOutput, false});
    // CoreAudio tells the system object's listeners that the device list changed.
    changedLocked(SimDeviceService::audio, P::kSystemObject, P::kDevices);
    return id;
}

bool SimDevicesModel::removeAudioDeviceLocked(DeviceObjectID id) {
    if (std::erase_if(audioDevices, [&](const AudioDevice& d) { return d.id == id; }) == 0) {
        return false;
    }
    // The device leaves every process's input list; only the system object's device list is
    // announced here.
    for (AudioProcess& process : audioProcesses) {
        std::erase(process.inputDevices, id);
    }
    changedLocked(SimDeviceService::audio, P::kSystemObject, P::kDevices);
    return true;
}

bool SimDevicesModel::setAudioDeviceRunningLocked(DeviceObjectID id, bool running) {
    AudioDevice* device = findByID(audioDevices, id);
    if (device == nullptr) {
        return false;
    }
    // Setting the same state again changes nothing and announces nothing, so listeners hear only
    // real transitions.
    if (device->isRunning != running) {
        device->isRunning = running;
        // A device that starts or stops for any process tells its "running somewhere" listeners.
        changedLocked(SimDeviceService::audio, id, P::kIsRunningSomewhere);
    }
    return true;
}

DeviceObjectID SimDevicesModel::addAudioProcessLocked(pid_t pid) {
    DeviceObjectID id = nextIDLocked();
    // A new process has no input devices, so it reads as not running input.
    audioProcesses.push_back({id, pid, {}});
    changedLocked(SimDeviceService::audio, P::kSystemObject, P::kProcessObjectList);
    return id;
}

bool SimDevicesModel::removeAudioProcessLocked(DeviceObjectID id) {
    if (std::erase_if(audioProcesses, [&](const AudioProcess& p) { return p.id == id; }) == 0) {
        return false;
    }
    changedLocked(SimDeviceService::audio, P::kSystemObject, P::kProcessObjectList);
    return true;
}

bool SimDevicesModel::setAudioProcessInputLocked(DeviceObjectID id,
                                                 std::vector<DeviceObjectID> inputDevices) {
    AudioProcess* process = findByID(audioProcesses, id);
    if (process == nullptr) {
        return false;
    }
    // Running input means a non-empty input list. Going from [] to [5] announces both the input
    // flag and the device list; going from [5] to [6] announces only the device list.
    bool wasRunning = !process->inputDevices.empty();
    process->inputDevices = std::move(inputDevices);
    if (wasRunning != !process->inputDevices.empty()) {
        // A process that starts or stops input tells its listeners.
        changedLocked(SimDeviceService::audio, id, P::kProcessIsRunningInput);
    }
    // The device list is announced on every call, even when the new list equals the old one.
    changedLocked(SimDeviceService::audio, id, P::kProcessDevices);
    return true;
}

DeviceObjectID SimDevicesModel::addCameraLocked(std::string name) {
    DeviceObjectID id = nextIDLocked();
    cameras.push_back({id, std::move(name), false});
    changedLocked(SimDeviceService::camera, P::kSystemObject, P::kDevices);
    return id;
}

bool SimDevicesModel::removeCameraLocked(DeviceObjectID id) {
    if (std::erase_if(cameras, [&](const Camera& c) { return c.id == id; }) == 0) {
        return false;
    }
    changedLocked(SimDeviceService::camera, P::kSystemObject, P::kDevices);
    return true;
}

bool SimDevicesModel::setCameraRunningLocked(DeviceObjectID id, bool running) {
    Camera* camera = findByID(cameras, id);
    if (camera == nullptr) {
        return false;
    }
    if (camera->isRunning != running) {
        camera->isRunning = running;
        changedLocked(SimDeviceService::camera, id, P::kIsRunningSomewhere);
    }
    return true;
}

// ---------------------------------------------------------------- Reads

SimDevicesModel::Answer SimDevicesModel::readLocked(SimDeviceService service, DeviceObjectID object,
                                                    const DevicePropertyAddress& address) const {
    // A fault with selector 0 fails every read of the service; any other fault fails only reads of
    // that selector. Both are checked before the object is looked up.
    if (readFaults.contains({service, 0}) || readFaults.contains({service, address.selector})) {
        return {DeviceError::kUnspecified, {}};
    }
    const uint32_t selector = address.selector;
    // Cameras answer only the system device list and each camera's running flag. An unknown camera
    // answers badObject, and any other selector answers unknownProperty.
    if (service == SimDeviceService::camera) {
        if (object == P::kSystemObject && selector == P::kDevices) {
            return {DeviceError::kNone, idsOf(cameras)};
        }
        const Camera* camera = findByID(cameras, object);
        if (camera == nullptr) {
            return {DeviceError::kBadObject, {}};
        }
        if (selector == P::kIsRunningSomewhere) {
            return value(camera->isRunning);
        }
        return {DeviceError::kUnknownProperty, {}};
    }

    if (object == P::kSystemObject) {
        if (selector == P::kDevices) {
            return {DeviceError::kNone, idsOf(audioDevices)};
        }
        if (selector == P::kProcessObjectList) {
            return {DeviceError::kNone, idsOf(audioProcesses)};
        }
        return {DeviceError::kUnknownProperty, {}};
    }
    // An ID is checked against devices before processes; an ID in neither list answers badObject.
    if (const AudioDevice* device = findByID(audioDevices, object)) {
        if (selector == P::kStreams) {
            // One stream per direction the device has; none gives an empty list.
            bool has = address.scope == P::kScopeInput    ? device->hasInput
                       : address.scope == P::kScopeOutput ? device->hasOutput
                                                          : device->hasInput || device->hasOutput;
            // The stream ID is made from the device ID, so device 7 has stream 71. The input and
            // output scopes answer the same ID.
            return has ? Answer{DeviceError::kNone, {object * 10 + 1}} : Answer{DeviceError::kNone, {}};
        }
        if (selector == P::kIsRunningSomewhere) {
            return value(device->isRunning);
        }
        return {DeviceError::kUnknownProperty, {}};
    }
    if (const AudioProcess* process = findByID(audioProcesses, object)) {
        if (selector == P::kProcessIsRunningInput) {
            return value(!process->inputDevices.empty());
        }
        if (selector == P::kProcessDevices) {
            // Processes list only input devices: the output scope answers an empty list, and any
            // other scope answers the input list.
            return {DeviceError::kNone,
                    address.scope == P::kScopeOutput ? std::vector<uint32_t>{} : process->inputDevices};
        }
        return {DeviceError::kUnknownProperty, {}};
    }
    return {DeviceError::kBadObject, {}};
}

// ---------------------------------------------------------------- Listeners

DeviceStatus SimDevicesModel::addListenerLocked(Listener listener, DeviceObjects::ListenerToken* token) {
    // A fault on the service refuses the listener before a token is issued, and *token is left as
    // it was.
    if (listenerFaults.contains(listener.service)) {
        return DeviceError::kUnspecified;
    }
    // Each listener gets its own flag, shared with every call already queued for it, so removing
    // the listener can cancel those calls.
    listener.active = std::make_shared<std::atomic<bool>>(true);
    // Tokens go up by one for each accepted listener.
    DeviceObjects::ListenerToken issued = nextToken_++;
    listeners.emplace(issued, std::move(listener));
    // A null token pointer is allowed; the listener is still added.
    if (token != nullptr) {
        *token = issued;
    }
    return DeviceError::kNone;
}

DeviceStatus SimDevicesModel::removeListenerLocked(SimDeviceService service, DeviceObjectID object,
                                                   const DevicePropertyAddress& address,
                                                   DeviceObjects::ListenerToken token) {
    auto found = listeners.find(token);
    // The token must match the service, object and whole address it was added with. Any mismatch,
    // or a token already removed, fails and leaves the listeners as they were.
    if (found == listeners.end() || found->second.service != service || found->second.object != object ||
        !(found->second.address == address)) {
        return DeviceError::kUnspecified;
    }
    // The flag is cleared before the entry is erased, so calls already handed on find it false and
    // skip the listener.
    found->second.active->store(false);
    listeners.erase(found);
    return DeviceError::kNone;
}

// Listeners match on service, object and selector only; the scope and element of a listener's
// address play no part.
void SimDevicesModel::changedLocked(SimDeviceService service, DeviceObjectID object, uint32_t selector) {
    for (const auto& [token, listener] : listeners) {
        if (listener.service != service || listener.object != object ||
            listener.address.selector != selector) {
            continue;
        }
        // The call is passed to deliverLocked instead of being made here. The delivered step posts
        // to the listener's executor, so the listener runs there and receives the address it
        // registered.
        model_.deliverLocked([executor = listener.executor, call = listener.call, active = listener.active,
                              address = listener.address] {
            executor.post([call, active, address] {
                // A listener removed before its call runs is not called.
                if (active->load()) {
                    call({address});
                }
            });
        });
    }
}

}  // namespace ombrix
