// GroupMember: an owner grouped so that an app and the apps inside its bundle hide together, and the
// rule that expands a set of owner keys into the bundle identifiers they stand for. Pure values.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/app_identity.h"

namespace ombrix {

struct GroupMember {
    std::string groupingID;  // the key under which the owner is grouped
    std::optional<std::string> bundleID;
    std::optional<std::string> parentBundleID;  // the app that encloses this one

    GroupMember() = default;
    GroupMember(std::string groupingID, std::optional<std::string> bundleID,
                std::optional<std::string> parentBundleID);
    // Groups under the enclosing app, else the own bundle identifier, else "path:" and the bundle path
    // (or the name when there is no path).
    explicit GroupMember(const AppIdentity& identity);

    bool operator==(const GroupMember&) const = default;
};

// The bundle identifiers that a set of owner keys stands for: "system:" keys are dropped, "path:" keys
// contribute only their members' identifiers, and every member grouped under a key adds its own and its
// enclosing app's identifiers.
std::set<std::string> expandedBundleIDs(const std::set<std::string>& ownerKeys,
                                        const std::vector<GroupMember>& members);

}  // namespace ombrix

template <>
struct std::hash<ombrix::GroupMember> {
    std::size_t operator()(const ombrix::GroupMember& member) const noexcept;
};
