// PrivacyGuardRules: when a microphone counts as in use, from what CoreAudio says of the input devices
// and the processes. Pure.
//
// A running input device without output is recording: active. A running device that also has output
// may only be playing (a headset), so then the processes decide: active when some process runs input on
// at least one input device; when the processes could not be read, active, to be on the safe side.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ombrix::PrivacyGuardRules {

struct AudioInputDevice {
    uint32_t id = 0;
    bool hasOutput = false;  // the device also has output streams
    bool isRunning = false;  // the device runs for some process

    bool operator==(const AudioInputDevice&) const = default;
};

struct AudioProcess {
    bool isRunningInput = false;
    int64_t inputDevices = 0;  // how many input devices the process uses

    bool operator==(const AudioProcess&) const = default;
};

bool isMicrophoneActive(const std::vector<AudioInputDevice>& devices,
                        const std::optional<std::vector<AudioProcess>>& processes);

}  // namespace ombrix::PrivacyGuardRules
