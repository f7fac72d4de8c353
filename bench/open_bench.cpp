// Opening a hidden icon's menu, as a click on its cell in the panel asks the program's opener: the virtual
// time from the request to the opened outcome, against what the path it took must wait for by design.
// Below macOS 27 that is the direct move's own pacing, the landing poll, the 100 ms the press waits after
// the landing, and the app's own menu delay (the open is asked with no mouse button just gone up, so the
// peek's 0.3 s quiet after one does not apply); on
// macOS 27 the app's menu delay, plus, when the icon is shown alone first, the simulated Mac's delay in
// drawing an icon a lease lets show and the 30 ms of the second agreeing look at its frame. On 27 one, two
// and ten apps are hidden: with one, the lease lifts the only restriction; with more, a new restriction
// replaces the one that hid it. What is set against the floor is when the menu shows on the simulated
// screen, as the person sees it (`menu_shown_ms`): an app whose menu comes after the 600 ms a press waits
// for it is seen by the opener only at a later look, which the person does not wait for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "app/watchdog.h"
#include "host/quiet_watchdog.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "opening/item_opener.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/task.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_restriction_switches.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace open_bench {

using ombrix::Duration;
using ombrix::milliseconds;
using ombrix::seconds;

constexpr const char* kOpenedApp = "com.example.weatherdrop";
constexpr const char* kOwnDomain = "com.velmorn.ombrix";
constexpr const char* kHiddenOwnersKey = "ox.hiddenOwners";
constexpr Duration kSettle = seconds(30);
constexpr Duration kOpenLimit = seconds(20);
// Where the person clicks to close a menu, and how long the icon then takes to hide again.
constexpr ombrix::Point kElsewhere{700, 500};
constexpr Duration kUntilHiddenAgain = seconds(10);
// What the paths wait for by design. Below 27: a direct move's pacing (macOS 15: the press under the shield,
// the release and the look at the pointer after it; 26: the press held, then the release), one landing poll
// and the press after the landing. On 27: the second agreeing poll of an icon shown alone.
constexpr Duration kDirectMoveUnderShield = milliseconds(15 + 8 + 30);
constexpr Duration kDirectMove = milliseconds(50 + 8);
constexpr Duration kLandingPoll = milliseconds(10);
constexpr Duration kAfterLanding = milliseconds(100);
constexpr Duration kSecondAgreeingPoll = milliseconds(30);
// No floor below one frame at 60 Hz: an icon pressed in place whose menu shows at once mandates nothing.
constexpr double kOneFrameMs = 1000.0 / 60;
// Each path within 10 % of what it must wait for.
constexpr double kGoal = 1.1;

// WeatherDrop, hidden in the program's defaults as the settings store it with `hidden` - 1 other apps,
// and a neighbour.
ombrix::SimScenario openingScenario(int major, Duration menuDelay, int hidden) {
    ombrix::SimScenario scenario;
    scenario.version = ombrix::OSVersion{major, 0, 0};
    ombrix::SimDisplaySpec display;
    display.size = ombrix::Size{1440, 900};
    display.scale = 2;
    scenario.displays = {display};
    for (const auto& [bundleID, name, title] : {std::tuple{kOpenedApp, "WeatherDrop", "72°"},
                                                std::tuple{"com.example.tallytime", "Tallytime", "0:25"}}) {
        ombrix::SimAppSpec app;
        app.bundleIdentifier = bundleID;
        app.name = name;
        app.kind = ombrix::SimAppKind::agent;
        ombrix::SimItemSpec item;
        item.title = title;
        item.menu = {"Today", "Tomorrow"};
        if (std::string(bundleID) == kOpenedApp) {
            item.menuDelay = menuDelay;
        }
        app.items.push_back(item);
        scenario.apps.push_back(app);
    }
    ombrix::PropertyListArray hiddenOwners{ombrix::PropertyListValue(kOpenedApp)};
    for (int i = 1; i < hidden; ++i) {
        ombrix::SimAppSpec app;
        app.bundleIdentifier = "com.example.hidden" + std::to_string(i);
        app.name = "Hidden" + std::to_string(i);
        app.kind = ombrix::SimAppKind::agent;
        ombrix::SimItemSpec item;
        item.picture.symbol = "circle";
        app.items.push_back(item);
        scenario.apps.push_back(app);
        hiddenOwners.push_back(ombrix::PropertyListValue(*app.bundleIdentifier));
    }
    scenario.domains.push_back({kOwnDomain, kHiddenOwnersKey, std::move(hiddenOwners)});
    return scenario;
}

// One open of the item as a click on its panel cell asks: when it began and answered, its outcome, and
// where the peek beside the chevron landed (below macOS 27), as the hiding controller confirmed it; none
// when it did not open in time.
struct Opened {
    ombrix::Instant began;
    ombrix::Instant answeredAt;
    std::optional<ombrix::Instant> menuShownAt;
    ombrix::ItemOpener::OpenOutcome outcome;
    std::optional<ombrix::Instant> landedAt;
};

// A menu of the app of `pid` is on the simulated screen.
bool showsMenuOf(const ombrix::SimWorld& world, pid_t pid) {
    const ombrix::SimScreenState screen = world.screen();
    return std::any_of(screen.windows.begin(), screen.windows.end(), [pid](const ombrix::SimWindowView& w) {
        return w.kind == ombrix::SimWindowKind::menu && w.ownerPID == pid && w.isOnScreen;
    });
}

std::optional<Opened> openOnce(ombrix::VirtualRuntime& runtime, const ombrix::SimWorld& world,
                               ombrix::AppEnvironment& environment, const ombrix::MenuBarItem& item) {
    Opened opened;
    opened.began = runtime.now();
    auto outcome = std::make_shared<std::optional<ombrix::ItemOpener::OpenOutcome>>();
    ombrix::TaskHandle open =
        ombrix::spawn(environment.opener()->open(item, ombrix::ItemOpener::Action::primary, false),
                      [outcome](ombrix::ItemOpener::OpenOutcome answer) { *outcome = std::move(answer); });
    while (!outcome->has_value() && runtime.now() - opened.began < kOpenLimit) {
        runtime.advance(milliseconds(1));
        if (!opened.menuShownAt && showsMenuOf(world, item.pid)) {
            opened.menuShownAt = runtime.now();
        }
        const auto& peek = environment.hiding()->peek();
        if (!opened.landedAt && peek && peek->result && peek->result->landing) {
            opened.landedAt = peek->result->landing->at;
        }
    }
    if (!outcome->has_value() || (*outcome)->kind != ombrix::ItemOpener::OpenOutcome::Kind::opened) {
        return std::nullopt;
    }
    opened.answeredAt = runtime.now();
    opened.outcome = **outcome;
    return opened;
}

// macOS `major`, an app whose menu shows `range(1)` ms after a press (0: a typical app; 900: a slow one),
// opened with the style `range(2)` (1: the icon shown alone in the bar first, on macOS 27), with
// `range(3)` apps hidden.
void BM_OpenHiddenIcon(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    const Duration menuDelay = milliseconds(state.range(1));
    const bool shownAlone = state.range(2) != 0;
    const int hidden = static_cast<int>(state.range(3));
    ombrix::render::initialize();
    const ombrix::SimScenario scenario = openingScenario(major, menuDelay, hidden);
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-bench");
        ombrix::VirtualRuntime runtime;
        auto world = ombrix::SimWorld::make(scenario, home.path());
        ombrix::Platform platform = world->platform();
        const ombrix::OSVersionFlags flags = ombrix::OSVersionFlags::of(*platform.operatingSystem);
        auto context = std::make_shared<ombrix::ProgramContext>();
        std::shared_ptr<ombrix::AppDelegate> program = ombrix::OmbrixMain::start(
            platform, ombrix::AppProcess::makeSharedMechanism(platform, flags, context),
            ombrix::quietWatchdog(), context);
        world->launchOwnApplication();
        runtime.advance(kSettle);
        const std::shared_ptr<ombrix::AppEnvironment> environment = program->process()->environment;
        if (!environment) {
            state.SkipWithError("the program did not build its environment");
            return;
        }
        std::optional<ombrix::MenuBarItem> item;
        for (const ombrix::MenuBarItem& listed : environment->catalog()->snapshot().items) {
            if (listed.owner.bundleID == kOpenedApp) {
                item = listed;
            }
        }
        if (!item) {
            state.SkipWithError("the catalog does not list the hidden app");
            return;
        }

        // On 27 an icon is pressed in place once it was shown alone before and still reports that
        // frame: a first open shows it alone, a click elsewhere closes its menu and the icon hides again.
        const bool pressesInPlace = major >= 27 && !shownAlone;
        std::optional<Opened> opened = openOnce(runtime, *world, *environment, *item);
        if (opened && pressesInPlace) {
            world->click(kElsewhere, ombrix::SimMouseButton::left);
            runtime.advance(kUntilHiddenAgain);
            opened = openOnce(runtime, *world, *environment, *item);
        }
        if (!opened || !opened->menuShownAt) {
            state.SkipWithError("the hidden icon's menu did not open");
            return;
        }
        if (major >= 27 && environment->opener()->lastOpenWasPlaced() == pressesInPlace) {
            state.SkipWithError(pressesInPlace ? "the icon was shown alone again"
                                               : "the icon was not shown alone");
            return;
        }
        const ombrix::Instant began = opened->began;
        const std::optional<ombrix::Instant> landedAt = opened->landedAt;
        const std::optional<ombrix::ItemOpener::OpenOutcome> outcome = opened->outcome;
        runtime.runUntilIdle();
        const double took = ombrix::toSeconds(opened->answeredAt - began) * 1000;
        const double shown = ombrix::toSeconds(*opened->menuShownAt - began) * 1000;

        Duration mandated = menuDelay;
        if (major < 27) {
            if (!landedAt) {
                state.SkipWithError("the icon was not shown beside the chevron");
                return;
            }
            mandated += (major < 26 ? kDirectMoveUnderShield : kDirectMove) + kLandingPoll + kAfterLanding;
        } else if (environment->opener()->lastOpenWasPlaced()) {
            // The simulated Mac draws the icon once the agent redraws after the only restriction ended, or
            // once the newer restriction that allows it is in force and its draw delay passed.
            const ombrix::SimRestrictionSwitches& restriction = world->restrictionSwitches();
            mandated += (hidden == 1 ? restriction.redrawDelay
                                     : restriction.completionDelay + restriction.allowedDrawDelay) +
                        kSecondAgreeingPoll;
        }
        const double mandatedMs = ombrix::toSeconds(mandated) * 1000;
        const double ratio = shown / std::max(mandatedMs, kOneFrameMs);
        // The opener's answer, which may come at a look after the menu showed.
        state.counters["time_to_menu_ms"] = took;
        state.counters["menu_shown_ms"] = shown;
        state.counters["mandated_ms"] = mandatedMs;
        state.counters["ratio_to_mandated"] = ratio;
        state.counters["strategy"] = static_cast<double>(outcome->strategy);
        if (landedAt) {
            state.counters["landed_ms"] = ombrix::toSeconds(*landedAt - began) * 1000;
        }
        if (ratio > kGoal) {
            const std::string why = "the menu showed after " + std::to_string(shown) +
                                    " ms, more than 10 % over the " + std::to_string(mandatedMs) +
                                    " ms its path must wait";
            state.SkipWithError(why.c_str());
            return;
        }
        environment->opener()->cancel();
        program.reset();
        runtime.runUntilIdle();
    }
}

BENCHMARK(BM_OpenHiddenIcon)
    ->ArgNames({"macos", "menu_delay_ms", "shown_alone", "hidden_apps"})
    ->Args({15, 0, 0, 1})
    ->Args({15, 900, 0, 1})
    ->Args({26, 0, 0, 1})
    ->Args({26, 900, 0, 1})
    ->Args({27, 0, 1, 1})
    ->Args({27, 900, 1, 1})
    ->Args({27, 0, 0, 1})
    ->Args({27, 900, 0, 1})
    ->Args({27, 0, 1, 2})
    ->Args({27, 0, 0, 2})
    ->Args({27, 0, 1, 10})
    ->Args({27, 0, 0, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace open_bench
}  // namespace
