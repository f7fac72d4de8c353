#include "host/soak_run.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "app/watchdog.h"
#include "config/preferences.h"
#include "host/process_end.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "panel/panel_coordinator.h"
#include "panel/panel_view_model.h"
#include "runtime/log.h"
#include "runtime/main_loop.h"
#include "runtime/subscription.h"
#include "runtime/task_registry.h"
#include "runtime/virtual_runtime.h"
#include "sim/sim_world.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBRIX_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OMBRIX_SOAK_ASAN 1
#endif
#ifdef OMBRIX_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace ombrix {

namespace {

constexpr const char* kChevronName = "OmbrixChevron";
// After the program's open of a hidden icon, the time its strategies, the menu and the hold take.
constexpr Duration kOpenSettle = seconds(10);

// A line as long as the program's usual ones.
constexpr size_t kFillerLineLength = 120;

constexpr const char* kFillerCategory = "soak";

// Fills the log store to its bound with lines of the program's usual length, as a long run leaves it:
// its memory then counts from the start, and the days after show what the program itself adds.
void fillLogStore(LogStore& store) {
    for (size_t i = store.all().size(); i < LogStore::kDefaultCapacity; ++i) {
        LogEntry entry;
        entry.subsystem = "com.velmorn.ombrix";
        entry.category = kFillerCategory;
        entry.level = LogLevel::info;
        entry.message = std::string(kFillerLineLength, '.');
        store.append(std::move(entry));
    }
}

// Replaces the filler still in the store with copies of the lines the program and the world wrote
// since, in turn: their lines are longer or shorter than the filler, and until the store has cycled
// through it, its change of size would pass for the program's growth.
void replaceFillerWithLogged(LogStore& store) {
    const std::vector<LogEntry> entries = store.all();
    std::vector<const LogEntry*> logged;
    size_t filler = 0;
    for (const LogEntry& entry : entries) {
        if (entry.category == kFillerCategory) {
            ++filler;
        } else {
            logged.push_back(&entry);
        }
    }
    for (size_t i = 0; i < filler && !logged.empty(); ++i) {
        store.append(*logged[i % logged.size()]);
    }
}

// The bytes the allocator has handed out and not taken back: under AddressSanitizer its own allocator's
// figure, else the C library's (arenas and mapped blocks).
double allocatedBytes() {
#ifdef OMBRIX_SOAK_ASAN
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace

double SoakRun::residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double SoakRun::footprintBytes() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    double kilobytes = 0;
    bool read = false;
    std::string line;
    while (std::getline(rollup, line)) {
        for (std::string_view field : {"Private_Dirty:", "Swap:"}) {
            if (line.starts_with(field)) {
                kilobytes += std::strtod(line.c_str() + field.size(), nullptr);
                read = true;
            }
        }
    }
    return read ? kilobytes * 1024 : 0;
}

SoakRun::SoakRun(VirtualRuntime& runtime, SimScenario scenario, std::filesystem::path storage)
    : runtime_(runtime), storage_(std::move(storage)), world_(SimWorld::make(std::move(scenario), storage_)) {
    // The simulated Mac's records of the program's calls are for tests to read back; a month reads none,
    // and records still filling towards their bound would pass for the program's growth.
    world_->setRecordsKept(0);
    fillLogStore(runtime_.logStore());
    startProgram();
}

SoakRun::~SoakRun() {
    program_.reset();
    watchdog_.reset();
    runtime_.runUntilIdle();
}

void SoakRun::startProgram() {
    Platform platform = world_->platform();
    const OSVersionFlags flags = OSVersionFlags::of(*platform.operatingSystem);
    // Each process of the program gets a context, a mechanism and a watchdog of its own.
    auto context = std::make_shared<ProgramContext>();
    SharedMechanism mechanism = AppProcess::makeSharedMechanism(platform, flags, context);
    watchdog_ = std::make_unique<VirtualWatchdog>(runtime_);
    program_ = OmbrixMain::start(platform, mechanism, watchdog_->make(), context);
    world_->launchOwnApplication();
    runtime_.advance(kLaunchSettle);
}

std::vector<std::string> SoakRun::playDay(SimMonth& month, int index) {
    std::vector<std::string> refused;
    const Instant dayStart = runtime_.now();
    for (const SimMonth::Event& event : month.day(index)) {
        // The night's sleep moves the clock on its own, so each event waits for its moment, if it has
        // not passed.
        const Duration wait = dayStart + event.at - runtime_.now();
        if (wait > Duration{0}) {
            runtime_.advance(wait);
        }
        std::string why;
        if (SimMonth::isProgramEvent(event.kind)) {
            why = applyProgramEvent(event);
        } else if (!month.apply(*world_, event)) {
            why = "the world refused it";
        }
        // What the event set off runs as the clock moves on to the next one: on a crowded Mac the
        // program's reads spend time that makes its timers due again, so the loop may never be idle.
        if (!why.empty()) {
            refused.push_back("day " + std::to_string(index) + ", event " +
                              std::to_string(static_cast<int>(event.kind)) +
                              (event.app.empty() ? "" : " of " + event.app) + ": " + why);
        }
    }
    const Duration left = dayStart + SimMonth::kDay - runtime_.now();
    if (left > Duration{0}) {
        runtime_.advance(left);
    }
    if (index == 0) {
        replaceFillerWithLogged(runtime_.logStore());
    }
    return refused;
}

void SoakRun::rest(Duration duration) {
    runtime_.advance(duration);
}

std::string SoakRun::applyProgramEvent(const SimMonth::Event& event) {
    const std::shared_ptr<AppEnvironment> environment =
        program_ && program_->process() ? program_->process()->environment : nullptr;
    if (!environment) {
        return "the program has no object graph";
    }
    switch (event.kind) {
        case SimMonth::Kind::hideApp:
        case SimMonth::Kind::showApp:
            // As the Menu Bar Items tab's switch does.
            environment->preferences()->setHidden(event.app, event.kind == SimMonth::Kind::hideApp);
            return {};
        case SimMonth::Kind::openPanel:
            for (const SimStatusItemView& item : world_->screen().items) {
                if (item.isOwn && item.autosaveName == kChevronName && item.isOnScreen) {
                    world_->click(Point{item.frame.origin.x + item.frame.size.width / 2,
                                        item.frame.origin.y + item.frame.size.height / 2});
                    // The person's hand goes on down to the panel and the screen under it, not
                    // resting on the menu bar, which would hold every change of the bar back.
                    world_->movePointer(restingPoint());
                    return {};
                }
            }
            return "the chevron is not on screen";
        case SimMonth::Kind::openHiddenIcons: {
            const std::shared_ptr<PanelViewModel>& model = environment->panel()->model();
            const int64_t cells = static_cast<int64_t>(model->cells().size());
            if (cells == 0) {
                return "the panel holds no hidden icon";
            }
            for (int64_t i = 0; i < cells; ++i) {
                model->open(i, PanelViewModel::OpenAction::primary);
                runtime_.advance(kOpenSettle);
            }
            // Done with the last menu: a click elsewhere closes it, as a person closes one.
            world_->click(restingPoint());
            return {};
        }
        case SimMonth::Kind::stallMainThread:
            runtime_.mainLoop().post([this] { runtime_.spend(kStall); });
            return {};
        case SimMonth::Kind::quitAndRelaunchProgram:
            return quitAndRelaunch();
        default:
            return "not the program's";
    }
}

Point SoakRun::restingPoint() const {
    const std::vector<SimDisplayView>& displays = world_->screen().displays;
    if (displays.empty()) {
        return {};
    }
    const Rect& main = displays.front().bounds;
    return Point{main.origin.x + main.size.width / 2, main.origin.y + main.size.height / 2};
}

std::string SoakRun::quitAndRelaunch() {
    // As the person's Quit: the application asks its delegate, and the exit paths run.
    world_->platform().application->terminate();
    runtime_.runUntilIdle();
    const bool ended = world_->ownProcessEnded();
    // The ended process takes its objects and its memory with it; a new one starts as the first did.
    program_.reset();
    watchdog_.reset();
    runtime_.runUntilIdle();
    returnEndedProcessMemory();
    if (!ended) {
        return "the program did not quit";
    }
    if (!world_->relaunchOwnProcess()) {
        return "no process id is free for the program";
    }
    startProgram();
    return {};
}

SoakRun::Figures SoakRun::figures() const {
    Figures figures;
    // The log store is bounded by its count of lines, judged below; the bytes its lines take follow the
    // mix of lines the days wrote (a launch, applies, peeks), and the store takes more lines to cycle
    // through than the month writes, so that mix would drift for the whole month and pass for growth.
    // A copy of the lines costs the allocator what they hold, plus the copy's array, which is constant.
    const double allocated = allocatedBytes();
    const std::vector<LogEntry> lines = runtime_.logStore().all();
    const double logLines = allocatedBytes() - allocated;
    figures["memory bytes"] = allocated - logLines;
    figures["live tasks"] = static_cast<double>(runtime_.tasks().liveCount());
    figures["timers"] = static_cast<double>(runtime_.mainLoop().liveTimers());
    figures["subscriptions"] = static_cast<double>(Subscription::liveCount());
    figures["log entries"] = static_cast<double>(lines.size());
    if (program_ && program_->process() && program_->process()->environment) {
        for (const auto& [name, size] : program_->process()->environment->footprint()) {
            figures["footprint " + name] = static_cast<double>(size);
        }
    }
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(storage_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error)) {
            const std::string folder = it->path().parent_path().lexically_relative(storage_).generic_string();
            figures["files " + folder] += 1;
            figures["bytes " + folder] += static_cast<double>(it->file_size(error));
        }
    }
    return figures;
}

std::vector<std::string> SoakRun::grown(const std::vector<Figures>& days) {
    std::vector<std::string> grown;
    if (days.size() < 2) {
        return grown;
    }
    // The warm-up day is the floor's first stretch when there are few days.
    const size_t third = std::max<size_t>(1, days.size() / 3);
    std::set<std::string> names;
    for (const Figures& day : days) {
        for (const auto& [name, value] : day) {
            names.insert(name);
        }
    }
    auto value = [&days](const std::string& name, size_t day) {
        const auto found = days[day].find(name);
        return found == days[day].end() ? 0.0 : found->second;
    };
    auto peak = [&value](const std::string& name, size_t from, size_t to) {
        double most = 0;
        for (size_t i = from; i < to; ++i) {
            most = std::max(most, value(name, i));
        }
        return most;
    };
    // The days after the warm-up, fitted with a straight line: what it rises over them, and how far
    // those days spread around it, from the lowest to the highest.
    struct Trend {
        double rise = 0;
        double spread = 0;
    };
    auto trend = [&](const std::string& name) {
        const size_t count = days.size() - 1;
        double meanX = 0;
        double meanY = 0;
        for (size_t i = 1; i < days.size(); ++i) {
            meanX += static_cast<double>(i) / static_cast<double>(count);
            meanY += value(name, i) / static_cast<double>(count);
        }
        double covariance = 0;
        double variance = 0;
        for (size_t i = 1; i < days.size(); ++i) {
            const double dx = static_cast<double>(i) - meanX;
            covariance += dx * (value(name, i) - meanY);
            variance += dx * dx;
        }
        const double slope = variance > 0 ? covariance / variance : 0.0;
        double lowest = 0;
        double highest = 0;
        for (size_t i = 1; i < days.size(); ++i) {
            const double off = value(name, i) - (meanY + slope * (static_cast<double>(i) - meanX));
            lowest = std::min(lowest, off);
            highest = std::max(highest, off);
        }
        return Trend{slope * static_cast<double>(count - 1), highest - lowest};
    };
    for (const std::string& name : names) {
        const double early = peak(name, 0, third);
        const double late = peak(name, days.size() - third, days.size());
        const bool bytes = name.find("bytes") != std::string::npos;
        const double noise = early * kNoiseShare + (bytes ? kNoiseBytes : kNoiseEntries);
        if (late > early + noise) {
            grown.push_back(name + ": " + std::to_string(early) + " -> " + std::to_string(late));
            continue;
        }
        if (days.size() < kTrendDays) {
            continue;
        }
        const Trend line = trend(name);
        if (line.rise >
            std::max(line.spread * kTrendShareOfNoise, bytes ? kTrendLeastBytes : kNoiseEntries)) {
            grown.push_back(name + ": creeps, " + std::to_string(value(name, 1)) + " rising " +
                            std::to_string(line.rise) +
                            " over the days after the first, against a noise of " +
                            std::to_string(line.spread));
        }
    }
    return grown;
}

void SoakDiary::write(const SoakRun::Figures& today) {
    if (slots_.empty()) {
        slots_.assign(std::max<size_t>(planned_, 1), today);
        written_ = 1;
        return;
    }
    if (written_ == slots_.size()) {
        slots_.push_back(today);
        ++written_;
        return;
    }
    SoakRun::Figures& slot = slots_[written_++];
    for (auto& entry : slot) {
        entry.second = 0;
    }
    for (const auto& [name, value] : today) {
        slot[name] = value;
    }
}

std::vector<SoakRun::Figures> SoakDiary::days() const {
    return {slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(written_)};
}

}  // namespace ombrix
