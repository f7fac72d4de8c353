/*
 * Decides whether the running bundle's location allows hiding, words the problem when it does not,
 * and copies the bundle into Applications. Under the separator mechanism every location is allowed
 * and there is no problem text. After a copy, the copy's signature is compared with the running
 * copy's and validated before its quarantine attribute is removed.
 */
#include "app/install_location_validator.h"

#include "platform/platform.h"
#include "runtime/log.h"
#include "runtime/string_catalog.h"

namespace ombrix::InstallLocationValidator {

namespace {

// Made once on first use and shared by every later call.
const Logger& log() {
    static const Logger logger("com.velmorn.ombrix", "install");
    return logger;
}

// Trailing slashes are dropped first, but a lone one is kept: "/Applications/Name.app/" gives
// "Name.app", and a path without a slash comes back whole.
std::string lastPathComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why the copy at `copy` cannot be trusted as the running program's own, or none when it can.
std::optional<std::string> copyMistrust(const Platform& platform, const std::string& running,
                                        const std::string& copy) {
    // Each check needs the one before it: a signature on the running copy, a team in it, an equal
    // signature on the copy, then a validity check of the copy.
    const std::optional<CodeSignature> own = platform.codeSignatures->signature(running);
    if (!own) {
        return "the running copy carries no signature to compare with";
    }
    if (!own->teamIdentifier) {
        return "the running copy's signature names no team";
    }
    const std::optional<CodeSignature> copied = platform.codeSignatures->signature(copy);
    if (copied != own) {
        return "the copy is not signed as the running copy is";
    }
    // The requirement ties the copy to the running signature's identifier and team.
    const std::string requirement = "identifier \"" + own->identifier +
                                    "\" and anchor apple generic and certificate leaf[subject.OU] = \"" +
                                    *own->teamIdentifier + "\"";
    // All architectures are checked without network access, and a failing status is reported by
    // its number.
    const CodeSignatureStatus status = platform.codeSignatures->checkValidity(
        copy, requirement, CodeSignatureFlag::checkAllArchitectures | CodeSignatureFlag::noNetworkAccess);
    if (status != CodeSignatureStatus::success) {
        return "the copy's signature does not hold (status " + std::to_string(static_cast<int32_t>(status)) +
               ")";
    }
    return std::nullopt;
}

}  // namespace

std::string MoveError::description() const {
    switch (kind) {
        case Kind::alreadyInApplications:
            return localized("Ombrix is already in the Applications folder.");
        case Kind::destinationExists:
            return localized(
                "“%@” already exists in the Applications folder. Remove or replace it in Finder, then try "
                "again.",
                {lastPathComponent(destination)});
    }
    // A kind outside the switch gives an empty description.
    return {};
}

bool isAllowedLocation(const Platform& platform, const OSVersionFlags& flags) {
    if (flags.usesSeparatorMechanism()) {
        return true;
    }
    const InstallLocation location =
        classifyInstallLocation(platform.bundles->mainBundle().bundlePath, *platform.fileSystem);
    // Only the main Applications folder, a folder inside it, and the system location count; the
    // Applications folder in the home folder does not.
    return location == InstallLocation::applications || location == InstallLocation::applicationsSubfolder ||
           location == InstallLocation::system;
}

std::optional<std::string> problemText(InstallLocation location, const OSVersionFlags& flags) {
    if (flags.usesSeparatorMechanism()) {
        return std::nullopt;
    }
    switch (location) {
        case InstallLocation::applications:
        case InstallLocation::applicationsSubfolder:
        case InstallLocation::system:
            return std::nullopt;
        case InstallLocation::translocated:
            return localized(
                "Ombrix must run from the Applications folder to hide icons. macOS is running it from a "
                "temporary, read-only copy because it was opened from Downloads or a disk image. Drag Ombrix "
                "into Applications in Finder, then open it from there.");
        case InstallLocation::userApplications:
            return localized(
                "Ombrix must run from the Applications folder to hide icons. The Applications folder in your "
                "home folder does not count. Move Ombrix to the main Applications folder, then open it from "
                "there.");
        case InstallLocation::outside:
        case InstallLocation::unknown:
            return localized(
                "Ombrix must run from the Applications folder to hide icons. Move it to Applications, then "
                "open "
                "it from there.");
    }
    // Reached only for a value outside the listed cases.
    return std::nullopt;
}

std::string applicationsDestination(const Platform& platform) {
    return std::string(kApplicationsFolder) + "/" +
           lastPathComponent(platform.bundles->mainBundle().bundlePath);
}

MoveResult moveToApplications(const Platform& platform, const OSVersionFlags& flags) {
    // An allowed location, which under the separator mechanism is every location, reports already
    // in Applications instead of moving.
    if (isAllowedLocation(platform, flags)) {
        return MoveError::alreadyInApplications();
    }
    const std::string destination = applicationsDestination(platform);
    FileManager& files = *platform.fileManager;
    // An existing item is never replaced; the error asks the user to deal with it.
    if (files.fileExists(destination)) {
        return MoveError::destinationExists(destination);
    }
    const std::string running = platform.bundles->mainBundle().bundlePath;
    // A failed copy returns its file error, and nothing is checked or changed.
    if (std::optional<FileError> failed = files.copyItem(running, destination)) {
        return *failed;
    }
    // A copy that fails the signature checks is still returned as moved, but it keeps its
    // quarantine and the reason is logged.
    if (auto mistrust = copyMistrust(platform, running, destination)) {
        log().error("moved to {} but kept its quarantine: {}", destination, *mistrust);
        return destination;
    }
    removeQuarantine(files, destination);
    return destination;
}

void removeQuarantine(FileManager& fileManager, const std::string& folder) {
    // An item without the attribute, or one that refuses, does not stop the walk.
    fileManager.removeExtendedAttribute(folder, kQuarantineAttribute, true);
    for (const std::string& item : fileManager.contentsDeeply(folder)) {
        fileManager.removeExtendedAttribute(item, kQuarantineAttribute, true);
    }
}

}  // namespace ombrix::InstallLocationValidator
