// Whether the person's login session is on the console and unlocked: callers that must not change or
// read the person's screen while another user is active or the screen is locked ask this first.
//
// Pure apart from the one read of the session dictionary; any thread. A missing or unreadable
// dictionary counts as an active session, so callers go on as if the person were at the unlocked
// console rather than stopping for good on a read that failed.
#pragma once

#include "platform/login_session.h"

namespace ombrix {

// False when the dictionary says the session is not on the console or the screen is locked.
bool isSessionActive(const LoginSession& session);

}  // namespace ombrix
