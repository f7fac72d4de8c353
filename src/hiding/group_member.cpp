/*
 * Builds the grouping key of an app and expands owner keys into bundle identifiers by matching
 * them, case-insensitively, against members' grouping keys; the hash combines all three fields, as
 * equality compares them.
 */
#include "hiding/group_member.h"

#include "menubar/system_item_units.h"
#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix {

namespace {

constexpr std::string_view kPathPrefix = "path:";

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

GroupMember::GroupMember(std::string groupingID_, std::optional<std::string> bundleID_,
                         std::optional<std::string> parentBundleID_)
    : groupingID(std::move(groupingID_)),
      bundleID(std::move(bundleID_)),
      parentBundleID(std::move(parentBundleID_)) {}

GroupMember::GroupMember(const AppIdentity& identity)
    : bundleID(identity.bundleID), parentBundleID(identity.parentBundleID) {
    if (identity.parentBundleID) {
        groupingID = *identity.parentBundleID;
    } else if (identity.bundleID) {
        groupingID = *identity.bundleID;
    } else {
        groupingID = std::string(kPathPrefix) + identity.bundlePath.value_or(identity.name);
    }
}

std::set<std::string> expandedBundleIDs(const std::set<std::string>& ownerKeys,
                                        const std::vector<GroupMember>& members) {
    std::set<std::string> result;
    std::set<std::string> remainingLowered;
    for (const std::string& key : ownerKeys) {
        // Unit keys are skipped entirely; every other key is kept lowercased for matching, and
        // non-path keys also enter the result as spelled.
        if (startsWith(key, SystemItemUnits::kUnitIDPrefix)) {
            continue;
        }
        remainingLowered.insert(unicode::lowercased(key));
        if (!startsWith(key, kPathPrefix)) {
            result.insert(key);
        }
    }
    // With no key left to match, the result is empty whatever the members are.
    if (remainingLowered.empty()) {
        return {};
    }
    for (const GroupMember& member : members) {
        // A key "path:/A.app" matches a member grouped under "path:/a.app", adding that member's
        // own and enclosing identifiers but never the path key itself.
        if (remainingLowered.count(unicode::lowercased(member.groupingID)) == 0) {
            continue;
        }
        if (member.bundleID) {
            result.insert(*member.bundleID);
        }
        if (member.parentBundleID) {
            result.insert(*member.parentBundleID);
        }
    }
    // An empty identifier coming from a key or a member is removed.
    result.erase(std::string());
    return result;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::GroupMember>::operator()(const ombrix::GroupMember& member) const noexcept {
    return ombrix::ValueHash::all(member.groupingID, member.bundleID, member.parentBundleID);
}
