/*
 * Implements the clocks. `LiveClock` reads Linux clocks through `clock_gettime` and the C time
 * functions. `Date` is formatted through `gmtime_r` after the milliseconds are split off.
 * `VirtualClock` keeps one atomic nanosecond count shared by all threads, plus a per-thread chain
 * of open lanes. A lane links itself on top of that thread-local chain when built and restores the
 * previous top when destroyed, so a thread's lanes must end in reverse order of opening.
 */
#include "runtime/clock.h"

#include <ctime>

#include <time.h>

#include <fmt/format.h>

namespace ombrix {

namespace {

// Whole seconds plus the nanosecond part, as one duration.
Duration readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Linux's clock that keeps counting while suspended; std::chrono::steady_clock stops.
Duration continuousSinceBoot() {
#ifdef CLOCK_BOOTTIME
    return readClock(CLOCK_BOOTTIME);
#else
    return readClock(CLOCK_MONOTONIC);
#endif
}

// Origin of live instants, so they start small and stay comparable within one process.
const Duration kLiveOrigin = continuousSinceBoot();

struct Parts {
    std::tm tm{};
    int millis = 0;
};

// -1 ms: C++ division gives secs 0 and millis −1, corrected to secs −1 and 999, so
// 1969-12-31T23:59:59.999.
Parts split(Duration sinceEpoch) {
    // Floored, so a date before 1970 shows the millisecond it is in, not the one after.
    auto ms = std::chrono::floor<std::chrono::milliseconds>(sinceEpoch).count();
    auto secs = ms / 1000;
    int millis = static_cast<int>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        secs -= 1;
    }
    std::time_t t = static_cast<std::time_t>(secs);
    Parts parts;
    gmtime_r(&t, &parts.tm);
    parts.millis = millis;
    return parts;
}

}  // namespace

std::string Date::iso8601() const {
    auto p = split(sinceEpoch);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", p.tm.tm_year + 1900, p.tm.tm_mon + 1,
                       p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec, p.millis);
}

std::string Date::timeOfDay(std::chrono::seconds utcOffset) const {
    // The offset is added before splitting, so the fields read in that local time.
    auto p = split(sinceEpoch + utcOffset);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec, p.millis);
}

Instant LiveClock::now() const {
    return Instant{continuousSinceBoot() - kLiveOrigin};
}

Duration LiveClock::awakeUptime() {
    return readClock(CLOCK_MONOTONIC);
}

Date LiveClock::date() const {
    return Date{std::chrono::duration_cast<Duration>(std::chrono::system_clock::now().time_since_epoch())};
}

std::chrono::seconds LiveClock::localUtcOffset() const {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // `tm_gmtoff` holds seconds east of UTC at the current moment, daylight saving included.
    return std::chrono::seconds(local.tm_gmtoff);
}

namespace {

// The innermost lane open on this thread, of whichever clock.
thread_local VirtualClock::Lane* tOpenLane = nullptr;

}  // namespace

// Links onto the thread's chain; `outer_` remembers the lane to restore on destruction.
VirtualClock::Lane::Lane(VirtualClock& clock, Duration offset)
    : clock_(clock), offset_(offset), outer_(tOpenLane) {
    tOpenLane = this;
}

VirtualClock::Lane::~Lane() {
    tOpenLane = outer_;
}

VirtualClock::VirtualClock(Date start, std::chrono::seconds utcOffset)
    : start_(start), utcOffset_(utcOffset) {}

VirtualClock::Lane* VirtualClock::openLane() const {
    // Only the innermost lane is looked at: when it belongs to another clock, this clock sees no
    // lane even if an outer one is its own.
    return tOpenLane != nullptr && &tOpenLane->clock_ == this ? tOpenLane : nullptr;
}

Duration VirtualClock::laneOffset() const {
    const Lane* lane = openLane();
    return lane != nullptr ? lane->offset_ : Duration(0);
}

Instant VirtualClock::now() const {
    return Instant{Duration(elapsedNanos_.load()) + laneOffset()};
}

Date VirtualClock::date() const {
    return start_ + Duration(elapsedNanos_.load()) + laneOffset();
}

void VirtualClock::spend(Duration d) {
    if (d.count() <= 0) {
        return;
    }
    // Inside a lane only that thread's view moves; the shared count stays put.
    if (Lane* lane = openLane()) {
        lane->offset_ += d;
    } else {
        advance(d);
    }
}

void VirtualClock::advance(Duration d) {
    if (d.count() > 0) {
        elapsedNanos_.fetch_add(d.count());
    }
}

// `compare_exchange_weak` reloads `current` on failure, so a concurrent advance past the target
// ends the loop and the count never goes back.
void VirtualClock::advanceTo(Instant instant) {
    int64_t target = instant.sinceOrigin.count();
    int64_t current = elapsedNanos_.load();
    while (target > current && !elapsedNanos_.compare_exchange_weak(current, target)) {
    }
}

}  // namespace ombrix
