// A month of use in one run: the program in a crowded simulated Mac (60 status items of 40 apps) on
// macOS 15, 26 and 27, through a scripted month (sim/sim_month.h) on virtual time, with every figure that
// could creep read at the end of each day: the allocator's bytes, the runtime's tasks, timers and
// subscriptions, the program's tables and caches, the files it writes and the log store. Each figure is
// reported as its ratio to the end of the first day, the warm-up (floor: zero growth, a ratio of 1), and
// the run fails when one grows (host/soak_run.h says how noise is told from growth: a creep over the
// month is measured against the figure's own day-to-day noise). The allocator's live bytes and the
// resident size are judged once more by their slopes: the line fitted to the days after the first must not
// rise by more than its own noise could make of a flat one (`memory_kb_per_day`, `resident_kb_per_day`,
// each beside its noise). A program that runs for months must neither hold more nor keep more pages.
//
// And the running program's memory at rest: the default Mac after a day of nobody touching it, against
// the 40 MB a menu bar utility may take (`rest_over_goal`). The figure set against the goal is the
// memory footprint as a Mac reports it for an app (`footprint_mb`: the pages the process wrote, the
// simulated Mac's included), not the resident size (`resident_mb`), most of which is the code of the
// shared libraries the stand-ins for the Mac's frameworks load (Qt, ICU, OpenSSL), which a Mac shares
// between processes and leaves out of an app's footprint.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <string>
#include <utility>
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

// The course of a figure over the days after the first (the warm-up): the slope of the straight line
// fitted to them, per day, the day-to-day noise (how far the days stand from that line, as a standard
// deviation) and how far the slope itself could be moved by that noise (its standard error).
struct Slope {
    double perDay = 0;
    double noise = 0;
    double standardError = 0;
};

Slope slopeOf(const std::vector<double>& days) {
    Slope slope;
    if (days.size() < 4) {
        return slope;
    }
    const auto count = static_cast<double>(days.size() - 1);
    double meanX = 0;
    double meanY = 0;
    for (size_t i = 1; i < days.size(); ++i) {
        meanX += static_cast<double>(i) / count;
        meanY += days[i] / count;
    }
    double covariance = 0;
    double variance = 0;
    for (size_t i = 1; i < days.size(); ++i) {
        const double dx = static_cast<double>(i) - meanX;
        covariance += dx * (days[i] - meanY);
        variance += dx * dx;
    }
    slope.perDay = covariance / variance;
    double squares = 0;
    for (size_t i = 1; i < days.size(); ++i) {
        const double off = days[i] - (meanY + slope.perDay * (static_cast<double>(i) - meanX));
        squares += off * off;
    }
    slope.noise = std::sqrt(squares / (count - 2));
    slope.standardError = slope.noise / std::sqrt(variance);
    return slope;
}

// A memory figure is flat when its slope stays within what its own noise could make of a flat line
// (`kSlopeErrors` standard errors), or when the month adds less than `kLeastMonthRise` through it: a
// rise that small would take decades to matter.
constexpr double kSlopeErrors = 3;
constexpr double kLeastMonthRise = 64.0 * 1024;

bool grows(const Slope& slope, size_t days) {
    return slope.perDay > kSlopeErrors * slope.standardError &&
           slope.perDay * static_cast<double>(days - 1) > kLeastMonthRise;
}

// The resident size, judged beside the program's figures.
constexpr const char* kResident = "resident bytes";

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
        std::vector<double> live;
        for (const ombrix::SoakRun::Figures& day : days) {
            const auto bytes = day.find("memory bytes");
            live.push_back(bytes == day.end() ? 0 : bytes->second);
        }
        const Slope liveSlope = slopeOf(live);
        const Slope residentSlope = slopeOf(resident);
        state.counters["memory_mb"] = last.at("memory bytes") / (1024 * 1024);
        state.counters["memory_kb_per_day"] = liveSlope.perDay / 1024;
        state.counters["memory_noise_kb"] = liveSlope.noise / 1024;
        state.counters["resident_mb"] = resident.back() / (1024 * 1024);
        state.counters["resident_kb_per_day"] = residentSlope.perDay / 1024;
        state.counters["resident_noise_kb"] = residentSlope.noise / 1024;
        state.counters["refused_events"] = static_cast<double>(refused.size());
        std::vector<std::string> grown = ombrix::SoakRun::grown(days);
        for (const auto& [name, slope] :
             {std::pair{"memory bytes", liveSlope}, std::pair{kResident, residentSlope}}) {
            if (grows(slope, days.size())) {
                grown.push_back(fmt::format(
                    "{}: rises {:.1f} KB a day, {:.1f} times its slope's standard error "
                    "(day-to-day noise {:.1f} KB)",
                    name, slope.perDay / 1024, slope.perDay / slope.standardError, slope.noise / 1024));
            }
        }
        if (!grown.empty()) {
            // Each figure that grew with its value day by day, to tell a step from a creep.
            std::string why = "grew over the month:";
            for (const std::string& line : grown) {
                why += " " + line + " (by day:";
                const std::string figure = line.substr(0, line.find(':'));
                for (size_t day = 0; day < days.size(); ++day) {
                    const auto value = days[day].find(figure);
                    if (figure == kResident && day < resident.size()) {
                        why += fmt::format(" {:g}", resident[day]);
                    } else {
                        why += " " + (value == days[day].end() ? std::string("-")
                                                               : fmt::format("{:g}", value->second));
                    }
                }
                why += ");";
            }
            // A failed run reports no counters: the memory figures go with the reason.
            why += fmt::format(
                " live bytes {:.1f} MB, {:+.1f} KB a day (noise {:.1f} KB); resident {:.1f} MB, {:+.1f} KB a "
                "day (noise {:.1f} KB)",
                state.counters["memory_mb"].value, liveSlope.perDay / 1024, liveSlope.noise / 1024,
                state.counters["resident_mb"].value, residentSlope.perDay / 1024, residentSlope.noise / 1024);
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
