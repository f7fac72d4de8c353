/*
 * Keeps device-property listeners in step with the current audio input devices, audio processes
 * and cameras, and turns each re-read into a CaptureReading for the deliver callback. start
 * records the session and reads at once. Each refresh reads everything, adds or drops listeners to
 * match the ids just read, delivers, and schedules one more refresh when any listener was newly
 * registered. Listener callbacks only call scheduleRefresh, which coalesces through
 * refreshPending_ and carries the session, so work queued for a stopped or restarted watch does
 * nothing.
 */
#include "app/capture_watch.h"

#include <algorithm>

#include "app/privacy_guard_rules.h"

namespace ombrix {

namespace {

namespace P = DeviceProperty;

// Addresses read here: the device and process lists on the system object, each device's input and
// output streams, the running flags of devices and processes, and each process's input devices.
constexpr DevicePropertyAddress kDeviceList{P::kDevices, P::kScopeGlobal, P::kMainElement};
constexpr DevicePropertyAddress kProcessList{P::kProcessObjectList, P::kScopeGlobal, P::kMainElement};
constexpr DevicePropertyAddress kInputStreams{P::kStreams, P::kScopeInput, P::kMainElement};
constexpr DevicePropertyAddress kOutputStreams{P::kStreams, P::kScopeOutput, P::kMainElement};
constexpr DevicePropertyAddress kRunningSomewhere{P::kIsRunningSomewhere, P::kScopeGlobal, P::kMainElement};
constexpr DevicePropertyAddress kRunningInput{P::kProcessIsRunningInput, P::kScopeGlobal, P::kMainElement};
constexpr DevicePropertyAddress kProcessInputDevices{P::kProcessDevices, P::kScopeInput, P::kMainElement};
// List properties hold arrays of 32-bit object ids; a size below this holds none.
constexpr uint32_t kIDBytes = sizeof(uint32_t);

// Size first, then the data: none when either read fails, empty below one id.
std::optional<std::vector<uint32_t>> readList(const DeviceObjects& service, DeviceObjectID object,
                                              const DevicePropertyAddress& address) {
    uint32_t size = 0;
    if (service.propertyDataSize(object, address, &size) != DeviceError::kNone) {
        return std::nullopt;
    }
    if (size < kIDBytes) {
        return std::vector<uint32_t>{};
    }
    // Sizes the buffer from the reported byte count, rounding down: 10 bytes give two ids.
    std::vector<uint32_t> ids(size / kIDBytes);
    // In-out byte count: the buffer's capacity goes in, the bytes written come back.
    uint32_t returned = static_cast<uint32_t>(ids.size() * kIDBytes);
    if (service.propertyData(object, address, &returned, ids.data()) != DeviceError::kNone) {
        return std::nullopt;
    }
    // Keeps only the ids actually returned: 12 bytes asked and 8 returned leave two ids.
    ids.resize(returned / kIDBytes);
    return ids;
}

// The data size of a property; none when it cannot be read.
std::optional<uint32_t> readSize(const DeviceObjects& service, DeviceObjectID object,
                                 const DevicePropertyAddress& address) {
    uint32_t size = 0;
    if (service.propertyDataSize(object, address, &size) != DeviceError::kNone) {
        return std::nullopt;
    }
    return size;
}

// A 32-bit flag that was read and is not 0.
bool readFlag(const DeviceObjects& service, DeviceObjectID object, const DevicePropertyAddress& address) {
    // Set only when the read succeeds, returns exactly four bytes and is nonzero; any failure
    // reads as not running.
    uint32_t value = 0;
    uint32_t size = sizeof value;
    return service.propertyData(object, address, &size, &value) == DeviceError::kNone &&
           size == sizeof value && value != 0;
}

}  // namespace

// Uses new because the constructor is private; the watch has to live in a shared_ptr for the
// weak_from_this calls in listen and scheduleRefresh.
std::shared_ptr<CaptureWatch> CaptureWatch::make(std::shared_ptr<DeviceObjects> audio,
                                                 std::shared_ptr<DeviceObjects> mediaIO) {
    return std::shared_ptr<CaptureWatch>(new CaptureWatch(std::move(audio), std::move(mediaIO)));
}

CaptureWatch::CaptureWatch(std::shared_ptr<DeviceObjects> audio, std::shared_ptr<DeviceObjects> mediaIO)
    : audio_(std::move(audio)),
      mediaIO_(std::move(mediaIO)),
      queue_(std::make_unique<SerialQueue>(kQueueLabel)) {}

CaptureWatch::~CaptureWatch() {
    // Unregisters whatever listeners are still held, so none stay registered with the device
    // services after the watch is gone.
    removeEverything();
}

// Clears the pending flag so the new session can schedule, then reads at once; a block still
// queued under an older session is dropped by refresh's session check.
void CaptureWatch::start(uint64_t session, std::function<void(CaptureReading)> deliver) {
    activeSession_ = session;
    refreshPending_ = false;
    deliver_ = std::move(deliver);
    refresh(session);
}

void CaptureWatch::stop() {
    // With the session and callback cleared first, any refresh already queued finds no matching
    // session and returns at once.
    activeSession_.reset();
    refreshPending_ = false;
    deliver_ = nullptr;
    removeEverything();
}

void CaptureWatch::removeEverything() {
    remove(*audio_, microphoneListListener_);
    removeAll(*audio_, microphoneListeners_);
    remove(*audio_, processListListener_);
    removeAll(*audio_, processListeners_);
    remove(*mediaIO_, cameraListListener_);
    removeAll(*mediaIO_, cameraListeners_);
}

void CaptureWatch::refresh(uint64_t session) {
    // Work for a session that was stopped or replaced ends here without reading.
    if (activeSession_ != session) {
        return;
    }
    // Reads before adjusting listeners, so the listener sets follow the ids of this reading.
    CaptureReading reading = read(session);
    // Collects whether any new listener was registered in any set; a listener that already existed
    // counts as false.
    bool registered = ensureListener(*audio_, microphoneListListener_, P::kSystemObject, kDeviceList);
    registered |= match(*audio_, microphoneListeners_, reading.microphones, kRunningSomewhere);
    // Process listeners are dropped once no input device has output; when the process list could
    // not be read, the per-process listeners are left as they are.
    if (!reading.watchesProcesses) {
        remove(*audio_, processListListener_);
        removeAll(*audio_, processListeners_);
    } else {
        registered |= ensureListener(*audio_, processListListener_, P::kSystemObject, kProcessList);
        if (reading.processes) {
            registered |= match(*audio_, processListeners_, *reading.processes, kRunningInput);
        }
    }
    registered |= ensureListener(*mediaIO_, cameraListListener_, P::kSystemObject, kDeviceList);
    registered |= match(*mediaIO_, cameraListeners_, reading.cameras, kRunningSomewhere);
    // A start given an empty callback still keeps listeners current and delivers nothing.
    if (deliver_) {
        deliver_(reading);
    }
    // A device may have changed before its new listener was in place: read once more.
    if (registered) {
        scheduleRefresh();
    }
}

void CaptureWatch::scheduleRefresh() {
    // While one refresh is queued further calls add nothing, and with no session nothing is
    // queued.
    if (!activeSession_ || refreshPending_) {
        return;
    }
    refreshPending_ = true;
    // The session is captured now, so a block that runs after stop or a restart is rejected by
    // refresh.
    uint64_t session = *activeSession_;
    std::weak_ptr<CaptureWatch> weak = weak_from_this();
    queue_->async([weak, session] {
        if (auto self = weak.lock()) {
            // Clears the flag before refreshing, so the reschedule after new listeners, or a
            // listener call during this refresh, can queue the next one.
            self->refreshPending_ = false;
            self->refresh(session);
        }
    });
}

CaptureReading CaptureWatch::read(uint64_t session) {
    std::vector<PrivacyGuardRules::AudioInputDevice> inputs;
    // An unreadable device list reads as empty; devices whose input streams are unreadable or
    // zero-sized are not inputs and are skipped.
    for (uint32_t device :
         readList(*audio_, P::kSystemObject, kDeviceList).value_or(std::vector<uint32_t>{})) {
        auto inputSize = readSize(*audio_, device, kInputStreams);
        if (!inputSize || *inputSize == 0) {
            continue;
        }
        // An unreadable output size counts as no output.
        auto outputSize = readSize(*audio_, device, kOutputStreams);
        inputs.push_back(
            {device, outputSize && *outputSize > 0, readFlag(*audio_, device, kRunningSomewhere)});
    }
    // The process list is read only when some input device also has output; otherwise it is an
    // empty list, not absent.
    bool watchesProcesses =
        std::any_of(inputs.begin(), inputs.end(), [](const auto& d) { return d.hasOutput; });
    std::optional<std::vector<uint32_t>> processes =
        watchesProcesses ? readList(*audio_, P::kSystemObject, kProcessList) : std::vector<uint32_t>{};

    // Details stay an empty list unless a device with output is running; then they become absent
    // when the process list failed, or hold one entry per process.
    std::optional<std::vector<PrivacyGuardRules::AudioProcess>> details =
        std::vector<PrivacyGuardRules::AudioProcess>{};
    bool sharedDeviceRuns =
        std::any_of(inputs.begin(), inputs.end(), [](const auto& d) { return d.hasOutput && d.isRunning; });
    if (sharedDeviceRuns) {
        if (!processes) {
            details.reset();
        } else {
            for (uint32_t process : *processes) {
                bool runsInput = readFlag(*audio_, process, kRunningInput);
                int64_t devices = 0;
                // Input devices are counted only for processes running input; an unreadable list
                // counts as zero.
                if (runsInput) {
                    devices = static_cast<int64_t>(readList(*audio_, process, kProcessInputDevices)
                                                       .value_or(std::vector<uint32_t>{})
                                                       .size());
                }
                details->push_back({runsInput, devices});
            }
        }
    }
    // The sequence rises with every read and start never resets it, so each reading differs from
    // the one before.
    sequence_ += 1;

    CaptureReading reading;
    reading.session = session;
    reading.sequence = sequence_;
    for (const auto& input : inputs) {
        reading.microphones.push_back(input.id);
    }
    reading.watchesProcesses = watchesProcesses;
    reading.processes = processes;
    // Cameras come from the media service's device list, empty when unreadable; a camera runs when
    // its running flag reads nonzero.
    reading.cameras = readList(*mediaIO_, P::kSystemObject, kDeviceList).value_or(std::vector<uint32_t>{});
    // The microphone decision is left to the rules, given the input devices and the per-process
    // details, which are absent when the process list could not be read.
    reading.isMicrophoneRunning = PrivacyGuardRules::isMicrophoneActive(inputs, details);
    reading.isCameraRunning =
        std::any_of(reading.cameras.begin(), reading.cameras.end(),
                    [&](uint32_t camera) { return readFlag(*mediaIO_, camera, kRunningSomewhere); });
    return reading;
}

std::optional<CaptureWatch::PropertyListener> CaptureWatch::listen(DeviceObjects& service,
                                                                   DeviceObjectID object,
                                                                   DevicePropertyAddress address) {
    std::weak_ptr<CaptureWatch> weak = weak_from_this();
    DeviceObjects::ListenerToken token = 0;
    // Whatever changed, the answer is the same: read everything again.
    DeviceStatus status = service.addPropertyListener(
        object, address, queue_->executor(),
        [weak](std::vector<DevicePropertyAddress>) {
            if (auto self = weak.lock()) {
                self->scheduleRefresh();
            }
        },
        &token);
    // On failure nothing is kept, so ensureListener or match try again at the next refresh.
    if (status != DeviceError::kNone) {
        return std::nullopt;
    }
    return PropertyListener{object, address, token};
}

bool CaptureWatch::ensureListener(DeviceObjects& service, std::optional<PropertyListener>& listener,
                                  DeviceObjectID object, DevicePropertyAddress address) {
    // An existing listener is kept and does not count as new.
    if (listener) {
        return false;
    }
    listener = listen(service, object, address);
    return listener.has_value();
}

bool CaptureWatch::match(DeviceObjects& service, ListenerMap& map, const std::vector<uint32_t>& ids,
                         DevicePropertyAddress address) {
    // Removes listeners for ids no longer present, then adds ones for new ids; true when any was
    // added. For a map of {3, 5} and ids {5, 7}: 3 is removed, 7 added, answer true.
    for (auto it = map.begin(); it != map.end();) {
        if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
            service.removePropertyListener(it->second.objectID, it->second.address, it->second.token);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    bool registered = false;
    for (uint32_t id : ids) {
        if (map.contains(id)) {
            continue;
        }
        // A failed registration leaves the id out of the map, so the next match tries it again.
        if (auto listener = listen(service, id, address)) {
            map.emplace(id, *listener);
            registered = true;
        }
    }
    return registered;
}

void CaptureWatch::remove(DeviceObjects& service, std::optional<PropertyListener>& listener) {
    if (listener) {
        service.removePropertyListener(listener->objectID, listener->address, listener->token);
        listener.reset();
    }
}

// Unregisters each listener, then empties the map; an empty map does nothing.
void CaptureWatch::removeAll(DeviceObjects& service, ListenerMap& map) {
    for (const auto& [id, listener] : map) {
        service.removePropertyListener(listener.objectID, listener.address, listener.token);
    }
    map.clear();
}

}  // namespace ombrix
