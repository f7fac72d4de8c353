#include "sim/sim_child_processes.h"

#include <charconv>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The one script the simulated shell understands, run as "/bin/sh -c SCRIPT sh PID PATH": while the
// process PID lives it probes every 0.1 s, gives up after 600 probes, and once the process is gone
// replaces itself with `open PATH`.
constexpr const char* kRelaunchScript =
    "n=0\n"
    "while /bin/kill -0 \"$1\" 2>/dev/null; do\n"
    "    [ \"$n\" -ge 600 ] && exit 0\n"
    "    /bin/sleep 0.1\n"
    "    n=$((n + 1))\n"
    "done\n"
    "exec /usr/bin/open \"$2\"";
constexpr int kMaxProbes = 600;
constexpr Duration kProbeInterval = milliseconds(100);

std::optional<pid_t> parsePID(const std::string& text) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return pid;
}

// One turn of the script's loop: `kill -0 PID` (a process of another user, or none, ends the loop),
// then the give-up check, then a sleep.
void probe(std::weak_ptr<SimModel> weak, std::size_t launch, pid_t pid, std::string path, int count) {
    std::shared_ptr<SimModel> model = weak.lock();
    if (!model) {
        return;
    }
    SimModel::Transaction tx(*model);
    SimChildLaunch& record = model->childProcesses.launches[launch];
    record.probes = count + 1;
    const SimProcessesModel::Process* process = model->processes.processLocked(pid);
    if (!process || !process->isApp) {
        model->processes.openApplicationLocked(path, true, true);
        record.outcome = SimChildLaunch::Outcome::opened;
        return;
    }
    if (count >= kMaxProbes) {
        record.outcome = SimChildLaunch::Outcome::gaveUp;
        return;
    }
    model->postLocked([weak, launch, pid, path = std::move(path), count] {
        Runtime::current().mainLoop().schedule(
            kProbeInterval, [weak, launch, pid, path, count] { probe(weak, launch, pid, path, count + 1); });
    });
}

}  // namespace

std::optional<std::string> SimChildProcesses::launch(const ChildProcessSpec& spec) {
    SimModel::Transaction tx(*model_);
    SimChildProcessesModel& children = model_->childProcesses;
    children.launches.push_back(SimChildLaunch{spec});
    SimChildLaunch& record = children.launches.back();
    if (children.launchFailure) {
        record.outcome = SimChildLaunch::Outcome::failed;
        return children.launchFailure;
    }
    const std::vector<std::string>& args = spec.arguments;
    if (spec.executable != "/bin/sh" || args.size() != 5 || args[0] != "-c" || args[1] != kRelaunchScript) {
        return std::nullopt;
    }
    const std::optional<pid_t> pid = parsePID(args[3]);
    if (!pid) {
        // `kill -0` refuses a pid that is no number, and the loop ends at once.
        record.outcome = SimChildLaunch::Outcome::opened;
        model_->processes.openApplicationLocked(args[4], true, true);
        return std::nullopt;
    }
    record.outcome = SimChildLaunch::Outcome::probing;
    // The child starts on its own; its first probe comes once the launch has returned.
    model_->postLocked([weak = std::weak_ptr<SimModel>(model_), launch = children.launches.size() - 1,
                        pid = *pid, path = args[4]] { probe(weak, launch, pid, path, 0); });
    return std::nullopt;
}

}  // namespace ombrix
