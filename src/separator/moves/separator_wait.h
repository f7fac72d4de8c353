// SeparatorWait: the mechanism's record of its wait for a quiet menu bar: when the wait began, the
// present reason and since when it holds, when the bar was last sampled, and how often the reason
// changed. A plain value the mechanism keeps under its state lock; `summary` is its diagnostics line.
#pragma once

#include <string>

#include "runtime/clock.h"

namespace ombrix {

struct SeparatorWait {
    // A wait not sampled for longer than this has ended.
    static constexpr Duration kCurrentFor = std::chrono::seconds(10);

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
};

}  // namespace ombrix
