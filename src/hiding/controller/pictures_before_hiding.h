// PicturesBeforeHiding: what the hiding controller asks of picture capture, which is built above it. An
// icon that hides can no longer be pictured, so before an apply hides icons for the first time the
// controller has them pictured, and a hidden app that launches meanwhile cuts that wait short.
//
// The application environment implements it over the capture coordinator and hands it to the controller
// at construction; tests implement it with a fake. Main thread only. The controller never learns how
// the pictures are taken, and an implementation whose coordinator is gone answers at once.
#pragma once

#include <set>
#include <string>

#include "runtime/task.h"

namespace ombrix {

class PicturesBeforeHiding {
public:
    virtual ~PicturesBeforeHiding() = default;

    // Has the current icons of `ownerIDs` and `itemKeys` pictured before they hide; done when the
    // pictures are, when their time is up or when the wait is ended. Never fails towards the caller.
    virtual Task<void> captureBeforeHiding(std::set<std::string> ownerIDs,
                                           std::set<std::string> itemKeys) = 0;
    // Ends an open wait before hiding at once; nothing when no wait is open.
    virtual void endBeforeHidingWait() = 0;
};

}  // namespace ombrix
