// ReleaseReason: why a hiding mechanism lets every icon show. Stored and logged as the case name.
//
// Who releases with which reason: the person's pause `user`; the fixed show-all shortcut `emergency`;
// quitting and the exit hook `termination`; a termination signal `signal`; the watchdog `watchdog`; the
// controller's pause one of `nothingToHide`, `user`, `sessionInactive`, `privacyGuard`, `ownIconLost` or
// `update`; a reveal of everything below macOS 27 and picture capture `nothingToHide`. `ttl` and `probe`
// come only from elsewhere and count as foreign releases.
#pragma once

#include <optional>
#include <string_view>

namespace ombrix {

enum class ReleaseReason {
    nothingToHide,
    user,
    emergency,
    ttl,
    watchdog,
    termination,
    signal,
    privacyGuard,
    ownIconLost,
    sessionInactive,
    probe,
    update,
};

// The case name.
std::string_view rawValue(ReleaseReason reason);
// None for a text that names no case.
std::optional<ReleaseReason> parseReleaseReason(std::string_view raw);

// True for the releases that latch the mechanism's stop until the controller clears it: the person's
// pause and the emergency shortcut.
bool latchesStop(ReleaseReason reason);

}  // namespace ombrix
