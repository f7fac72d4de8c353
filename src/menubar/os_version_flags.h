// The OS-version flags: the running macOS version and the one flag every subsystem reads to choose
// between the macOS 15 to 26 behaviour (the divider) and the macOS 27 behaviour (the restriction
// service). Every such difference in the system is decided here, never by version checks of its own.
//
// The version comes from the platform and is installed once at launch, before anything reads it; the
// flags never change afterwards in a running program. A test installs the version of the world it builds
// instead, so one test binary can cover macOS 15, 26 and 27: nothing here is fixed by the first reader.
// Reading before a version was installed is a programming error and aborts with a message.
//
// Thread-safe: launch installs on the main thread while nothing else runs; readers on any thread take a
// copy under a small mutex.
#pragma once

#include <cstdint>

#include "menubar/system_item_units.h"

namespace ombrix {

// The major version from which the restriction service hides icons instead of the divider.
inline constexpr int64_t kRestrictionServiceMajor = 27;

namespace OSVersionFlags {

// Installs the running version (launch: from the platform; tests: the simulated world's version). The
// patch number is dropped: no rule looks at it, and a version read back compares by major and minor.
void install(SystemItemUnits::Version version);
// Removes the installed version (tests, between worlds).
void uninstall();
bool isInstalled();
// The installed version; aborts when none is installed.
SystemItemUnits::Version current();

}  // namespace OSVersionFlags

// The running macOS major version.
int64_t osMajorVersion();
// True below macOS 27: the divider hides icons; false from 27 on: the restriction service does.
bool usesSeparatorMechanism();

}  // namespace ombrix
