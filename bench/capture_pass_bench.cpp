// The menu-bar-window pass over 10, 20 and 40 app icons on a Mac of macOS 27 with two displays: how many
// pictures it takes per display that shows a target, and how often it walks the menu bar agent's tree.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "menubar/drawn_items_reader.h"
#include "menubar/screen_geometry.h"
#include "pictures/capture_coordinator.h"
#include "pictures/glyph_fingerprint.h"
#include "pictures/menu_bar_capturer.h"
#include "pictures/menu_bar_window_pass.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace {
namespace capture_pass_bench {

// One picture of each display that shows a target is the least the pass can take.
constexpr double kShotsPerDisplayFloor = 1;
// The pass reads the agent's items before the pictures and after them, to tell a moved icon, and its
// wrappers before and after, for the crop rules: four walks of its tree.
constexpr double kAgentReadsFloor = 4;

// Counts the walks of the agent's tree: every walk starts by reading the agent's bar windows.
class AgentWalkCounter final : public ombrix::Accessibility {
public:
    // Forwards every call to inner and changes none of them; it only counts the calls that read
    // the agent's windows.
    AgentWalkCounter(std::shared_ptr<ombrix::Accessibility> inner, pid_t agent)
        : inner_(std::move(inner)), agent_(agent) {}

    int64_t walks() const { return walks_; }

    bool isProcessTrusted() const override { return inner_->isProcessTrusted(); }
    bool isProcessTrustedWithOptions(bool prompt) override {
        return inner_->isProcessTrustedWithOptions(prompt);
    }
    ombrix::AXUIElement createApplication(pid_t pid) override { return inner_->createApplication(pid); }
    ombrix::AXUIElement createSystemWide() override { return inner_->createSystemWide(); }
    std::optional<pid_t> pid(ombrix::AXUIElement element) const override { return inner_->pid(element); }
    ombrix::AXError setMessagingTimeout(ombrix::AXUIElement element, float seconds) override {
        return inner_->setMessagingTimeout(element, seconds);
    }
    ombrix::AXCopyResult copyAttributeValue(ombrix::AXUIElement element,
                                            const std::string& attribute) override {
        // Only an AXWindows read on an element of the agent's pid counts as a walk; an element
        // whose pid is unknown never matches.
        if (attribute == "AXWindows" && inner_->pid(element) == agent_) {
            ++walks_;
        }
        return inner_->copyAttributeValue(element, attribute);
    }
    ombrix::AXCopyResult copyMultipleAttributeValues(ombrix::AXUIElement element,
                                                     const std::vector<std::string>& attributes,
                                                     bool stopOnError) override {
        return inner_->copyMultipleAttributeValues(element, attributes, stopOnError);
    }
    ombrix::AXCopyResult copyActionNames(ombrix::AXUIElement element) override {
        return inner_->copyActionNames(element);
    }
    ombrix::AXError performAction(ombrix::AXUIElement element, const std::string& action) override {
        return inner_->performAction(element, action);
    }
    std::variant<std::shared_ptr<ombrix::AXObserver>, ombrix::AXError> createObserver(
        pid_t pid, ombrix::AXObserverCallback callback) override {
        return inner_->createObserver(pid, std::move(callback));
    }

private:
    std::shared_ptr<ombrix::Accessibility> inner_;
    pid_t agent_;
    // Atomic, so increments made from any thread are all counted.
    std::atomic<int64_t> walks_{0};
};

std::string bundleID(int i) {
    return "com.example.app" + std::to_string(i);
}

// A wide main display that holds every icon, and a second one to its right that repeats only the
// system's items.
ombrix::SimScenario twoDisplaysWith(int icons) {
    ombrix::SimScenario scenario;
    scenario.version = ombrix::OSVersion{27, 0, 0};
    ombrix::SimDisplaySpec main;
    main.size = ombrix::Size{3008, 1692};
    ombrix::SimDisplaySpec second;
    second.origin = ombrix::Point{3008, 0};
    second.size = ombrix::Size{1440, 900};
    scenario.displays = {main, second};
    for (int i = 0; i < icons; ++i) {
        ombrix::SimAppSpec app;
        app.bundleIdentifier = bundleID(i);
        app.name = "App" + std::to_string(i);
        app.kind = ombrix::SimAppKind::agent;
        ombrix::SimItemSpec item;
        // Every icon draws the same symbol.
        item.picture.symbol = "cloud";
        app.items.push_back(item);
        scenario.apps.push_back(app);
    }
    return scenario;
}

void BM_MenuBarWindowPass(benchmark::State& state) {
    const int icons = static_cast<int>(state.range(0));
    double shotsPerDisplay = 0;
    double agentReads = 0;
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-bench");
        ombrix::VirtualRuntime runtime;
        auto world = ombrix::SimWorld::make(twoDisplaysWith(icons), home.path());
        runtime.runUntilIdle();
        const ombrix::Platform platform = world->platform();
        // Without the agent's pid the pass has no tree to walk and nothing to count.
        const std::optional<pid_t> agent = ombrix::DrawnItemsReader::menuBarAgentPID(*platform.workspace);
        if (!agent) {
            state.SkipWithError("the menu bar agent does not run");
            return;
        }
        // Only the pass below gets the counting wrapper; the drawn-items read further down uses
        // the unwrapped accessibility, so its walks are never counted.
        auto counter = std::make_shared<AgentWalkCounter>(platform.accessibility, *agent);
        const ombrix::MenuBarWindowPass::Services services{counter, platform.workspace, platform.displays};
        ombrix::MenuBarCapturer capturer(ombrix::MenuBarCapturer::Services{
            platform.screenCapture, platform.permissions, platform.displays, world->ownPID()});

        ombrix::CaptureCoordinator::Job job;
        job.source = ombrix::CaptureSource::menubarWindow();
        job.agentPID = agent;
        const ombrix::ScreenGeometry geometry(platform.displays, platform.screens, platform.statusBar);
        // The display bars come from the same geometry the coordinator uses; the check below
        // requires two of them.
        job.displays = ombrix::CaptureCoordinator::displayBars(geometry, *platform.screens);
        std::optional<ombrix::DrawnSnapshot> drawn = ombrix::DrawnItemsReader::read(
            platform.accessibility, *platform.workspace, false, ombrix::DrawnItemsReader::kTimeout);
        // Each icon's app pid is matched against the drawn items, giving one target per drawn item
        // of that app.
        for (int i = 0; i < icons && drawn; ++i) {
            const pid_t pid = *world->pidOf(bundleID(i));
            for (const ombrix::DrawnItem& item : drawn->items) {
                if (item.pid == pid) {
                    ombrix::CaptureCoordinator::Target target;
                    target.key = ombrix::MenuBarItemKey{bundleID(i), "idx:0"};
                    target.pid = pid;
                    target.drawnFrame = item.frame;
                    // Each target gets a fingerprint built from its drawn frame's size.
                    target.fingerprint = ombrix::GlyphFingerprint::make(1, item.frame.size);
                    job.targets.push_back(target);
                }
            }
        }
        // The test needs both displays and exactly one target per icon; an app that drew two items
        // would break the count.
        if (job.displays.size() != 2 || static_cast<int>(job.targets.size()) != icons) {
            state.SkipWithError("the scenario does not show every icon on two displays");
            return;
        }

        // Screenshots and walks are read just before the pass, so only the pass's own work is
        // measured.
        const std::size_t shotsBefore = world->screenshots().size();
        const int64_t walksBefore = counter->walks();
        const ombrix::CaptureCoordinator::Report report =
            ombrix::MenuBarWindowPass::picture(job, capturer, services);
        // A non-empty methods list is also required because it is the divisor below.
        if (static_cast<int>(report.glyphs.size()) != icons || report.methods.empty()) {
            state.SkipWithError("the pass did not picture every icon");
            return;
        }
        // New screenshots divided by the report's method count: 2 screenshots with 2 methods give
        // 1.0, the floor; 4 would give 2.0.
        shotsPerDisplay = static_cast<double>(world->screenshots().size() - shotsBefore) /
                          static_cast<double>(report.methods.size());
        agentReads = static_cast<double>(counter->walks() - walksBefore);
    }
    state.counters["icons"] = icons;
    state.counters["shots_per_display"] = shotsPerDisplay / kShotsPerDisplayFloor;
    state.counters["agent_reads_per_pass"] = agentReads;
    state.counters["agent_reads_over_floor"] = agentReads / kAgentReadsFloor;
    // The counters are set before this check, and any value above its floor marks the run as
    // failed.
    if (shotsPerDisplay > kShotsPerDisplayFloor || agentReads > kAgentReadsFloor) {
        state.SkipWithError("the pass pictured a display twice or read the agent more than it must");
    }
}

// One run per icon count, reported in milliseconds.
BENCHMARK(BM_MenuBarWindowPass)->Arg(10)->Arg(20)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace capture_pass_bench
}  // namespace
