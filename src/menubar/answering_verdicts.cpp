#include "menubar/answering_verdicts.h"

namespace ombrix {

bool AnsweringVerdicts::hasPassed(pid_t pid, const std::optional<Date>& launchDate,
                                  const std::string& bundlePath) const {
    if (!launchDate) {
        return false;
    }
    std::lock_guard lock(mutex_);
    auto found = passed_.find(pid);
    return found != passed_.end() && found->second.launchDate == *launchDate &&
           found->second.bundlePath == bundlePath;
}

void AnsweringVerdicts::recordPass(pid_t pid, const std::optional<Date>& launchDate,
                                   const std::string& bundlePath) {
    // Without a launch date a later process with the same pid could not be told apart: nothing is kept.
    if (!launchDate) {
        return;
    }
    std::lock_guard lock(mutex_);
    passed_.insert_or_assign(pid, Verdict{*launchDate, bundlePath});
}

void AnsweringVerdicts::forget(pid_t pid) {
    std::lock_guard lock(mutex_);
    passed_.erase(pid);
}

size_t AnsweringVerdicts::count() const {
    std::lock_guard lock(mutex_);
    return passed_.size();
}

}  // namespace ombrix
