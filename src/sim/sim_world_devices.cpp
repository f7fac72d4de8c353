// SimWorld's calls for audio and camera devices.
#include <algorithm>

#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

// Every call in this file holds the model's transaction for its whole body, so the devices model's
// Locked method runs inside it. The id returned is whatever that method assigns.
uint32_t SimWorld::addAudioDevice(std::string name, bool hasInput, bool hasOutput) {
    SimModel::Transaction tx(*model_);
    return model_->devices.addAudioDeviceLocked(std::move(name), hasInput, hasOutput);
}

bool SimWorld::removeAudioDevice(uint32_t device) {
    SimModel::Transaction tx(*model_);
    return model_->devices.removeAudioDeviceLocked(device);
}

bool SimWorld::setAudioDeviceRunning(uint32_t device, bool running) {
    SimModel::Transaction tx(*model_);
    return model_->devices.setAudioDeviceRunningLocked(device, running);
}

uint32_t SimWorld::addAudioProcess(pid_t pid) {
    SimModel::Transaction tx(*model_);
    return model_->devices.addAudioProcessLocked(pid);
}

bool SimWorld::removeAudioProcess(uint32_t process) {
    SimModel::Transaction tx(*model_);
    return model_->devices.removeAudioProcessLocked(process);
}

bool SimWorld::setAudioProcessInput(uint32_t process, std::vector<uint32_t> inputDevices) {
    SimModel::Transaction tx(*model_);
    return model_->devices.setAudioProcessInputLocked(process, std::move(inputDevices));
}

uint32_t SimWorld::addCamera(std::string name) {
    SimModel::Transaction tx(*model_);
    return model_->devices.addCameraLocked(std::move(name));
}

bool SimWorld::removeCamera(uint32_t camera) {
    SimModel::Transaction tx(*model_);
    return model_->devices.removeCameraLocked(camera);
}

bool SimWorld::setCameraRunning(uint32_t camera, bool running) {
    SimModel::Transaction tx(*model_);
    return model_->devices.setCameraRunningLocked(camera, running);
}

// A fault with no selector is stored under selector 0, so nullopt and an explicit 0 name the same
// entry. For example, setting (service, nullopt) on and then (service, 0) off clears it. The set
// holds one entry per pair, so turning a fault on twice and off once leaves it off.
void SimWorld::setDeviceReadFault(SimDeviceService service, std::optional<uint32_t> selector, bool failing) {
    SimModel::Transaction tx(*model_);
    std::pair<SimDeviceService, uint32_t> key{service, selector.value_or(0)};
    if (failing) {
        model_->devices.readFaults.insert(key);
    } else {
        model_->devices.readFaults.erase(key);
    }
}

// Listener faults are kept per service only, with no selector. A repeated insert is one entry, so
// a single call with false clears it.
void SimWorld::setDeviceListenerFault(SimDeviceService service, bool failing) {
    SimModel::Transaction tx(*model_);
    if (failing) {
        model_->devices.listenerFaults.insert(service);
    } else {
        model_->devices.listenerFaults.erase(service);
    }
}

// Scans every listener entry and counts those whose service matches. The signed count_if result is
// never negative, so the cast to size_t keeps its value.
size_t SimWorld::deviceListenerCount(SimDeviceService service) const {
    SimModel::Transaction tx(*model_);
    return static_cast<size_t>(
        std::count_if(model_->devices.listeners.begin(), model_->devices.listeners.end(),
                      [&](const auto& entry) { return entry.second.service == service; }));
}

}  // namespace ombrix
