// A month of use in one run: the program in a crowded simulated Mac (60 status items of 40 apps) on
// macOS 15, 26 and 27, through a scripted month (sim/sim_month.h) on virtual time, with every figure that
// could creep read at the end of each day: the allocator's bytes, the runtime's tasks, timers and
// subscriptions, the program's tables and caches, the files it writes and the log store. Each figure is
// reported as its ratio to the end of the first day, the warm-up (floor: zero growth, a ratio of 1), and
// the run fails when one grows (host/soak_run.h says how noise is told from growth: a creep over the
// month is measured against the figure's own day-to-day noise). The resident size is tracked day by day
// beside them (`resident_mb`, `resident_kb_per_day`), not judged: the allocator keeps pages handed back.
//
// And the running program's memory at rest: the default Mac after a day of nobody touching it, against
// the 40 MB a menu bar utility may take (`rest_over_goal`). The figure set against the goal is the
// memory footprint as a Mac reports it for an app (`footprint_mb`: the pages the process wrote, the
// simulated Mac's included), not the resident size (`resident_mb`), most of which is the code of the
// shared libraries the stand-ins for the Mac's frameworks load (Qt, ICU, OpenSSL), which a Mac shares
// between processes and leaves out of an app's footprint.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <variant>
#include <vector>

#include "host/soak_run.h"
#include "render/render_setup.h"
#include "runtime/files.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_month.h"
#include "sim/sim_scenario.h"

namespace {
namespace soak_bench {

constexpr double kMemoryGoalBytes = 40.0 * 1024 * 1024;

// A counter's name: the figure's, in snake case.
std::string counterName(const std::string& figure, const std::string& suffix) {
    std::string name;
    for (char c : figure) {
        name += (c == ' ' || c == '/' || c == '-') ? '_' : c;
    }
    return name + suffix;
}

void BM_SoakMonth(benchmark::State& state) {
    const int major = static_cast<int>(state.range(0));
    ombrix::render::initialize();
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-soak");
        ombrix::VirtualRuntime runtime;
        ombrix::SimMonth month(ombrix::OSVersion{major, 0, 0});
        ombrix::SoakDiary diary(ombrix::SimMonth::kDays);
        std::vector<double> resident;
        resident.reserve(ombrix::SimMonth::kDays);
        std::vector<std::string> refused;
        {
            ombrix::SoakRun run(runtime, month.scenario(), home.path());
            for (int day = 0; day < ombrix::SimMonth::kDays; ++day) {
                for (std::string& why : run.playDay(month, day)) {
                    refused.push_back(std::move(why));
                }
                diary.write(run.figures());
                resident.push_back(ombrix::SoakRun::residentBytes());
            }
        }
        const std::vector<ombrix::SoakRun::Figures> days = diary.days();
        const ombrix::SoakRun::Figures& first = days.front();
        const ombrix::SoakRun::Figures& last = days.back();
        for (const auto& [name, value] : last) {
            const auto floor = first.find(name);
            const double base = floor == first.end() ? 0 : floor->second;
            state.counters[counterName(name, "_ratio")] = base > 0 ? value / base : (value > 0 ? value : 1);
            state.counters[counterName(name, "_per_day")] =
                (value - base) / static_cast<double>(ombrix::SimMonth::kDays - 1);
        }
        state.counters["memory_mb"] = last.at("memory bytes") / (1024 * 1024);
        state.counters["resident_mb"] = resident.back() / (1024 * 1024);
        state.counters["resident_kb_per_day"] =
            (resident.back() - resident.front()) / 1024 / static_cast<double>(resident.size() - 1);
        state.counters["refused_events"] = static_cast<double>(refused.size());
        const std::vector<std::string> grown = ombrix::SoakRun::grown(days);
        if (!grown.empty()) {
            // Each figure that grew with its value day by day, to tell a step from a creep.
            std::string why = "grew over the month:";
            for (const std::string& line : grown) {
                why += " " + line + " (by day:";
                const std::string figure = line.substr(0, line.find(':'));
                for (const ombrix::SoakRun::Figures& day : days) {
                    const auto value = day.find(figure);
                    why += " " + (value == day.end() ? std::string("-") : fmt::format("{:g}", value->second));
                }
                why += ");";
            }
            // A failed run reports no counters: the resident size goes with the reason.
            why += fmt::format(" resident {:.1f} MB, {:+.1f} KB a day", state.counters["resident_mb"].value,
                               state.counters["resident_kb_per_day"].value);
            state.SkipWithError(why.c_str());
            return;
        }
        if (!refused.empty()) {
            state.SkipWithError(("the month could not be played: " + refused.front()).c_str());
            return;
        }
    }
}
BENCHMARK(BM_SoakMonth)->Arg(15)->Arg(26)->Arg(27)->Iterations(1)->Unit(benchmark::kMillisecond);

// The default Mac, untouched for a day after the program's launch.
void BM_MemoryAtRest(benchmark::State& state) {
    ombrix::render::initialize();
    auto loaded = ombrix::SimScenario::load(ombrix::SimScenario::defaultScenarioPath());
    if (auto* error = std::get_if<std::string>(&loaded)) {
        state.SkipWithError(error->c_str());
        return;
    }
    for (auto _ : state) {
        ombrix::TemporaryFolder home("ombrix-rest");
        ombrix::VirtualRuntime runtime;
        ombrix::SoakRun run(runtime, std::get<ombrix::SimScenario>(loaded), home.path());
        run.rest(ombrix::SimMonth::kDay);
        const ombrix::SoakRun::Figures figures = run.figures();
        state.counters["memory_mb"] = figures.at("memory bytes") / (1024 * 1024);
        state.counters["resident_mb"] = ombrix::SoakRun::residentBytes() / (1024 * 1024);
        const double footprint = ombrix::SoakRun::footprintBytes();
        state.counters["footprint_mb"] = footprint / (1024 * 1024);
        state.counters["rest_over_goal"] = footprint / kMemoryGoalBytes;
        if (footprint > kMemoryGoalBytes) {
            state.SkipWithError("the program at rest holds more than a menu bar utility should");
            return;
        }
    }
}
BENCHMARK(BM_MemoryAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace soak_bench
}  // namespace
