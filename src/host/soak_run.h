// SoakRun: the program living in a simulated Mac for days on virtual time, and the figures that tell
// whether it grows as they pass.
//
// The run starts the world in a folder of the caller's (its home's files, which the figures measure)
// and the program in it as macOS starts an agent app, with a watchdog on virtual time, and lets it
// settle. `playDay` plays one day of a `SimMonth`: it moves the clock to each event, carries out the
// world's events through the simulated Mac and the person's through the program's own surfaces (a click
// on the chevron, the panel's open, the preferences' hidden apps, the application's terminate and a new
// process of the program; between them the pointer rests in the middle of the main display, as a
// person's does), and ends when the day does.
//
// `figures()` reads, at that moment: the allocator's bytes in use ("memory bytes"), the runtime's
// detached tasks, timers that will still fire and live subscriptions, the entry count of each of the
// program's tables and caches (its footprint, "footprint <name>"), the files and bytes under each folder
// of the home that holds files ("files <folder>", "bytes <folder>"), and the log store's entries. The log
// store keeps its last entries up to a fixed bound; the run fills it to that bound before the program
// starts, as a long run leaves it, so that its memory does not pass for the program's growth, and at the
// end of the first day replaces what is left of that filler with copies of the lines written that day.
//
// Main thread, on an installed `VirtualRuntime` that outlives the run.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/virtual_watchdog.h"
#include "runtime/geometry.h"
#include "sim/sim_month.h"
#include "sim/sim_scenario.h"

namespace ombrix {

class AppDelegate;
class SimWorld;
class VirtualRuntime;

class SoakRun {
public:
    using Figures = std::map<std::string, double>;

    // How long the program runs after its launch before anything happens.
    static constexpr Duration kLaunchSettle = seconds(30);
    // How long the main thread stands still when it stalls: past the watchdog's limit.
    static constexpr Duration kStall = seconds(3);

    SoakRun(VirtualRuntime& runtime, SimScenario scenario, std::filesystem::path storage);
    ~SoakRun();
    SoakRun(const SoakRun&) = delete;
    SoakRun& operator=(const SoakRun&) = delete;

    // Plays day `index` of `month` from now to the day's end; the events that could not be carried out,
    // one line each.
    std::vector<std::string> playDay(SimMonth& month, int index);
    // Lets the program run undisturbed for `duration`.
    void rest(Duration duration);

    Figures figures() const;
    SimWorld& world() { return *world_; }
    // The process's whole resident size, the simulated Mac and the runtime included, from the kernel's
    // account of its pages; zero when unreadable. Not a figure of growth: the allocator keeps pages it
    // was handed back.
    static double residentBytes();
    // The process's own memory, as a Mac's memory footprint counts it: the pages only this process
    // wrote (its heap, its stacks, the data its libraries changed) and those swapped out, without the
    // libraries' code and read-only data, which the system shares between processes. From the kernel's
    // account of its pages; zero when unreadable.
    static double footprintBytes();

    // The figures of `days` (each read at the end of a day, the warm-up day first) that grew, one line
    // each: those whose largest value in the last third of the days exceeds their largest in the first
    // third by more than bounded noise (a share of the value, and a few bytes or entries beside), and,
    // over `kTrendDays` days or more, those that creep: the straight line fitted to the days after the
    // warm-up rises over them by more than `kTrendShareOfNoise` of the figure's own noise, the spread of
    // those days around the line from the lowest to the highest (a rise that noise alone would not
    // make), and by more than a few entries or `kTrendLeastBytes`. A figure absent on some day counts as
    // zero there.
    static std::vector<std::string> grown(const std::vector<Figures>& days);
    // How far a figure may rise from one stretch of days to another and still count as noise.
    static constexpr double kNoiseShare = 0.05;
    static constexpr double kNoiseBytes = 1 << 20;
    static constexpr double kNoiseEntries = 2;
    static constexpr size_t kTrendDays = 8;
    static constexpr double kTrendShareOfNoise = 0.5;
    static constexpr double kTrendLeastBytes = 4 << 10;

private:
    void startProgram();
    // The person's events with the program; why one could not be carried out, or empty.
    std::string applyProgramEvent(const SimMonth::Event& event);
    std::string quitAndRelaunch();
    // Where the person's pointer rests between their events: the middle of the main display, off the
    // menu bar and its menus.
    Point restingPoint() const;

    VirtualRuntime& runtime_;
    std::filesystem::path storage_;
    std::shared_ptr<SimWorld> world_;
    std::unique_ptr<VirtualWatchdog> watchdog_;
    std::shared_ptr<AppDelegate> program_;
};

// The figures read at the end of each day of a run. Keeping them must not move the memory figure of
// the days after: the first day's figures are copied into a slot for every day planned, and each later
// day overwrites its slot's values in place (a figure absent that day reads zero, as `grown` counts it).
class SoakDiary {
public:
    explicit SoakDiary(size_t plannedDays) : planned_(plannedDays) {}

    void write(const SoakRun::Figures& today);
    // The days written so far, the first one first.
    std::vector<SoakRun::Figures> days() const;

private:
    size_t planned_;
    size_t written_ = 0;
    std::vector<SoakRun::Figures> slots_;
};

}  // namespace ombrix
