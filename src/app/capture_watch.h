// CaptureWatch: the listener side of the privacy guard. While it watches, it keeps CoreAudio and
// CoreMediaIO listeners on the device lists, on every input device, on the audio processes (only while
// some input device also has output, the one case where the processes decide) and on every camera;
// every listener call schedules one re-read, and each reading goes to the guard.
//
// Threads. Everything here runs on its serial queue "com.velmorn.ombrix.privacy-guard": start and stop
// are queued there, listeners are delivered there, refreshes run there. Any number of listener calls
// before a refresh runs cost one refresh. Listeners hold the watch weakly.
//
// Failures. A property that cannot be read counts as absent or not running; a listener that cannot be
// registered is tried again at the next refresh. Nothing is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device_objects.h"
#include "runtime/serial_queue.h"

namespace ombrix {

// One reading, passed by value from the watch to the guard.
struct CaptureReading {
    uint64_t session = 0;
    uint64_t sequence = 0;
    std::vector<uint32_t> microphones;  // audio input device ids
    bool watchesProcesses = false;      // some input device also has output
    std::optional<std::vector<uint32_t>> processes;
    std::vector<uint32_t> cameras;
    bool isMicrophoneRunning = false;
    bool isCameraRunning = false;

    bool operator==(const CaptureReading&) const = default;
};

class CaptureWatch : public std::enable_shared_from_this<CaptureWatch> {
public:
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.privacy-guard";

    // Main thread (the queue is made there).
    static std::shared_ptr<CaptureWatch> make(std::shared_ptr<DeviceObjects> audio,
                                              std::shared_ptr<DeviceObjects> mediaIO);
    // Removes whatever listeners are still registered.
    ~CaptureWatch();
    CaptureWatch(const CaptureWatch&) = delete;
    CaptureWatch& operator=(const CaptureWatch&) = delete;

    SerialQueue& queue() { return *queue_; }

    // On the queue.
    void start(uint64_t session, std::function<void(CaptureReading)> deliver);
    void stop();
    void refresh(uint64_t session);
    void scheduleRefresh();
    CaptureReading read(uint64_t session);

private:
    struct PropertyListener {
        DeviceObjectID objectID = 0;
        DevicePropertyAddress address;
        DeviceObjects::ListenerToken token = 0;
    };
    using ListenerMap = std::map<DeviceObjectID, PropertyListener>;

    CaptureWatch(std::shared_ptr<DeviceObjects> audio, std::shared_ptr<DeviceObjects> mediaIO);

    // Registers a listener that schedules a refresh; none when registration fails.
    std::optional<PropertyListener> listen(DeviceObjects& service, DeviceObjectID object,
                                           DevicePropertyAddress address);
    // Keeps `listener` when present; answers whether it registered a new one.
    bool ensureListener(DeviceObjects& service, std::optional<PropertyListener>& listener,
                        DeviceObjectID object, DevicePropertyAddress address);
    bool match(DeviceObjects& service, ListenerMap& map, const std::vector<uint32_t>& ids,
               DevicePropertyAddress address);
    static void remove(DeviceObjects& service, std::optional<PropertyListener>& listener);
    static void removeAll(DeviceObjects& service, ListenerMap& map);
    void removeEverything();

    std::shared_ptr<DeviceObjects> audio_;
    std::shared_ptr<DeviceObjects> mediaIO_;
    std::unique_ptr<SerialQueue> queue_;
    std::optional<uint64_t> activeSession_;
    bool refreshPending_ = false;
    uint64_t sequence_ = 0;
    std::function<void(CaptureReading)> deliver_;
    std::optional<PropertyListener> microphoneListListener_;
    ListenerMap microphoneListeners_;
    std::optional<PropertyListener> processListListener_;
    ListenerMap processListeners_;
    std::optional<PropertyListener> cameraListListener_;
    ListenerMap cameraListeners_;
};

}  // namespace ombrix
