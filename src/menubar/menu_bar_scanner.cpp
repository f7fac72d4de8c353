/*
 * Reads the status items of running apps through Accessibility, several apps at once, and keeps
 * per-pid memory across scans to choose which apps to read and how long to allow each. scanApps
 * asks Memory::select for the apps and their timeouts, plans the reads with dealOrder and
 * expectedReads, and runs readAppsConcurrently. It then stores each read's duration and lets
 * Memory::fold turn the outcomes into a ScanResult while updating back-off. forget prunes that
 * memory to the given live pids. scanApps and forget change memory_ without a lock, so calls to
 * them must not overlap.
 */
#include "menubar/menu_bar_scanner.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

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
    // A streak of 5 doubles 48 to 96, and the min returns the most, 64; the loop's own bound stops
    // doubling once the most is reached.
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
    // Each call gets a new identity cache built over the platform's services.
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
        // Skips null, terminated and pid-less entries. Every app starts with the known-app
        // timeout, which Memory::select resets, and carries an accessory flag for dealOrder.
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
        // A drawn app is always read, and being drawn clears its back-off and streak. An undrawn
        // app with a back-off is skipped and counts down: a back-off of 3 becomes 2, then 1, then
        // is erased, so the app is read again on the fourth scan.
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
        // Items seen before under this pid or this bundle identifier earn the known-app timeout,
        // as does being drawn; any other app gets the unknown-app timeout.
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
    // Reads and outcomes pair by position, so outcomes must follow the order select returned;
    // extra entries on either side are ignored.
    for (std::size_t i = 0; i < read.size() && i < outcomes.size(); ++i) {
        const RunningApp& app = read[i];
        if (const auto* items = std::get_if<AppOutcome::Items>(&outcomes[i].value)) {
            timeoutStreak.erase(app.pid);
            // An empty read drops the stored records and adds nothing to the result, but leaves
            // the pid in the sets of apps known to have items.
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
        // Anything but Items counts as unresponsive. A known app keeps its last good records, if
        // any. An unknown, undrawn app gets a back-off from its streak before the streak grows, so
        // its first timeout uses backOffAfter(0).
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
    // Only pid-keyed state is pruned; bundleIDsWithItems is kept, so a relaunched app of a known
    // bundle identifier still gets the known-app timeout.
    std::erase_if(pidsWithItems, [&](pid_t pid) { return !livePIDs.contains(pid); });
    keepOnly(backOff, livePIDs);
    keepOnly(timeoutStreak, livePIDs);
    keepOnly(lastRecords, livePIDs);
    keepOnly(lastReadTimes, livePIDs);
}

std::vector<Duration> MenuBarScanner::Memory::expectedReads(const std::vector<RunningApp>& toRead,
                                                            const std::set<pid_t>& drawnPIDs) const {
    std::vector<Duration> expected;
    expected.reserve(toRead.size());
    for (const RunningApp& app : toRead) {
        // A time measured in an earlier scan wins; a drawn app never read is expected to use the
        // whole read budget, and any other app its timeout, taken as seconds.
        if (auto last = lastReadTimes.find(app.pid); last != lastReadTimes.end()) {
            expected.push_back(last->second);
        } else if (drawnPIDs.contains(app.pid)) {
            expected.push_back(kReadBudget);
        } else {
            expected.push_back(seconds(static_cast<double>(app.timeout)));
        }
    }
    return expected;
}

std::vector<std::size_t> MenuBarScanner::Memory::dealOrder(const std::vector<RunningApp>& toRead,
                                                           const std::set<pid_t>& drawnPIDs,
                                                           const DrawnIcons& drawnIcons) const {
    const std::vector<Duration> expected = expectedReads(toRead, drawnPIDs);
    std::vector<std::size_t> order(toRead.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto icons = [&](std::size_t i) {
        auto found = drawnIcons.find(toRead[i].pid);
        return found == drawnIcons.end() ? 0 : found->second;
    };
    // Longest expected read first, then more drawn icons, then accessory apps before the rest;
    // stable_sort leaves select's order among full ties.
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
    ReadPlan plan{
        memory_.dealOrder(toRead, drawnPIDs, drawnIcons), memory_.expectedReads(toRead, drawnPIDs), {}, {}};
    // An app is probed, that is read in two steps, only when no read time is recorded for its pid,
    // as on its first scan or after forget dropped it.
    for (const RunningApp& app : toRead) {
        plan.probe.push_back(!memory_.lastReadTimes.contains(app.pid));
        auto icons = drawnIcons.find(app.pid);
        plan.icons.push_back(icons == drawnIcons.end() ? 0 : icons->second);
    }
    std::vector<TimedOutcome> timed = readAppsConcurrently(toRead, plan);
    std::vector<AppOutcome> outcomes;
    outcomes.reserve(timed.size());
    for (std::size_t i = 0; i < timed.size(); ++i) {
        // Every read's time is stored, timeouts included, for the next scan's expectedReads and
        // probe choice.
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
    const std::vector<RunningApp>& apps, const ReadPlan& plan) const {
    // A plain read takes one turn. A probed read takes two: the probe finds the app's bar element,
    // and any lane may take the rest once the probe's answer time is reached.
    if (apps.empty()) {
        return {};
    }
    // A probed app goes untaken, probing, probed, reading, done; any other app goes untaken,
    // reading, done.
    enum class Step { untaken, probing, probed, reading, done };
    // What the readers share, under `mutex`: each app's step, the bar its first step found, when that
    // answer came and how long it took, and the outcomes.
    struct Work {
        std::mutex mutex;
        std::condition_variable answered;
        std::vector<Step> steps;
        std::vector<AXUIElement> bars;
        std::vector<Instant> answeredAt;
        std::vector<TimedOutcome> outcomes;
        int probing = 0;
    };
    Work work;
    work.steps.assign(apps.size(), Step::untaken);
    work.bars.resize(apps.size());
    work.answeredAt.resize(apps.size());
    work.outcomes.assign(apps.size(), TimedOutcome{AppOutcome::items({}), Duration{0}});

    // The read expected longest of those that can be taken at `now`, earlier in the plan's order first
    // of equal ones. The rest of a probed read can be taken from the moment its first answer came.
    auto longestTakeable = [&](Instant now) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        Duration longest{0};
        for (std::size_t i : plan.order) {
            Duration expected{0};
            if (work.steps[i] == Step::untaken) {
                expected = plan.expected[i];
            } else if (work.steps[i] == Step::probed && work.answeredAt[i] <= now) {
                // The rest of a probed read is weighed as the probe's time times one plus three
                // per drawn icon, counting at least one icon: a 10 ms probe of an app with 2 icons
                // weighs 70 ms.
                expected = work.outcomes[i].took * (1 + 3 * std::max(plan.icons[i], 1));
            } else {
                continue;
            }
            if (!best || expected > longest) {
                best = i;
                longest = expected;
            }
        }
        return best;
    };
    // The first answer still to come in the caller's future: under the virtual runtime the lanes run one
    // after another, so a lane may find an answer recorded that its own time has not reached yet.
    auto nextAnswer = [&](Instant now) -> std::optional<Instant> {
        std::optional<Instant> next;
        for (std::size_t i = 0; i < apps.size(); ++i) {
            if (work.steps[i] == Step::probed && work.answeredAt[i] > now &&
                (!next || work.answeredAt[i] < *next)) {
                next = work.answeredAt[i];
            }
        }
        return next;
    };

    // One reader's turn: it takes one read, or the rest of one, waiting for a first answer when only
    // those are left, and does nothing once every read is taken. An app takes two turns at most.
    auto turn = [&](std::size_t) {
        Clock& clock = Runtime::current().clock();
        std::unique_lock lock(work.mutex);
        std::size_t i = 0;
        while (true) {
            const Instant now = clock.now();
            if (std::optional<std::size_t> taken = longestTakeable(now)) {
                i = *taken;
                break;
            }
            // When nothing is takeable, the lane spends time up to the next future answer, else
            // waits while a probe runs, else ends its turn having taken nothing.
            if (std::optional<Instant> next = nextAnswer(now)) {
                lock.unlock();
                Runtime::current().spend(*next - now);
                lock.lock();
            } else if (work.probing > 0) {
                work.answered.wait(lock);
            } else {
                return false;
            }
        }
        const Step step = work.steps[i];
        // The step is claimed under the lock so that no other lane takes the same app; an untaken
        // app outside the probe plan is read whole.
        const bool probing = step == Step::untaken && plan.probe[i];
        work.steps[i] = probing ? Step::probing : Step::reading;
        work.probing += probing ? 1 : 0;
        // before is the probe's time for a probed app and zero otherwise; it shortens the read's
        // deadline and adds into took.
        const Duration before = work.outcomes[i].took;
        const AXUIElement bar = work.bars[i];
        lock.unlock();

        const Instant start = clock.now();
        std::optional<std::vector<StatusItemRecord>> records;
        std::optional<AXUIElement> found;
        if (probing) {
            BarProbe probe = probeBar(accessibility_, apps[i]);
            if (const auto* element = std::get_if<AXUIElement>(&probe.value)) {
                found = *element;
            } else {
                records = std::get<std::optional<std::vector<StatusItemRecord>>>(std::move(probe.value));
            }
        } else if (step == Step::probed) {
            // The budget counts the app's own reading time, not the wait for a reader between the steps.
            records = readBar(accessibility_, apps[i], bar, start + kReadBudget - before);
        } else {
            records = readRecords(accessibility_, apps[i]);
        }
        const Instant end = clock.now();

        lock.lock();
        work.outcomes[i].took = before + (end - start);
        // A probe that found the bar records its answer time and waits for a second turn. A probe
        // that returned records, or none, finishes its app in one turn.
        if (found) {
            work.bars[i] = *found;
            work.answeredAt[i] = end;
            work.steps[i] = Step::probed;
        } else {
            work.outcomes[i].outcome =
                records ? AppOutcome::items(std::move(*records)) : AppOutcome::unresponsive();
            work.steps[i] = Step::done;
        }
        if (probing) {
            --work.probing;
            work.answered.notify_all();
        }
        return true;
    };
    // One turn per app plus one per probed app, so the turns match the steps to take.
    std::size_t turns = apps.size();
    for (bool probe : plan.probe) {
        turns += probe ? 1 : 0;
    }
    const int lanes = static_cast<int>(std::min<std::size_t>(apps.size(), kMaxConcurrentReads));
    // The vector only sets how many turns run; each turn picks its app itself rather than by its
    // index.
    parallelMapBlocking(std::vector<std::size_t>(turns), lanes, turn);
    return std::move(work.outcomes);
}

}  // namespace ombrix
