// How gtest prints the divider's values in failure messages.
#pragma once

#include <ostream>

#include "separator/moves/move_planning.h"

namespace ombrix {

// Prints a point as "(x, y)".
inline void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

// A chevron prints as the bare word; an item prints its key after "item ".
inline void PrintTo(const SeparatorMove::Subject& s, std::ostream* os) {
    *os << (s.isChevron() ? std::string("chevron") : "item " + s.key);
}

// Reads like "item k to the left from (1, 2) to (3, 4)"; any destination other than left prints as
// right.
inline void PrintTo(const SeparatorMove& m, std::ostream* os) {
    PrintTo(m.subject, os);
    *os << (m.destination == SeparatorSide::left ? " to the left from " : " to the right from ");
    PrintTo(m.start, os);
    *os << " to ";
    PrintTo(m.end, os);
}

namespace SeparatorPolicy {

// Prints the drag or "none", then each unreachable subject after its own space, so an empty list
// ends at the colon.
inline void PrintTo(const NextDrag& n, std::ostream* os) {
    *os << "drag ";
    if (n.drag) {
        ombrix::PrintTo(*n.drag, os);
    } else {
        *os << "none";
    }
    *os << ", unreachable:";
    for (const SeparatorMove::Subject& s : n.unreachable) {
        *os << " ";
        ombrix::PrintTo(s, os);
    }
}

}  // namespace SeparatorPolicy

}  // namespace ombrix
