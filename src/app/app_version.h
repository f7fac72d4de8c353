// The program's version values, read from its bundle's information list: the short version
// ("CFBundleShortVersionString"), the build ("CFBundleVersion"), each "0" when the entry is missing or
// not a string, and whether this is an early-access build (major version 0). The About tab and the
// diagnostics report read them. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix {

struct BundleInfo;

struct AppVersion {
    std::string version = "0";
    std::string build = "0";

    static AppVersion of(const BundleInfo& mainBundle);
    bool isEarlyAccess() const;
};

// The major version number of a version string: the leading Unicode-numeric run of its first
// "."-separated piece, after trimming spaces and tabs; none when that run is empty or is not a decimal
// number within the signed 64-bit range.
std::optional<int64_t> leadingVersionNumber(std::string_view version);

}  // namespace ombrix
