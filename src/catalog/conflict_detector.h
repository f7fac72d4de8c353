// ConflictDetector: which running apps are other menu bar managers, or other copies and builds of this
// system, that would fight over the menu bar. A non-empty answer pauses hiding with the conflict reason.
//
// Pure; may run on any thread. The known identifiers are built once on first use.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ombrix::ConflictDetector {

// One running app as the detector sees it.
struct Candidate {
    pid_t pid = 0;
    std::optional<std::string> bundleID;
    std::string name;  // display name, empty when it has none

    bool operator==(const Candidate&) const = default;
};

struct Conflict {
    std::string name;  // the text shown to the person
    std::optional<std::string> bundleID;
    pid_t pid = 0;

    bool operator==(const Conflict&) const = default;
};

// The bundle identifiers of other managers and of this system's own builds, lowercased.
const std::set<std::string>& knownBundleIDs();

// The candidates that conflict, this process excepted, sorted by pid (stable). A second copy of this
// system is named "Another copy of " and its name. "Dozer" and "Vanilla" are recognised below macOS 27
// only.
std::vector<Conflict> conflicts(const std::vector<Candidate>& among, pid_t ownPID,
                                const std::optional<std::string>& ownBundleID, bool belowMacOS27);

}  // namespace ombrix::ConflictDetector

template <>
struct std::hash<ombrix::ConflictDetector::Conflict> {
    std::size_t operator()(const ombrix::ConflictDetector::Conflict& conflict) const noexcept;
};
