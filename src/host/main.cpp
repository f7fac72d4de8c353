// The program `ombrix`: the simulated Mac in a window, or headless on virtual time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "host/termination_signals.h"
#include "host/window_run.h"
#include "host/world_report.h"

int main(int argc, char** argv) {
    using namespace ombrix;

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = parseHostOptions(arguments);
    if (const auto* error = std::get_if<HostOptionsError>(&parsed)) {
        std::fprintf(stderr, "ombrix: %s\n\n%s", error->message.c_str(), hostUsage().c_str());
        return kExitUsage;
    }
    const HostOptions& options = std::get<HostOptions>(parsed);

    switch (options.mode) {
        case HostOptions::Mode::help:
            std::fputs(hostUsage().c_str(), stdout);
            return kExitSuccess;
        case HostOptions::Mode::headless: {
            // A headless run never opens a window, whatever display the machine has.
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const HeadlessRun::Outcome outcome = HeadlessRun::run(options);
            if (!options.report && !outcome.report.is_null()) {
                std::fputs(WorldReport::text(outcome.report).c_str(), stdout);
            }
            // Beside a report on standard output the lines would spoil its JSON.
            std::fputs(HeadlessRun::picturesText(outcome.report).c_str(), options.report ? stdout : stderr);
            if (outcome.exitCode != 0) {
                std::fprintf(stderr, "ombrix: %s\n", outcome.failure.c_str());
            }
            return outcome.exitCode;
        }
        case HostOptions::Mode::window: {
            const WindowRun::Outcome outcome = WindowRun::run(options, argc, argv);
            if (outcome.signal != 0) {
                // Everything is cleaned up; the parent sees the signal that ended the run.
                TerminationSignals::endBySignal(outcome.signal);
            }
            return outcome.status;
        }
    }
    return kExitUsage;
}
