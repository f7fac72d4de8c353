/*
 * Answers the property queries of one device service, audio or camera, fixed when the object is
 * built, from the shared devices model; each call runs under one model transaction. Values are
 * lists of 32-bit words, so a size is the word count times four. A caller usually asks for the
 * size first and then reads, and the read copes with the list changing in between. Listeners are
 * stored in the model under this object's service, so only changes of that service reach them.
 */
#include "sim/sim_device_objects.h"

#include <algorithm>
#include <cstring>

#include "sim/sim_model.h"

namespace ombrix {

DeviceStatus SimDeviceObjects::propertyDataSize(DeviceObjectID object, const DevicePropertyAddress& address,
                                                uint32_t* size) const {
    SimModel::Transaction tx(*model_);
    SimDevicesModel::Answer answer = model_->devices.readLocked(service_, object, address);
    // The size is written only on success; a null size pointer is not an error here.
    if (answer.status == DeviceError::kNone && size != nullptr) {
        *size = static_cast<uint32_t>(answer.words.size() * sizeof(uint32_t));
    }
    return answer.status;
}

DeviceStatus SimDeviceObjects::propertyData(DeviceObjectID object, const DevicePropertyAddress& address,
                                            uint32_t* size, void* data) const {
    SimModel::Transaction tx(*model_);
    SimDevicesModel::Answer answer = model_->devices.readLocked(service_, object, address);
    if (answer.status != DeviceError::kNone) {
        return answer.status;
    }
    if (size == nullptr) {
        return DeviceError::kUnspecified;
    }
    // The list may have changed since its size was asked: as many whole values as fit.
    size_t count = std::min<size_t>(answer.words.size(), *size / sizeof(uint32_t));
    if (count > 0 && data != nullptr) {
        std::memcpy(data, answer.words.data(), count * sizeof(uint32_t));
    }
    *size = static_cast<uint32_t>(count * sizeof(uint32_t));
    return DeviceError::kNone;
}

DeviceStatus SimDeviceObjects::addPropertyListener(DeviceObjectID object,
                                                   const DevicePropertyAddress& address, Executor queue,
                                                   Listener listener, ListenerToken* token) {
    SimModel::Transaction tx(*model_);
    // The listener goes in with no active flag; the model gives it one only if it accepts the
    // listener.
    return model_->devices.addListenerLocked(
        SimDevicesModel::Listener{service_, object, address, std::move(queue), std::move(listener), nullptr},
        token);
}

DeviceStatus SimDeviceObjects::removePropertyListener(DeviceObjectID object,
                                                      const DevicePropertyAddress& address,
                                                      ListenerToken token) {
    SimModel::Transaction tx(*model_);
    return model_->devices.removeListenerLocked(service_, object, address, token);
}

}  // namespace ombrix
