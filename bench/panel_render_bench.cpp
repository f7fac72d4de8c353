// The panel's benchmarks over a simulated Mac whose catalog reads one fixed reading and whose hiding
// mechanism hides nothing, so only the panel's own work is measured, each against one frame at 60 Hz:
// - the panel model's rebuild on Macs with 10, 50 and 100 hidden apps: the CPU time of one rebuild of
//   every cell from the catalog's snapshot, the preferences and the hiding state (the panel rebuilds
//   before every opening and after every change it observes, and a rebuild longer than a frame shows as a
//   stutter);
// - the panel's root view over 50 hidden apps at scale 2, as a grid of item cells (argument 0), as a
//   list of rows (argument 1) and as a fixed 5 × 4 grid that pages, with its page bar (argument 2): the
//   CPU time of its first frame (building the view graph, laying it out and painting the whole picture),
//   and the render that follows one change (one cell's notification dot switched on: the model rebuilds,
//   the graph re-renders and repaints what changed): its CPU time as a share of one frame, and the view
//   bodies it re-ran against the bodies of the changed cell's own views, counted in the view tree. The
//   change must re-run the changed cell's views and no other's: it fails when it re-runs more than twice
//   the cell's own bodies, and the paged panel fails without its page bar.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "config/bar_order_memory.h"
#include "config/panel_config.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "notifications/notification_monitor.h"
#include "panel/item_cell_view.h"
#include "panel/overflow_panel_view.h"
#include "panel/panel_list_view.h"
#include "panel/panel_page_bar.h"
#include "panel/panel_view_model.h"
#include "pictures/item_image_provider.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario_presets.h"
#include "sim/sim_world.h"
#include "ui/view_graph.h"

namespace {
namespace panel_render_bench {

using namespace ombrix;
using Clock = std::chrono::steady_clock;

// One frame at 60 Hz, in seconds.
constexpr double kFrame = 1.0 / 60.0;
// A change to one cell may re-run at most this many times the bodies of that cell's own views.
constexpr double kBodiesGoal = 2;

// Hands out one fixed reading of the bar.
class FixedReadings final : public MenuBarCatalog::Readings {
public:
    explicit FixedReadings(MenuBarSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    BarContext barContext() override { return {}; }
    Task<MenuBarSnapshot> read(BarContext) override { co_return snapshot_; }
    Task<std::vector<uint32_t>> statusWindowsInBar() override { co_return std::vector<uint32_t>{}; }
    Task<std::optional<std::vector<pid_t>>> drawnPIDs() override { co_return std::nullopt; }

private:
    MenuBarSnapshot snapshot_;
};

// Hides nothing itself: the rebuild reads only the controller's state.
class IdleMechanism final : public HidingMechanism {
public:
    std::string name() const override { return "idle"; }
    std::optional<std::string> availabilityProblem() const override { return std::nullopt; }
    bool isEngaged() const override { return false; }
    bool isStopLatched() const override { return false; }
    Task<ApplyOutcome> apply(HidingTarget) override { co_return ApplyOutcome{}; }
    bool holds(const HidingTarget&) const override { return false; }
    void release(ReleaseReason) override {}
    void clearStopLatch() override {}
    void install() override {}
    Task<OwnIconAnswer> ownIconProblem() override { co_return OwnIconAnswer::drawn(); }
    std::vector<std::string> diagnosticLines() const override { return {}; }
    void barMayHaveChanged(BarChange) override {}
};

class PanelBenchModel {
public:
    // `adjust` may add services before the model is made.
    explicit PanelBenchModel(int hidden,
                             const std::function<void(PanelViewModel::Services&)>& adjust = nullptr) {
        world = SimWorld::make(SimScenarioPresets::crowdedMac(OSVersion{26, 4, 0}, 1, hidden, hidden),
                               home.path());
        Platform platform = world->platform();
        const OSVersionFlags flags = OSVersionFlags::of(*platform.operatingSystem);

        MenuBarSnapshot snapshot;
        snapshot.isStable = true;
        double x = 0;
        for (const RunningApplicationRef& app : platform.workspace->runningApplications()) {
            const std::optional<std::string> bundleID = app->bundleIdentifier();
            if (!bundleID || app->processIdentifier() == world->ownPID() ||
                !bundleID->starts_with("com.example.app")) {
                continue;
            }
            MenuBarItem item;
            item.owner.bundleID = bundleID;
            item.owner.name = app->localizedName().value_or(*bundleID);
            item.owner.bundlePath = app->bundlePath();
            item.owner.location = InstallLocation::applications;
            item.id = MenuBarItemKey{*bundleID, "idx:0"};
            item.pid = app->processIdentifier();
            item.drawnFrame = Rect(x += 24, 0, 22, 24);
            snapshot.items.push_back(item);
            owners.insert(*bundleID);
        }

        list = RunningApplicationList::make(platform.workspace);
        list->startObserving();
        running = RunningAppsMonitor::make(platform.workspace, RunningAppsMonitor::sourceOf(list),
                                           {world->ownPID(), "com.velmorn.ombrix"}, flags);
        running->start();
        known = KnownOwnersStore::make(platform.standardDefaults, platform.application);
        MenuBarCatalog::Services catalogServices;
        catalogServices.readings = std::make_shared<FixedReadings>(snapshot);
        catalogServices.workspace = platform.workspace;
        catalogServices.ownPID = world->ownPID();
        catalog = MenuBarCatalog::make(running, known, flags, catalogServices);
        catalog->requestScan("bench", false);
        preferences = std::make_shared<Preferences>(platform.standardDefaults, flags);
        preferences->setHiddenOwnerIDs(owners);
        HidingController::Services hidingServices;
        hidingServices.mechanism = std::make_shared<IdleMechanism>();
        hiding = HidingController::make(catalog, preferences, known, running, nullptr, flags, hidingServices);

        PanelViewModel::Services services;
        services.catalog = catalog;
        services.hiding = hiding;
        services.preferences = preferences;
        services.images = std::make_shared<AppIconImageProvider>(platform.workspace);
        services.barOrder = std::make_shared<BarOrderMemory>(platform.standardDefaults);
        services.renderer =
            std::make_shared<CustomIconRenderer>(CustomIconRenderer::Services::from(platform));
        services.tilePictures = std::make_shared<SystemItemTile::Pictures>();
        services.appInfos = std::make_shared<PanelOwners::AppInfoCache>();
        services.workspace = platform.workspace;
        services.application = platform.application;
        services.processes = platform.processes;
        services.symbols = platform.symbols;
        if (adjust) {
            adjust(services);
        }
        model = PanelViewModel::make(services, flags);
        runtime.runUntilIdle();
    }

    // The model holds one cell per hidden app.
    bool isComplete(int hidden) const {
        return model->orderedCells().size() == owners.size() &&
               owners.size() == static_cast<std::size_t>(hidden);
    }

    TemporaryFolder home{"ombrix-bench"};
    VirtualRuntime runtime;
    std::shared_ptr<SimWorld> world;
    std::set<std::string> owners;
    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<RunningAppsMonitor> running;
    std::shared_ptr<KnownOwnersStore> known;
    std::shared_ptr<MenuBarCatalog> catalog;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<HidingController> hiding;
    std::shared_ptr<PanelViewModel> model;
};

// One rebuild of a panel of `hidden` apps, each with one icon in the bar.
void BM_PanelRebuild(benchmark::State& state) {
    const int hidden = static_cast<int>(state.range(0));
    PanelBenchModel panel(hidden);
    if (!panel.isComplete(hidden)) {
        state.SkipWithError("the panel does not hold one cell per hidden app");
        return;
    }
    const std::shared_ptr<PanelViewModel>& model = panel.model;
    VirtualRuntime& runtime = panel.runtime;

    Clock::duration total{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        model->rebuild();
        total += Clock::now() - start;
    }
    runtime.runUntilIdle();
    state.counters["cells"] = static_cast<double>(model->orderedCells().size());
    state.counters["frame_ratio"] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations()) / kFrame;
}
BENCHMARK(BM_PanelRebuild)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

constexpr int kHidden = 50;
constexpr double kScale = 2;

// The paged panel's page: 20 cells, so 50 cells and the add cell take three pages.
constexpr int64_t kPageColumns = 5;
constexpr int64_t kPageRows = 4;

struct RenderedPanel {
    // Made once the panel's runtime runs; let go before the runtime goes.
    std::shared_ptr<NotificationMonitor> notifications;
    PanelBenchModel panel{kHidden, [this](PanelViewModel::Services& services) {
                              notifications = std::make_shared<NotificationMonitor>();
                              services.notifications = notifications;
                          }};

    enum class Style { grid, list, pages };

    explicit RenderedPanel(Style style) {
        if (style == Style::list) {
            panel.preferences->editPanelConfig(
                [](PanelConfig& config) { config.layout.style = PanelStyle::list; });
        } else if (style == Style::pages) {
            panel.preferences->editPanelConfig([](PanelConfig& config) {
                config.layout.fixedGrid = GridShape{kPageColumns, kPageRows};
                config.layout.overflow = PanelOverflow::pages;
            });
        }
        panel.runtime.runUntilIdle();
    }
    explicit RenderedPanel(int64_t argument) : RenderedPanel(static_cast<Style>(argument)) {}
    RenderedPanel(const RenderedPanel&) = delete;
    RenderedPanel& operator=(const RenderedPanel&) = delete;
    ~RenderedPanel() { notifications.reset(); }

    // What makes the measured panel wrong: cells missing, or a paged grid without its page bar.
    std::optional<std::string> fault() const {
        if (!panel.isComplete(kHidden)) {
            return "the panel does not hold one cell per hidden app";
        }
        if (panel.model->plan().pageBar > 0 && !graph()->root().find<PanelPageBar>()) {
            return "the paged panel shows no page bar";
        }
        return std::nullopt;
    }

    std::unique_ptr<ui::ViewGraph> graph() const {
        return std::make_unique<ui::ViewGraph>(
            OverflowPanelView{.model = panel.model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
            ui::ViewGraph::Options{.size = panel.model->preferredSize(), .scale = kScale});
    }
};

// The bodies of the views that draw `owner`'s cell, as a grid cell or a list row; none when no view does.
std::size_t cellBodies(const ui::ViewGraph& graph, const std::string& owner) {
    std::size_t bodies = 0;
    for (const ui::ViewNode& node : graph.root().findAll<ItemCellView>()) {
        bodies += node.value<ItemCellView>()->cell.peek().ownerID == owner ? node.bodyCount() : 0;
    }
    for (const ui::ViewNode& node : graph.root().findAll<PanelListRow>()) {
        bodies += node.value<PanelListRow>()->cell.peek().ownerID == owner ? node.bodyCount() : 0;
    }
    return bodies;
}

// The seconds of one first frame: a new graph of the root view, painted whole.
double firstFrame(const RenderedPanel& rendered) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<ui::ViewGraph> graph = rendered.graph();
    benchmark::DoNotOptimize(graph->image());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PanelFirstFrame(benchmark::State& state) {
    RenderedPanel rendered(state.range(0));
    if (std::optional<std::string> fault = rendered.fault()) {
        state.SkipWithError(fault->c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        total += firstFrame(rendered);
    }
    const double first = total / static_cast<double>(state.iterations());
    state.counters["cells"] = static_cast<double>(rendered.panel.model->cells().size());
    state.counters["pages"] = static_cast<double>(rendered.panel.model->plan().pageCount);
    state.counters["first_frame_ms"] = first * 1000;
    state.counters["frame_budget_ratio"] = first / kFrame;
}
BENCHMARK(BM_PanelFirstFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PanelRerenderAfterOneChange(benchmark::State& state) {
    RenderedPanel rendered(state.range(0));
    if (std::optional<std::string> fault = rendered.fault()) {
        state.SkipWithError(fault->c_str());
        return;
    }
    const std::string owner = *rendered.panel.owners.begin();
    double first = 0;
    constexpr int kFirstFrames = 5;
    for (int i = 0; i < kFirstFrames; ++i) {
        first += firstFrame(rendered);
    }
    first /= kFirstFrames;

    std::unique_ptr<ui::ViewGraph> graph = rendered.graph();
    graph->image();
    // What the first frame set off (a pager taking its page as it appears) runs before any change.
    rendered.panel.runtime.runUntilIdle();
    graph->update();
    graph->image();
    const std::size_t floor = cellBodies(*graph, owner);
    if (floor == 0) {
        state.SkipWithError("no view draws the changed cell");
        return;
    }
    bool on = false;
    double total = 0;
    std::size_t bodies = 0;
    for (auto _ : state) {
        on = !on;
        rendered.notifications->setState(
            owner, on ? std::optional(OwnerNotificationState{DockBadge{1, false}, Date(), std::nullopt})
                      : std::nullopt);
        const std::size_t bodiesBefore = graph->statistics().bodiesRun;
        const Clock::time_point start = Clock::now();
        rendered.panel.runtime.runUntilIdle();
        graph->update();
        benchmark::DoNotOptimize(graph->image());
        total += std::chrono::duration<double>(Clock::now() - start).count();
        bodies = std::max(bodies, graph->statistics().bodiesRun - bodiesBefore);
    }
    if (!rendered.panel.model->showsNotifications(owner) && on) {
        state.SkipWithError("the change did not reach the panel");
        return;
    }
    const double rerender = total / static_cast<double>(state.iterations());
    state.counters["bodies_per_change"] = static_cast<double>(bodies);
    state.counters["cell_bodies"] = static_cast<double>(floor);
    state.counters["bodies_over_cell"] = static_cast<double>(bodies) / static_cast<double>(floor);
    state.counters["rerender_ms"] = rerender * 1000;
    state.counters["share_of_a_frame"] = rerender / kFrame;
    state.counters["first_frame_ms"] = first * 1000;
    if (static_cast<double>(bodies) > kBodiesGoal * static_cast<double>(floor)) {
        state.SkipWithError("one cell's change re-ran more than twice the bodies of that cell's views");
        return;
    }
}
BENCHMARK(BM_PanelRerenderAfterOneChange)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace panel_render_bench
}  // namespace
