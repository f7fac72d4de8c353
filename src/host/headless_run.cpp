#include "host/headless_run.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/app_delegate.h"
#include "app/ombrix_main.h"
#include "host/output_check.h"
#include "host/process_end.h"
#include "host/qt_runtime_folder.h"
#include "host/script/host_script.h"
#include "host/script_player.h"
#include "host/temporary_home.h"
#include "host/world_report.h"
#include "render/render_setup.h"
#include "runtime/executor.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/subscription.h"
#include "runtime/virtual_runtime.h"
#include "sim/compositor.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace ombrix::HeadlessRun {

namespace {

// Keeps every line written to a log store while it lives.
class LogRecorder {
public:
    // Records at once on the logging thread, so the report holds every line up to the moment it is
    // written, whichever thread logged it.
    explicit LogRecorder(LogStore& store)
        : subscription_(store.addObserver(
              [this](const LogEntry& entry) {
                  std::lock_guard lock(mutex_);
                  entries_.push_back(entry);
              },
              Executor::immediate())) {}
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<LogEntry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    // Last, so it ends before what the observer writes to goes away.
    Subscription subscription_;
};

// A picture or report the script would write into a file that cannot be written, named with its action.
std::optional<std::string> pictureProblem(const HostScript& script) {
    for (std::size_t i = 0; i < script.actions.size(); ++i) {
        const std::filesystem::path* file = nullptr;
        if (const auto* screenshot = std::get_if<HostScript::Screenshot>(&script.actions[i])) {
            file = &screenshot->file;
        } else if (const auto* report = std::get_if<HostScript::Report>(&script.actions[i])) {
            file = &report->file;
        }
        if (!file) {
            continue;
        }
        if (std::optional<std::string> why = OutputCheck::problem(*file)) {
            return "action " + std::to_string(i) + ": " + file->string() + " cannot be written: " + *why;
        }
    }
    return std::nullopt;
}

Outcome failed(std::string why) {
    return Outcome{kExitRunFailed, std::move(why), nullptr};
}

}  // namespace

Outcome run(const HostOptions& options, TerminationSignals* signals) {
    auto signalled = [signals] { return signals ? signals->received() : 0; };
    HostScript script;
    if (options.script) {
        // The script's pictures go beside the report.
        const std::filesystem::path outputFolder =
            options.report ? options.report->parent_path() : std::filesystem::path(kPicturesFolder);
        auto loaded = HostScript::load(*options.script, outputFolder);
        if (auto* error = std::get_if<HostScript::Error>(&loaded)) {
            return failed("the script " + options.script->string() + ": " + error->text());
        }
        script = std::move(std::get<HostScript>(loaded));
        if (std::optional<std::string> why = pictureProblem(script)) {
            return failed("the script " + options.script->string() + ": " + *why);
        }
    }
    auto scenario = SimScenario::load(options.scenario);
    if (auto* error = std::get_if<std::string>(&scenario)) {
        return failed("the scenario " + options.scenario.string() + ": " + *error);
    }

    // Holds the files of the simulated Mac's home.
    TemporaryFolder home(kTemporaryHomePrefix);
    if (home.path().empty()) {
        return failed(home.failure());
    }
    // A signal that ends the process at once takes the home with it; once the folder object removed it,
    // there is nothing to take.
    struct ScratchNamed {
        TerminationSignals* signals;
        ~ScratchNamed() {
            if (signals) {
                signals->setScratchFolder({});
            }
        }
    } scratchNamed{signals};
    if (signals) {
        signals->setScratchFolder(home.path());
    }
    QtRuntimeFolder qtRuntime(home.path());

    VirtualRuntime runtime;
    // The world's log: the runtime's, which holds nothing of an earlier run in this process.
    LogRecorder log(runtime.logStore());
    render::initialize();
    Compositor compositor;
    Outcome outcome;
    {
        std::shared_ptr<SimWorld> world =
            SimWorld::make(std::move(std::get<SimScenario>(scenario)), home.path());

        std::shared_ptr<AppDelegate> program;
        // The system starts as macOS starts an agent app: the entry makes the application an accessory
        // with its delegate, and the launch runs the delegate's launch sequence. The person holds
        // `held` while it launches (safe mode is Option at launch) and lets go once it settled.
        auto launch = [&](uint64_t held, bool settle) {
            // The process's texts are in the localization macOS chose for it as it started.
            runtime.setLanguage(world->ownLocalization());
            world->setModifierFlags(held);
            program = OmbrixMain::start(world->platform());
            world->launchOwnApplication();
            if (settle) {
                runtime.advance(kLaunchSettle);
            }
            if (held != 0) {
                world->setModifierFlags(0);
                if (settle) {
                    runtime.runUntilIdle();
                }
            }
        };
        launch(script.launchModifiers(), true);
        ScriptPlayer player(*world, runtime, compositor);

        // An ended process takes its objects with it: nothing of the program runs, scans or writes its
        // defaults after it quit or a signal ended it (a program opened again would read them).
        Subscription processEnd = world->observeChanges([&] {
            if (program && world->ownProcessEnded()) {
                program.reset();
            }
            // Its own app opened again once it ended (the copy a move to Applications made, opened by
            // the move's relaunch script) runs in a new process: the program starts there as at launch.
            if (world->takeOwnOpenedAgain()) {
                Executor::mainLoop().post([&] { launch(player.takeLaunchModifiers(), false); });
            }
        });

        player.stopRequested = [&signalled] { return signalled() != 0; };
        player.report = [&] { return WorldReport::make(*world, log.entries(), player.screenshots()); };
        // The person opens the program again: the old one's objects go first, as its process is gone,
        // then a new process starts and launches as the first did.
        player.relaunch = [&]() -> std::optional<std::string> {
            program.reset();
            runtime.runUntilIdle();
            returnEndedProcessMemory();
            if (!world->relaunchOwnProcess()) {
                return std::string("the program cannot be relaunched: no process id is free");
            }
            launch(player.takeLaunchModifiers(), true);
            return std::nullopt;
        };
        if (auto error = player.play(script)) {
            outcome.exitCode = kExitRunFailed;
            outcome.failure = "the script " + options.script.value_or("").string() + ": " + error->text();
        }
        runtime.runUntilIdle();
        // Ended before it was done: what is left would be no report of the script's run.
        if (const int signal = signalled()) {
            return Outcome{kExitRunFailed, "the run was ended", nullptr, signal};
        }

        if (options.screenshot) {
            if (auto failure = player.writeScreenshot(*options.screenshot)) {
                outcome.exitCode = kExitRunFailed;
                if (outcome.failure.empty()) {
                    outcome.failure = *failure;
                }
            }
        }
        outcome.report = WorldReport::make(*world, log.entries(), player.screenshots());
    }
    if (options.report) {
        if (signals) {
            signals->endAtOnce(" as it wrote its report to " + options.report->string() +
                               "; no report was written");
        }
        if (FileStatus written = WorldReport::write(outcome.report, *options.report); !written) {
            outcome.exitCode = kExitRunFailed;
            if (outcome.failure.empty()) {
                outcome.failure = "the report: " + written.failure;
            }
            if (signals) {
                signals->endAtOnce(" after its report could not be written to " + options.report->string());
            }
        } else if (signals) {
            signals->endAtOnce(" after its report was written to " + options.report->string());
        }
    }
    return outcome;
}

std::string picturesText(const Json& report) {
    std::string text;
    if (!report.is_object() || !report.contains("screenshots") || !report["screenshots"].is_array()) {
        return text;
    }
    for (const Json& path : report["screenshots"]) {
        if (path.is_string()) {
            text += "Picture: " + path.get<std::string>() + "\n";
        }
    }
    return text;
}

}  // namespace ombrix::HeadlessRun
