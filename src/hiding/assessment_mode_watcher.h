// AssessmentModeWatcher: tells whether an exam app has locked the Mac through the system's assessment
// mode. macOS posts nothing the program could observe for this, so the watcher polls for the file the
// assessment agent keeps while a policy is in force and reports every change of its presence.
//
// Polls run on the watcher's own serial queue ("com.velmorn.ombrix.assessment"): one at once when it
// starts, then one every `pollInterval` (macOS may fire up to `kPollLeeway` late). `onChange` runs on that
// queue after each change, never for a poll that finds what the last one found; the hiding controller
// hops to the main thread before it acts. `lastActive` may be read from any thread.
//
// The timer is the queue's own: between polls neither the main thread nor the queue wakes, and a poll
// wakes the queue alone.
//
// Ownership: made and started on the main thread by the hiding controller, held by `std::shared_ptr`
// (the timer holds it weakly), and kept as long as the controller; the timer never stops before.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "runtime/clock.h"
#include "runtime/serial_queue.h"

namespace ombrix {

class AssessmentModeWatcher : public std::enable_shared_from_this<AssessmentModeWatcher> {
public:
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.assessment";
    static constexpr Duration kPollInterval = std::chrono::seconds(5);
    static constexpr Duration kPollLeeway = std::chrono::milliseconds(500);

    struct State {
        bool hasTimer = false;  // the poll timer, stored before it first fires
        bool lastActive = false;
    };

    // Main thread. `storePath` is the file whose existence means an exam is active.
    AssessmentModeWatcher(std::shared_ptr<FileSystem> fileSystem, std::string storePath,
                          Duration pollInterval, std::function<void(bool)> onChange);
    ~AssessmentModeWatcher();
    AssessmentModeWatcher(const AssessmentModeWatcher&) = delete;
    AssessmentModeWatcher& operator=(const AssessmentModeWatcher&) = delete;

    // The assessment agent's policy store in the current user's home.
    static std::string defaultStorePath(const FileSystem& fileSystem);

    // Main thread. Begins polling; a second call leaves the first timer running alone.
    void start();
    // The last answer: true while an exam is active. Any thread.
    bool lastActive() const;

private:
    void poll();

    std::shared_ptr<FileSystem> fileSystem_;
    const std::string storePath_;
    const Duration pollInterval_;
    const std::function<void(bool)> onChange_;
    SerialQueue queue_;
    mutable std::mutex mutex_;
    State state_;
    SerialQueue::RepeatingTimer timer_;
};

}  // namespace ombrix
