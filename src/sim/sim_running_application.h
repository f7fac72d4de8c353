// A running application as the simulated workspace hands it out: a live object whose terminated and
// active flags the world changes after it was handed out. Thread-safe.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "platform/workspace.h"

namespace ombrix {

// A running application handed out by the simulated workspace, which the world keeps changing
// after handing it out. The pid, bundle identifier, paths and launch date are set once at
// construction and read without a lock. The localized name and activation policy can change later
// through the setters, so both reads and writes of them take `mutex_`. The terminated and active
// flags are atomics that are read and written on their own, with no lock. `markTerminated` clears
// the active flag as well, so `isActive` reads false once the app is marked terminated, until
// `setActive(true)` is called again.
class SimRunningApplication final : public RunningApplication {
public:
    struct Fields {
        pid_t pid = 0;
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> localizedName;
        std::optional<std::string> bundlePath;
        std::optional<std::string> executablePath;
        std::optional<Date> launchDate;
        ActivationPolicy activationPolicy = ActivationPolicy::regular;
    };

    explicit SimRunningApplication(Fields fields) : fields_(std::move(fields)) {}

    pid_t processIdentifier() const override { return fields_.pid; }
    std::optional<std::string> bundleIdentifier() const override { return fields_.bundleIdentifier; }
    std::optional<std::string> localizedName() const override {
        std::lock_guard lock(mutex_);
        return fields_.localizedName;
    }
    std::optional<std::string> bundlePath() const override { return fields_.bundlePath; }
    std::optional<std::string> executablePath() const override { return fields_.executablePath; }
    std::optional<Date> launchDate() const override { return fields_.launchDate; }
    bool isTerminated() const override { return terminated_.load(); }
    bool isActive() const override { return active_.load(); }
    ActivationPolicy activationPolicy() const override {
        std::lock_guard lock(mutex_);
        return fields_.activationPolicy;
    }

    void markTerminated() {
        terminated_ = true;
        active_ = false;
    }
    void setActive(bool active) { active_ = active; }
    void setLocalizedName(std::optional<std::string> name) {
        std::lock_guard lock(mutex_);
        fields_.localizedName = std::move(name);
    }
    void setActivationPolicy(ActivationPolicy policy) {
        std::lock_guard lock(mutex_);
        fields_.activationPolicy = policy;
    }

private:
    mutable std::mutex mutex_;
    Fields fields_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> active_{false};
};

}  // namespace ombrix
