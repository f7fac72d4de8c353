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

    // Hands what is buffered to standard output now; a failure is kept for `finish`.
    void flush() {
        if (std::fflush(stdout) != 0) {
            keep(errno);
        }
    }

    // Flushes and closes standard output, then exits with `status`, or with `kExitRunFailed` when
    // anything written was lost (and says so).
    int finish(int status) {
        flush();
        if (std::fclose(stdout) != 0) {
            keep(errno);
        }
        if (failure_ == 0) {
            return status;
        }
        std::fprintf(stderr, "ombrix: cannot write standard output: %s\n", std::strerror(failure_));
        return status == ombrix::kExitSuccess ? ombrix::kExitRunFailed : status;
    }

    bool failed() const { return failure_ != 0; }

private:
    void keep(int error) {
        if (failure_ == 0) {
            failure_ = error != 0 ? error : EIO;
        }
    }

    int failure_ = 0;
};

// The earliest a program can take the termination signals over: before any library's initializer, so
// a signal while the rest of the program starts is kept for the run to act on. Only the loader's and the
// sanitizer runtime's first moments come before.
void keepSignalsFromTheStart() {
    ombrix::TerminationSignals::keepEarly();
}
[[gnu::section(".preinit_array"), gnu::used]] void (*keepSignalsAtStart)() = keepSignalsFromTheStart;

}  // namespace

int main(int argc, char** argv) {
    using namespace ombrix;

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto parsed = parseHostOptions(arguments);
    if (const auto* error = std::get_if<HostOptionsError>(&parsed)) {
        TerminationSignals::releaseEarly();
        std::fprintf(stderr, "ombrix: %s\n\n%s", error->message.c_str(), hostUsage().c_str());
        return kExitUsage;
    }
    const HostOptions& options = std::get<HostOptions>(parsed);
    if (options.mode == HostOptions::Mode::help) {
        TerminationSignals::releaseEarly();
    }

    switch (options.mode) {
        case HostOptions::Mode::help: {
            StandardOutput output;
            output.write(hostUsage());
            return output.finish(kExitSuccess);
        }
        case HostOptions::Mode::headless: {
            // A headless run never opens a window, whatever display the machine has.
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // Ctrl-C or SIGTERM ends the run through its cleanup. Where the run cannot look (writing to
            // a fifo nobody reads), the signal, or the same signal again, ends it at once, saying so and
            // taking the temporary home with it.
            TerminationSignals terminationSignals(TerminationSignals::Repeat::endsAtOnce);
            const HeadlessRun::Outcome outcome = HeadlessRun::run(options, &terminationSignals);
            if (outcome.signal != 0) {
                std::fprintf(stderr,
                             "ombrix: the run was ended by %s before it was done; no report was written\n",
                             TerminationSignals::nameOf(outcome.signal));
                TerminationSignals::endBySignal(outcome.signal);
            }
            StandardOutput output;
            if (!options.report && !outcome.report.is_null()) {
                terminationSignals.endAtOnce(
                    " as it wrote its report to standard output; the report was "
                    "not written whole");
                output.write(WorldReport::text(outcome.report));
                output.flush();
                terminationSignals.endAtOnce(output.failed()
                                                 ? " after its report could not be written to standard output"
                                                 : " after its report was written to standard output");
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
