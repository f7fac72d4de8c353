/*
 * Helpers an open's run calls around its strategies. A liveness check asks an optional process
 * probe about the icon's owner. A filter collects the processes of other undrawn icons that are
 * hidden either by the person's preferences or by the macOS 27 install-location rule. The last
 * helper turns a superseded run into a logged cancelled result.
 */
#include "opening/open_run_rules.h"

#include "menubar/install_location.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"

namespace ombrix::OpenRunRules {

bool isOwnerRunning(pid_t pid, const Processes* processes) {
    // A signal to pid 0 or below reaches a process group, not the owner.
    if (pid <= 0) {
        return false;
    }
    // With no probe to ask, the owner is assumed alive, so the open goes on rather than stopping.
    if (processes == nullptr) {
        return true;
    }
    const ProcessProbe probe = processes->probe(pid);
    // A refusal still means some process holds that pid; every other probe answer counts as gone.
    return probe == ProcessProbe::alive || probe == ProcessProbe::notPermitted;
}

std::set<pid_t> otherHiddenPIDs(const MenuBarItem& besides, const std::vector<MenuBarItem>& items,
                                const Preferences* preferences, OSVersionFlags flags) {
    std::set<pid_t> pids;
    const bool on27 = flags.usesRestrictionService();
    for (const MenuBarItem& item : items) {
        // Matching is by pid, so every icon of the same process as `besides` is skipped, not only
        // `besides` itself.
        if (item.drawnFrame || item.pid == besides.pid) {
            continue;
        }
        const bool hiddenByPerson =
            preferences != nullptr && preferences->hiddenOwnerIDs().contains(item.owner.ownerID());
        // Relies on the order of InstallLocation's cases: `userApplications` and every case after
        // it count as hidden by macOS.
        const bool hiddenByMacOS = on27 && item.owner.location >= InstallLocation::userApplications;
        if (hiddenByPerson || hiddenByMacOS) {
            pids.insert(item.pid);
        }
    }
    return pids;
}

OpenRunResult superseded(const Logger& log, const std::string& label, Instant since) {
    // The elapsed time is read from the runtime's clock and rounded to whole milliseconds.
    log.info("open {}: ended after {} ms by a newer open or a cancel", label,
             roundedMilliseconds(Runtime::current().clock().now() - since));
    return OpenRunResult{OpenOutcome::of(OpenOutcome::Kind::cancelled), std::nullopt};
}

}  // namespace ombrix::OpenRunRules
