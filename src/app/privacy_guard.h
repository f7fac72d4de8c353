// PrivacyGuard: tells whether a camera or a microphone of the Mac is in use, by any process.
//
// The hiding controller pauses hiding while capture is active when the person switched the guard on,
// and the notification reactions hold back while it is active. The guard watches only while at least
// one client asks for it. Watching runs on the capture watch's queue (capture_watch.h); each reading is
// applied on the main thread, where three observable flags and the capture observers publish it.
//
// Threads. Confined to the main thread. A reading crosses from the watch's queue as a value; its
// session (raised at every start and every stop) and sequence let the guard drop a reading that arrives
// after a stop, after a restart or after a newer one.
//
// Ownership. The environment makes the one guard with `make` and keeps it for the life of the process;
// readings on their way hold it weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "app/capture_watch.h"
#include "platform/device_objects.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/observation.h"

namespace ombrix {

class PrivacyGuard : public std::enable_shared_from_this<PrivacyGuard> {
public:
    enum class Client { hiding, reactions };

    static std::shared_ptr<PrivacyGuard> make(std::shared_ptr<DeviceObjects> audio,
                                              std::shared_ptr<DeviceObjects> mediaIO);
    ~PrivacyGuard();
    PrivacyGuard(const PrivacyGuard&) = delete;
    PrivacyGuard& operator=(const PrivacyGuard&) = delete;

    // Observable; only the guard writes them.
    bool isCaptureActive() const { return captureActive_.get(); }
    bool isMicrophoneActive() const { return microphoneActive_.get(); }
    bool isCameraActive() const { return cameraActive_.get(); }

    // Told the new `isCaptureActive` when a reading changes it, on `executor` until the subscription
    // ends. Not told when the watch stops.
    [[nodiscard]] Subscription addCaptureObserver(std::function<void(bool active)> observer,
                                                  Executor executor = Executor::mainLoop());

    // Adds or removes a client; the watch runs while any client asks for it.
    void setClient(Client client, bool active);
    bool hasClient(Client client) const { return clients_.contains(client); }
    // What hands the hiding client to the guard: makes it a client or not, while the guard exists.
    static std::function<void(bool active)> hidingClientSetter(std::weak_ptr<PrivacyGuard> guard);

    // Applies a reading of the current session that is newer than the last one applied; drops others.
    void apply(const CaptureReading& reading);

    bool isStarted() const { return isStarted_; }
    uint64_t session() const { return session_; }

private:
    explicit PrivacyGuard(std::shared_ptr<CaptureWatch> watch);

    void stop();
    static void setIfDifferent(Observable<bool>& flag, bool value);

    Observable<bool> captureActive_{false};
    Observable<bool> microphoneActive_{false};
    Observable<bool> cameraActive_{false};
    HandlerList<void(bool active)> captureObservers_;
    std::set<Client> clients_;
    bool isStarted_ = false;
    uint64_t session_ = 0;
    std::optional<uint64_t> lastSequence_;
    std::shared_ptr<CaptureWatch> watch_;
    Executor mainLoop_;
};

}  // namespace ombrix
