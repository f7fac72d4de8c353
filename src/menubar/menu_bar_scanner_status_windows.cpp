// The read of the whole bar below macOS 27 (`MenuBarScanner::snapshotFromStatusWindows`): the window
// server's status windows say where icons are drawn, the apps' Accessibility records say whose they
// are; the bar scan ties the two together and builds the divider's view of the bar.
#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "menubar/menu_bar_scanner.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

bool isControlCenter(const std::optional<std::string>& bundleID) {
    return bundleID && unicode::lowercased(*bundleID) == MenuBarScanner::kControlCenterBundleID;
}

}  // namespace

BarScan MenuBarScanner::barScan(const std::vector<StatusWindow>& windows, const std::vector<RunningApp>& apps,
                                const BarContext& context, const std::vector<Rect>& displays) {
    const pid_t ownPID = sources_->ownPID;
    ItemLayoutMatching::WindowOwner owner = ItemLayoutMatching::WindowOwner::itemApp();
    std::set<pid_t> drawnPIDs;
    DrawnIcons drawnIcons;
    if (sources_->flags.appsOwnStatusWindows()) {
        for (const StatusWindow& window : windows) {
            drawnPIDs.insert(window.ownerPID);
            ++drawnIcons[window.ownerPID];
        }
    } else {
        // Every status window is Control Center's, so no window says which app is drawn; an app launched
        // moments ago is taken as drawn so that its first read is never skipped.
        auto cc = std::find_if(apps.begin(), apps.end(),
                               [](const RunningApp& a) { return isControlCenter(a.bundleID); });
        owner = ItemLayoutMatching::WindowOwner::process(cc == apps.end() ? std::nullopt
                                                                          : std::optional(cc->pid));
        Date now = Runtime::current().clock().date();
        for (const RunningApp& app : apps) {
            if (app.launchDate && now - *app.launchDate < kRecentLaunch) {
                drawnPIDs.insert(app.pid);
            }
        }
    }

    std::vector<RunningApp> toRead;
    std::copy_if(apps.begin(), apps.end(), std::back_inserter(toRead),
                 [ownPID](const RunningApp& app) { return app.pid != ownPID; });
    ScanResult scan = scanApps(toRead, drawnPIDs, drawnIcons);
    std::set<pid_t> unresponsive(scan.unresponsive.begin(), scan.unresponsive.end());

    std::vector<ItemLayoutMatching::Record> records;
    for (const auto& [pid, list] : scan.records) {
        for (const StatusItemRecord& record : list) {
            records.push_back({ItemRef{pid, record.index}, record.frame});
        }
    }
    ItemLayoutMatching::Match match =
        ItemLayoutMatching::match(windows, ItemLayoutMatching::matchableRecords(records, unresponsive, owner),
                                  ownPID, context.ownFrames(), owner, displays);

    // Control Center reports records for modules it does not draw; only those that own a window count.
    std::map<pid_t, std::vector<StatusItemRecord>> kept;
    for (const auto& [pid, list] : scan.records) {
        for (const StatusItemRecord& record : list) {
            if (match.assignments.contains(ItemRef{pid, record.index}) || !isControlCenter(record.bundleID)) {
                kept[pid].push_back(record);
            }
        }
    }
    DrawnFrames drawnFrames;
    for (const auto& [ref, window] : match.assignments) {
        if (window.isInMenuBar(displays, context.notches)) {
            drawnFrames[ref] = window.frame;
        }
    }
    std::vector<MenuBarItem> allItems = items(kept, apps, drawnFrames);

    BarScan result;
    std::vector<ItemLayoutMatching::Entry> entries;
    for (const MenuBarItem& item : allItems) {
        ItemRef ref{item.pid, item.index};
        if (auto assigned = match.assignments.find(ref); assigned != match.assignments.end()) {
            auto share = match.containments.find(ref);
            entries.push_back({item.id.description(), item.pid, item.owner.bundleID, item.id.ownerID,
                               item.axIdentifier, assigned->second,
                               share == match.containments.end() ? 0 : share->second});
        }
        bool isSystem = item.axIdentifier && isControlCenter(item.owner.bundleID) &&
                        (*item.axIdentifier == kControlCenterItemIdentifier ||
                         *item.axIdentifier == kClockItemIdentifier);
        if (!isSystem) {
            result.items.push_back(item);
        } else if (item.drawnFrame) {
            result.systemItems.push_back(DrawnItem{item.pid, item.owner.bundleID, *item.drawnFrame, true,
                                                   item.axIdentifier, std::nullopt});
        }
    }
    for (const StatusWindow& window : match.unmatched) {
        auto app = std::find_if(apps.begin(), apps.end(),
                                [&](const RunningApp& a) { return a.pid == window.ownerPID && a.bundleID; });
        result.unmapped.push_back(DrawnItem{window.ownerPID, app == apps.end() ? std::nullopt : app->bundleID,
                                            window.frame, false, std::nullopt, std::nullopt});
    }

    const OSVersionFlags& version = sources_->flags;
    std::set<std::string> staleItemKeys;
    std::vector<SystemItemUnits::Record> unitRecords;
    for (const MenuBarItem& item : allItems) {
        std::string key = item.id.description();
        if (unresponsive.contains(item.pid)) {
            staleItemKeys.insert(key);
        }
        unitRecords.push_back({key, item.owner.bundleID, item.axIdentifier});
    }
    std::map<std::string, SystemItemUnits::Match> matches = SystemItemUnits::matches(unitRecords);
    for (auto& [key, unitMatch] : matches) {
        // An item whose process did not answer may sit where its last read said; it claims no window.
        if (unitMatch.kind == SystemItemUnits::Match::Kind::unit && staleItemKeys.contains(key)) {
            unitMatch = SystemItemUnits::Match::ambiguous(unitMatch.unitID);
        }
    }
    for (const auto& [key, unitMatch] : matches) {
        if (unitMatch.kind != SystemItemUnits::Match::Kind::unit || !sources_->systemPreferenceValue) {
            continue;
        }
        std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(unitMatch.unitID);
        std::optional<SystemItemUnits::VisibilityDefault> visibility =
            unit ? SystemItemUnits::legacyVisibilityDefault(*unit, version) : std::nullopt;
        // Switched off in System Settings: macOS still lists it, but the divider must not count it.
        if (visibility && sources_->systemPreferenceValue(*visibility) == kSwitchedOffValue) {
            // Clang before 16 refuses to capture a structured binding, so the lambda captures a plain name.
            const std::string& switchedOff = key;
            std::erase_if(entries, [&](const ItemLayoutMatching::Entry& e) { return e.key == switchedOff; });
        }
    }

    ItemLayoutMatching::UnitInput unitInput;
    unitInput.version = version;
    unitInput.matches = matches;
    unitInput.rememberedUnitWindows = memory_.lastUnitWindows;
    unitInput.rememberedFixedWindows = memory_.lastFixedWindows;
    for (const StatusWindow& window : windows) {
        unitInput.currentWindowIDs.insert(window.id);
    }
    result.read = ItemLayoutMatching::barLayoutRead(entries, match.ownWindows, context, displays, unitInput);
    memory_.lastUnitWindows = result.read.unitWindowIDs;
    memory_.lastFixedWindows = result.read.fixedWindowIDs;
    for (const ItemLayoutMatching::Entry& entry : entries) {
        if (unresponsive.contains(entry.pid)) {
            result.read.staleKeys.insert(entry.key);
        }
    }
    result.unresponsive = scan.unresponsive;
    return result;
}

BarLayoutRead MenuBarScanner::readBarLayout(const BarContext& context) {
    std::vector<StatusWindow> windows = StatusWindow::all(*sources_->windowList);
    std::vector<RunningApp> apps = runningApps(*running_);
    std::vector<Rect> displays = sources_->geometry->displayBounds();
    return barScan(windows, apps, context, displays).read;
}

MenuBarSnapshot MenuBarScanner::snapshotFromStatusWindows(const BarContext& context, int readAttempts) {
    Clock& clock = Runtime::current().clock();
    Instant start = clock.now();
    Date takenAt = clock.date();
    if (!accessibility_->isProcessTrusted()) {
        return untrustedSnapshot(start, takenAt);
    }
    MenuBarSnapshot snapshot;
    snapshot.takenAt = takenAt;
    auto ownChange = [this] {
        return sources_->ownChangeInstant ? sources_->ownChangeInstant() : std::nullopt;
    };
    Instant scanStart = clock.now();
    std::optional<Instant> changeBefore = ownChange();

    std::vector<Rect> displays = sources_->geometry->displayBounds();
    // A list that cannot be read scans as empty, but two such reads agreeing say nothing about the bar:
    // a read that saw no list, or no display, is never stable.
    bool everyReadSucceeded = !displays.empty();
    auto readWindows = [&] {
        std::optional<std::vector<StatusWindow>> read = StatusWindow::read(*sources_->windowList);
        everyReadSucceeded = everyReadSucceeded && read.has_value();
        return read.value_or(std::vector<StatusWindow>{});
    };
    std::vector<StatusWindow> windows = readWindows();
    bool settled = false;
    for (int i = 0; i < readAttempts && !settled; ++i) {
        Runtime::current().spend(kSettlePause);
        std::vector<StatusWindow> next = readWindows();
        settled = StatusWindow::sameFrames(windows, next);
        windows = std::move(next);
    }

    std::vector<RunningApp> apps = runningApps(*running_);
    BarScan scan = barScan(windows, apps, context, displays);
    std::vector<StatusWindow> after = readWindows();
    std::optional<Instant> changeAfter = ownChange();

    snapshot.isStable = changeAfter == changeBefore &&
                        (!changeBefore || scanStart - *changeBefore >= kOwnChangeQuiet) && settled &&
                        StatusWindow::sameFrames(windows, after) && everyReadSucceeded;

    pruneToRunning(apps);

    snapshot.items = std::move(scan.items);
    snapshot.systemItems = std::move(scan.systemItems);
    snapshot.unmappedDrawn = std::move(scan.unmapped);
    snapshot.unresponsivePIDs = scan.unresponsive;
    std::sort(snapshot.unresponsivePIDs.begin(), snapshot.unresponsivePIDs.end());
    snapshot.separatorLayout = scan.read.layout;
    snapshot.statusWindowIDs = scan.read.windowIDs;
    snapshot.unitWindowIDs = scan.read.unitWindowIDs;
    snapshot.windowSignature = StatusWindow::inMenuBar(after, displays);
    snapshot.duration = clock.now() - start;

    log_.debug("snapshot from status windows: {}", summary(snapshot));
    if (snapshot.isStable) {
        // From macOS 26 on every status window is Control Center's, whichever app's icon it shows, and the
        // apps that do not answer take no part in matching: a window no app claims is the icon of one of
        // them (those of this scan, and those it skipped while they time out), so the line names those
        // apps rather than Control Center.
        std::vector<std::string> silent;
        if (!sources_->flags.appsOwnStatusWindows()) {
            std::set<pid_t> silentPIDs(snapshot.unresponsivePIDs.begin(), snapshot.unresponsivePIDs.end());
            for (const auto& [pid, streak] : memory_.timeoutStreak) {
                silentPIDs.insert(pid);
            }
            for (pid_t pid : silentPIDs) {
                auto app = std::find_if(apps.begin(), apps.end(),
                                        [pid](const RunningApp& a) { return a.pid == pid; });
                silent.push_back(app != apps.end() && app->bundleID ? *app->bundleID
                                                                    : "pid " + std::to_string(pid));
            }
        }
        std::vector<std::string> labels;
        for (const DrawnItem& item : snapshot.unmappedDrawn) {
            std::string who = item.bundleID ? *item.bundleID : "pid " + std::to_string(item.pid);
            if (!silent.empty() && isControlCenter(item.bundleID)) {
                who = fmt::format("{} (did not answer; drawn by {})", fmt::join(silent, " or "), who);
            }
            labels.push_back(
                fmt::format("{} at x {}", who, static_cast<long>(std::trunc(item.frame.minX()))));
        }
        // Said once per change: the same windows stay unmatched scan after scan.
        std::string unmatched = fmt::format("{}", fmt::join(labels, ", "));
        if (unmatched != lastUnmatchedReport_) {
            lastUnmatchedReport_ = unmatched;
            if (!unmatched.empty()) {
                log_.notice("status windows without an app item on a stable read: {}", unmatched);
            }
        }
    }
    return snapshot;
}

}  // namespace ombrix
