// What the program did with Quartz events on the simulated Mac, as the world records it for tests: each
// post (with its tap or process), each pointer warp, each re-association and each cursor hide or show.
#pragma once

#include <sys/types.h>
#include <optional>

#include "platform/quartz_events.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"

namespace ombrix {

struct SimQuartzRecord {
    enum class Kind { post, warp, associate, hideCursor, showCursor };

    Kind kind = Kind::post;
    // Posts: the tap, or the process it was posted to.
    QuartzEventTap tap = QuartzEventTap::hid;
    std::optional<pid_t> pid;
    QuartzEvent event;
    // Warps: where to; associations: whether mouse and cursor were associated.
    Point point;
    bool associated = false;
    Instant at;

    bool isPost() const { return kind == Kind::post; }
    bool operator==(const SimQuartzRecord&) const = default;
};

// How a direct move aimed at a status window lands.
enum class SimDirectMoveLanding {
    prompt,     // at once
    late,       // after the world's delay
    secondTry,  // the first attempt at each window moves nothing, the next one does
    never,      // nothing moves
};

}  // namespace ombrix
