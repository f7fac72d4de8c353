/*
 * Decides which running apps would contend for the menu bar. Each candidate other than this
 * process conflicts when its lowercased bundle identifier is in the known set or its display name
 * matches one of the name rules. The known set merges other managers' identifiers with this
 * system's own builds, built once and lowercased so identifiers compare without regard to case.
 * Matches that share this process's own identifier are renamed, and the result is ordered by pid.
 */
#include "catalog/conflict_detector.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix::ConflictDetector {

namespace {

// Ice is recognised by its name alone: its bundle identifier is not listed here.
constexpr std::array<std::string_view, 3> kOtherManagers{
    "com.surteesstudios.Bartender",
    "com.surteesstudios.Bartender-setapp",
    "com.dwarvesv.minimalbar",
};

// Listed so that a second running copy or another build of this system is itself reported as a
// conflict.
constexpr std::array<std::string_view, 3> kOwnBuilds{
    "com.velmorn.ombrix",
    "com.velmorn.ombrix.debug",
    "com.velmorn.ombrix.probe",
};

// Managers whose name contains one of these, ignoring case by the locale's rules.
constexpr std::array<std::string_view, 5> kContainedNames{"Bartender", "Thaw", "Hidden Bar", "JustHide",
                                                          "Barbee"};

// Managers named exactly so (compared ignoring case) that run only below macOS 27.
constexpr std::array<std::string_view, 2> kOldSystemNames{"Dozer", "Vanilla"};

// Matched case-sensitively: a name such as "ice" belongs to other apps.
constexpr std::string_view kIceName = "Ice";

// The rules run in order. An empty name never matches. A contained name matches anywhere, ignoring
// case, and the exact name matches only case-sensitively. The two exact old-system names, compared
// ignoring case, are tried only when belowMacOS27 is set.
bool nameConflicts(const std::string& name, bool belowMacOS27) {
    if (name.empty()) {
        return false;
    }
    for (std::string_view contained : kContainedNames) {
        if (unicode::localizedCaseInsensitiveContains(name, contained)) {
            return true;
        }
    }
    if (name == kIceName) {
        return true;
    }
    if (belowMacOS27) {
        for (std::string_view exact : kOldSystemNames) {
            if (unicode::equalsIgnoringCase(name, exact)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

const std::set<std::string>& knownBundleIDs() {
    // A function-local static, so the set is built once even when it is first used from several
    // threads at the same moment.
    static const std::set<std::string> known = [] {
        std::set<std::string> ids;
        for (std::string_view id : kOtherManagers) {
            ids.insert(unicode::lowercased(id));
        }
        for (std::string_view id : kOwnBuilds) {
            ids.insert(unicode::lowercased(id));
        }
        return ids;
    }();
    return known;
}

std::vector<Conflict> conflicts(const std::vector<Candidate>& among, pid_t ownPID,
                                const std::optional<std::string>& ownBundleID, bool belowMacOS27) {
    const std::optional<std::string> ownLowered =
        ownBundleID ? std::optional<std::string>(unicode::lowercased(*ownBundleID)) : std::nullopt;
    std::vector<Conflict> found;
    for (const Candidate& candidate : among) {
        if (candidate.pid == ownPID) {
            continue;
        }
        const std::optional<std::string> lowered =
            candidate.bundleID ? std::optional<std::string>(unicode::lowercased(*candidate.bundleID))
                               : std::nullopt;
        const bool known = lowered && knownBundleIDs().count(*lowered) != 0;
        if (!known && !nameConflicts(candidate.name, belowMacOS27)) {
            continue;
        }
        std::string name = candidate.name;
        // Only a candidate that already matched can be renamed, so a copy whose identifier is
        // unlisted and whose name matches no rule is not reported at all. An empty name stays
        // empty rather than becoming the copy text.
        if (ownLowered && lowered && *lowered == *ownLowered && !candidate.name.empty()) {
            name = localized("Another copy of %@", {candidate.name});
        }
        found.push_back(Conflict{std::move(name), candidate.bundleID, candidate.pid});
    }
    // Stable, so candidates with equal pids keep their input order.
    std::stable_sort(found.begin(), found.end(),
                     [](const Conflict& a, const Conflict& b) { return a.pid < b.pid; });
    return found;
}

}  // namespace ombrix::ConflictDetector

// Hashes the same three fields that operator== compares, so equal conflicts always hash alike.
std::size_t std::hash<ombrix::ConflictDetector::Conflict>::operator()(
    const ombrix::ConflictDetector::Conflict& conflict) const noexcept {
    return ombrix::ValueHash::all(conflict.name, conflict.bundleID, conflict.pid);
}
