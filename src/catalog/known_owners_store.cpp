/*
 * Keeps a table of menu bar icon owners keyed by grouping id, loaded from the defaults when the
 * store is made and written back a delay after each change and again at termination. make loads
 * the stored document first, then builds the store and subscribes to the will-terminate
 * notification through a weak pointer. merge groups a reading's items by owner id and folds each
 * group into a copy of the table. It trims the copy to the cap, and only then replaces the table
 * and schedules a save, so observers see at most one change per merge. Each save encodes the whole
 * table in grouping-id order and, the first time only, moves an unreadable stored document aside
 * before writing over it.
 */
#include "catalog/known_owners_store.h"

#include <algorithm>
#include <map>
#include <utility>

#include "catalog/known_owners_document.h"
#include "menubar/curated_owners.h"
#include "runtime/log.h"
#include "runtime/main_thread.h"
#include "runtime/value_hash.h"

namespace ombrix {

namespace {

using KnownOwner = KnownOwnersStore::KnownOwner;

// Built on first use and shared by every store in the process.
const Logger& logger() {
    static const Logger log(std::string(kLogSubsystem), "owners");
    return log;
}

// The representative's own fields, which every merge takes afresh.
void takeRepresentative(KnownOwner& owner, const MenuBarItem& representative) {
    const AppIdentity& identity = representative.owner;
    owner.bundleID = identity.bundleID;
    owner.parentBundleID = identity.parentBundleID;
    // The display name is computed by CuratedOwners from the bundle id, parent name and name
    // rather than copied. The grouping id, bundle identifier set, seen dates, item count and last
    // items are left for the caller.
    owner.displayName = CuratedOwners::displayName(identity.bundleID, identity.parentName, identity.name);
    owner.name = identity.name;
    owner.bundlePath = identity.bundlePath;
    owner.parentName = identity.parentName;
    owner.parentPath = identity.parentPath;
    owner.location = identity.location;
}

}  // namespace

// Loading happens before the store exists, so a load failure only yields an empty table plus the
// kept bytes. The private constructor is reached through new, and the result must be owned by a
// shared_ptr because scheduleSave uses weak_from_this.
std::shared_ptr<KnownOwnersStore> KnownOwnersStore::make(std::shared_ptr<UserDefaults> defaults,
                                                         std::shared_ptr<Application> application) {
    Loaded loaded = loadKnownOwners(*defaults);
    std::shared_ptr<KnownOwnersStore> store(new KnownOwnersStore(std::move(defaults), std::move(loaded)));
    std::weak_ptr<KnownOwnersStore> weak = store;
    // Capturing a weak pointer keeps the subscription, which the store owns through
    // terminationToken_, from keeping the store alive.
    store->terminationToken_ = application->observeWillTerminate([weak] {
        if (auto self = weak.lock()) {
            self->saveOnTermination();
        }
    });
    return store;
}

KnownOwnersStore::KnownOwnersStore(std::shared_ptr<UserDefaults> defaults, Loaded loaded)
    : owners_(std::move(loaded.table)),
      defaults_(std::move(defaults)),
      unreadable_(std::move(loaded.unreadable)) {}

// A pending delayed save is dropped, so a change made less than kSaveDelay before destruction is
// written only if the termination save already ran.
KnownOwnersStore::~KnownOwnersStore() {
    if (saveTask_) {
        saveTask_->cancel();
    }
}

// Skipping an equal table means observers of owners() are not notified for a merge that changed
// nothing.
void KnownOwnersStore::setOwners(Table table) {
    if (table == owners_.peek()) {
        return;
    }
    owners_.set(std::move(table));
}

std::vector<std::string> KnownOwnersStore::merge(const std::vector<MenuBarItem>& items, Date seenAt) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (items.empty()) {
        return {};
    }
    // Groups keep the items in the order given.
    std::map<std::string, std::vector<const MenuBarItem*>> groups;
    for (const MenuBarItem& item : items) {
        groups[item.owner.ownerID()].push_back(&item);
    }
    Table copy = owners_.peek();
    std::vector<std::string> newIDs;
    for (const auto& [key, group] : groups) {
        // The representative is the first item whose owner has no parent bundle id, else the first
        // item. Example: for the group [helper with a parent, app without one], the second item is
        // taken.
        auto ownApp = std::find_if(group.begin(), group.end(),
                                   [](const MenuBarItem* item) { return !item->owner.parentBundleID; });
        const MenuBarItem& representative = ownApp != group.end() ? **ownApp : *group.front();
        std::set<std::string> identifiers;
        bool anyDrawn = false;
        for (const MenuBarItem* item : group) {
            if (item->owner.bundleID) {
                identifiers.insert(*item->owner.bundleID);
            }
            anyDrawn = anyDrawn || item->drawnFrame.has_value();
        }
        // When any item of the group is drawn, lastItems records every item of the group, drawn or
        // not. When none is drawn, the stored lastItems is kept (see below).
        std::optional<std::vector<PanelUnlistedOwners::Item>> drawnItems;
        if (anyDrawn) {
            drawnItems.emplace();
            for (const MenuBarItem* item : group) {
                drawnItems->push_back(PanelUnlistedOwners::Item{item->axIdentifier, item->index});
            }
        }
        const auto count = static_cast<int64_t>(group.size());
        auto known = copy.find(key);
        if (known != copy.end()) {
            KnownOwner& owner = known->second;
            takeRepresentative(owner, representative);
            // Insert only, so the identifier set can grow but never shrinks.
            owner.ownerBundleIDs.insert(identifiers.begin(), identifiers.end());
            owner.maxItemCount = std::max(owner.maxItemCount, count);
            if (drawnItems) {
                owner.lastItems = std::move(drawnItems);
            }
            // Example: lastSeen at 10:00:00 and seenAt at 10:00:45 is under the 60 s step, so
            // nothing moves and the table can stay equal. At 10:01:00 it moves. A seenAt earlier
            // than lastSeen never moves it back.
            if (seenAt.sinceEpoch - owner.lastSeen.sinceEpoch >= kLastSeenStep) {
                owner.lastSeen = seenAt;
            }
        } else {
            newIDs.push_back(key);
            KnownOwner owner;
            owner.groupingID = key;
            takeRepresentative(owner, representative);
            owner.ownerBundleIDs = std::move(identifiers);
            owner.firstSeen = seenAt;
            owner.lastSeen = seenAt;
            owner.maxItemCount = count;
            owner.lastItems = std::move(drawnItems);
            copy.emplace(key, std::move(owner));
        }
    }
    // The cap is applied to the copy before the comparison, so an over-cap table that trims back
    // to the current one counts as unchanged.
    applyCap(copy);
    if (copy == owners_.peek()) {
        return {};
    }
    // A new owner the cap removed again is not reported.
    std::erase_if(newIDs, [&](const std::string& id) { return !copy.contains(id); });
    std::sort(newIDs.begin(), newIDs.end());
    setOwners(std::move(copy));
    scheduleSave();
    return newIDs;
}

// Pairs sort by lastSeen, then by id, so ties go out in ascending id order. Example: 502 owners
// give an excess of 2, and the two least recently seen are erased.
void KnownOwnersStore::applyCap(Table& table) {
    if (table.size() <= kMaxOwners) {
        return;
    }
    std::vector<std::pair<Date, std::string>> byAge;
    byAge.reserve(table.size());
    for (const auto& [id, owner] : table) {
        byAge.emplace_back(owner.lastSeen, id);
    }
    std::sort(byAge.begin(), byAge.end());
    size_t excess = table.size() - kMaxOwners;
    for (size_t i = 0; i < excess; ++i) {
        table.erase(byAge[i].second);
    }
}

void KnownOwnersStore::scheduleSave() {
    if (saveTask_) {
        return;  // the pending save writes the table as it is when it runs
    }
    // Only one write is pending at a time. It holds only a weak pointer, so it cannot keep the
    // store alive.
    saveTask_ = spawn(delayedSave(weak_from_this()));
}

// Returns without writing when the sleep reports false or the task was cancelled.
Task<void> KnownOwnersStore::delayedSave(std::weak_ptr<KnownOwnersStore> weak) {
    bool slept = co_await sleepFor(kSaveDelay);
    if (!slept || co_await isCancelled()) {
        co_return;
    }
    if (auto self = weak.lock()) {
        // Cleared before the write, so the next change schedules a fresh write instead of finding
        // this one.
        self->saveTask_.reset();
        self->saveKnownOwners();
    }
}

// Writes even when nothing changed since the last save.
void KnownOwnersStore::saveOnTermination() {
    if (saveTask_) {
        saveTask_->cancel();
        saveTask_.reset();
    }
    saveKnownOwners();
}

void KnownOwnersStore::saveKnownOwners() {
    std::vector<KnownOwner> list;
    list.reserve(owners_.peek().size());
    // The written list follows the map, so it is sorted by grouping id.
    for (const auto& [id, owner] : owners_.peek()) {  // ascending grouping ids
        list.push_back(owner);
    }
    std::variant<std::string, KnownOwnersDocument::Failure> encoded = KnownOwnersDocument::encode(list);
    // On an encoding failure the stored value and any unreadable document stay exactly as they
    // are.
    if (const auto* failure = std::get_if<KnownOwnersDocument::Failure>(&encoded)) {
        logger().error("could not encode known owners: {}", failure->reason);
        return;
    }
    const std::string& text = std::get<std::string>(encoded);
    // Must come before the write below, which replaces the bytes stored under kDefaultsKey.
    keepUnreadableAside();
    defaults_->set(kDefaultsKey, Data(text.begin(), text.end()));
}

// Tries n = 1, 2, … until a key holds no object. Example: with corrupt-1 and corrupt-2 taken, the
// bytes go to corrupt-3. Clearing unreadable_ keeps later saves from copying them again.
void KnownOwnersStore::keepUnreadableAside() {
    if (!unreadable_) {
        return;
    }
    // The remembered owners the program could not read (damaged, or written by a later version) are
    // the person's; the save would put an empty or new table in their place.
    for (int n = 1;; ++n) {
        const std::string key = kKeptAsidePrefix + std::to_string(n);
        if (!defaults_->object(key)) {
            defaults_->set(key, std::move(*unreadable_));
            unreadable_.reset();
            logger().notice("the unreadable known owners are kept under {}", key);
            return;
        }
    }
}

KnownOwnersStore::Loaded KnownOwnersStore::loadKnownOwners(const UserDefaults& defaults) {
    Loaded loaded;
    Table& table = loaded.table;
    // No stored value gives an empty table and nothing to keep aside.
    std::optional<Data> stored = defaults.data(kDefaultsKey);
    if (!stored) {
        return loaded;
    }
    std::variant<std::vector<KnownOwner>, KnownOwnersDocument::Failure> decoded = KnownOwnersDocument::decode(
        std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    if (const auto* failure = std::get_if<KnownOwnersDocument::Failure>(&decoded)) {
        logger().error("known owners unreadable, starting empty: {}", failure->reason);
        // The raw bytes are kept so the first save can move them aside.
        loaded.unreadable = std::move(stored);
        return loaded;
    }
    for (KnownOwner& owner : std::get<std::vector<KnownOwner>>(decoded)) {
        // try_emplace copies the decoded owner. A duplicate id falls through to the lastSeen
        // comparison.
        auto [it, inserted] = table.try_emplace(owner.groupingID, owner);
        // Of two owners under one id the one seen later wins; on a tie the first in the document.
        if (!inserted && owner.lastSeen > it->second.lastSeen) {
            it->second = std::move(owner);
        }
    }
    // A stored document over the cap is trimmed in memory only. The trimmed table reaches the
    // defaults at the next save.
    applyCap(table);
    return loaded;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::KnownOwnersStore::KnownOwner>::operator()(
    const ombrix::KnownOwnersStore::KnownOwner& owner) const noexcept {
    // The set is hashed as a vector in its ascending order. Every field compared by the defaulted
    // operator== goes into the hash, so equal owners hash equal.
    std::vector<std::string> identifiers(owner.ownerBundleIDs.begin(), owner.ownerBundleIDs.end());
    std::size_t seed =
        ombrix::ValueHash::all(owner.groupingID, owner.bundleID, owner.parentBundleID, owner.displayName,
                               owner.name, owner.bundlePath, owner.parentName, owner.parentPath,
                               owner.location, identifiers, owner.firstSeen.sinceEpoch.count(),
                               owner.lastSeen.sinceEpoch.count(), owner.maxItemCount, owner.lastItems);
    return seed;
}
