// CoreAudio or CoreMediaIO of the simulated Mac, over the model's devices. Thread-safe.
#pragma once

#include <memory>

#include "platform/device_objects.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimDeviceObjects final : public DeviceObjects {
public:
    // The service is fixed for the object's life. Reads, listeners and removals all go through it,
    // and the model also checks a removal against it.
    SimDeviceObjects(std::shared_ptr<SimModel> model, SimDeviceService service)
        : model_(std::move(model)), service_(service) {}

    DeviceStatus propertyDataSize(DeviceObjectID object, const DevicePropertyAddress& address,
                                  uint32_t* size) const override;
    DeviceStatus propertyData(DeviceObjectID object, const DevicePropertyAddress& address, uint32_t* size,
                              void* data) const override;
    DeviceStatus addPropertyListener(DeviceObjectID object, const DevicePropertyAddress& address,
                                     Executor queue, Listener listener, ListenerToken* token) override;
    DeviceStatus removePropertyListener(DeviceObjectID object, const DevicePropertyAddress& address,
                                        ListenerToken token) override;

private:
    std::shared_ptr<SimModel> model_;
    SimDeviceService service_;
};

}  // namespace ombrix
