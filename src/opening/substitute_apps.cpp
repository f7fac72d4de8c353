// Icons macOS never draws: the tooltip line that tells the person, and opening the app listed instead, an
// installed copy in the Applications folder, signed as the curated owner table pins it, opened in the
// icon's place.
#include "opening/substitute_apps.h"

#include <utility>

#include "menubar/install_location.h"
#include "opening/open_run_rules.h"
#include "opening/opener_geometry.h"
#include "opening/opener_texts.h"
#include "runtime/continuation.h"
#include "runtime/rounded_milliseconds.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"

namespace ombrix {

namespace {

// Apps in these places show their icons by themselves on macOS 27; their records say nothing.
bool isInstalledBySystemRules(InstallLocation location) {
    // Only the Applications folder, a subfolder of it, or a system location counts; every other
    // place returns false here.
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

}  // namespace

// The reads are kept for their queue, where the signature checks and app lookups in findCopy run
// instead of on the calling task.
SubstituteApps::SubstituteApps(Services services, std::shared_ptr<OpenerReads> reads)
    : services_(std::move(services)), reads_(std::move(reads)), log_(std::string(kLogSubsystem), "open") {}

// A tooltip shows only when the restriction service applies, the icon has no drawn frame, a store
// is there, and the store proves the icon undrawn for this app, process and screen arrangement at
// the current date. It names the app opened instead unless that app was marked unusable earlier.
std::optional<std::string> SubstituteApps::undrawnTooltip(const MenuBarItem& item) const {
    if (!services_.flags.usesRestrictionService() || item.drawnFrame || !services_.strategies) {
        return std::nullopt;
    }
    const std::string bundleID = item.owner.bundleID.value_or("");
    // An item with a bundle ID in a system-rules place is never flagged; an item without a bundle
    // ID is not excused by its place and still goes to the store.
    if (!bundleID.empty() && isInstalledBySystemRules(item.owner.location)) {
        return std::nullopt;
    }
    const std::string screens =
        services_.screens ? OpenerGeometry::screensSignature(*services_.screens) : std::string();
    if (!services_.strategies->isProvenUndrawn(bundleID, item.pid, screens,
                                               Runtime::current().clock().date())) {
        return std::nullopt;
    }
    const std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(item.owner.bundleID);
    // Apps in unusable_ were not found or did not open, so the tooltip falls back to the plain
    // line rather than promising them.
    if (entry && entry->opensInstead && !unusable_.contains(entry->opensInstead->bundleID)) {
        return localized(kUndrawnInsteadTooltipKey, {entry->opensInstead->displayName});
    }
    return localized(kUndrawnTooltipKey);
}

// Stricter than the system-rules test: a system location is refused here, and only the
// Applications folder or a subfolder passes on to the signature check.
bool isInstalledSignedApp(const std::string& path, const CuratedOwners::SigningPin& pin,
                          const CodeSignatures& signatures, const FileSystem& fileSystem) {
    // A copy elsewhere (the person's own Applications folder, Downloads, a disk image) may be anyone's.
    const InstallLocation location = classifyInstallLocation(path, fileSystem);
    if (location != InstallLocation::applications && location != InstallLocation::applicationsSubfolder) {
        return false;
    }
    // A check that cannot even start (nothing there, a requirement that does not parse) fails like any
    // other.
    return signatures.checkValidity(path, pin.requirement(), SubstituteApps::kSignatureCheckFlags) ==
           CodeSignatureStatus::success;
}

// Returns the first path, in the workspace's order, that passes both the location and the
// signature check; none when no listed path passes.
std::optional<std::string> findInstalledSignedApp(const CuratedOwners::OpensInstead& app,
                                                  const Workspace& workspace,
                                                  const CodeSignatures& signatures,
                                                  const FileSystem& fileSystem) {
    for (const std::string& path : workspace.applicationPaths(app.bundleID)) {
        if (isInstalledSignedApp(path, app.signing, signatures, fileSystem)) {
            return path;
        }
    }
    return std::nullopt;
}

// Turns the workspace's callback into an awaited answer through a continuation. The app is
// activated and kept out of recent items, and success needs both an application and no error.
Task<bool> openApplication(std::shared_ptr<Workspace> workspace, std::string path) {
    Workspace::OpenConfiguration configuration;
    configuration.activates = true;
    configuration.addsToRecentItems = false;
    const Workspace::OpenedApplication opened = co_await withContinuation<Workspace::OpenedApplication>(
        [workspace, path, configuration](Continuation<Workspace::OpenedApplication> continuation) {
            workspace->openApplication(path, configuration,
                                       [continuation](Workspace::OpenedApplication answer) {
                                           continuation.resume(std::move(answer));
                                       });
        });
    co_return opened.application != nullptr && !opened.error;
}

// Without a signature checker, file system and workspace there is no copy to find. The services
// are captured as shared pointers so the queued work keeps them alive while it runs.
Task<std::optional<std::string>> SubstituteApps::findCopy(CuratedOwners::OpensInstead app,
                                                          std::string label) {
    if (!services_.codeSignatures || !services_.fileSystem || !services_.workspace) {
        co_return std::nullopt;
    }
    std::shared_ptr<CodeSignatures> signatures = services_.codeSignatures;
    std::shared_ptr<FileSystem> files = services_.fileSystem;
    std::shared_ptr<Workspace> workspace = services_.workspace;
    if (auto remembered = locations_.find(app.bundleID); remembered != locations_.end()) {
        // The copy at a remembered place may have been replaced since it opened: it is checked again.
        const std::string path = remembered->second;
        const bool stillSigned = co_await reads_->queue().run([path, pin = app.signing, signatures, files] {
            return isInstalledSignedApp(path, pin, *signatures, *files);
        });
        if (stillSigned) {
            co_return path;
        }
        // A remembered place that no longer passes is forgotten before the full search, so a stale
        // path never comes back from here.
        locations_.erase(app.bundleID);
        log_.info("open {}: the app opened instead before is no longer signed as listed; looking again",
                  label);
    }
    co_return co_await reads_->queue().run([app, workspace, signatures, files] {
        return findInstalledSignedApp(app, *workspace, *signatures, *files);
    });
}

// Every failure answers cannotOpen with the undrawn hint. A cancellation noticed after either
// await answers superseded instead, so a result that came too late is not acted on.
Task<OpenRunResult> SubstituteApps::openInstead(const OpenAttempt& attempt, std::string displayName,
                                                Instant start) {
    const std::string label = attempt.label;
    const OpenRunResult cannotOpen{
        OpenOutcome::withText(OpenOutcome::Kind::cannotOpen, OpenerTexts::undrawnHint(displayName)),
        std::nullopt};
    const std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(attempt.item.owner.bundleID);
    // A right click asks for the icon's other menu, which no other app stands in for.
    if (attempt.action == OpenAction::secondary || !entry || !entry->opensInstead) {
        log_.info("open {}: no app to open instead", label);
        co_return cannotOpen;
    }
    const CuratedOwners::OpensInstead app = *entry->opensInstead;
    const std::optional<std::string> location = co_await findCopy(app, label);
    if (co_await isCancelled()) {
        co_return OpenRunRules::superseded(log_, label, start);
    }
    if (!location) {
        // Not found marks the app unusable, so undrawnTooltip stops naming it.
        unusable_.insert(app.bundleID);
        log_.info("open {}: the app to open instead is not installed in Applications or not signed as listed",
                  label);
        co_return cannotOpen;
    }
    const bool opened = co_await openApplication(services_.workspace, *location);
    if (co_await isCancelled()) {
        co_return OpenRunRules::superseded(log_, label, start);
    }
    if (!opened) {
        // A copy that failed to open is both forgotten and marked unusable, so the next call
        // searches again and the tooltip drops its name.
        locations_.erase(app.bundleID);
        unusable_.insert(app.bundleID);
        log_.error("open {}: the app to open instead did not open", label);
        co_return cannotOpen;
    }
    // Success clears the unusable mark and remembers the path, so the next call rechecks that one
    // path first instead of searching every copy.
    unusable_.erase(app.bundleID);
    locations_[app.bundleID] = *location;
    log_.info("open {}: opened the app listed for it instead, {} ms after the call", label,
              roundedMilliseconds(Runtime::current().clock().now() - start));
    co_return OpenRunResult{
        OpenOutcome::withText(OpenOutcome::Kind::openedApp,
                              OpenerTexts::openedInsteadHint(displayName, app.displayName)),
        std::nullopt};
}

}  // namespace ombrix
