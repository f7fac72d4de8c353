// Process activities: the program tells macOS that it is doing something the person asked for, so that
// the system does not idle it (App Nap, sudden termination) while the activity is open.
//
// `beginActivity` opens one and returns its token; `endActivity` closes it (a token already ended, or
// never handed out, is ignored). Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace ombrix {

struct ProcessActivityToken {
    uint64_t id = 0;

    bool operator==(const ProcessActivityToken&) const = default;
};

namespace ProcessActivityOptions {
// User initiated, with idle system sleep still allowed.
inline constexpr uint64_t userInitiatedAllowingIdleSystemSleep = 0xEFFFFF;
}  // namespace ProcessActivityOptions

class ProcessActivities {
public:
    virtual ~ProcessActivities() = default;
    virtual ProcessActivityToken beginActivity(uint64_t options, const std::string& reason) = 0;
    virtual void endActivity(ProcessActivityToken token) = 0;
};

}  // namespace ombrix
