/*
 * Holds one process-wide optional version behind a mutex: install stores it, uninstall clears it,
 * and isInstalled and current read it under the same lock. current copies the value out before
 * testing it and, with nothing installed, writes a message to stderr and aborts, so install must
 * run before any read, including reads through osMajorVersion and usesSeparatorMechanism.
 */
#include "menubar/os_version_flags.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace ombrix {

namespace {

std::mutex& flagsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<SystemItemUnits::Version>& installedVersion() {
    static std::optional<SystemItemUnits::Version> version;
    return version;
}

}  // namespace

namespace OSVersionFlags {

void install(SystemItemUnits::Version version) {
    // The patch is zeroed before storing, so a version read back never carries one.
    version.patch = 0;
    std::lock_guard lock(flagsMutex());
    installedVersion() = version;
}

void uninstall() {
    std::lock_guard lock(flagsMutex());
    installedVersion().reset();
}

bool isInstalled() {
    std::lock_guard lock(flagsMutex());
    return installedVersion().has_value();
}

SystemItemUnits::Version current() {
    std::optional<SystemItemUnits::Version> version;
    {
        std::lock_guard lock(flagsMutex());
        version = installedVersion();
    }
    if (!version) {
        std::fputs("ombrix: the OS version was read before launch installed it\n", stderr);
        std::abort();
    }
    return *version;
}

}  // namespace OSVersionFlags

int64_t osMajorVersion() {
    return OSVersionFlags::current().major;
}

bool usesSeparatorMechanism() {
    return osMajorVersion() < kRestrictionServiceMajor;
}

}  // namespace ombrix
