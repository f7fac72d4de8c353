// KnownOwnersStore: every owner of menu bar icons a published reading has shown, remembered across
// launches under "ox.knownOwners" in the program's defaults, so that owners that are not running or not
// drawn right now stay known to the catalog, the hiding controller and the panel.
//
// Owner and thread. The application environment makes one over the standard defaults; it lives for the
// life of the process. Main thread only: merges, the delayed save, the termination save, encoding and
// the write to the defaults all run there.
//
// Guarantees.
// - `owners` is the one observable property; it notifies only when the table really changed. Outside
//   loading only `merge` changes it, and it never holds more than `kMaxOwners` owners: the owners seen
//   least recently give way first.
// - `lastSeen` moves only in steps of at least `kLastSeenStep`, so scans that see the same owners within
//   a minute leave the table equal: no save and no notification.
// - Writes are coalesced: the first change after a save schedules one write `kSaveDelay` later, which
//   writes the table as it is then; termination cancels it and writes at once, changed or not.
// - Loading is strict: a missing required key, a value of the wrong type, an unknown location or text
//   that is not the document gives an empty table and the log line "known owners unreadable, starting
//   empty: ..."; the stored bytes stay until the next save. Loading never writes.
// - An unreadable document is never lost: the first save copies its bytes, unchanged, under
//   `kDefaultsKey` + ".corrupt-<n>" (the first n not taken, so an earlier copy is never replaced) and
//   logs where they went, before it writes over them.
//
// Never: writes a document it could not encode (it logs "could not encode known owners: ..." and keeps
// the stored value), or shrinks an owner's set of bundle identifiers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/panel_unlisted_owners.h"
#include "menubar/install_location.h"
#include "menubar/menu_bar_item.h"
#include "platform/application.h"
#include "runtime/clock.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "runtime/user_defaults.h"

namespace ombrix {

class KnownOwnersStore : public std::enable_shared_from_this<KnownOwnersStore> {
public:
    // One owner of menu bar icons, keyed by its grouping id.
    struct KnownOwner {
        std::string groupingID;  // the owner identifier of its items; never changes
        std::optional<std::string> bundleID;
        std::optional<std::string> parentBundleID;
        std::string displayName;
        std::string name;
        std::optional<std::string> bundlePath;
        std::optional<std::string> parentName;
        std::optional<std::string> parentPath;
        InstallLocation location = InstallLocation::unknown;
        std::set<std::string> ownerBundleIDs;  // every identifier seen among its items' owners
        Date firstSeen;
        Date lastSeen;
        int64_t maxItemCount = 0;
        // Its items as last seen drawn; none until a merge saw one of them drawn.
        std::optional<std::vector<PanelUnlistedOwners::Item>> lastItems;

        bool operator==(const KnownOwner&) const = default;
    };

    using Table = std::map<std::string, KnownOwner>;

    static constexpr const char* kDefaultsKey = "ox.knownOwners";
    // Followed by n = 1, 2, ...: where unreadable documents are kept.
    static constexpr const char* kKeptAsidePrefix = "ox.knownOwners.corrupt-";
    static constexpr std::size_t kMaxOwners = 500;
    static constexpr Duration kLastSeenStep = seconds(60);
    static constexpr Duration kSaveDelay = seconds(1);

    // Loads the table from `defaults` and observes the application's termination. Main thread, runtime
    // installed.
    static std::shared_ptr<KnownOwnersStore> make(std::shared_ptr<UserDefaults> defaults,
                                                  std::shared_ptr<Application> application);
    KnownOwnersStore(const KnownOwnersStore&) = delete;
    KnownOwnersStore& operator=(const KnownOwnersStore&) = delete;
    ~KnownOwnersStore();

    // The remembered owners; registers the read for observation.
    const Table& owners() const { return owners_.get(); }

    // Folds the items of a published reading, seen at `seenAt`, into the table, and returns the grouping
    // ids that are new and still held after the cap, sorted. An empty list changes nothing.
    std::vector<std::string> merge(const std::vector<MenuBarItem>& items, Date seenAt);

private:
    void setOwners(Table table);
    void scheduleSave();
    void saveKnownOwners();
    void saveOnTermination();
    // The table, and the stored bytes when they could not be read.
    struct Loaded {
        Table table;
        std::optional<Data> unreadable;
    };
    static Loaded loadKnownOwners(const UserDefaults& defaults);
    void keepUnreadableAside();
    static void applyCap(Table& table);
    static Task<void> delayedSave(std::weak_ptr<KnownOwnersStore> weak);

    explicit KnownOwnersStore(std::shared_ptr<UserDefaults> defaults, Loaded loaded);

    Observable<Table> owners_;
    std::shared_ptr<UserDefaults> defaults_;
    // The unreadable document the first save keeps aside.
    std::optional<Data> unreadable_;
    std::optional<TaskHandle> saveTask_;
    Subscription terminationToken_;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::KnownOwnersStore::KnownOwner> {
    std::size_t operator()(const ombrix::KnownOwnersStore::KnownOwner& owner) const noexcept;
};
