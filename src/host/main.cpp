// The program `ombrix`: the simulated Mac in a window, or headless on virtual time.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "host/termination_signals.h"
#include "host/window_run.h"
#include "host/world_report.h"

namespace {

// The name a shell user knows a termination signal by.
const char* signalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT (Ctrl-C)";
        default:
            return "a signal";
    }
}

// Standard output is an output like the report file: a write that fails (a full disk, /dev/full, a
// closed pipe) must not end in success. Writes are buffered and may fail only when flushed, so the
// stream is flushed and closed once, at the end, and the first failure is kept with its reason.
class StandardOutput {
public:
    void write(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
            keep(errno);
        }
    }

    // Flushes and closes standard output, then exits with `status`, or with `kExitRunFailed` when
    // anything written was lost (and says so).
    int finish(int status) {
        if (std::fflush(stdout) != 0) {
            keep(errno);
        }
        if (std::fclose(stdout) != 0) {
            keep(errno);
        }
        if (failure_ == 0) {
            return status;
        }
        std::fprintf(stderr, "ombrix: cannot write standard output: %s\n", std::strerror(failure_));
        return status == ombrix::kExitSuccess ? ombrix::kExitRunFailed : status;
    }

private:
    void keep(int error) {
        if (failure_ == 0) {
            failure_ = error != 0 ? error : EIO;
        }
    }

    int failure_ = 0;
};

}  // namespace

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
        case HostOptions::Mode::help: {
            StandardOutput output;
            output.write(hostUsage());
            return output.finish(kExitSuccess);
        }
        case HostOptions::Mode::headless: {
            // A headless run never opens a window, whatever display the machine has.
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            HeadlessRun::Outcome outcome;
            int lateSignal = 0;
            {
                // Ctrl-C or SIGTERM ends the run through its cleanup; the same signal again ends it at
                // once, should the run be stuck where it cannot look (writing to a fifo nobody reads).
                TerminationSignals terminationSignals(TerminationSignals::Repeat::endsAtOnce);
                outcome = HeadlessRun::run(options,
                                           [&terminationSignals] { return terminationSignals.received(); });
                lateSignal = terminationSignals.received();
            }
            if (outcome.signal != 0) {
                std::fprintf(stderr,
                             "ombrix: the run was ended by %s before it was done; no report was written\n",
                             signalName(outcome.signal));
                TerminationSignals::endBySignal(outcome.signal);
            }
            if (lateSignal != 0) {
                // It came as the run wrote its outputs, after it last looked: the run is cleaned up, and
                // the process ends as the signal would have ended it.
                TerminationSignals::endBySignal(lateSignal);
            }
            StandardOutput output;
            if (!options.report && !outcome.report.is_null()) {
                output.write(WorldReport::text(outcome.report));
            }
            // Beside a report on standard output the lines would spoil its JSON.
            if (options.report) {
                output.write(HeadlessRun::picturesText(outcome.report));
            } else {
                std::fputs(HeadlessRun::picturesText(outcome.report).c_str(), stderr);
            }
            if (outcome.exitCode != 0) {
                std::fprintf(stderr, "ombrix: %s\n", outcome.failure.c_str());
            }
            return output.finish(outcome.exitCode);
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
