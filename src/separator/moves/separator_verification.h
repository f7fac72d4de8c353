// SeparatorVerification: the check made after expanding the divider: which item keys should hide but
// still show, which should show but are hidden, and whether the program's own chevron ended up hidden.
#pragma once

#include <set>
#include <string>

namespace ombrix {

struct SeparatorVerification {
    std::set<std::string> stillShown;
    std::set<std::string> notShown;
    bool chevronHidden = false;

    bool operator==(const SeparatorVerification&) const = default;
};

}  // namespace ombrix
