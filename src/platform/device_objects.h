// Audio and camera devices: the object-and-property calls of CoreAudio and CoreMediaIO, which share one
// shape, so the two services are two instances of this interface.
//
// Every object (the system object, a device, an audio process) has properties addressed by a selector,
// a scope and an element, all four-character codes but the element. A read asks for the data size
// first, then reads up to that many bytes; either call answers a status (0 on success) and may fail.
// A listener registered on an object's property is called on the executor it was registered with
// (the caller's serial queue) whenever that property changes: devices come or go, start or stop
// running, processes start or stop input. A registration answers a token that removes it again; after
// removal the listener is not called. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/four_char_code.h"
#include "runtime/executor.h"

namespace ombrix {

using DeviceObjectID = uint32_t;
using DeviceStatus = int32_t;

namespace DeviceProperty {
// The system object of either service.
inline constexpr DeviceObjectID kSystemObject = 1;
inline constexpr uint32_t kMainElement = 0;

inline constexpr uint32_t kScopeGlobal = fourCharCode("glob");
inline constexpr uint32_t kScopeInput = fourCharCode("inpt");
inline constexpr uint32_t kScopeOutput = fourCharCode("outp");

// System object: the device ids (both services).
inline constexpr uint32_t kDevices = fourCharCode("dev#");
// Audio system object: the audio process object ids.
inline constexpr uint32_t kProcessObjectList = fourCharCode("prs#");
// Audio device, in the input or output scope: its streams (a size above 0 means it has some).
inline constexpr uint32_t kStreams = fourCharCode("stm#");
// Device (both services): a 32-bit value, not 0 while it runs for some process.
inline constexpr uint32_t kIsRunningSomewhere = fourCharCode("gone");
// Audio process: a 32-bit value, not 0 while it runs input.
inline constexpr uint32_t kProcessIsRunningInput = fourCharCode("piri");
// Audio process, in the input scope: the ids of the devices it uses.
inline constexpr uint32_t kProcessDevices = fourCharCode("pdv#");
}  // namespace DeviceProperty

namespace DeviceError {
inline constexpr DeviceStatus kNone = 0;
inline constexpr DeviceStatus kUnspecified = static_cast<DeviceStatus>(fourCharCode("what"));
inline constexpr DeviceStatus kUnknownProperty = static_cast<DeviceStatus>(fourCharCode("who?"));
inline constexpr DeviceStatus kBadObject = static_cast<DeviceStatus>(fourCharCode("!obj"));
}  // namespace DeviceError

struct DevicePropertyAddress {
    uint32_t selector = 0;
    uint32_t scope = DeviceProperty::kScopeGlobal;
    uint32_t element = DeviceProperty::kMainElement;

    bool operator==(const DevicePropertyAddress&) const = default;
};

class DeviceObjects {
public:
    // Gets the addresses that changed; listeners of this program ignore them.
    using Listener = std::function<void(std::vector<DevicePropertyAddress> changed)>;
    using ListenerToken = uint64_t;

    virtual ~DeviceObjects() = default;
    virtual DeviceStatus propertyDataSize(DeviceObjectID object, const DevicePropertyAddress& address,
                                          uint32_t* size) const = 0;
    // On entry `*size` is the room in `data`; on success it is the number of bytes written.
    virtual DeviceStatus propertyData(DeviceObjectID object, const DevicePropertyAddress& address,
                                      uint32_t* size, void* data) const = 0;
    virtual DeviceStatus addPropertyListener(DeviceObjectID object, const DevicePropertyAddress& address,
                                             Executor queue, Listener listener, ListenerToken* token) = 0;
    virtual DeviceStatus removePropertyListener(DeviceObjectID object, const DevicePropertyAddress& address,
                                                ListenerToken token) = 0;
};

}  // namespace ombrix
