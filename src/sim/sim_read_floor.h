// What reading the apps' status items must cost at the least, worked out from the simulated Mac's answer
// times and the scanner's fixed rules alone, never from timings the scanner makes, for benchmarks to
// divide by. Each app's read costs
// the messages it needs (one for an app without items, two plus three per item for an app with items)
// times the app's answer time, or one messaging timeout when the app does not answer in time; apps are
// skipped and given timeouts by the scanner's back-off and timeout rules; n lanes cannot beat the slowest
// single read, nor the sum of all reads shared evenly.
#pragma once

#include <sys/types.h>
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/clock.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace ombrix::SimReadFloor {

// The messaging timeouts: apps drawn in the bar or known to have items, and every other app.
inline constexpr Duration kKnownAppTimeout = seconds(0.25);
inline constexpr Duration kUnknownAppTimeout = seconds(0.1);
// Scans skipped after an app neither drawn nor known to have items times out: 3, doubling, at most 64.
inline constexpr int kFirstBackOff = 3;
inline constexpr int kMaxBackOff = 64;
// At most this many apps are read at once.
inline constexpr int kReadLanes = 8;

// How one running app answers (every message at the same speed; per-attribute answer times are not
// modelled).
struct ModelApp {
    pid_t pid = 0;
    Duration latency{0};
    bool hung = false;
    int items = 0;
    bool drawn = false;  // the scan is told it has an icon drawn

    bool answersWithin(Duration timeout) const { return !hung && latency <= timeout; }
    int messages(Duration timeout) const { return !answersWithin(timeout) || items == 0 ? 1 : 2 + 3 * items; }
    Duration read(Duration timeout) const {
        return answersWithin(timeout) ? messages(timeout) * latency : timeout;
    }
};

// The running apps with these pids and bundle identifiers, in this order, as `scenario` says they answer
// (an app it does not describe, such as the system's own processes, answers at once), each with the items
// `world` shows for it; `drawn` are the pids the scan is told have an icon drawn.
inline std::vector<ModelApp> modelApps(
    const SimScenario& scenario, const SimWorld& world,
    const std::vector<std::pair<pid_t, std::optional<std::string>>>& running, const std::set<pid_t>& drawn) {
    std::map<pid_t, int> items;
    for (const SimStatusItemView& item : world.screen().items) {
        if (!item.isOwn) {
            ++items[item.ownerPID];
        }
    }
    std::vector<ModelApp> apps;
    for (const auto& [pid, bundleID] : running) {
        ModelApp app{pid, Duration{0}, false, items[pid], drawn.contains(pid)};
        for (const SimAppSpec& spec : scenario.apps) {
            if (bundleID && spec.bundleIdentifier == bundleID) {
                app.latency = spec.accessibility.latency;
                app.hung = spec.accessibility.hung;
            }
        }
        apps.push_back(app);
    }
    return apps;
}

// What no dealing of `reads` to `lanes` lanes can beat: the longest read, and the total shared evenly.
inline Duration floorOf(const std::vector<Duration>& reads, int lanes = kReadLanes) {
    Duration total{0};
    Duration longest{0};
    for (Duration d : reads) {
        total += d;
        longest = std::max(longest, d);
    }
    return std::max(longest, total / lanes);
}

// One scan as the rules make it.
struct ModelScan {
    Duration floor{0};
    size_t reads = 0;
    uint64_t messages = 0;
    size_t appsWithItems = 0;  // apps that answer with items
};

// Consecutive scans of the same apps, following which apps the rules read and with which timeout.
class ScanModel {
public:
    explicit ScanModel(std::vector<ModelApp> apps) : apps_(std::move(apps)) {}

    ModelScan next() {
        std::vector<Duration> reads;
        ModelScan scan;
        for (const ModelApp& app : apps_) {
            if (app.drawn) {
                backOff_.erase(app.pid);
                streak_.erase(app.pid);
            } else if (auto it = backOff_.find(app.pid); it != backOff_.end()) {
                if (--it->second < 1) {
                    backOff_.erase(it);
                }
                continue;
            }
            const bool known = withItems_.contains(app.pid);
            const Duration timeout = app.drawn || known ? kKnownAppTimeout : kUnknownAppTimeout;
            reads.push_back(app.read(timeout));
            scan.messages += static_cast<uint64_t>(app.messages(timeout));
            if (app.answersWithin(timeout)) {
                streak_.erase(app.pid);
                if (app.items > 0) {
                    withItems_.insert(app.pid);
                    ++scan.appsWithItems;
                }
            } else if (!known && !app.drawn) {
                int& streak = streak_[app.pid];
                backOff_[app.pid] = std::min(kFirstBackOff << std::min(streak, 6), kMaxBackOff);
                ++streak;
            }
        }
        scan.reads = reads.size();
        scan.floor = floorOf(reads);
        return scan;
    }

private:
    std::vector<ModelApp> apps_;
    std::map<pid_t, int> backOff_;
    std::map<pid_t, int> streak_;
    std::set<pid_t> withItems_;
};

}  // namespace ombrix::SimReadFloor
