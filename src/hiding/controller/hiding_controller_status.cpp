// What the controller tells the rest of the program: the bundle identifiers the person's choices hide,
// the identifiers that stand for one app, the count of hidden apps that run, the status line, the state
// text of the engine events and the diagnostics summary, which never names a system item.
#include <algorithm>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/system_item_units.h"
#include "runtime/standardised_path.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

using unicode::lowercased;

namespace {

// On macOS 27 Spotlight is a system item; an old app owner for it neither hides nor counts.
constexpr const char* kCampoBundleID = "com.apple.campo";
// Prefix of the grouping ID for owners without a bundle ID, built from the bundle path or the
// name.
constexpr const char* kPathPrefix = "path:";
constexpr const char* kUnnamedSystemItem = "a system item";

// Puts the separator only between parts. Example: {"a", "b"} with ", " gives "a, b".
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

// Every localized system item name replaced by "a system item", longest names first so that a name
// inside another is not replaced half.
std::string withoutSystemItemNames(std::string text) {
    std::vector<std::string> names;
    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        // An empty localized name is skipped, because find would match it at every position.
        if (std::string name = localized(unit.nameKey); !name.empty()) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& name : names) {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            text.replace(at, name.size(), kUnnamedSystemItem);
            // The search resumes after the inserted text, so the replacement itself is not
            // searched again.
            at += std::string_view(kUnnamedSystemItem).size();
        }
    }
    return text;
}

// The grouping ID is the parent bundle ID when there is one, then the bundle ID, then "path:" plus
// the bundle path or, failing that, the name. Example: a helper whose parent is x is grouped under
// x.
GroupMember memberOf(const AppIdentity& owner) {
    std::string groupingID;
    if (owner.parentBundleID) {
        groupingID = *owner.parentBundleID;
    } else if (owner.bundleID) {
        groupingID = *owner.bundleID;
    } else {
        groupingID = kPathPrefix + owner.bundlePath.value_or(owner.name);
    }
    return GroupMember(groupingID, owner.bundleID, owner.parentBundleID);
}

// Spells each pause reason as its enum case name, for stateText.
std::string reasonName(const HidingController::PauseReason& reason) {
    using Kind = HidingController::PauseReason::Kind;
    switch (reason.kind) {
        case Kind::conflict:
            return "conflict";
        case Kind::apiUnavailable:
            return "apiUnavailable";
        case Kind::wrongLocation:
            return "wrongLocation";
        case Kind::failed:
            return "failed";
        case Kind::nothingToHide:
            return "nothingToHide";
        case Kind::userPaused:
            return "userPaused";
        case Kind::safeMode:
            return "safeMode";
        case Kind::accessibilityMissing:
            return "accessibilityMissing";
        case Kind::sessionInactive:
            return "sessionInactive";
        case Kind::assessment:
            return "assessment";
        case Kind::privacyGuard:
            return "privacyGuard";
        case Kind::watchdog:
            return "watchdog";
        case Kind::ownIconLost:
            return "ownIconLost";
        case Kind::updating:
            return "updating";
    }
    return {};
}

}  // namespace

std::vector<GroupMember> HidingController::snapshotMembers() const {
    std::vector<GroupMember> members;
    for (const MenuBarItem& item : catalog_->snapshot().items) {
        members.push_back(memberOf(item.owner));
    }
    return members;
}

// Expands the hidden owner IDs into bundle IDs, using the snapshot's members, each known owner's
// recorded bundle IDs and the session's running apps. Unknown IDs add no extra members; campo is
// removed first when the separator mechanism is not in use.
std::set<std::string> HidingController::hiddenOwnerKeys() {
    std::set<std::string> hidden = preferences_->hiddenOwnerIDs();
    if (!flags_.usesSeparatorMechanism()) {
        std::erase_if(hidden, [](const std::string& id) { return lowercased(id) == kCampoBundleID; });
    }
    if (hidden.empty()) {
        return {};
    }
    std::vector<GroupMember> members = snapshotMembers();
    for (const std::string& id : hidden) {
        const auto known = known_->owners().find(id);
        if (known == known_->owners().end()) {
            continue;
        }
        const KnownOwnersStore::KnownOwner& owner = known->second;
        members.emplace_back(owner.groupingID, owner.bundleID, owner.parentBundleID);
        for (const std::string& ownerBundleID : owner.ownerBundleIDs) {
            members.emplace_back(owner.groupingID, ownerBundleID, std::nullopt);
        }
    }
    const std::vector<GroupMember> helpers = refreshSessionGroupMembers();
    members.insert(members.end(), helpers.begin(), helpers.end());
    return expandedBundleIDs(hidden, members);
}

// Collects an app's own IDs and their expansion, plus every hidden owner key equal to one of them
// ignoring case or starting with the owner ID and a dot. Example: owner com.x.app matches the
// hidden key com.x.app.helper.
std::set<std::string> HidingController::hiddenKeys(const AppIdentity& app) {
    std::set<std::string> keys;
    if (app.bundleID) {
        keys.insert(*app.bundleID);
    }
    if (app.parentBundleID) {
        keys.insert(*app.parentBundleID);
    }
    std::vector<GroupMember> members = snapshotMembers();
    members.push_back(memberOf(app));
    const std::string ownerID = app.ownerID();
    const std::set<std::string> expanded = expandedBundleIDs({ownerID}, members);
    keys.insert(expanded.begin(), expanded.end());
    std::set<std::string> lowered;
    for (const std::string& key : keys) {
        lowered.insert(lowercased(key));
    }
    const std::string helperPrefix = lowercased(ownerID) + ".";
    for (const std::string& key : hiddenOwnerKeys()) {
        const std::string lower = lowercased(key);
        if (lowered.contains(lower) || lower.starts_with(helperPrefix)) {
            keys.insert(key);
        }
    }
    keys.erase("");
    return keys;
}

// Entries here are only inserted or overwritten, keyed by lowercased bundle ID, so members of apps
// that have quit stay. A nested app is grouped under the bundle ID of its outermost enclosing app.
std::vector<GroupMember> HidingController::refreshSessionGroupMembers() {
    for (const auto& [pid, app] : running_->apps()) {
        if (isExtensionOrService(app.bundleURL) || !app.bundleID || app.bundleID->empty()) {
            continue;
        }
        std::optional<std::string> enclosing;
        if (app.bundleURL) {
            std::string path = standardisedPath(*app.bundleURL);
            // Drops a trailing slash so the path can equal the outermost app path; the size check
            // keeps "/" as it is.
            if (path.size() >= 2 && path.ends_with("/")) {
                path.pop_back();
            }
            const std::optional<std::string> outer = AppIdentity::outermostAppPath(path);
            if (outer && *outer != path) {
                enclosing = enclosingAppBundleID(*outer);
            }
        }
        sessionGroupMembers_.insert_or_assign(
            lowercased(*app.bundleID),
            GroupMember(enclosing.value_or(*app.bundleID), app.bundleID, enclosing));
    }
    std::vector<GroupMember> members;
    for (const auto& [id, member] : sessionGroupMembers_) {
        members.push_back(member);
    }
    return members;
}

// Counts running catalog apps whose ID is hidden in preferences, leaving out campo when the
// separator mechanism is not in use.
int64_t HidingController::hiddenRunningAppCount() const {
    const Preferences::IDSet& hidden = preferences_->hiddenOwnerIDs();
    const bool onMacOS27 = !flags_.usesSeparatorMechanism();
    int64_t count = 0;
    for (const MenuBarCatalog::CatalogApp& app : catalog_->apps()) {
        if (!app.isRunning || !hidden.contains(app.id)) {
            continue;
        }
        if (onMacOS27 && lowercased(app.id) == kCampoBundleID) {
            continue;
        }
        ++count;
    }
    return count;
}

std::vector<std::string> HidingController::itemKeyTexts(const std::vector<MenuBarItem>& items) {
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const MenuBarItem& item : items) {
        texts.push_back(item.id.description());
    }
    return texts;
}

std::string HidingController::statusLine(bool namingSystemItem) const {
    const State current = state_.get();
    switch (current.kind) {
        case State::Kind::applying:
            return localized("Starting to hide…");
        case State::Kind::active: {
            const int64_t units = hiddenUnitCount_.get();
            // At least 1, so an active state with hidden apps never reads as zero apps.
            const int64_t apps = std::max<int64_t>(1, hiddenRunningAppCount());
            if (!current.hiddenBundleIDs.empty()) {
                // The catalog has no plural forms, so each pairing of one and many has its own line.
                if (units == 1) {
                    return apps > 1 ? localized("system.status.appsAndOneItem", {apps})
                                    : localized("system.status.oneAppAndOneItem");
                }
                if (units > 1) {
                    return apps > 1 ? localized("system.status.appsAndItems", {apps, units})
                                    : localized("system.status.oneAppAndItems", {units});
                }
                return apps > 1 ? localized("Hiding %lld apps", {apps}) : localized("Hiding 1 app");
            }
            // No app is hidden: the line describes system items only, naming the single item when
            // asked and its unit is known.
            if (units == 1) {
                if (namingSystemItem && heldTarget_ && !heldTarget_->hiddenUnitIDs.empty()) {
                    if (std::optional<SystemItemUnits::Unit> unit =
                            SystemItemUnits::unit(*heldTarget_->hiddenUnitIDs.begin())) {
                        return localized("system.status.named", {localized(unit->nameKey)});
                    }
                }
                return localized("system.status.oneItem");
            }
            if (units >= 2) {
                return localized("system.status.items", {units});
            }
            // Active with neither apps nor units falls back to the one-app line.
            return localized("Hiding 1 app");
        }
        case State::Kind::inactive:
            break;
    }
    switch (current.reason.kind) {
        case PauseReason::Kind::nothingToHide: {
            const bool hidesApps = !preferences_->hiddenOwnerIDs().empty();
            if (isShowingEverything_.get()) {
                return localized("Showing every icon for a moment");
            }
            if (leases_->hasQuietLease() && hidesApps) {
                return localized("Showing an app for a notification");
            }
            return hidesApps ? localized("No hidden app is running") : localized("No apps are hidden");
        }
        case PauseReason::Kind::userPaused:
            return localized("Hiding paused");
        default:
            return localized("Hiding paused — %@", {pauseText(current.reason)});
    }
}

// The engine's plain state text. Hidden apps are listed unless a quiet pass or lease is in effect,
// and the system item count is read from the held target.
std::string HidingController::stateText(const State& state) const {
    switch (state.kind) {
        case State::Kind::applying:
            return "applying";
        case State::Kind::active: {
            std::string apps;
            if (state.hiddenBundleIDs.empty()) {
                apps = "nothing";
            } else if (quietPassPending_ || leases_->hasQuietLeaseNow()) {
                apps = "apps left unnamed for a notification";
            } else {
                apps = joined({state.hiddenBundleIDs.begin(), state.hiddenBundleIDs.end()}, ", ");
            }
            const size_t units = heldTarget_ ? heldTarget_->hiddenUnitIDs.size() : 0;
            std::string unitsPart;
            if (units == 1) {
                unitsPart = " and 1 system item";
            } else if (units > 1) {
                unitsPart = " and " + std::to_string(units) + " system items";
            }
            return "active, hiding " + apps + unitsPart;
        }
        case State::Kind::inactive:
            break;
    }
    const PauseReason& reason = state.reason;
    // A failure payload has its system item names replaced. Conflict, API and location payloads
    // are quoted unchanged; every other reason prints its name alone.
    if (reason.kind == PauseReason::Kind::failed) {
        return "inactive (failed(" + withoutSystemItemNames(reason.payload) + "))";
    }
    switch (reason.kind) {
        case PauseReason::Kind::conflict:
        case PauseReason::Kind::apiUnavailable:
        case PauseReason::Kind::wrongLocation:
            return "inactive (" + reasonName(reason) + "(\"" + reason.payload + "\"))";
        default:
            return "inactive (" + reasonName(reason) + ")";
    }
}

std::string HidingController::diagnosticSummary() const {
    if (quietPassPending_ || leases_->hasQuietLease()) {
        return stateText(state_.get());
    }
    // The plain rendering of the state: its case and payload, with no system item named.
    return withoutSystemItemNames(stateText(state_.get()));
}

}  // namespace ombrix
