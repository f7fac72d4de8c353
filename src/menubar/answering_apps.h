// AnsweringApps: the apps the curated owner table lists as answering for an icon (by launching or by
// coming to the front) and the check that an installed copy is genuine before its answer or its windows
// count.
//
// A copy counts only when its bundle on disk satisfies a requirement built from the row's signing pin,
// so an unrelated app that reuses the bundle identifier is never taken for it. A passed check is kept
// per process (`AnsweringVerdicts`, the program context's `answeringVerdicts()`): the 20 ms polls of a wait
// answer from it instead of validating signatures again. Only passes are kept; a failed check is made
// again at the next poll.
//
// Copyable; every member may be called from any thread. The verdicts are read and written under their own
// lock; the signature check itself runs outside it.
#pragma once

#include <sys/types.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/answering_verdicts.h"
#include "menubar/curated_owners.h"
#include "platform/code_signatures.h"
#include "platform/workspace.h"
#include "runtime/clock.h"

namespace ombrix {

class ProgramContext;

// The pids of the answering apps running when a wait began, and those of them that were in front.
struct AnsweringBaseline {
    std::set<pid_t> running;
    std::set<pid_t> active;

    bool operator==(const AnsweringBaseline&) const = default;
};

class AnsweringApps {
public:
    using Rows = std::vector<CuratedOwners::AnsweringApp>;

    // Flags of the check: basic validation only (neither executable nor resources hashed), no network.
    static constexpr uint32_t kCheckFlags =
        CodeSignatureFlag::basicValidateOnly | CodeSignatureFlag::noNetworkAccess;

    AnsweringApps(std::shared_ptr<const Workspace> workspace,
                  std::shared_ptr<const CodeSignatures> signatures, std::shared_ptr<ProgramContext> program);

    // The running apps of every row, grouped by row in table order.
    std::vector<RunningApplicationRef> runningAnsweringApps(const Rows& answering) const;
    // Their pids, and those of them that are active; no signature is checked.
    AnsweringBaseline answeringBaseline(const Rows& answering) const;
    // The trusted running answering apps, in the order of `runningAnsweringApps`.
    std::vector<CuratedOwners::AnsweringProcess> answeringProcesses(const Rows& answering) const;
    // Whether `app` is a running, genuine copy of one of the rows (its identifier compared without case).
    bool isTrustedAnsweringApp(const RunningApplication& app, const Rows& answering) const;
    // The running application of a pid, for the window rules.
    RunningApplicationRef runningApplication(pid_t pid) const;

private:
    bool passesCheck(const RunningApplication& app, const CuratedOwners::SigningPin& pin) const;

    std::shared_ptr<const Workspace> workspace_;
    std::shared_ptr<const CodeSignatures> signatures_;
    std::shared_ptr<ProgramContext> program_;
};

}  // namespace ombrix
