// Why the watchdog traced a stall, with the text the trace file and the log print.
#pragma once

#include <cstdint>
#include <string_view>

namespace ombrix {

enum class WatchdogTraceReason : uint8_t {
    exit,          // the process is ending because the divider stayed expanded
    released,      // hiding was released
    nothingHeld,   // the main thread stalled with nothing held
    duringUpdate,  // it stalled with nothing held while an update installs
};

// "exited, separator expanded", "released", "nothing held", "stalled while installing an update".
std::string_view text(WatchdogTraceReason reason);

}  // namespace ombrix
