// Allowlist: what the macOS 27 restriction lets stay visible: system item codes and bundle identifiers.
//
// On macOS 27 hiding works by telling the operating system what may stay visible, not what must hide.
// These rules turn the inputs the hiding controller collects into that message: every app the program
// has seen stays allowed unless the person hides it; system owners, the program itself and whatever a
// lease shows always stay; hidden system item units become omitted codes or bundle identifiers.
// All functions are pure and may run on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "menubar/os_version_flags.h"
#include "menubar/system_item_units.h"
#include "runtime/json.h"

namespace ombrix {

// What the allowlist is computed from.
struct AllowlistInputs {
    std::set<std::string> hiddenBundleIDs;        // owner keys the person hides, expanded through the groups
    std::set<std::string> runningBundleIDs;       // bundle identifiers of the running apps
    std::set<std::string> allowedUniverse;        // every bundle identifier the program has seen
    std::set<std::string> temporarilyAllowed;     // bundle identifiers a lease lets show now
    std::set<int> omittedSystemItems;             // system item codes the person hides
    std::set<std::string> omittedBundleIDs;       // bundle identifiers standing for hidden system item units
    std::set<int> temporarilyAllowedSystemItems;  // system item codes a lease lets show now
    std::string ownBundleID;

    // H: the lowercased hidden identifiers, less what a lease allows, the system owners, the program
    // itself and the empty text.
    std::set<std::string> hiddenSet() const;
    // X: the same steps starting from the omitted bundle identifiers.
    std::set<std::string> omittedSet() const;
    // C: the omitted codes less what a lease allows and the codes that are always allowed.
    std::set<int> omittedCodes() const;

    bool operator==(const AllowlistInputs&) const = default;
};

struct Allowlist {
    std::vector<int> systemItems;                // ascending, no repeats
    std::vector<std::string> bundleIdentifiers;  // ascending, no two equal ignoring letter case

    // None when nothing that runs is hidden: the restriction service then releases instead.
    static std::optional<Allowlist> compute(const AllowlistInputs& inputs);

    // True when this allowlist shows something `other` hides (not symmetric).
    bool showsBeyond(const Allowlist& other) const;

    // Whether an app may show: always without an allowlist (nothing is hidden), else when one of its
    // identifiers equals `bundleID` ignoring letter case.
    static bool admitsBundleID(const std::optional<Allowlist>& allowlist, std::string_view bundleID);

    // {"systemItems": [...], "bundleIdentifiers": [...]}; the program never stores it.
    Json toJSON() const;
    static std::optional<Allowlist> fromJSON(const Json& json);

    bool operator==(const Allowlist&) const = default;
};

// Every system item code the program offers to the restriction framework, in order.
inline constexpr std::array<int, 9> kAllSystemItemCodes{0, 1, 2, 3, 4, 5, 6, 7, 8};
// Codes that no choice and no unit can hide.
inline constexpr std::array<int, 3> kAlwaysAllowedSystemItemCodes{2, 4, 8};

// What the person's hidden system item units mean on macOS 27.
struct SystemItemOmissions {
    std::set<int> systemItems;
    std::set<std::string> bundleIDs;
    std::set<std::string> unitIDs;

    bool operator==(const SystemItemOmissions&) const = default;
};

// Always empty while the divider hides icons; otherwise the codes and bundle identifiers of the hideable
// units among `unitIDs` on `version`.
SystemItemOmissions systemItemOmissions(const std::set<std::string>& unitIDs, bool usesSeparator,
                                        const OSVersionFlags& version);

// The units among `unitIDs` whose omission really takes effect under `inputs`.
std::set<std::string> omittedUnitIDs(const std::set<std::string>& unitIDs, const AllowlistInputs& inputs);

}  // namespace ombrix

template <>
struct std::hash<ombrix::Allowlist> {
    std::size_t operator()(const ombrix::Allowlist& allowlist) const noexcept;
};
