// RevealProxyHost: the chevron as the notification revealer sees it. Below macOS 27 a showing draws a
// picture of the app's icon inside the chevron's button, so the revealer needs the chevron's status item
// and its window. The chevron's controller implements it; the revealer never keeps it.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/status_bar.h"

namespace ombrix {

class RevealProxyHost {
public:
    virtual ~RevealProxyHost() = default;
    // The chevron's status item; null while it has none.
    virtual std::shared_ptr<StatusItem> statusItem() const = 0;
};

}  // namespace ombrix
