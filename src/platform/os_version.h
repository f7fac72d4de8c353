// The running macOS version.
//
// The system reads the version once at start-up and branches on the major number (below 26, 26, 27 and
// later); some rules also look at the minor number. Thread-safe; the answer never changes while the
// program runs.
#pragma once

#include <compare>
#include <string>
#include <vector>

namespace ombrix {

struct OSVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    constexpr auto operator<=>(const OSVersion&) const = default;
    constexpr bool operator==(const OSVersion&) const = default;

    // "26.1" or "26.1.2": the patch only when it is not zero.
    std::string text() const {
        std::string t = std::to_string(major) + "." + std::to_string(minor);
        if (patch != 0) {
            t += "." + std::to_string(patch);
        }
        return t;
    }
};

class OperatingSystem {
public:
    virtual ~OperatingSystem() = default;
    virtual OSVersion operatingSystemVersion() const = 0;
    // The process information's version text ("Version 26.1 (Build 25B78)").
    virtual std::string operatingSystemVersionString() const {
        return "Version " + operatingSystemVersion().text();
    }
    // The person's preferred languages, most preferred first ("en-GB", "tr-TR").
    virtual std::vector<std::string> preferredLanguages() const { return {}; }
};

}  // namespace ombrix
