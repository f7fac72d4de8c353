// Forgets the program's own status items when a test ends, so no test sees another's chevron or divider.
#pragma once

#include "menubar/own_status_items.h"

namespace ombrix {

struct OwnStatusItemsReset {
    OwnStatusItemsReset() = default;
    OwnStatusItemsReset(const OwnStatusItemsReset&) = delete;
    OwnStatusItemsReset& operator=(const OwnStatusItemsReset&) = delete;
    ~OwnStatusItemsReset() {
        OwnStatusItems::setChevronItem(nullptr);
        OwnStatusItems::setSeparatorItem(nullptr);
        OwnStatusItems::setChevronProxyWidth(0);
    }
};

}  // namespace ombrix
