/*
 * Runs the capture watch while any client is registered and applies its readings on the main
 * thread. setClient starts the watch on the watch's queue under a fresh session. stop raises the
 * session and clears the flags. apply accepts only readings of the current session whose sequence
 * is above the last one applied.
 */
#include "app/privacy_guard.h"

#include "runtime/main_thread.h"

namespace ombrix {

std::shared_ptr<PrivacyGuard> PrivacyGuard::make(std::shared_ptr<DeviceObjects> audio,
                                                 std::shared_ptr<DeviceObjects> mediaIO) {
    // Uses new because the constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<PrivacyGuard>(
        new PrivacyGuard(CaptureWatch::make(std::move(audio), std::move(mediaIO))));
}

PrivacyGuard::PrivacyGuard(std::shared_ptr<CaptureWatch> watch)
    : watch_(std::move(watch)), mainLoop_(Executor::mainLoop()) {}

PrivacyGuard::~PrivacyGuard() = default;

std::function<void(bool active)> PrivacyGuard::hidingClientSetter(std::weak_ptr<PrivacyGuard> guard) {
    return [guard = std::move(guard)](bool active) {
        if (const std::shared_ptr<PrivacyGuard> held = guard.lock()) {
            held->setClient(Client::hiding, active);
        }
    };
}

void PrivacyGuard::setClient(Client client, bool active) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (active) {
        clients_.insert(client);
    } else {
        clients_.erase(client);
    }
    if (clients_.empty()) {
        stop();
        return;
    }
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    // A new session and a cleared sequence mean apply refuses readings from an earlier start, and
    // takes the first reading of this start whatever its sequence.
    session_ += 1;
    lastSequence_.reset();
    std::weak_ptr<PrivacyGuard> weak = weak_from_this();
    std::weak_ptr<CaptureWatch> watch = watch_;
    uint64_t session = session_;
    // The watch and the guard are captured weakly so queued work keeps neither alive; the main
    // loop is copied so the callback can post without touching the guard off the main thread.
    watch_->queue().async([watch, weak, session, mainLoop = mainLoop_] {
        if (auto self = watch.lock()) {
            self->start(session, [weak, mainLoop](CaptureReading reading) {
                // Skips the post when the guard is already gone; apply checks again on the main
                // thread, since the guard can go in between.
                if (weak.expired()) {
                    return;
                }
                mainLoop.post([weak, reading = std::move(reading)] {
                    if (auto guard = weak.lock()) {
                        guard->apply(reading);
                    }
                });
            });
        }
    });
}

void PrivacyGuard::stop() {
    if (!isStarted_) {
        return;
    }
    isStarted_ = false;
    // Raising the session makes apply drop readings the stopped watch has already posted.
    session_ += 1;
    std::weak_ptr<CaptureWatch> watch = watch_;
    watch_->queue().async([watch] {
        if (auto self = watch.lock()) {
            self->stop();
        }
    });
    setIfDifferent(microphoneActive_, false);
    setIfDifferent(cameraActive_, false);
    setIfDifferent(captureActive_, false);
}

void PrivacyGuard::apply(const CaptureReading& reading) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!isStarted_ || reading.session != session_ || (lastSequence_ && *lastSequence_ >= reading.sequence)) {
        return;
    }
    lastSequence_ = reading.sequence;
    setIfDifferent(microphoneActive_, reading.isMicrophoneRunning);
    setIfDifferent(cameraActive_, reading.isCameraRunning);
    bool capture = reading.isMicrophoneRunning || reading.isCameraRunning;
    if (capture != captureActive_.peek()) {
        captureActive_ = capture;
        captureObservers_.notify(capture);
    }
}

Subscription PrivacyGuard::addCaptureObserver(std::function<void(bool active)> observer, Executor executor) {
    return captureObservers_.add(std::move(observer), std::move(executor));
}

void PrivacyGuard::setIfDifferent(Observable<bool>& flag, bool value) {
    if (flag.peek() != value) {
        flag = value;
    }
}

}  // namespace ombrix
