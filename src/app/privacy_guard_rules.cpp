/*
 * Returns true on the first running device without output, and false when no device runs;
 * otherwise the process list decides, and a missing list counts as active.
 */
#include "app/privacy_guard_rules.h"

#include <algorithm>

namespace ombrix::PrivacyGuardRules {

bool isMicrophoneActive(const std::vector<AudioInputDevice>& devices,
                        const std::optional<std::vector<AudioProcess>>& processes) {
    bool anyRunning = false;
    for (const AudioInputDevice& device : devices) {
        if (device.isRunning) {
            anyRunning = true;
            if (!device.hasOutput) {
                return true;
            }
        }
    }
    if (!anyRunning) {
        return false;
    }
    if (!processes) {
        return true;
    }
    return std::any_of(processes->begin(), processes->end(), [](const AudioProcess& process) {
        // A process with input running but zero input devices does not count.
        return process.isRunningInput && process.inputDevices >= 1;
    });
}

}  // namespace ombrix::PrivacyGuardRules
