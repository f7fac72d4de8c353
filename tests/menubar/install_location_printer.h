// Prints an install location by its raw value in test failure messages.
#pragma once

#include <ostream>

#include "menubar/install_location.h"

namespace ombrix {

inline void PrintTo(InstallLocation location, std::ostream* os) {
    *os << rawValue(location);
}

}  // namespace ombrix
