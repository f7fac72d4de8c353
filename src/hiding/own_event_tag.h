// The tag every event the program posts carries in its source user data field (field 42), so that the
// program's own monitors and its shield tell its events from the person's.
#pragma once

#include <cstdint>

namespace ombrix {

inline constexpr int64_t kOwnEventTag = 0x4F587364;

}  // namespace ombrix
