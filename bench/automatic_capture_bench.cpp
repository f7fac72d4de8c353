// The automatic capture over a bar of 10, 20 and 40 app icons on macOS 27, every picture taken by the
// capture job over the simulated Mac: how many glyphs a pass extracts for one icon that changed, and how
// many passes start in a minute while an icon of the bar changes every second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <chrono>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "menubar/drawn_items_reader.h"
#include "menubar/running_application_list.h"
#include "menubar/screen_geometry.h"
#include "pictures/capture_coordinator.h"
#include "pictures/capture_job_runner.h"
#include "pictures/captured_image_provider.h"
#include "pictures/item_image_cache.h"
#include "pictures/menu_bar_capturer.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace automatic_capture_bench {

// One glyph for the one icon that changed is the least a pass can extract.
constexpr double kCapturesPerChangedIconFloor = 1;
// One automatic pass starts in any 15 s: four in a minute.
constexpr double kPassesPerMinuteFloor = 4;
// The minute of the second half of the run: one change per simulated second, sixty changes in all.
constexpr auto kMinute = std::chrono::seconds(60);

// Every bundle identifier here is built by this one function, so the scenario, the pid lookup and
// the item keys stay the same string for icon i.
std::string appID(int i) {
    return "com.example.bar" + std::to_string(i);
}

// Builds one display and one agent app per icon, each with a single item, so a bar of n icons
// should draw exactly n items.
ombrix::SimScenario barOf(int icons) {
    ombrix::SimScenario scenario;
    scenario.version = ombrix::OSVersion{27, 0, 0};
    ombrix::SimDisplaySpec display;
    display.size = ombrix::Size{3008, 1692};
    scenario.displays = {display};
    for (int i = 0; i < icons; ++i) {
        ombrix::SimAppSpec app;
        app.bundleIdentifier = appID(i);
        app.name = "Bar" + std::to_string(i);
        app.kind = ombrix::SimAppKind::agent;
        ombrix::SimItemSpec item;
        // Even icons draw one symbol and odd ones another.
        item.picture.symbol = i % 2 == 0 ? "cloud" : "pencil";
        app.items.push_back(item);
        scenario.apps.push_back(app);
    }
    return scenario;
}

// Readings of the simulated bar as the drawn items show it; an icon that "changes" is given a new
// identifier, so the catalog's reading names an icon the cache has no picture of.
class ChangingBarReadings final : public ombrix::MenuBarCatalog::Readings {
public:
    // Filled by build with one reading per drawn icon; every snapshot handed out by read copies
    // this vector as it stands at that moment.
    std::vector<ombrix::MenuBarItem> items;

    // items must not be empty, since the index is taken modulo its size: with 10 icons, change(37)
    // renames item 7.
    void change(std::size_t index) {
        ombrix::MenuBarItem& item = items[index % items.size()];
        // The counter is incremented before use, so each call gives a discriminator never used
        // before ("id:1", "id:2", …). Changing the same icon twice still yields a key the cache
        // has not seen, and none of them equals the "id:start" that build gives.
        item.id.discriminator = "id:" + std::to_string(++generation_);
    }

    ombrix::BarContext barContext() override { return {}; }
    // Each snapshot is marked stable and stamped with the virtual clock's date, so the catalog
    // gets the items exactly as they stand, without extra re-reads.
    ombrix::Task<ombrix::MenuBarSnapshot> read(ombrix::BarContext) override {
        ombrix::MenuBarSnapshot snapshot;
        snapshot.items = items;
        snapshot.isStable = true;
        snapshot.takenAt = ombrix::Runtime::current().clock().date();
        co_return snapshot;
    }
    // No status windows and no drawn pids are reported: the items vector is the only source the
    // catalog gets.
    ombrix::Task<std::vector<uint32_t>> statusWindowsInBar() override { co_return std::vector<uint32_t>(); }
    ombrix::Task<std::optional<std::vector<pid_t>>> drawnPIDs() override {
        co_return std::optional<std::vector<pid_t>>();
    }

private:
    int generation_ = 0;
};

// The simulated Mac, its catalog and the coordinator, with the jobs' extracted glyphs counted.
struct AutomaticBench {
    // Declared first so it is destroyed last, after the world whose home it holds.
    ombrix::TemporaryFolder home{"ombrix-bench"};
    ombrix::VirtualRuntime runtime;
    std::shared_ptr<ombrix::SimWorld> world;
    std::shared_ptr<ombrix::RunningApplicationList> list;
    std::shared_ptr<ombrix::RunningAppsMonitor> running;
    std::shared_ptr<ombrix::MenuBarCatalog> catalog;
    std::shared_ptr<ChangingBarReadings> readings = std::make_shared<ChangingBarReadings>();
    std::shared_ptr<ombrix::CaptureCoordinator> coordinator;
    // Both counters are raised only in counted, once per finished job, by the job's glyph count.
    int64_t passes = 0;
    int64_t glyphs = 0;

    // Every coordinator job passes through here: it runs the real job runner, then adds one pass
    // and the report's glyph count to the bench. The bench is reached through a raw pointer, so it
    // must outlive every job the coordinator starts.
    static ombrix::Task<ombrix::CaptureCoordinator::Report> counted(
        AutomaticBench* bench, ombrix::CaptureCoordinator::Job job,
        std::shared_ptr<ombrix::MenuBarCapturer> capturer, ombrix::CaptureJobRunner::Services services) {
        ombrix::CaptureCoordinator::Report report =
            co_await ombrix::CaptureJobRunner::runJob(std::move(job), *capturer, std::move(services));
        ++bench->passes;
        bench->glyphs += static_cast<int64_t>(report.glyphs.size());
        co_return report;
    }

    // False when the bar does not show every icon.
    bool build(int icons) {
        // The world is rebuilt from the scenario; runUntilIdle lets the simulated apps launch and
        // draw before the drawn items are read.
        world = ombrix::SimWorld::make(barOf(icons), home.path());
        runtime.runUntilIdle();
        const ombrix::Platform platform = world->platform();
        // If this read returns nothing, the loop below adds no readings and the size check then
        // fails the build.
        std::optional<ombrix::DrawnSnapshot> drawn = ombrix::DrawnItemsReader::read(
            platform.accessibility, *platform.workspace, false, ombrix::DrawnItemsReader::kTimeout);
        // Each app's pid is matched against every drawn item, so an app that drew two items would
        // add two readings and fail the check below.
        for (int i = 0; i < icons && drawn; ++i) {
            const pid_t pid = *world->pidOf(appID(i));
            for (const ombrix::DrawnItem& d : drawn->items) {
                if (d.pid == pid) {
                    ombrix::MenuBarItem item;
                    // Every reading starts with the same discriminator, "id:start"; change
                    // replaces it.
                    item.id = ombrix::MenuBarItemKey{appID(i), "id:start"};
                    item.owner.bundleID = appID(i);
                    item.owner.name = appID(i);
                    item.pid = pid;
                    item.drawnFrame = d.frame;
                    item.appFrame = d.frame;
                    readings->items.push_back(item);
                }
            }
        }
        // Exactly one reading per icon is required: fewer means an icon was not drawn, more means
        // an app drew several.
        if (static_cast<int>(readings->items.size()) != icons) {
            return false;
        }
        const ombrix::OSVersionFlags flags({27, 0});
        list = ombrix::RunningApplicationList::make(platform.workspace);
        list->startObserving();
        running =
            ombrix::RunningAppsMonitor::make(platform.workspace, ombrix::RunningAppsMonitor::sourceOf(list),
                                             {world->ownPID(), "com.velmorn.ombrix"}, flags);
        running->start();
        auto known = ombrix::KnownOwnersStore::make(platform.standardDefaults, platform.application);
        ombrix::MenuBarCatalog::Services catalogServices;
        catalogServices.readings = readings;
        catalogServices.workspace = platform.workspace;
        catalogServices.ownPID = world->ownPID();
        catalog = ombrix::MenuBarCatalog::make(running, known, flags, catalogServices);

        // One cache is shared by the coordinator and the image provider.
        auto cache = std::make_shared<ombrix::ItemImageCache>(std::nullopt);
        auto capturer = std::make_shared<ombrix::MenuBarCapturer>(ombrix::MenuBarCapturer::Services{
            platform.screenCapture, platform.permissions, platform.displays, world->ownPID()});
        ombrix::CaptureJobRunner::Services runner;
        runner.menuBarWindow = {platform.accessibility, platform.workspace, platform.displays};
        // All jobs run on one serial queue.
        runner.queue = std::make_shared<ombrix::SerialQueue>(ombrix::CaptureJobRunner::kQueueLabel);
        ombrix::CaptureCoordinator::Services services;
        services.catalog = catalog;
        services.known = known;
        services.cache = cache;
        services.images = std::make_shared<ombrix::CapturedImageProvider>(
            cache, catalog, std::make_shared<ombrix::AppIconImageProvider>(platform.workspace),
            ombrix::CapturedImageProvider::Services{});
        services.screens = platform.screens;
        services.geometry =
            std::make_shared<ombrix::ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
        services.loginSession = platform.loginSession;
        services.workspace = platform.workspace;
        // Captures this and shares the capturer and runner services across jobs, so each job the
        // coordinator starts is counted through counted.
        services.runJob = [this, capturer, runner](ombrix::CaptureCoordinator::Job job) {
            return counted(this, std::move(job), capturer, runner);
        };
        services.ownPID = world->ownPID();
        coordinator =
            ombrix::CaptureCoordinator::make(std::move(services), ombrix::OSVersionFlags(world->version()));
        // The coordinator is started only after runJob is set; the idle run lets its start-up work
        // finish before the first reading.
        coordinator->start();
        runtime.runUntilIdle();
        return true;
    }

    void read() {
        // The false flag asks the catalog for a full read rather than a layout-only one;
        // runUntilIdle then drains whatever passes that read starts.
        catalog->requestScan("bench", false);
        runtime.runUntilIdle();
    }
};

void BM_AutomaticCapture(benchmark::State& state) {
    const int icons = static_cast<int>(state.range(0));
    double capturesPerChangedIcon = 0;
    double passesPerMinute = 0;
    // Iterations(1) runs this body once, so the counters below hold that single run's figures.
    for (auto _ : state) {
        AutomaticBench bench;
        if (!bench.build(icons)) {
            state.SkipWithError("the scenario does not draw every icon");
            return;
        }
        // The first reading pictures the whole bar.
        bench.read();
        // After the first read there must be exactly one glyph per icon: 20 icons, 20 glyphs.
        if (bench.glyphs != icons) {
            state.SkipWithError("the first pass did not picture every icon");
            return;
        }
        // One icon of the bar changes once the next pass may start.
        bench.runtime.advance(ombrix::CaptureCoordinator::kPassSpacing);
        const int64_t glyphsBefore = bench.glyphs;
        // The middle icon is changed: with 20 icons, item 10.
        bench.readings->change(static_cast<std::size_t>(icons / 2));
        bench.read();
        // Virtual time advances by the drawn settle so the pass started by this reading can finish
        // before its glyphs are counted.
        bench.runtime.advance(ombrix::CaptureCoordinator::kDrawnSettle);
        // Only glyphs added since the change count. A pass that re-pictured only the changed icon
        // gives 1, the floor.
        capturesPerChangedIcon = static_cast<double>(bench.glyphs - glyphsBefore);
        if (capturesPerChangedIcon < 1) {
            state.SkipWithError("the changed icon was not pictured");
            return;
        }

        // An icon changes every second for a minute.
        bench.runtime.advance(ombrix::CaptureCoordinator::kPassSpacing);
        const int64_t passesBefore = bench.passes;
        // Second s changes item s modulo the icon count: with 10 icons each icon changes six
        // times, with 40 the first 20 change twice.
        for (int second = 0; second < kMinute.count(); ++second) {
            bench.readings->change(static_cast<std::size_t>(second));
            bench.read();
            bench.runtime.advance(std::chrono::seconds(1));
        }
        // For example, 4 passes in the minute give a passes_over_allowed of 1.0; values above 1
        // mean more passes than one per 15 s.
        passesPerMinute = static_cast<double>(bench.passes - passesBefore);
    }
    state.counters["icons"] = icons;
    state.counters["captures_per_changed_icon"] = capturesPerChangedIcon / kCapturesPerChangedIconFloor;
    state.counters["passes_per_minute"] = passesPerMinute;
    state.counters["passes_over_allowed"] = passesPerMinute / kPassesPerMinuteFloor;
}

// One run per bar size, reported in milliseconds.
BENCHMARK(BM_AutomaticCapture)->Arg(10)->Arg(20)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace automatic_capture_bench
}  // namespace
