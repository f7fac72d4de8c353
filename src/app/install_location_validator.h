// InstallLocationValidator: on macOS 27 and later the system hides icons only for a copy of the program
// that runs from the Applications folder or a system location. This holds that rule, the texts that
// explain why the running copy cannot hide, and the copy into /Applications the person may ask for.
// Below macOS 27 every location is allowed.
//
// The move copies the running bundle to /Applications (never deleting the running copy) and removes
// the download quarantine from the copy, so that it opens without a further warning; it does so only
// after the copy's code signature proved to be the running program's own (same signing identifier and
// team, and a valid signature under that requirement). A copy that fails the check keeps its
// quarantine, so macOS checks it before it first opens; the reason is logged and the move still counts
// as done. Stateless; any thread, as the platform services it calls are thread-safe (the copy blocks the
// caller until it is done, so the move runs it off the main thread).
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "menubar/install_location.h"
#include "menubar/os_version_flags.h"
#include "platform/file_manager.h"

namespace ombrix {

struct Platform;
class FileManager;

namespace InstallLocationValidator {

inline constexpr const char* kQuarantineAttribute = "com.apple.quarantine";
inline constexpr const char* kApplicationsFolder = "/Applications";

struct MoveError {
    enum class Kind { destinationExists, alreadyInApplications };
    Kind kind = Kind::alreadyInApplications;
    std::string destination;  // destinationExists: the path that exists

    static MoveError alreadyInApplications() { return {Kind::alreadyInApplications, {}}; }
    static MoveError destinationExists(std::string path) {
        return {Kind::destinationExists, std::move(path)};
    }
    // The person-facing description.
    std::string description() const;

    bool operator==(const MoveError& other) const {
        return kind == other.kind &&
               (kind == Kind::alreadyInApplications || destination == other.destination);
    }
};

// The path of the copy, or why there is none: the move's own refusal or the file system's error.
using MoveResult = std::variant<std::string, MoveError, FileError>;

// True below macOS 27; else whether the running bundle lies in /Applications, a folder below it or a
// system location.
bool isAllowedLocation(const Platform& platform, const OSVersionFlags& flags);
// Why a copy at `location` cannot hide; none below macOS 27 and for the allowed locations.
std::optional<std::string> problemText(InstallLocation location, const OSVersionFlags& flags);
// "/Applications/" and the running bundle's folder name.
std::string applicationsDestination(const Platform& platform);
MoveResult moveToApplications(const Platform& platform, const OSVersionFlags& flags);
// Strips the quarantine attribute from a folder and everything below it; failures are ignored.
void removeQuarantine(FileManager& fileManager, const std::string& folder);

}  // namespace InstallLocationValidator
}  // namespace ombrix
