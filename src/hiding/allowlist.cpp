/*
 * Turns the inputs the hiding controller collects into the macOS 27 allowlist, and maps hidden
 * system item units to omissions. The `AllowlistInputs` helpers lowercase identifiers and strip
 * whatever must always show. `compute` uses the hidden set to decide whether an allowlist is
 * needed at all. It then gathers candidate identifiers in a fixed order and keeps the first
 * spelling of each lowercased identifier that is neither hidden nor omitted. `omittedUnitIDs` runs
 * `compute` first, so no unit counts as omitted while no running app is hidden. `fromJSON` rejects
 * the whole object on any wrongly typed or out-of-range element.
 */
#include "hiding/allowlist.h"

#include <algorithm>
#include <limits>

#include "menubar/system_owner_bundle_ids.h"
#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix {

namespace {

// Codes are small integers; a decoded value beyond this cannot be one.
constexpr int64_t kMaxCode = std::numeric_limits<int>::max();

// Linear scan of the three always-allowed codes; for example 4 is always allowed and 5 is not.
bool isAlwaysAllowed(int code) {
    return std::find(kAlwaysAllowedSystemItemCodes.begin(), kAlwaysAllowedSystemItemCodes.end(), code) !=
           kAlwaysAllowedSystemItemCodes.end();
}

// Lowercases `ids` and takes away what a lease allows, the system owners, the program and "".
std::set<std::string> withoutAlwaysShown(const std::set<std::string>& ids, const AllowlistInputs& inputs) {
    std::set<std::string> result;
    for (const std::string& id : ids) {
        result.insert(unicode::lowercased(id));
    }
    // Both sides are lowercased, so a lease for "Com.A" removes a hidden "com.a".
    for (const std::string& allowed : inputs.temporarilyAllowed) {
        result.erase(unicode::lowercased(allowed));
    }
    for (const std::string& owner : systemOwnerBundleIDs()) {
        result.erase(owner);
    }
    result.erase(unicode::lowercased(inputs.ownBundleID));
    // An empty identifier lowercases to "" and is dropped here, so it never counts as hidden or
    // omitted.
    result.erase(std::string());
    return result;
}

// A std::set already iterates in ascending byte order, so this only copies into a vector in that
// order.
std::vector<std::string> sorted(const std::set<std::string>& ids) {
    return {ids.begin(), ids.end()};
}

}  // namespace

std::set<std::string> AllowlistInputs::hiddenSet() const {
    return withoutAlwaysShown(hiddenBundleIDs, *this);
}

std::set<std::string> AllowlistInputs::omittedSet() const {
    return withoutAlwaysShown(omittedBundleIDs, *this);
}

// Example: omitted {1, 4, 5} with a lease on {5} gives {1}, because 4 is always allowed.
std::set<int> AllowlistInputs::omittedCodes() const {
    std::set<int> codes;
    for (int code : omittedSystemItems) {
        if (temporarilyAllowedSystemItems.count(code) == 0 && !isAlwaysAllowed(code)) {
            codes.insert(code);
        }
    }
    return codes;
}

std::optional<Allowlist> Allowlist::compute(const AllowlistInputs& inputs) {
    const std::set<std::string> hidden = inputs.hiddenSet();
    // Running identifiers are lowercased before the lookup, since the hidden set holds only
    // lowercase text.
    const bool runningAppHides =
        std::any_of(inputs.runningBundleIDs.begin(), inputs.runningBundleIDs.end(),
                    [&](const std::string& id) { return hidden.count(unicode::lowercased(id)) != 0; });
    if (!runningAppHides) {
        return std::nullopt;
    }
    const std::set<std::string> omitted = inputs.omittedSet();

    // The first of two case variants wins, so a running app's spelling beats the universe's.
    std::vector<std::string> candidates = sorted(inputs.runningBundleIDs);
    // Candidate order is running apps, the program, leases, system owners, then the universe. The
    // earliest spelling of an identifier is the one kept.
    candidates.push_back(inputs.ownBundleID);
    for (const std::string& id : inputs.temporarilyAllowed) {
        candidates.push_back(id);
    }
    for (const std::string& id : systemOwnerBundleIDList()) {
        candidates.push_back(id);
    }
    for (const std::string& id : inputs.allowedUniverse) {
        candidates.push_back(id);
    }

    std::set<std::string> taken;
    Allowlist allowlist;
    for (const std::string& candidate : candidates) {
        if (candidate.empty()) {
            continue;
        }
        const std::string lower = unicode::lowercased(candidate);
        // Example: running {"Com.A", "com.h"}, hidden {"com.h"}, universe {"com.a"} keeps "Com.A".
        // It skips "com.h" as hidden and "com.a" as already taken.
        if (taken.count(lower) != 0 || hidden.count(lower) != 0 || omitted.count(lower) != 0) {
            continue;
        }
        taken.insert(lower);
        allowlist.bundleIdentifiers.push_back(candidate);
    }
    // Sorting after selection gives the ascending order the field promises. The comparison is
    // case-sensitive, so "B" sorts before "a".
    std::sort(allowlist.bundleIdentifiers.begin(), allowlist.bundleIdentifiers.end());

    const std::set<int> omittedCodes = inputs.omittedCodes();
    std::set<int> codes;
    // Walking the ascending code array into a set keeps codes ascending without repeats. Omitted
    // {1} gives 0 and 2 through 8.
    for (int code : kAllSystemItemCodes) {
        if (omittedCodes.count(code) == 0) {
            codes.insert(code);
        }
    }
    allowlist.systemItems.assign(codes.begin(), codes.end());
    return allowlist;
}

// Without an allowlist nothing is hidden, so every app is admitted; otherwise the search is linear
// and ignores case.
bool Allowlist::admitsBundleID(const std::optional<Allowlist>& allowlist, std::string_view bundleID) {
    if (!allowlist)
        return true;
    return std::any_of(
        allowlist->bundleIdentifiers.begin(), allowlist->bundleIdentifiers.end(),
        [&](const std::string& admitted) { return unicode::equalsIgnoringCase(admitted, bundleID); });
}

// Identifiers compare lowercased. Example: this {"A", "B"} against other {"a"} is true because of
// "B", while the reverse is false.
bool Allowlist::showsBeyond(const Allowlist& other) const {
    std::set<std::string> otherIDs;
    for (const std::string& id : other.bundleIdentifiers) {
        otherIDs.insert(unicode::lowercased(id));
    }
    for (const std::string& id : bundleIdentifiers) {
        if (otherIDs.count(unicode::lowercased(id)) == 0) {
            return true;
        }
    }
    const std::set<int> otherCodes(other.systemItems.begin(), other.systemItems.end());
    return std::any_of(systemItems.begin(), systemItems.end(),
                       [&](int code) { return otherCodes.count(code) == 0; });
}

Json Allowlist::toJSON() const {
    return Json{{"systemItems", systemItems}, {"bundleIdentifiers", bundleIdentifiers}};
}

std::optional<Allowlist> Allowlist::fromJSON(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto items = json.find("systemItems");
    const auto ids = json.find("bundleIdentifiers");
    // Both arrays must be present; other keys are ignored.
    if (items == json.end() || !items->is_array() || ids == json.end() || !ids->is_array()) {
        return std::nullopt;
    }
    Allowlist allowlist;
    for (const Json& item : *items) {
        if (!item.is_number_integer()) {
            return std::nullopt;
        }
        // Unsigned values are checked as uint64_t, so a value above the int64_t range is never
        // read as int64_t. Negatives and values above INT_MAX are refused.
        const bool fits = item.is_number_unsigned()
                              ? item.get<uint64_t>() <= static_cast<uint64_t>(kMaxCode)
                              : (item.get<int64_t>() >= 0 && item.get<int64_t>() <= kMaxCode);
        if (!fits) {
            return std::nullopt;
        }
        allowlist.systemItems.push_back(static_cast<int>(item.get<int64_t>()));
    }
    for (const Json& id : *ids) {
        if (!id.is_string()) {
            return std::nullopt;
        }
        allowlist.bundleIdentifiers.push_back(id.get<std::string>());
    }
    return allowlist;
}

SystemItemOmissions systemItemOmissions(const std::set<std::string>& unitIDs, bool usesSeparator,
                                        const OSVersionFlags& version) {
    SystemItemOmissions omissions;
    if (usesSeparator) {
        return omissions;
    }
    for (const std::string& id : unitIDs) {
        const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(id);
        // Units that are unknown, not hideable on this version, or without a macOS 27 kind are
        // skipped.
        if (!unit || unit->gate(version) != SystemItemUnits::Gate::hideable || !unit->kind27) {
            continue;
        }
        const SystemItemUnits::Kind27& kind = *unit->kind27;
        switch (kind.kind) {
            case SystemItemUnits::Kind27::Case::systemID:
                // A unit whose code is always allowed adds nothing, not even its unit identifier.
                if (!isAlwaysAllowed(kind.code)) {
                    omissions.systemItems.insert(kind.code);
                    omissions.unitIDs.insert(id);
                }
                break;
            case SystemItemUnits::Kind27::Case::app:
                omissions.bundleIDs.insert(kind.bundleID);
                omissions.unitIDs.insert(id);
                break;
            // Units macOS hides on its own contribute no omission.
            case SystemItemUnits::Kind27::Case::macOSHides:
                break;
        }
    }
    return omissions;
}

std::set<std::string> omittedUnitIDs(const std::set<std::string>& unitIDs, const AllowlistInputs& inputs) {
    std::set<std::string> result;
    // No allowlist means nothing is restricted, so no omission takes effect.
    if (!Allowlist::compute(inputs)) {
        return result;
    }
    const std::set<std::string> omitted = inputs.omittedSet();
    const std::set<int> codes = inputs.omittedCodes();
    for (const std::string& id : unitIDs) {
        const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(id);
        if (!unit || !unit->kind27) {
            continue;
        }
        const SystemItemUnits::Kind27& kind = *unit->kind27;
        // App units count only when their lowercased bundle identifier survives in the omitted
        // set. Code units count only when the code is still effectively omitted.
        if ((kind.kind == SystemItemUnits::Kind27::Case::app &&
             omitted.count(unicode::lowercased(kind.bundleID)) != 0) ||
            (kind.kind == SystemItemUnits::Kind27::Case::systemID && codes.count(kind.code) != 0)) {
            result.insert(id);
        }
    }
    return result;
}

}  // namespace ombrix

// Hashes both fields that the defaulted operator== compares, so equal allowlists hash alike.
std::size_t std::hash<ombrix::Allowlist>::operator()(const ombrix::Allowlist& allowlist) const noexcept {
    return ombrix::ValueHash::all(allowlist.systemItems, allowlist.bundleIdentifiers);
}
