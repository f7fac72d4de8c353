// SeparatorWait: the mechanism's record of its wait for a quiet menu bar: when the wait began, the
// present reason and since when it holds, when the bar was last sampled, and how often the reason
// changed. A plain value the mechanism keeps under its state lock; `summary` is its diagnostics line.
#pragma once

#include <optional>
#include <string>

#include "runtime/clock.h"

namespace ombrix {

struct SeparatorWait {
    // A wait not sampled for longer than this has ended.
    static constexpr Duration kCurrentFor = std::chrono::seconds(10);
    // From this many changes of what a wait waits for on, its lines go to the debug level.
    static constexpr int kLoggedChanges = 10;

    // What an apply put off tells of the wait.
    struct Postponement {
        bool news = true;               // a new wait or a new reason among the first logged changes
        bool lastLoggedChange = false;  // this is the last change logged at the info level
    };

    Instant since;
    std::string reason;  // a quiet-rule verdict
    Instant reasonSince;
    Instant last;
    int changes = 0;

    bool operator==(const SeparatorWait&) const = default;

    // At `now`, seconds with one decimal, for example "a menu is open, for 1.2 s; waiting 4.8 s in all,
    // 3 changes, last asked 0.4 s ago", or, once the wait has ended, "no; the last wait, for a menu is
    // open, ended 42.0 s ago after 3.5 s".
    std::string summary(Instant now) const;

    // An apply put off at `now` for `reason`: a new wait when none is under way, else the same one,
    // sampled again and counting a change of reason.
    static Postponement postpone(std::optional<SeparatorWait>& wait, const std::string& reason, Instant now);
    // Any other ending of an apply but a superseded one ends the wait: how long it had lasted when one
    // was under way.
    static std::optional<Duration> end(std::optional<SeparatorWait>& wait, Instant now);
    // Whether the wait is under way at `now`.
    bool isCurrent(Instant now) const { return !(now - last > kCurrentFor); }
};

}  // namespace ombrix
