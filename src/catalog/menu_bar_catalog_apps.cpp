// The catalog's app list and its queries.
#include <algorithm>
#include <map>
#include <utility>

#include "catalog/menu_bar_catalog.h"
#include "config/panel_unlisted_owners.h"
#include "menubar/curated_owners.h"
#include "menubar/menu_bar_item_key.h"
#include "runtime/main_thread.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Counts an owner as allowlistable only when it is installed in Applications, in a folder below
// it, or in the system location; every other install location answers false.
bool isAllowlistable(InstallLocation location) {
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

// Owners are sorted by their curated display name, which is worked out from the bundle identifier,
// the parent's name and the owner's own name, not by the raw name alone.
std::string sortName(const AppIdentity& identity) {
    return CuratedOwners::displayName(identity.bundleID, identity.parentName, identity.name);
}

// By display name in the Finder's order, equal names by id.
bool byName(const MenuBarCatalog::CatalogApp& a, const MenuBarCatalog::CatalogApp& b) {
    // The Finder-style comparison can call two different names equivalent; falling back to the id
    // then gives a strict, repeatable order, so the stable sorts never depend on input order for
    // such names.
    const std::weak_ordering order =
        unicode::localizedStandardCompare(sortName(a.identity), sortName(b.identity));
    if (order != std::weak_ordering::equivalent) {
        return order == std::weak_ordering::less;
    }
    return a.id < b.id;
}

// Copies a remembered owner's identity fields into the same shape the live items carry, so
// remembered and drawn owners can be listed side by side.
AppIdentity identityOf(const KnownOwnersStore::KnownOwner& owner) {
    return AppIdentity{owner.bundleID,   owner.name,       owner.bundlePath, owner.parentBundleID,
                       owner.parentName, owner.parentPath, owner.location};
}

}  // namespace

std::vector<MenuBarCatalog::CatalogApp> MenuBarCatalog::buildApps(const AppListInputs& inputs,
                                                                  const OSVersionFlags& flags) {
    // The owners with items, in the order of their first items.
    std::vector<std::string> order;
    std::map<std::string, std::vector<MenuBarItem>> groups;
    for (const MenuBarItem& item : inputs.items) {
        const std::string id = item.owner.ownerID();
        // try_emplace inserts an empty group only for an owner's first item; `inserted` is true
        // just then, so `order` holds each owner id once, at the position of its first item in the
        // snapshot.
        auto [found, inserted] = groups.try_emplace(id);
        if (inserted) {
            order.push_back(id);
        }
        found->second.push_back(item);
    }
    // Below macOS 27, or while hiding holds no restriction, an owner with nothing drawn is always
    // plain notDrawn; only when both hold can outsideApplications be chosen.
    const bool restricts = inputs.isHidingEngaged && flags.usesRestrictionService();
    std::vector<std::pair<double, CatalogApp>> drawn;
    std::vector<CatalogApp> runningUndrawn;
    std::vector<CatalogApp> notRunning;
    for (const std::string& id : order) {
        std::vector<MenuBarItem>& items = groups[id];
        CatalogApp app;
        app.id = id;
        // An item without a parent bundle belongs to the owner itself, so its identity is
        // preferred; an owner seen only through helper items takes the first item's identity.
        auto own = std::find_if(items.begin(), items.end(),
                                [](const MenuBarItem& item) { return !item.owner.parentBundleID; });
        app.identity = own != items.end() ? own->owner : items.front().owner;
        // Every owner that has an item in the snapshot counts as running, whatever the
        // running-apps table says.
        app.isRunning = true;
        std::optional<double> position;
        for (const MenuBarItem& item : items) {
            if (item.drawnFrame) {
                ++app.drawnCount;
                // The position is the leftmost drawn x. value_or seeds it with the first drawn
                // frame's own x, so for frames at x 800 then 640 it becomes 800, then 640, and
                // drawnCount ends at 2.
                position = std::min(position.value_or(item.drawnFrame->minX()), item.drawnFrame->minX());
            }
        }
        app.lastSeen = inputs.takenAt;
        if (app.drawnCount == 0) {
            app.notDrawnReason = restricts && !isAllowlistable(app.identity.location)
                                     ? NotDrawnReason::outsideApplications
                                     : NotDrawnReason::notDrawn;
        }
        app.items = std::move(items);
        // An owner goes to the drawn group as soon as one of its items has a frame; an owner whose
        // items are all undrawn joins the running undrawn apps.
        if (position) {
            drawn.emplace_back(*position, std::move(app));
        } else {
            runningUndrawn.push_back(std::move(app));
        }
    }
    // Remembered owners that the snapshot already grouped under the same id are skipped, so every
    // owner is listed once, from its live items when it has any.
    if (inputs.knownOwners) {
        for (const auto& [groupingID, owner] : *inputs.knownOwners) {
            if (groups.contains(groupingID)) {
                continue;
            }
            CatalogApp app;
            app.id = groupingID;
            app.identity = identityOf(owner);
            std::set<std::string> bundleIDs = owner.ownerBundleIDs;
            if (owner.bundleID) {
                bundleIDs.insert(*owner.bundleID);
            }
            // An owner counts as running when its own bundle identifier, or any bundle identifier
            // recorded for it, is in the running set; the match is on the exact string.
            app.isRunning = std::any_of(bundleIDs.begin(), bundleIDs.end(), [&](const std::string& bundleID) {
                return inputs.runningBundleIDs.contains(bundleID);
            });
            app.lastSeen = owner.lastSeen;
            // Remembered owners are never marked outsideApplications; a running one is notDrawn,
            // any other one notRunning.
            app.notDrawnReason = app.isRunning ? NotDrawnReason::notDrawn : NotDrawnReason::notRunning;
            (app.isRunning ? runningUndrawn : notRunning).push_back(std::move(app));
        }
    }
    // Drawn owners are sorted left to right by position; two owners at the same x are ordered by
    // id.
    std::stable_sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return a.second.id < b.second.id;
    });
    std::stable_sort(runningUndrawn.begin(), runningUndrawn.end(), byName);
    std::stable_sort(notRunning.begin(), notRunning.end(), byName);
    std::vector<CatalogApp> apps;
    apps.reserve(drawn.size() + runningUndrawn.size() + notRunning.size());
    for (auto& [position, app] : drawn) {
        apps.push_back(std::move(app));
    }
    std::move(runningUndrawn.begin(), runningUndrawn.end(), std::back_inserter(apps));
    std::move(notRunning.begin(), notRunning.end(), std::back_inserter(apps));
    return apps;
}

// Builds the inputs from the current snapshot without the program's own items, the remembered
// owners table (borrowed only for this call), the running bundle ids and the hiding state. It
// assigns the list only when it differs, so observers of apps hear of real changes only.
void MenuBarCatalog::rebuildApps() {
    AppListInputs inputs;
    const MenuBarSnapshot& current = snapshot_.peek();
    for (const MenuBarItem& item : current.items) {
        if (item.pid != services_.ownPID) {
            inputs.items.push_back(item);
        }
    }
    inputs.takenAt = current.takenAt;
    inputs.knownOwners = &known_->owners();
    inputs.runningBundleIDs = running_->runningBundleIDs();
    inputs.isHidingEngaged = services_.isHidingEngaged && services_.isHidingEngaged();
    std::vector<CatalogApp> apps = buildApps(inputs, flags_);
    if (apps != apps_.peek()) {
        apps_.set(std::move(apps));
    }
}

// Noting a pid that is already in the set leaves its contents unchanged.
void MenuBarCatalog::noteUndrawnUnlisted(pid_t pid) {
    OMBRIX_ASSERT_MAIN_THREAD();
    undrawnUnlistedPIDs_.modify([pid](std::set<pid_t>& pids) { pids.insert(pid); });
}

// Counts the snapshot's items with the same pid. When one of them is drawn, that count is the
// answer. Otherwise the larger of that count and the remembered item count wins, at least 1: two
// undrawn items with three remembered give 3.
int64_t MenuBarCatalog::itemCount(const MenuBarItem& item) const {
    int64_t count = 0;
    bool anyDrawn = false;
    for (const MenuBarItem& other : snapshot_.peek().items) {
        if (other.pid == item.pid) {
            ++count;
            anyDrawn = anyDrawn || other.drawnFrame.has_value();
        }
    }
    if (anyDrawn) {
        return std::max<int64_t>(count, 1);
    }
    int64_t remembered = 0;
    const auto& owners = known_->owners();
    if (auto found = owners.find(item.owner.ownerID()); found != owners.end() && found->second.lastItems) {
        remembered = static_cast<int64_t>(found->second.lastItems->size());
    }
    return std::max({count, remembered, int64_t{1}});
}

// Describes each listed owner to PanelUnlistedOwners, which picks the owners to offer. For each
// offered owner that has a running pid, it then makes one item for every remembered item that the
// owner's current items lack.
std::vector<MenuBarItem> MenuBarCatalog::ownerStates(const std::set<std::string>& hidden) const {
    const bool below27 = flags_.usesSeparatorMechanism();
    // Looked up once for all apps: a search per hidden app grows with hidden apps times running ones.
    const std::map<std::string, pid_t> pids = running_->lowestPIDs();
    const auto pidOf = [&](const std::string& bundleID) -> std::optional<pid_t> {
        // The running table's keys are lowercased bundle identifiers, so the lookup lowercases
        // too; this makes it independent of letter case.
        const auto found = pids.find(unicode::lowercased(bundleID));
        return found == pids.end() ? std::nullopt : std::optional<pid_t>(found->second);
    };
    std::vector<PanelUnlistedOwners::Owner> owners;
    for (const CatalogApp& app : apps_.peek()) {
        PanelUnlistedOwners::Owner owner;
        owner.id = app.id;
        owner.isRunning = app.isRunning;
        owner.isDrawn = app.drawnCount > 0;
        // Below macOS 27 every owner counts as allowlistable; from 27 on, only the install
        // location decides.
        owner.isAllowlistable = below27 || isAllowlistable(app.identity.location);
        // Only hidden owners with a bundle identifier get a pid; every other owner is described
        // without one.
        if (hidden.contains(app.id) && app.identity.bundleID) {
            owner.pid = pidOf(*app.identity.bundleID);
        }
        owners.push_back(std::move(owner));
    }
    const std::vector<std::string> offered =
        PanelUnlistedOwners::owners(owners, hidden, below27, undrawnUnlistedPIDs_.peek());
    if (offered.empty()) {
        return {};
    }
    const std::set<std::string> offeredIDs(offered.begin(), offered.end());
    std::vector<MenuBarItem> items;
    for (const CatalogApp& app : apps_.peek()) {
        // An owner without a bundle identifier can neither be looked up by pid nor given an item
        // id, so it yields no items.
        if (!offeredIDs.contains(app.id) || !app.identity.bundleID) {
            continue;
        }
        const std::string& bundleID = *app.identity.bundleID;
        // The pid the offer was filtered on: noting it as undrawn must silence the offer, even when
        // several processes carry the identifier in different letter cases.
        const std::optional<pid_t> pid = pidOf(bundleID);
        if (!pid) {
            continue;
        }
        // Current items are compared as pairs of accessibility identifier and index, the same
        // shape as the remembered ones.
        std::vector<PanelUnlistedOwners::Item> current;
        for (const MenuBarItem& item : app.items) {
            current.push_back({item.axIdentifier, item.index});
        }
        std::optional<std::vector<PanelUnlistedOwners::Item>> remembered;
        const auto& knownOwners = known_->owners();
        if (auto found = knownOwners.find(app.id); found != knownOwners.end()) {
            remembered = found->second.lastItems;
        }
        // With nothing remembered, an app that lists no item either would have no cell to be opened from:
        // it stands as one item at index 0. One that lists items has their cells already, and a stand-in
        // beside them would show one app in two cells.
        if ((!remembered || remembered->empty()) && current.empty()) {
            remembered = std::vector<PanelUnlistedOwners::Item>{{std::nullopt, 0}};
        }
        for (const PanelUnlistedOwners::Item& missing :
             PanelUnlistedOwners::missingItems(remembered, current)) {
            MenuBarItem item;
            // Each item made here carries only identity, pid, index and accessibility identifier;
            // it has no drawn frame.
            item.id = MenuBarItemKey::discriminated(bundleID, missing.axIdentifier, missing.index);
            item.owner = app.identity;
            item.pid = *pid;
            item.index = missing.index;
            item.axIdentifier = missing.axIdentifier;
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace ombrix
