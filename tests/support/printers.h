// How gtest prints the platform's values in failure messages.
#pragma once

#include <ostream>

#include "platform/accessibility.h"

namespace ombrix {

// Shows Accessibility codes as numbers.
inline void PrintTo(AXError e, std::ostream* os) {
    *os << static_cast<int>(e);
}

}  // namespace ombrix
