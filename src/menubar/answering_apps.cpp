/*
 * Finds the running copies of the answering apps a curated table lists and decides which are
 * genuine. `runningAnsweringApps` collects the live processes of each row from the workspace.
 * `answeringBaseline` records their pids without any signature check, while `answeringProcesses`
 * and `isTrustedAnsweringApp` keep only unterminated apps that match a row by bundle identifier
 * and pass `passesCheck`. `passesCheck` asks the program context's shared verdicts first and
 * records only successful checks there.
 */
#include "menubar/answering_apps.h"

#include "menubar/program_context.h"

namespace ombrix {

namespace {

// The row of an identifier, compared without case; none for no or an empty identifier.
std::optional<CuratedOwners::AnsweringApp> rowFor(const AnsweringApps::Rows& answering,
                                                  const std::optional<std::string>& bundleID) {
    // A throwaway entry holding just these rows, made to reuse its identifier lookup.
    CuratedOwners::Entry rows;
    rows.answeringApps = answering;
    return rows.answeringApp(bundleID);
}

}  // namespace

AnsweringApps::AnsweringApps(std::shared_ptr<const Workspace> workspace,
                             std::shared_ptr<const CodeSignatures> signatures,
                             std::shared_ptr<ProgramContext> program)
    : workspace_(std::move(workspace)), signatures_(std::move(signatures)), program_(std::move(program)) {}

std::vector<RunningApplicationRef> AnsweringApps::runningAnsweringApps(const Rows& answering) const {
    std::vector<RunningApplicationRef> apps;
    for (const CuratedOwners::AnsweringApp& row : answering) {
        // One row can match several running processes. Null references are skipped.
        for (RunningApplicationRef& app : workspace_->runningApplications(row.bundleID)) {
            if (app) {
                apps.push_back(std::move(app));
            }
        }
    }
    return apps;
}

AnsweringBaseline AnsweringApps::answeringBaseline(const Rows& answering) const {
    AnsweringBaseline baseline;
    for (const RunningApplicationRef& app : runningAnsweringApps(answering)) {
        baseline.running.insert(app->processIdentifier());
        if (app->isActive()) {
            baseline.active.insert(app->processIdentifier());
        }
    }
    return baseline;
}

std::vector<CuratedOwners::AnsweringProcess> AnsweringApps::answeringProcesses(const Rows& answering) const {
    std::vector<CuratedOwners::AnsweringProcess> processes;
    for (const RunningApplicationRef& app : runningAnsweringApps(answering)) {
        if (app->isTerminated()) {
            continue;
        }
        // The row is looked up again from the app's own identifier, because the row it was found
        // under is not carried along. Its signing pin is the one checked.
        const std::optional<CuratedOwners::AnsweringApp> row = rowFor(answering, app->bundleIdentifier());
        if (!row || !passesCheck(*app, row->signing)) {
            continue;
        }
        processes.push_back({app->processIdentifier(), app->isActive()});
    }
    return processes;
}

bool AnsweringApps::isTrustedAnsweringApp(const RunningApplication& app, const Rows& answering) const {
    if (app.isTerminated()) {
        return false;
    }
    const std::optional<CuratedOwners::AnsweringApp> row = rowFor(answering, app.bundleIdentifier());
    return row && passesCheck(app, row->signing);
}

RunningApplicationRef AnsweringApps::runningApplication(pid_t pid) const {
    return workspace_->runningApplication(pid);
}

bool AnsweringApps::passesCheck(const RunningApplication& app, const CuratedOwners::SigningPin& pin) const {
    const std::optional<std::string> path = app.bundlePath();
    // Without a bundle path there is nothing to check, and the app counts as failing.
    if (!path) {
        return false;
    }
    const pid_t pid = app.processIdentifier();
    const std::optional<Date> launchDate = app.launchDate();
    AnsweringVerdicts& verdicts = program_->answeringVerdicts();
    // A kept verdict matches only the same pid, launch date and path. Anything else is checked
    // again.
    if (verdicts.hasPassed(pid, launchDate, *path)) {
        return true;
    }
    // The check reads the bundle from disk; it runs outside the verdicts' lock.
    if (signatures_->checkValidity(*path, pin.requirement(), kCheckFlags) != CodeSignatureStatus::success) {
        return false;
    }
    // `recordPass` keeps nothing when the launch date is absent, so such a process is validated at
    // every call.
    verdicts.recordPass(pid, launchDate, *path);
    return true;
}

}  // namespace ombrix
