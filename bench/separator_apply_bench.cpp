// What hiding with the divider costs beyond what it must: on simulated Macs with 16 and 40 status items
// (macOS 15 and 26), one apply hides half the apps from a collapsed divider, and another changes which
// half hides under an expanded one. Two ratios, on virtual time:
// - drags_per_crossing: the ⌘-drags and direct moves posted per icon that had to cross the divider
//   (1.0 when every icon crosses with one move);
// - hide_time_over_mandated_waits: the apply's virtual time from its start to its outcome over the
//   waits its path cannot avoid: each settle wait's first look (0.1 s) and, where the wait ran past
//   its first look, 0.15 s of still windows; 148 ms of pacing per ⌘-drag; 58 ms per direct move (53 on
//   macOS 15); and the 0.5 s after an own change when the apply began inside it.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "hiding/hiding_target.h"
#include "menubar/os_version_flags.h"
#include "menubar/own_status_items.h"
#include "platform/hid_state.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/task_registry.h"
#include "runtime/virtual_runtime.h"
#include "separator/moves/separator_drag.h"
#include "separator/separator_bar.h"
#include "separator/separator_mechanism.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {

using namespace ombrix;

constexpr int kItemsPerApp = 2;
constexpr Duration kCommandDragPacing = std::chrono::milliseconds(148);
constexpr Duration kSettleFirstLook = std::chrono::milliseconds(100);
constexpr Duration kSettleStill = std::chrono::milliseconds(150);
constexpr Duration kOwnChangeWait = std::chrono::milliseconds(500);
constexpr uint32_t kTargetWindowField = 51;

Duration directMovePacing(int major) {
    return std::chrono::milliseconds(major < 26 ? 53 : 58);
}

double seconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string bundleOf(int app) {
    return "com.example.app" + std::to_string(app);
}

SimScenario scenario(int major, int items) {
    SimScenario s;
    s.version = OSVersion{major, major < 26 ? 4 : 1, 0};
    s.displays[0].size = Size{2560, 1440};
    for (int app = 0; app < items / kItemsPerApp; ++app) {
        SimAppSpec spec;
        spec.bundleIdentifier = bundleOf(app);
        spec.name = "App" + std::to_string(app);
        spec.kind = SimAppKind::agent;
        for (int i = 0; i < kItemsPerApp; ++i) {
            SimItemSpec item;
            item.autosaveName = "item" + std::to_string(i);
            item.picture.symbol = "circle";
            spec.items.push_back(item);
        }
        s.apps.push_back(spec);
    }
    return s;
}

// One simulated Mac with the program's chevron and divider placed.
class ApplyWorld {
public:
    ApplyWorld(int major, int items) : major_(major), home_("ombrix-bench") {
        world_ = SimWorld::make(scenario(major, items), home_.path());
        platform_ = world_->platform();
        OSVersionFlags::install(world_->version());
        chevron_ = platform_.statusBar->statusItem(24);
        chevron_->setAutosaveName("OmbrixChevron");
        program_->ownStatusItems().setChevronItem(chevron_);
        mechanism_ =
            std::make_shared<SeparatorMechanism>(SeparatorMechanism::environment(platform_, program_));
        mechanism_->install();
        world_->movePointer(Point{700, 700});
        runtime_.advance(std::chrono::seconds(2));
    }
    ~ApplyWorld() {
        mechanism_.reset();
        OSVersionFlags::uninstall();
    }
    ApplyWorld(const ApplyWorld&) = delete;
    ApplyWorld& operator=(const ApplyWorld&) = delete;

    struct Measure {
        int crossings = 0;
        int commandDrags = 0;
        int directMoves = 0;
        Duration elapsed{0};
        Duration mandated{0};
        bool applied = false;
    };

    // Hides the apps with these indexes and measures the apply.
    Measure hide(const std::set<int>& apps) {
        HidingTarget target;
        for (int app : apps) {
            target.hiddenBundleIDs.insert(bundleOf(app));
        }
        target.quietRule = QuietRule::requested;
        Measure m;
        m.crossings = crossings(target.hiddenBundleIDs);
        world_->clearQuartzRecords();
        const Instant start = runtime_.now();
        const std::optional<Instant> lastChange = program_->ownChange().last();
        // Every world's clock starts at the same origin: entries of earlier worlds share these instants.
        const size_t earlierEntries = LogStore::shared().entriesSince(start).size();
        auto outcome = std::make_shared<std::optional<ApplyOutcome>>();
        auto done = std::make_shared<std::optional<Instant>>();
        spawn(mechanism_->apply(target), [outcome, done](ApplyOutcome value) {
            *outcome = value;
            *done = Runtime::current().clock().now();
        });
        for (int step = 0; step < 6000 && !*done; ++step) {
            runtime_.advance(std::chrono::milliseconds(10));
        }
        if (!*done) {
            return m;
        }
        m.applied = (*outcome)->kind == ApplyOutcome::Kind::applied;
        m.elapsed = **done - start;
        countMoves(m);
        m.mandated = m.commandDrags * kCommandDragPacing + m.directMoves * directMovePacing(major_) +
                     settleWaits(start, earlierEntries);
        if (lastChange && start - *lastChange < kOwnChangeWait) {
            m.mandated += kOwnChangeWait - (start - *lastChange);
        }
        runtime_.advance(std::chrono::seconds(2));
        return m;
    }

private:
    std::shared_ptr<ProgramContext> program_ = std::make_shared<ProgramContext>();
    // Icons on the wrong side for the target: hidden (left of the divider) but to show, or the reverse.
    int crossings(const std::set<std::string>& hidden) const {
        const SimScreenState screen = world_->screen();
        double dividerMaxX = 0;
        for (const SimStatusItemView& v : screen.items) {
            if (v.isOwn && v.autosaveName == "OmbrixSeparator") {
                dividerMaxX = v.frame.maxX();
            }
        }
        int count = 0;
        for (const SimStatusItemView& v : screen.items) {
            if (v.isOwn || v.isSystem || !v.ownerBundleIdentifier) {
                continue;
            }
            const bool isHidden = v.frame.midX() < dividerMaxX;
            count += isHidden != hidden.contains(*v.ownerBundleIdentifier) ? 1 : 0;
        }
        return count;
    }

    // ⌘-drags press at the HID tap with Command and no target window; a direct move's press names its
    // window and is posted to several targets at once (one per distinct timestamp).
    void countMoves(Measure& m) const {
        std::set<uint64_t> directPresses;
        for (const SimQuartzRecord& r : world_->quartzRecords()) {
            if (!r.isPost() || r.event.type != HIDEventType::leftMouseDown) {
                continue;
            }
            if (r.event.field(kTargetWindowField) != 0) {
                directPresses.insert(r.event.timestamp);
            } else if (r.tap == QuartzEventTap::hid && (r.event.flags & SimModifier::command)) {
                ++m.commandDrags;
            }
        }
        m.directMoves = static_cast<int>(directPresses.size());
    }

    // The settle waits of the apply's report line: the first look each, and the still windows when the
    // wait ran past its first look.
    static Duration settleWaits(Instant since, size_t skipping) {
        static const std::regex settled("settled (not after )?([0-9]+) ms");
        Duration total{0};
        const std::vector<LogEntry> entries = LogStore::shared().entriesSince(since);
        for (size_t i = skipping; i < entries.size(); ++i) {
            const LogEntry& entry = entries[i];
            if (entry.category != "separator" || entry.message.rfind("apply ", 0) != 0) {
                continue;
            }
            for (auto it = std::sregex_iterator(entry.message.begin(), entry.message.end(), settled);
                 it != std::sregex_iterator(); ++it) {
                const auto ms = std::chrono::milliseconds(std::stoll((*it)[2].str()));
                total += kSettleFirstLook;
                // A wait that ended before a still window could pass was ended by its quick test.
                if (ms >= kSettleFirstLook + kSettleStill) {
                    total += kSettleStill;
                }
            }
        }
        return total;
    }

    int major_;
    VirtualRuntime runtime_;
    TemporaryFolder home_;
    std::shared_ptr<SimWorld> world_;
    Platform platform_;
    std::shared_ptr<StatusItem> chevron_;
    std::shared_ptr<SeparatorMechanism> mechanism_;
};

void report(benchmark::State& state, const std::vector<ApplyWorld::Measure>& measures) {
    int crossings = 0;
    int moves = 0;
    Duration elapsed{0};
    Duration mandated{0};
    int applied = 0;
    for (const ApplyWorld::Measure& m : measures) {
        crossings += m.crossings;
        moves += m.commandDrags + m.directMoves;
        elapsed += m.elapsed;
        mandated += m.mandated;
        applied += m.applied ? 1 : 0;
    }
    state.counters["drags_per_crossing"] = crossings > 0 ? static_cast<double>(moves) / crossings : 0;
    state.counters["hide_time_over_mandated_waits"] =
        mandated > Duration{0} ? seconds(elapsed) / seconds(mandated) : 0;
    state.counters["virtual_s"] = seconds(elapsed);
    state.counters["mandated_s"] = seconds(mandated);
    state.counters["moves"] = moves;
    state.counters["applied"] = applied;
    state.counters["applies"] = static_cast<double>(measures.size());
}

// Half the apps hide from a collapsed divider.
void BM_HideHalfFromCollapsed(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    const int items = static_cast<int>(state.range(1));
    std::vector<ApplyWorld::Measure> measures;
    for (auto _ : state) {
        ApplyWorld world(major, items);
        std::set<int> even;
        for (int app = 0; app < items / kItemsPerApp; app += 2) {
            even.insert(app);
        }
        measures.push_back(world.hide(even));
    }
    report(state, measures);
}

// The other half hides instead, under an expanded divider.
void BM_SwapHalvesUnderExpanded(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    const int items = static_cast<int>(state.range(1));
    std::vector<ApplyWorld::Measure> measures;
    for (auto _ : state) {
        ApplyWorld world(major, items);
        std::set<int> even;
        std::set<int> odd;
        for (int app = 0; app < items / kItemsPerApp; ++app) {
            (app % 2 == 0 ? even : odd).insert(app);
        }
        state.PauseTiming();
        world.hide(even);
        state.ResumeTiming();
        measures.push_back(world.hide(odd));
    }
    report(state, measures);
}

}  // namespace

BENCHMARK(BM_HideHalfFromCollapsed)
    ->ArgsProduct({{15, 26}, {16, 40}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapHalvesUnderExpanded)
    ->ArgsProduct({{15, 26}, {16, 40}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
