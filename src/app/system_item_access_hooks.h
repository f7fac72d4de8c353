// What the hiding controller's tracking of system items and its check of the bar read from the divider
// and from other apps' preference domains: the separator mechanism's recorded moves and pins, under its
// state lock, and the visibility values of system items. A mechanism that is not the divider (macOS 27,
// or a process started without one) gives empty answers.
#pragma once

#include <memory>

#include "hiding/controller/system_item_access.h"
#include "hiding/hiding_mechanism.h"
#include "platform/platform.h"

namespace ombrix {

SystemItemAccess systemItemAccessHooks(const std::shared_ptr<HidingMechanism>& mechanism,
                                       const Platform& platform);

}  // namespace ombrix
