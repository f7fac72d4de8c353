// SeparatorVerification: the check made after expanding the divider: which item keys should hide but
// still show, which should show but are hidden, and whether the program's own chevron ended up hidden.
//
// The separator makes it and a failed apply carries it back to the hiding controller inside a
// `RestrictionError`. It lives here with that error, since the separator builds on hiding and never
// the other way round.
#pragma once

#include <set>
#include <string>

namespace ombrix {

struct SeparatorVerification {
    std::set<std::string> stillShown;
    std::set<std::string> notShown;
    bool chevronHidden = false;

    bool operator==(const SeparatorVerification&) const = default;

    // "verified" when nothing is out of place, else for example "still shown 2 items, not shown 0 items,
    // chevron hidden"; the counts are of owners, and the word stays "items" for every count.
    std::string summary() const;
};

}  // namespace ombrix
