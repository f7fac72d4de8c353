#include "settings/move_and_relaunch.h"

#include "runtime/log.h"
#include "runtime/serial_queue.h"
#include "runtime/string_catalog.h"

namespace ombrix::MoveAndRelaunch {

namespace {

Logger moveLog() {
    return Logger("com.velmorn.ombrix", "settings");
}

InstallLocation runningLocation(const Platform& platform) {
    return classifyInstallLocation(platform.bundles->mainBundle().bundlePath, *platform.fileSystem);
}

}  // namespace

std::optional<std::string> startRelaunch(ChildProcesses& children, pid_t pid, const std::string& path) {
    return children.launch(
        ChildProcessSpec{kShell, {"-c", kRelaunchScript, "sh", std::to_string(pid), path}});
}

std::string explanationText(InstallLocation location) {
    if (location == InstallLocation::translocated) {
        return localized(
            "Ombrix opens again from Applications. The copy you opened stays where it is, and you can "
            "delete it.");
    }
    return localized("Ombrix opens again from Applications, and this copy moves to the Trash.");
}

Task<std::optional<std::string>> perform(Services services) {
    std::function<SettingsOutside::ApplicationsCopy()> copier =
        services.outside ? services.outside->applicationsCopier() : nullptr;
    if (!copier) {
        co_return localized("Ombrix could not be moved to the Applications folder.");
    }
    // The copy of a whole bundle takes a while; the main thread goes on meanwhile.
    auto queue = std::make_shared<SerialQueue>(kQueueLabel);
    const SettingsOutside::ApplicationsCopy copy = co_await queue->run(std::move(copier));
    if (!copy.path) {
        co_return copy.error;
    }
    const Platform& platform = services.platform;
    if (auto launchAtLogin = services.launchAtLogin.lock()) {
        launchAtLogin->prepareForMove();
    }
    if (std::optional<std::string> failed =
            startRelaunch(*platform.childProcesses, platform.processes->currentPID(), *copy.path)) {
        // The person opens the copy by hand from the Finder window.
        moveLog().error("the relaunch did not start ({}): showing the copy in the Finder", *failed);
        platform.workspace->activateFileViewerSelecting({*copy.path});
    }
    // A translocated copy is a read-only image the person deletes by hand. A copy that could not stop
    // being the login item goes to the Trash as well: from there it no longer opens at login, where left
    // in place it would open beside the moved copy.
    if (runningLocation(platform) != InstallLocation::translocated) {
        const std::string running = platform.bundles->mainBundle().bundlePath;
        const std::variant<std::string, FileError> trashed = platform.fileManager->trashItem(running);
        if (const auto* failed = std::get_if<FileError>(&trashed)) {
            moveLog().error("the old copy stays at {}: {}", running, failed->description);
        }
    }
    platform.application->terminate();
    co_return std::nullopt;
}

}  // namespace ombrix::MoveAndRelaunch
