// HidingSystem: which way the running macOS hides icons, as the stores of the opener see it. It chooses
// the set of defaults keys they use, so that what was learned under one way is never read under the
// other (an update from macOS 26 to 27 starts afresh, and a return keeps the old records).
#pragma once

namespace ombrix {

enum class HidingSystem {
    menuBarAgent,  // the restriction service, macOS 27 and later
    separator,     // the divider, macOS 15 to 26
};

}  // namespace ombrix
