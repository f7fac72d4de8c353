// The macOS 27 read of the whole bar (`MenuBarScanner::snapshot`) and the steps it shares with the
// status-window read: joining drawn wrappers to records, owner keys, building and ordering the items.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "menubar/drawn_items_reader.h"
#include "menubar/menu_bar_item_key.h"
#include "menubar/menu_bar_scanner.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

Point midpoint(const Rect& rect) {
    return Point{rect.midX(), rect.midY()};
}

}  // namespace

MenuBarScanner::MenuBarScanner(std::shared_ptr<Accessibility> accessibility,
                               std::shared_ptr<RunningApplicationList> running, BarSources sources)
    : MenuBarScanner(std::move(accessibility), std::move(running)) {
    // The delegated constructor makes the queue and the memory, and the sources are set only here.
    // A scanner made with two arguments therefore has no `sources_`, and the whole-bar methods
    // dereference it.
    sources_ = std::move(sources);
}

std::vector<DrawnItem> MenuBarScanner::mainDisplayDrawnItems(const std::vector<DrawnItem>& items,
                                                             const Rect& mainBounds) {
    std::vector<DrawnItem> onMain;
    for (const DrawnItem& item : items) {
        // The midpoint decides, so an item straddling two displays belongs to the display holding
        // its centre.
        if (mainBounds.contains(midpoint(item.frame))) {
            onMain.push_back(item);
        }
    }
    // A second display repeats the system items; without any on the main display the selection would
    // lose them all, so the whole list stands instead.
    bool hasSystem = std::any_of(onMain.begin(), onMain.end(), [](const DrawnItem& i) { return i.isSystem; });
    // Example: with five items on a second display and two non-system items on the main one, all
    // seven are returned.
    return hasSystem ? onMain : items;
}

std::map<pid_t, std::vector<StatusItemRecord>> MenuBarScanner::groupByPID(
    const std::vector<StatusItemRecord>& records) {
    std::map<pid_t, std::vector<StatusItemRecord>> groups;
    for (const StatusItemRecord& record : records) {
        // The map orders pids ascending, and each list keeps the input order of that pid's
        // records.
        groups[record.pid].push_back(record);
    }
    return groups;
}

MenuBarScanner::DrawnMatch MenuBarScanner::matchDrawn(const std::vector<DrawnItem>& drawn,
                                                      const std::vector<StatusItemRecord>& records,
                                                      const Rect& mainBounds) {
    std::map<pid_t, std::vector<StatusItemRecord>> byPID = groupByPID(records);
    // The selection only decides which unmatched items are reported as unmapped. Matching itself
    // runs over every drawn item, on any display.
    std::vector<DrawnItem> selection = mainDisplayDrawnItems(drawn, mainBounds);
    DrawnMatch match;
    // Items are matched in read order, and a claimed record is skipped by later items. Of two
    // wrappers over one record, the first wins and the second is left unmatched.
    for (const DrawnItem& item : drawn) {
        if (item.isSystem) {
            continue;
        }
        // The negative inset grows the frame by 2 points on each side. A 22 by 22 wrapper at (100,
        // 0) catches record midpoints with x from 98 to 124 and y from -2 to 24.
        Rect catchArea = item.frame.insetBy(-kCatchMargin, -kCatchMargin);
        Point centre = midpoint(item.frame);
        std::optional<ItemRef> best;
        double bestDistance = std::numeric_limits<double>::infinity();
        if (auto group = byPID.find(item.pid); group != byPID.end()) {
            for (const StatusItemRecord& record : group->second) {
                ItemRef ref{record.pid, record.index};
                // A record without a frame can never be matched, so its item gets no drawn frame.
                if (!record.frame || match.frames.contains(ref) ||
                    !catchArea.contains(midpoint(*record.frame))) {
                    continue;
                }
                Point m = midpoint(*record.frame);
                double distance = std::hypot(m.x - centre.x, m.y - centre.y);
                // On equal distances the earlier record keeps its place.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = ref;
                }
            }
        }
        if (best) {
            match.frames[*best] = item.frame;
        } else if (std::find(selection.begin(), selection.end(), item) != selection.end()) {
            match.unmappedDrawn.push_back(item);
        }
    }
    return match;
}

std::map<pid_t, std::string> MenuBarScanner::ownerKeys(const std::set<pid_t>& pids,
                                                       const std::vector<RunningApp>& apps) {
    std::vector<std::pair<pid_t, std::optional<std::string>>> processes;
    for (pid_t pid : pids) {
        auto app =
            std::find_if(apps.begin(), apps.end(), [pid](const RunningApp& a) { return a.pid == pid; });
        // A pid with no running app is passed with no bundle identifier.
        processes.emplace_back(pid, app == apps.end() ? std::nullopt : app->bundleID);
    }
    return MenuBarItemKey::keyOwners(processes);
}

std::vector<MenuBarItem> MenuBarScanner::items(const std::map<pid_t, std::vector<StatusItemRecord>>& records,
                                               const std::vector<RunningApp>& apps,
                                               const DrawnFrames& drawnFrames) const {
    std::map<pid_t, const RunningApp*> appByPID;
    for (const RunningApp& app : apps) {
        // `emplace` keeps the first app listed for a duplicated pid.
        appByPID.emplace(app.pid, &app);
    }
    std::set<pid_t> pids;
    for (const auto& [pid, list] : records) {
        pids.insert(pid);
    }
    std::map<pid_t, std::string> keys = ownerKeys(pids, apps);
    std::vector<MenuBarItem> out;
    for (const auto& [pid, list] : records) {
        auto found = appByPID.find(pid);
        const RunningApp* app = found == appByPID.end() ? nullptr : found->second;
        std::optional<std::string> bundlePath = app ? app->bundlePath : std::nullopt;
        // The cached identity is tried first. On a miss, one is built from the app's bundle. A pid
        // absent from `apps` gets one built from no path, identifier or name.
        std::optional<AppIdentity> identity =
            sources_->identities ? sources_->identities->identity(pid, bundlePath) : std::nullopt;
        if (!identity) {
            identity = AppIdentity::make(*sources_->bundles, *sources_->fileSystem, bundlePath, std::nullopt,
                                         app ? app->bundleID : std::nullopt, app ? app->name : std::nullopt);
        }
        std::set<std::string> usedIdentifiers;
        for (const StatusItemRecord& record : list) {
            MenuBarItem item;
            // Only the first record of a pid with a given identifier passes it to the key; later
            // records with the same identifier pass none. Example: two records with identifier "x"
            // at indexes 0 and 2 are keyed with "x" and 0, then with none and 2.
            bool firstUse = record.identifier && usedIdentifiers.insert(*record.identifier).second;
            item.id = MenuBarItemKey::discriminated(keys[pid], firstUse ? record.identifier : std::nullopt,
                                                    record.index);
            item.owner = *identity;
            item.pid = pid;
            item.index = record.index;
            item.axIdentifier = record.identifier;
            item.title = record.title;
            item.descriptionText = record.descriptionText;
            item.help = record.help;
            item.actions = record.actions;
            item.appFrame = record.frame;
            if (auto drawn = drawnFrames.find(ItemRef{pid, record.index}); drawn != drawnFrames.end()) {
                item.drawnFrame = drawn->second;
            }
            out.push_back(std::move(item));
        }
    }
    // Items are built pid by pid in ascending order, so this sort alone sets the bar order.
    std::sort(out.begin(), out.end(), MenuBarItem::barOrder);
    return out;
}

MenuBarScanner::SettledRead MenuBarScanner::settledDrawnRead(int attempts) {
    // The settle reads pass true. The stability re-read in `snapshot` passes false. Both are
    // bounded by `kTimeout`.
    auto readOnce = [this] {
        return DrawnItemsReader::read(accessibility_, *sources_->workspace, true, DrawnItemsReader::kTimeout);
    };
    auto complete = [](const std::optional<DrawnSnapshot>& read) { return read && read->isComplete; };
    std::optional<DrawnSnapshot> previous = readOnce();
    SettledRead result;
    // An incomplete first read is not kept as the result. It still becomes `previous`, so the
    // first re-read cannot settle against it.
    if (complete(previous)) {
        result.read = previous;
    }
    for (int i = 0; i < attempts; ++i) {
        // With 3 attempts, an unsettled read costs four reads and 0.36 s of pauses.
        Runtime::current().spend(kSettlePause);
        std::optional<DrawnSnapshot> next = readOnce();
        if (complete(next)) {
            result.read = next;
            // Settling needs two complete reads in a row with the same layout. An incomplete read
            // in between restarts the comparison.
            if (complete(previous) && DrawnItem::sameLayout(previous->items, next->items)) {
                result.settled = true;
                return result;
            }
        }
        previous = std::move(next);
    }
    // Unsettled: `read` holds the latest complete read, or none if no read was complete.
    return result;
}

MenuBarSnapshot MenuBarScanner::untrustedSnapshot(Instant start, Date takenAt) {
    MenuBarSnapshot snapshot;
    snapshot.takenAt = takenAt;
    snapshot.lacksAccessibility = true;
    // The duration covers only the trust check, since nothing else was read.
    snapshot.duration = Runtime::current().clock().now() - start;
    return snapshot;
}

void MenuBarScanner::pruneToRunning(const std::vector<RunningApp>& apps) {
    std::set<pid_t> live;
    for (const RunningApp& app : apps) {
        live.insert(app.pid);
    }
    if (sources_->identities) {
        sources_->identities->prune(live);
    }
    // `forget` is virtual, so a fake's override runs here too.
    forget(live);
}

std::string MenuBarScanner::summary(const MenuBarSnapshot& snapshot) {
    auto drawn = std::count_if(snapshot.items.begin(), snapshot.items.end(),
                               [](const MenuBarItem& item) { return item.drawnFrame.has_value(); });
    return fmt::format(
        "{} items ({} drawn), {} system, {} unmapped, stable {}, {} unresponsive, {:.3f} seconds",
        snapshot.items.size(), drawn, snapshot.systemItems.size(), snapshot.unmappedDrawn.size(),
        snapshot.isStable, snapshot.unresponsivePIDs.size(), toSeconds(snapshot.duration));
}

// Steps in order: trust check, settled drawn read, app scan, stability re-read, matching, building
// items, pruning, logging.
MenuBarSnapshot MenuBarScanner::snapshot(int readAttempts) {
    Clock& clock = Runtime::current().clock();
    Instant start = clock.now();
    Date takenAt = clock.date();
    if (!accessibility_->isProcessTrusted()) {
        return untrustedSnapshot(start, takenAt);
    }
    MenuBarSnapshot snapshot;
    snapshot.takenAt = takenAt;
    SettledRead settled = settledDrawnRead(readAttempts);
    std::vector<RunningApp> running = runningApps(*running_);
    std::vector<RunningApp> toScan;
    // The process carrying `kAgentBundleID` is left out of the per-app reads.
    std::copy_if(running.begin(), running.end(), std::back_inserter(toScan), [](const RunningApp& app) {
        return app.bundleID != std::optional<std::string>(DrawnItemsReader::kAgentBundleID);
    });
    // Without a complete drawn read no pid counts as drawn, so no app gets the drawn timeout or
    // escapes back-off.
    std::set<pid_t> drawnPIDs = settled.read ? settled.read->pids() : std::set<pid_t>{};
    DrawnIcons drawnIcons;
    if (settled.read) {
        for (const DrawnItem& item : settled.read->items) {
            // Every drawn item counts, on every display and system ones included. These counts
            // only order the reads.
            ++drawnIcons[item.pid];
        }
    }
    ScanResult scan = scanApps(toScan, drawnPIDs, drawnIcons);

    std::vector<DrawnItem> drawn = settled.read ? settled.read->items : std::vector<DrawnItem>{};
    snapshot.isStable = false;
    if (settled.settled) {
        // The layout is re-read only after a settled read. It is stable only if that re-read is
        // complete and equals the layout read before the scan, so any change during the app reads
        // marks it unstable.
        std::optional<DrawnSnapshot> after =
            DrawnItemsReader::read(accessibility_, *sources_->workspace, false, DrawnItemsReader::kTimeout);
        snapshot.isStable = after && after->isComplete && DrawnItem::sameLayout(drawn, after->items);
    }
    snapshot.hasOverflowButton = settled.read && settled.read->hasOverflowButton;

    std::vector<StatusItemRecord> flattened;
    for (const auto& [pid, list] : scan.records) {
        flattened.insert(flattened.end(), list.begin(), list.end());
    }
    Rect mainBounds = sources_->displays->displayBounds(sources_->displays->mainDisplayID());
    DrawnMatch match = matchDrawn(drawn, flattened, mainBounds);
    // Items are built before pruning, because `items` reads the identity cache that
    // `pruneToRunning` trims.
    snapshot.items = items(scan.records, running, match.frames);
    for (const DrawnItem& item : mainDisplayDrawnItems(drawn, mainBounds)) {
        if (item.isSystem) {
            snapshot.systemItems.push_back(item);
        }
    }
    snapshot.unmappedDrawn = std::move(match.unmappedDrawn);

    // Pruning uses the app list taken before the scan, so a process that quit during the scan
    // keeps its state until the next snapshot.
    pruneToRunning(running);

    snapshot.unresponsivePIDs = scan.unresponsive;
    // Sorted by pid, which replaces the scan's order of apps read.
    std::sort(snapshot.unresponsivePIDs.begin(), snapshot.unresponsivePIDs.end());
    snapshot.duration = clock.now() - start;

    log_.debug("snapshot: {}", summary(snapshot));
    // Unmapped wrappers are named only on a stable layout, where a moving bar cannot explain them.
    if (snapshot.isStable && !snapshot.unmappedDrawn.empty()) {
        std::vector<std::string> labels;
        for (const DrawnItem& item : snapshot.unmappedDrawn) {
            // A wrapper without a bundle identifier is labelled by its pid, for example "pid 512".
            labels.push_back(item.bundleID ? *item.bundleID : "pid " + std::to_string(item.pid));
        }
        log_.debug("drawn wrappers without an app item on a stable layout: {}", fmt::join(labels, ", "));
    }
    return snapshot;
}

}  // namespace ombrix
