// ApplyOutcome: the result of one apply of a hiding mechanism.
#pragma once

#include <optional>
#include <string>

#include "hiding/restriction_error.h"
#include "runtime/clock.h"

namespace ombrix {

struct ApplyOutcome {
    enum class Kind {
        applied,     // the mechanism now holds the target
        failed,      // the apply failed
        unchanged,   // the mechanism already held exactly this target; nothing was done
        released,    // the target asks for nothing to hide; the mechanism released with `nothingToHide`
        superseded,  // a newer apply or a release overtook this one; its result is void
        postponed,   // the divider put the apply off until the bar is quiet (below macOS 27 only)
    };

    Kind kind = Kind::unchanged;
    Duration duration{0};                   // applied: how long the apply took
    std::optional<RestrictionError> error;  // failed
    // failed: true when an earlier restriction still holds (what was hidden stays hidden), false when
    // everything shows.
    bool stillEngaged = false;

    static ApplyOutcome applied(Duration duration) { return {Kind::applied, duration, std::nullopt, false}; }
    static ApplyOutcome failed(RestrictionError error, bool stillEngaged) {
        return {Kind::failed, Duration{0}, std::move(error), stillEngaged};
    }
    static ApplyOutcome unchanged() { return {Kind::unchanged, Duration{0}, std::nullopt, false}; }
    static ApplyOutcome released() { return {Kind::released, Duration{0}, std::nullopt, false}; }
    static ApplyOutcome superseded() { return {Kind::superseded, Duration{0}, std::nullopt, false}; }
    static ApplyOutcome postponed() { return {Kind::postponed, Duration{0}, std::nullopt, false}; }

    bool operator==(const ApplyOutcome&) const = default;
};

}  // namespace ombrix
