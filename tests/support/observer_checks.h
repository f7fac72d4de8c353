// Checks the two promises every observable makes: each registered observer hears each event (a second
// observer does not replace the first), and an observer whose subscription was dropped hears nothing
// more.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/subscription.h"

namespace ombrix::testing {

// `add(heard)` registers an observer that calls `heard` for each event it is told and returns its
// subscription; `trigger()` makes the observable tell at least one event and lets its calls run.
inline void expectObserversHearUntilDropped(const std::string& what,
                                            const std::function<Subscription(std::function<void()>)>& add,
                                            const std::function<void()>& trigger) {
    int first = 0;
    int second = 0;
    Subscription kept = add([&] { ++first; });
    Subscription dropped = add([&] { ++second; });
    trigger();
    EXPECT_GT(first, 0) << what;
    EXPECT_EQ(second, first) << what << ": both observers hear each event";

    dropped = Subscription();
    const int heardBefore = second;
    const int keptBefore = first;
    trigger();
    EXPECT_GT(first, keptBefore) << what;
    EXPECT_EQ(second, heardBefore) << what << ": a dropped observer hears nothing more";
}

}  // namespace ombrix::testing
