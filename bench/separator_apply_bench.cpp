// What hiding with the divider costs beyond what it must: on simulated Macs with 16, 28 and 40 status
// items (macOS 15 and 26), one apply hides half the apps from a collapsed divider, and another changes
// which half hides under an expanded one. On virtual time:
// - drags_per_crossing: the ⌘-drags and direct moves posted per icon that had to cross the divider
//   (1.0 when every icon crosses with one move);
// - hide_time_over_mandated_waits: the apply's time from its start to its outcome over the least the
//   moves its layout needs must take, from the moves' and waits' fixed pacing, not from what the apply
//   did. Every icon on the wrong side needs one move. Under an expanded divider that is a direct move (on
//   macOS 26 a 0.05 s hold and 0.008 s to let go; on macOS 15 0.015 s, 0.008 s and a 0.03 s pointer
//   check) and its landing, seen by two polls 0.01 s apart. Across a collapsed divider it is a ⌘-drag
//   (0.02 s, a 0.04 s hold, six steps of 0.008 s, 0.04 s), and the divider must narrow before and expand
//   after; each icon but the last that crosses moves the narrowed divider's right end, so it is narrowed
//   anew before the next drag. Each change of the divider is followed by a settle wait, whose first look
//   comes 0.1 s after it and which settles at the earliest at the next look, 0.02 s later. An apply
//   begun within 0.5 s of a change of the divider waits out the rest. `excess_per_crossing_ms` is the
//   time beyond all of that, per icon that crossed.
// An apply that does not hold its target, leaves an icon on the wrong side or takes more than 1.1 times
// its floor fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hiding/hiding_target.h"
#include "menubar/os_version_flags.h"
#include "menubar/own_status_items.h"
#include "platform/hid_state.h"
#include "runtime/files.h"
#include "runtime/task_registry.h"
#include "runtime/virtual_runtime.h"
#include "separator/moves/separator_drag.h"
#include "separator/separator_bar.h"
#include "separator/separator_mechanism.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace separator_apply_bench {

using namespace ombrix;

constexpr int kItemsPerApp = 2;
constexpr Duration kSettleFirstLook = std::chrono::milliseconds(100);
constexpr Duration kSettlePoll = std::chrono::milliseconds(20);
// The least a settle wait takes: its first look, and the next one that sees the bar unchanged.
constexpr Duration kSettleLeast = kSettleFirstLook + kSettlePoll;
constexpr Duration kOwnChangeWait = std::chrono::milliseconds(500);
constexpr Duration kLandingPoll = std::chrono::milliseconds(10);
constexpr Duration kCommandDragPacing = std::chrono::milliseconds(20 + 40 + 6 * 8 + 40);
// The divider narrows before the ⌘-drags and expands after them.
constexpr int kDividerChangesAcrossCollapsed = 2;
constexpr uint32_t kTargetWindowField = 51;
// The goal for an apply's time over its floor.
constexpr double kApplyGoal = 1.1;

// The least one direct move takes from its press to the pointer's return.
Duration directMovePacing(int major) {
    return std::chrono::milliseconds(major < 26 ? 15 + 8 + 30 : 50 + 8);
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

std::string describe(const ApplyOutcome& outcome) {
    switch (outcome.kind) {
        case ApplyOutcome::Kind::applied:
            return "applied";
        case ApplyOutcome::Kind::failed:
            return "failed (" + (outcome.error ? outcome.error->logText() : std::string("no error")) + ")";
        case ApplyOutcome::Kind::unchanged:
            return "unchanged";
        case ApplyOutcome::Kind::released:
            return "released";
        case ApplyOutcome::Kind::superseded:
            return "superseded";
        case ApplyOutcome::Kind::postponed:
            return "postponed";
    }
    return "in an unknown way";
}

// One simulated Mac with the program's chevron and divider placed.
class ApplyWorld {
public:
    ApplyWorld(int major, int items) : major_(major), home_("ombrix-bench") {
        world_ = SimWorld::make(scenario(major, items), home_.path());
        platform_ = world_->platform();
        chevron_ = platform_.statusBar->statusItem(24);
        chevron_->setAutosaveName("OmbrixChevron");
        program_->ownStatusItems().setChevronItem(chevron_);
        mechanism_ = std::make_shared<SeparatorMechanism>(
            SeparatorMechanism::environment(platform_, OSVersionFlags(world_->version()), program_));
        mechanism_->install();
        world_->movePointer(Point{700, 700});
        runtime_.advance(std::chrono::seconds(2));
    }
    ~ApplyWorld() { mechanism_.reset(); }
    ApplyWorld(const ApplyWorld&) = delete;
    ApplyWorld& operator=(const ApplyWorld&) = delete;

    struct Measure {
        int crossings = 0;
        // The divider narrowed anew between ⌘-drags.
        int renarrowings = 0;
        int commandDrags = 0;
        int directMoves = 0;
        Duration elapsed{0};
        Duration mandated{0};
        // Empty when the apply held its target and left every icon on its side; else what went wrong.
        std::string failure;
    };

    // Hides the apps with these indexes and measures the apply, which starts with the divider collapsed
    // or expanded.
    Measure hide(const std::set<int>& apps, bool fromCollapsed) {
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
            m.failure = "the apply did not end within a minute";
            return m;
        }
        const ApplyOutcome& result = **outcome;
        if (result.kind != ApplyOutcome::Kind::applied) {
            m.failure = "the apply ended " + describe(result);
            return m;
        }
        m.elapsed = **done - start;
        countMoves(m);
        m.renarrowings = fromCollapsed ? std::max(m.crossings - 1, 0) : 0;
        m.mandated = fromCollapsed ? m.crossings * kCommandDragPacing +
                                         (kDividerChangesAcrossCollapsed + m.renarrowings) * kSettleLeast
                                   : m.crossings * (directMovePacing(major_) + kLandingPoll);
        if (lastChange && start - *lastChange < kOwnChangeWait) {
            m.mandated += kOwnChangeWait - (start - *lastChange);
        }
        runtime_.advance(std::chrono::seconds(2));
        if (int wrong = crossings(target.hiddenBundleIDs); wrong > 0) {
            m.failure = std::to_string(wrong) + " icons are still on the wrong side after the apply";
        }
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

    int major_;
    VirtualRuntime runtime_;
    TemporaryFolder home_;
    std::shared_ptr<SimWorld> world_;
    Platform platform_;
    std::shared_ptr<StatusItem> chevron_;
    std::shared_ptr<SeparatorMechanism> mechanism_;
};

// False, with the benchmark failed, when an apply failed or hid nothing.
bool report(benchmark::State& state, const std::vector<ApplyWorld::Measure>& measures) {
    int crossings = 0;
    int renarrowings = 0;
    int moves = 0;
    Duration elapsed{0};
    Duration mandated{0};
    for (const ApplyWorld::Measure& m : measures) {
        if (!m.failure.empty()) {
            state.SkipWithError(m.failure.c_str());
            return false;
        }
        crossings += m.crossings;
        renarrowings += m.renarrowings;
        moves += m.commandDrags + m.directMoves;
        elapsed += m.elapsed;
        mandated += m.mandated;
    }
    if (crossings == 0 || mandated <= Duration{0}) {
        state.SkipWithError("no icon had to cross the divider");
        return false;
    }
    const double ratio = seconds(elapsed) / seconds(mandated);
    state.counters["drags_per_crossing"] = static_cast<double>(moves) / crossings;
    state.counters["hide_time_over_mandated_waits"] = ratio;
    state.counters["excess_per_crossing_ms"] = seconds(elapsed - mandated) * 1000 / crossings;
    state.counters["renarrowings"] = renarrowings;
    state.counters["virtual_s"] = seconds(elapsed);
    state.counters["mandated_s"] = seconds(mandated);
    state.counters["moves"] = moves;
    state.counters["crossings"] = crossings;
    if (ratio > kApplyGoal) {
        state.SkipWithError("the apply took more than 1.1 times the least its moves and waits take");
        return false;
    }
    if (moves > crossings) {
        state.SkipWithError("the apply moved icons more than once");
        return false;
    }
    return true;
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
        measures.push_back(world.hide(even, true));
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
        const ApplyWorld::Measure first = world.hide(even, true);
        state.ResumeTiming();
        if (!first.failure.empty()) {
            state.SkipWithError(("hiding the first half: " + first.failure).c_str());
            return;
        }
        measures.push_back(world.hide(odd, false));
    }
    report(state, measures);
}

BENCHMARK(BM_HideHalfFromCollapsed)
    ->ArgsProduct({{15, 26}, {16, 28, 40}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapHalvesUnderExpanded)
    ->ArgsProduct({{15, 26}, {16, 28, 40}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace separator_apply_bench
}  // namespace
