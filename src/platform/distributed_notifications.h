// The distributed notification centre: notifications posted by any process, observed by name.
//
// Delivery may come on any thread in macOS; in the simulation it is posted to the main loop, never
// inline in `post`. Forged notifications (posted by anyone) are delivered like real ones.
#pragma once

#include <functional>
#include <string>

#include "runtime/subscription.h"

namespace ombrix {

class DistributedNotificationCenter {
public:
    virtual ~DistributedNotificationCenter() = default;
    virtual Subscription observe(const std::string& name,
                                 std::function<void(const std::string& name)> handler) = 0;
    virtual void post(const std::string& name) = 0;
};

}  // namespace ombrix
