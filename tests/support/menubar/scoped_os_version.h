// A fixture helper: installs the OS version of the world a test builds and removes it afterwards, so
// each test states the macOS it runs on.
#pragma once

#include <gtest/gtest.h>

#include "menubar/os_version_flags.h"

namespace ombrix::testing {

class ScopedOSVersion {
public:
    explicit ScopedOSVersion(SystemItemUnits::Version version) { OSVersionFlags::install(version); }
    ScopedOSVersion(const ScopedOSVersion&) = delete;
    ScopedOSVersion& operator=(const ScopedOSVersion&) = delete;
    ~ScopedOSVersion() { OSVersionFlags::uninstall(); }
};

}  // namespace ombrix::testing
