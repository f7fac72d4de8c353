// A simulated Mac with the program's own chevron and a divider mechanism of the test's own, for the
// divider's tests. Each test is its own program, with a program context of its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hiding/bar_drag_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "separator/separator_mechanism.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix::testing {

// The menu sessions as a test answers them; an empty answer means no menu.
class TestMenuSessions final : public MenuSessions {
public:
    TestMenuSessions(std::function<bool()> ownMenu,
                     std::function<std::optional<Instant>(Instant)> foreignMenu)
        : ownMenu_(std::move(ownMenu)), foreignMenu_(std::move(foreignMenu)) {}

    bool isOwnMenuTracking() const override { return ownMenu_ && ownMenu_(); }
    std::optional<Instant> foreignMenuBegan(Instant after) const override {
        return foreignMenu_ ? foreignMenu_(after) : std::nullopt;
    }

private:
    std::function<bool()> ownMenu_;
    std::function<std::optional<Instant>(Instant)> foreignMenu_;
};

inline std::shared_ptr<const MenuSessions> menuSessions(
    std::function<bool()> ownMenu, std::function<std::optional<Instant>(Instant)> foreignMenu = {}) {
    return std::make_shared<TestMenuSessions>(std::move(ownMenu), std::move(foreignMenu));
}

class SeparatorWorldTest : public RuntimeTest {
    template <typename T>
    static Task<void> deliver(Task<T> task, std::shared_ptr<std::optional<std::pair<T, Instant>>> slot) {
        T value = co_await std::move(task);
        *slot = std::make_pair(std::move(value), Runtime::current().clock().now());
    }
    static Task<bool> markDone(Task<void> task) {
        co_await std::move(task);
        co_return true;
    }

protected:
    ~SeparatorWorldTest() override { mechanism.reset(); }

    // Builds the world, with the program's chevron, and a mechanism over it (not installed).
    void build(WorldBuilder builder = WorldBuilder().version(15, 4)) {
        world = builder.build(runtime().home());
        platform = world->platform();
        chevron = platform.statusBar->statusItem(24);
        chevron->setAutosaveName("OmbrixChevron");
        program->ownStatusItems().setChevronItem(chevron);
        mechanism = std::make_shared<SeparatorMechanism>(environment());
        runUntilIdle();
    }

    // The divider's neighbours over the world, on the world's macOS.
    SeparatorMechanism::Environment environment() const {
        return SeparatorMechanism::environment(platform, OSVersionFlags::of(*platform.operatingSystem),
                                               program);
    }

    // A fresh mechanism over the same world whose neighbours the test chooses.
    void rebuildMechanism(const std::function<void(SeparatorMechanism::Environment&)>& adjust) {
        SeparatorMechanism::Environment env = environment();
        adjust(env);
        mechanism = std::make_shared<SeparatorMechanism>(std::move(env));
    }

    // Installs the divider and lets the placing task run its first test: the divider's status item,
    // as the program's own records keep it (none when it could not be made).
    std::shared_ptr<StatusItem> installDivider() {
        mechanism->install();
        runUntilIdle();
        return divider();
    }
    std::shared_ptr<StatusItem> divider() const { return program->ownStatusItems().separatorItem(); }

    // The divider's line of the diagnostics: "Separator: expanded, placed, holding 1 apps and ...".
    std::string dividerLine() const { return diagnosticLine("Separator: "); }
    // The diagnostics line that starts with `start`, or empty when none does.
    std::string diagnosticLine(const std::string& start) const {
        const std::vector<std::string> lines = mechanism->diagnosticLines();
        for (const std::string& line : lines) {
            if (line.starts_with(start)) {
                return line;
            }
        }
        return {};
    }
    // Whether the mechanism counts an apply or a peek in flight: nothing shows it while it is expanded.
    bool applyInFlight() const { return mechanism->isApplyInFlight(); }
    bool isPlaced() const { return dividerLine().find(", placed, ") != std::string::npos; }
    bool isExpanded() const { return dividerLine().starts_with("Separator: expanded"); }

    // Runs one apply of the target, in steps of 10 ms, until it ends or `within` passed.
    std::optional<ApplyOutcome> applyNow(HidingTarget target, Duration within = std::chrono::seconds(5)) {
        auto outcome = std::make_shared<std::optional<ApplyOutcome>>();
        spawn(mechanism->apply(std::move(target)),
              [outcome](ApplyOutcome value) { *outcome = std::move(value); });
        runUntilIdle();
        for (Duration waited{0}; !*outcome && waited < within; waited += std::chrono::milliseconds(10)) {
            advance(std::chrono::milliseconds(10));
        }
        return *outcome;
    }
    // A target whose app shows no icon: an apply has nothing to move and expands the divider over it.
    static HidingTarget hidingAbsentApp() {
        HidingTarget target;
        target.hiddenBundleIDs = {"com.example.absent"};
        return target;
    }

    // A read that knows the program's own windows, as the apply's read would.
    BarLayoutRead ownRead() const {
        BarLayoutRead read;
        if (auto item = divider()) {
            if (StatusBarButton* button = item->button()) {
                read.separatorWindowID = button->windowNumber();
            }
        }
        read.chevronWindowID = chevron->button()->windowNumber();
        return read;
    }

    // Runs a task for `within` of virtual time (only what is due now when zero): its value and the
    // instant it finished, or none when it did not finish.
    template <typename T>
    std::optional<std::pair<T, Instant>> finish(Task<T> task, Duration within = Duration(0)) {
        auto slot = std::make_shared<std::optional<std::pair<T, Instant>>>();
        spawn(deliver(std::move(task), slot));
        if (within > Duration(0)) {
            advance(within);
        } else {
            runUntilIdle();
        }
        return *slot;
    }
    std::optional<Instant> finish(Task<void> task, Duration within = Duration(0)) {
        auto done = finish(markDone(std::move(task)), within);
        return done ? std::optional<Instant>(done->second) : std::nullopt;
    }

    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<StatusItem> chevron;
    std::shared_ptr<SeparatorMechanism> mechanism;
};

}  // namespace ombrix::testing
