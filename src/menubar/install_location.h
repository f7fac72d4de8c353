// InstallLocation: where an app's bundle lies. The declaration order is part of the contract: on
// macOS 27 a location before `userApplications` counts as an approved place to run from.
//
// `classifyInstallLocation` is pure apart from the file system's answers (the home folder and symbolic
// links); any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrix {

class FileSystem;

enum class InstallLocation {
    applications,           // directly in /Applications
    applicationsSubfolder,  // in a folder below /Applications
    system,                 // /System, /usr (not /usr/local), /bin, /sbin or /Library/Apple
    userApplications,       // the user's own Applications folder
    translocated,           // run from a Gatekeeper translocation folder
    outside,                // anywhere else
    unknown,                // no URL to classify
};

// The raw value: the case name ("applicationsSubfolder").
std::string_view rawValue(InstallLocation location);
// None for any text that is not one of the seven raw values.
std::optional<InstallLocation> parseInstallLocation(std::string_view raw);

// The user's Applications folder: the home folder with "Applications" appended, standardised, links
// resolved, without a final "/" and without the firmlink prefix.
std::string userApplicationsPath(const FileSystem& fileSystem);

// Where the bundle (or executable) at `path` lies; "unknown" without a path.
InstallLocation classifyInstallLocation(const std::optional<std::string>& path, const FileSystem& fileSystem);

}  // namespace ombrix
