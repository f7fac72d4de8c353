#include "menubar/menu_bar_scanner.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/application.h"
#include "runtime/parallel_map.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace {

// The scans an app without items skips after `streak` earlier timeouts in a row: 3, 6, 12, 24, 48, then
// 64 for good. Doubling stops at the most, so a streak of any length stays at it.
int backOffAfter(int streak) {
    int scans = MenuBarScanner::kFirstBackOff;
    for (int i = 0; i < streak && scans < MenuBarScanner::kMaxBackOff; ++i) {
        scans *= 2;
    }
    return std::min(scans, MenuBarScanner::kMaxBackOff);
}

template <typename K, typename V>
void keepOnly(std::map<K, V>& map, const std::set<pid_t>& live) {
    std::erase_if(map, [&](const auto& entry) { return !live.contains(entry.first); });
}

}  // namespace

MenuBarScanner::BarSources MenuBarScanner::BarSources::over(const Platform& platform,
                                                            std::shared_ptr<ScreenGeometry> geometry,
                                                            OSVersionFlags flags, pid_t ownPID) {
    BarSources sources(flags);
    sources.windowList = platform.windowList;
    sources.workspace = platform.workspace;
    sources.displays = platform.displays;
    sources.geometry = std::move(geometry);
    sources.identities = std::make_shared<AppIdentityCache>(platform.workspace, platform.processes,
                                                            platform.bundles, platform.fileSystem);
    sources.bundles = platform.bundles;
    sources.fileSystem = platform.fileSystem;
    sources.ownPID = ownPID;
    return sources;
}

MenuBarScanner::MenuBarScanner(std::shared_ptr<Accessibility> accessibility,
                               std::shared_ptr<RunningApplicationList> running)
    : accessibility_(std::move(accessibility)),
      running_(std::move(running)),
      queue_(kQueueLabel),
      log_(std::string(kLogSubsystem), "discovery") {}

std::vector<MenuBarScanner::RunningApp> MenuBarScanner::runningApps(const RunningApplicationList& list) {
    std::shared_ptr<const std::vector<RunningApplicationRef>> apps = list.apps();
    std::vector<RunningApp> out;
    for (const RunningApplicationRef& app : *apps) {
        if (!app || app->isTerminated() || app->processIdentifier() <= 0) {
            continue;
        }
        out.push_back(RunningApp{app->processIdentifier(), app->bundleIdentifier(), app->localizedName(),
                                 app->bundlePath(), app->launchDate(), kKnownAppTimeout,
                                 app->activationPolicy() == ActivationPolicy::accessory});
    }
    return out;
}

std::vector<MenuBarScanner::RunningApp> MenuBarScanner::Memory::select(const std::vector<RunningApp>& apps,
                                                                       const std::set<pid_t>& drawnPIDs) {
    std::vector<RunningApp> toRead;
    for (const RunningApp& app : apps) {
        bool drawn = drawnPIDs.contains(app.pid);
        if (drawn) {
            backOff.erase(app.pid);
            timeoutStreak.erase(app.pid);
        } else if (auto it = backOff.find(app.pid); it != backOff.end()) {
            if (it->second < 2) {
                backOff.erase(it);
            } else {
                --it->second;
            }
            continue;
        }
        bool known =
            pidsWithItems.contains(app.pid) || (app.bundleID && bundleIDsWithItems.contains(*app.bundleID));
        RunningApp read = app;
        read.timeout = drawn || known ? kKnownAppTimeout : kUnknownAppTimeout;
        toRead.push_back(std::move(read));
    }
    return toRead;
}

MenuBarScanner::ScanResult MenuBarScanner::Memory::fold(const std::vector<RunningApp>& read,
                                                        const std::vector<AppOutcome>& outcomes,
                                                        const std::set<pid_t>& drawnPIDs) {
    ScanResult result;
    for (std::size_t i = 0; i < read.size() && i < outcomes.size(); ++i) {
        const RunningApp& app = read[i];
        if (const auto* items = std::get_if<AppOutcome::Items>(&outcomes[i].value)) {
            timeoutStreak.erase(app.pid);
            if (items->records.empty()) {
                lastRecords.erase(app.pid);
                continue;
            }
            lastRecords[app.pid] = items->records;
            pidsWithItems.insert(app.pid);
            if (app.bundleID) {
                bundleIDsWithItems.insert(*app.bundleID);
            }
            result.records[app.pid] = items->records;
            continue;
        }
        result.unresponsive.push_back(app.pid);
        if (pidsWithItems.contains(app.pid) || (app.bundleID && bundleIDsWithItems.contains(*app.bundleID))) {
            // Known to have items: its last good read stands in for this one.
            if (auto last = lastRecords.find(app.pid); last != lastRecords.end()) {
                result.records[app.pid] = last->second;
            }
        } else if (!drawnPIDs.contains(app.pid)) {
            int& streak = timeoutStreak[app.pid];
            backOff[app.pid] = backOffAfter(streak);
            ++streak;
        }
    }
    return result;
}

void MenuBarScanner::Memory::forget(const std::set<pid_t>& livePIDs) {
    std::erase_if(pidsWithItems, [&](pid_t pid) { return !livePIDs.contains(pid); });
    keepOnly(backOff, livePIDs);
    keepOnly(timeoutStreak, livePIDs);
    keepOnly(lastRecords, livePIDs);
    keepOnly(lastReadTimes, livePIDs);
}

std::vector<std::size_t> MenuBarScanner::Memory::dealOrder(const std::vector<RunningApp>& toRead,
                                                           const std::set<pid_t>& drawnPIDs,
                                                           const DrawnIcons& drawnIcons) const {
    std::vector<Duration> expected;
    expected.reserve(toRead.size());
    for (const RunningApp& app : toRead) {
        if (auto last = lastReadTimes.find(app.pid); last != lastReadTimes.end()) {
            expected.push_back(last->second);
        } else if (drawnPIDs.contains(app.pid)) {
            expected.push_back(kReadBudget);
        } else {
            expected.push_back(seconds(static_cast<double>(app.timeout)));
        }
    }
    std::vector<std::size_t> order(toRead.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto icons = [&](std::size_t i) {
        auto found = drawnIcons.find(toRead[i].pid);
        return found == drawnIcons.end() ? 0 : found->second;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (expected[a] != expected[b]) {
            return expected[a] > expected[b];
        }
        if (icons(a) != icons(b)) {
            return icons(a) > icons(b);
        }
        return toRead[a].isAccessory && !toRead[b].isAccessory;
    });
    return order;
}

MenuBarScanner::ScanResult MenuBarScanner::scanApps(const std::vector<RunningApp>& apps,
                                                    const std::set<pid_t>& drawnPIDs,
                                                    const DrawnIcons& drawnIcons) {
    std::vector<RunningApp> toRead = memory_.select(apps, drawnPIDs);
    std::vector<TimedOutcome> timed =
        readAppsConcurrently(toRead, memory_.dealOrder(toRead, drawnPIDs, drawnIcons));
    std::vector<AppOutcome> outcomes;
    outcomes.reserve(timed.size());
    for (std::size_t i = 0; i < timed.size(); ++i) {
        memory_.lastReadTimes[toRead[i].pid] = timed[i].took;
        outcomes.push_back(std::move(timed[i].outcome));
    }
    ScanResult result = memory_.fold(toRead, outcomes, drawnPIDs);
    if (!result.unresponsive.empty()) {
        log_.info("unresponsive during the scan: {}", fmt::join(result.unresponsive, ", "));
    }
    return result;
}

void MenuBarScanner::forget(const std::set<pid_t>& livePIDs) {
    memory_.forget(livePIDs);
}

std::vector<MenuBarScanner::TimedOutcome> MenuBarScanner::readAppsConcurrently(
    const std::vector<RunningApp>& apps, const std::vector<std::size_t>& order) const {
    if (apps.empty()) {
        return {};
    }
    std::vector<TimedOutcome> dealt = parallelMapBlocking(order, kMaxConcurrentReads, [&](std::size_t i) {
        Clock& clock = Runtime::current().clock();
        const Instant start = clock.now();
        std::optional<std::vector<StatusItemRecord>> records = readRecords(accessibility_, apps[i]);
        return TimedOutcome{records ? AppOutcome::items(std::move(*records)) : AppOutcome::unresponsive(),
                            clock.now() - start};
    });
    std::vector<TimedOutcome> outcomes(apps.size(), TimedOutcome{AppOutcome::items({}), Duration{0}});
    for (std::size_t k = 0; k < order.size(); ++k) {
        outcomes[order[k]] = std::move(dealt[k]);
    }
    return outcomes;
}

}  // namespace ombrix
