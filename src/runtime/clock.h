// Clocks of the system.
//
// Nothing in the system reads std::chrono's clocks directly: every reading goes through a `Clock`
// handed out by the runtime (`Runtime::current().clock()`), so tests can run on virtual time.
//
// - `ContinuousClock::Instant` is a point on the monotonic clock: it never goes backwards and keeps
//   counting while the Mac sleeps. Only differences between instants mean anything.
// - `Date` is a point in wall-clock time, kept as nanoseconds since 1970-01-01 00:00:00 UTC, with the
//   conversions the stored formats need (seconds since 1970 and since 2001-01-01, the reference date).
//
// A `LiveClock` reads the machine; a `VirtualClock` stands still until `advance` moves both readings
// together. Both are thread-safe.
//
// A `VirtualClock` also keeps the time of parallel workers apart: while a `VirtualClock::Lane` is open
// on a thread, that thread reads the clock plus the time its lane has spent, and `spend` adds to the
// lane instead of moving the clock for everyone. The runtime opens lanes for the workers of a parallel
// map and moves the clock by the longest lane when they are done (runtime.h).
#pragma once

#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace ombrix {

using Duration = std::chrono::nanoseconds;

// A count of nanoseconds as a duration, cut toward zero. Never overflows: a count beyond what a
// duration holds gives the longest duration of its sign, and NaN gives zero. Code that reads a duration
// from outside refuses what does not fit before it gets here (`fitsDuration`).
constexpr Duration durationFromNanoseconds(double ns) {
    // 2^63, exactly representable, the first count beyond the positive range.
    constexpr double kBeyondRange = 9'223'372'036'854'775'808.0;
    if (ns != ns) {
        return Duration(0);
    }
    if (ns >= kBeyondRange) {
        return Duration::max();
    }
    if (ns <= -kBeyondRange) {
        return Duration::min();
    }
    return Duration(static_cast<int64_t>(ns));
}

// Durations written as people say them (`seconds(0.25)`, `milliseconds(50)`), so a delay reads at a glance
// and no one counts zeros of nanoseconds. Saturating, as `durationFromNanoseconds`.
constexpr Duration seconds(double s) {
    return durationFromNanoseconds(s * 1'000'000'000.0);
}
constexpr Duration milliseconds(double ms) {
    return durationFromNanoseconds(ms * 1'000'000.0);
}
// Whether `s` seconds is a finite number that a duration holds without saturating.
constexpr bool fitsDuration(double s) {
    constexpr double kBeyondRange = 9'223'372'036'854'775'808.0;
    const double ns = s * 1'000'000'000.0;
    return ns == ns && ns < kBeyondRange && ns > -kBeyondRange;
}
constexpr double toSeconds(Duration d) {
    return static_cast<double>(d.count()) / 1'000'000'000.0;
}
constexpr double toMilliseconds(Duration d) {
    return static_cast<double>(d.count()) / 1'000'000.0;
}

namespace ContinuousClock {

// A point on the monotonic clock.
struct Instant {
    Duration sinceOrigin{0};

    constexpr Instant operator+(Duration d) const { return Instant{sinceOrigin + d}; }
    constexpr Instant operator-(Duration d) const { return Instant{sinceOrigin - d}; }
    constexpr Duration operator-(Instant other) const { return sinceOrigin - other.sinceOrigin; }
    constexpr Instant& operator+=(Duration d) {
        sinceOrigin += d;
        return *this;
    }
    constexpr auto operator<=>(const Instant&) const = default;
    constexpr bool operator==(const Instant&) const = default;
};

}  // namespace ContinuousClock

using Instant = ContinuousClock::Instant;

// A point in wall-clock time.
struct Date {
    // Seconds between 1970-01-01 and 2001-01-01, the reference date of stored dates.
    static constexpr int64_t kReferenceDateOffsetSeconds = 978'307'200;

    Duration sinceEpoch{0};

    // Saturating at the earliest and latest date a `Date` holds (1677 and 2262), as `seconds`.
    static constexpr Date fromTimeIntervalSince1970(double s) { return Date{seconds(s)}; }
    static constexpr Date fromTimeIntervalSinceReferenceDate(double s) {
        const Duration sinceReference = seconds(s);
        if (sinceReference > Duration::max() - referenceOffset()) {
            return Date{Duration::max()};
        }
        return Date{sinceReference + referenceOffset()};
    }
    constexpr double timeIntervalSince1970() const { return toSeconds(sinceEpoch); }
    constexpr double timeIntervalSinceReferenceDate() const {
        if (sinceEpoch < Duration::min() + referenceOffset()) {
            return toSeconds(sinceEpoch) - static_cast<double>(kReferenceDateOffsetSeconds);
        }
        return toSeconds(sinceEpoch - referenceOffset());
    }
    constexpr Duration operator-(Date other) const { return sinceEpoch - other.sinceEpoch; }
    constexpr Date operator+(Duration d) const { return Date{sinceEpoch + d}; }
    constexpr Date operator-(Duration d) const { return Date{sinceEpoch - d}; }
    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date&) const = default;

    // "2026-01-15T09:00:00.000Z": ISO 8601 in UTC with milliseconds.
    std::string iso8601() const;
    // "HH:mm:ss.SSS" in the given offset from UTC (POSIX formatting, as the engine events use).
    std::string timeOfDay(std::chrono::seconds utcOffset = std::chrono::seconds(0)) const;

private:
    static constexpr Duration referenceOffset() { return std::chrono::seconds(kReferenceDateOffsetSeconds); }
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    virtual Date date() const = 0;
    // The offset of local time from UTC at the current date.
    virtual std::chrono::seconds localUtcOffset() const = 0;
};

// Reads the machine's clocks: `now` from the monotonic clock that keeps counting while the machine is
// suspended (the Mac's continuous clock), `date` from the system clock.
class LiveClock final : public Clock {
public:
    Instant now() const override;
    Date date() const override;
    std::chrono::seconds localUtcOffset() const override;

    // Monotonic time that stands still while the machine is suspended (the Mac's uptime), from an
    // arbitrary origin; for what must not see a sleep as time passed, such as a stall watch.
    static Duration awakeUptime();
};

// Stands still until `advance` moves it; both readings move together.
class VirtualClock final : public Clock {
public:
    // The time of one parallel worker, open on the thread that constructs it until it is destroyed. Lanes
    // nest (a worker that runs a parallel map of its own): the innermost open lane counts. Not movable:
    // it lives on the stack of the worker's thread.
    class Lane {
    public:
        // Opens a lane whose time stands `offset` ahead of the clock.
        Lane(VirtualClock& clock, Duration offset);
        ~Lane();
        Lane(const Lane&) = delete;
        Lane& operator=(const Lane&) = delete;

        // How far ahead of the clock this lane stands: its opening offset plus what it spent since.
        Duration offset() const { return offset_; }

    private:
        friend class VirtualClock;

        const VirtualClock& clock_;
        Duration offset_;
        Lane* outer_;
    };

    explicit VirtualClock(Date start, std::chrono::seconds utcOffset = std::chrono::seconds(0));

    // On a thread with an open lane of this clock, both readings include the lane's offset.
    Instant now() const override;
    Date date() const override;
    std::chrono::seconds localUtcOffset() const override { return utcOffset_; }

    void advance(Duration d);
    // Moves both readings to `instant` (never backwards).
    void advanceTo(Instant instant);

    // Time spent by the calling thread: it accrues to the thread's open lane of this clock, or, outside
    // any lane, advances the clock. A duration that is not positive spends nothing.
    void spend(Duration d);
    // How far the calling thread's open lane of this clock stands ahead of it; zero outside any lane.
    Duration laneOffset() const;

private:
    // The calling thread's innermost open lane when it belongs to this clock, else null.
    Lane* openLane() const;

    Date start_;
    std::chrono::seconds utcOffset_;
    std::atomic<int64_t> elapsedNanos_{0};
};

}  // namespace ombrix
