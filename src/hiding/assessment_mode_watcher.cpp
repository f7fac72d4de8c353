#include "hiding/assessment_mode_watcher.h"

#include <utility>

namespace ombrix {

namespace {

constexpr const char* kPolicyStore = "/Library/Containers/com.apple.assessmentagent/PolicyStore";

}  // namespace

AssessmentModeWatcher::AssessmentModeWatcher(std::shared_ptr<FileSystem> fileSystem, std::string storePath,
                                             Duration pollInterval, std::function<void(bool)> onChange)
    : fileSystem_(std::move(fileSystem)),
      storePath_(std::move(storePath)),
      pollInterval_(pollInterval),
      onChange_(std::move(onChange)),
      queue_(kQueueLabel) {}

AssessmentModeWatcher::~AssessmentModeWatcher() {
    timer_.cancel();
}

std::string AssessmentModeWatcher::defaultStorePath(const FileSystem& fileSystem) {
    return fileSystem.homeDirectory() + kPolicyStore;
}

void AssessmentModeWatcher::start() {
    {
        // The timer is stored before it first fires, so the first poll (at once) already counts: an exam
        // in force at start is reported then, not one interval later. A second start makes no timer.
        std::lock_guard lock(mutex_);
        if (state_.hasTimer) {
            return;
        }
        state_.hasTimer = true;
    }
    std::weak_ptr<AssessmentModeWatcher> weak = weak_from_this();
    timer_ = queue_.scheduleRepeating(Duration(0), pollInterval_, [weak] {
        if (auto watcher = weak.lock()) {
            watcher->poll();
        }
    });
}

bool AssessmentModeWatcher::lastActive() const {
    std::lock_guard lock(mutex_);
    return state_.lastActive;
}

void AssessmentModeWatcher::poll() {
    const bool active = fileSystem_->fileExists(storePath_);
    {
        std::lock_guard lock(mutex_);
        if (!state_.hasTimer || active == state_.lastActive) {
            return;
        }
        state_.lastActive = active;
    }
    onChange_(active);
}

}  // namespace ombrix
