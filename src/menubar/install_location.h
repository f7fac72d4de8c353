// InstallLocation: where an app's bundle lies. The declaration order is part of the contract: on
// macOS 27 a location before `userApplications` counts as an approved place to run from.
#pragma once

namespace ombrix {

enum class InstallLocation {
    applications,           // directly in /Applications
    applicationsSubfolder,  // in a folder below /Applications
    system,                 // /System, /usr (not /usr/local), /bin, /sbin or /Library/Apple
    userApplications,       // the user's own Applications folder
    translocated,           // run from a Gatekeeper translocation folder
    outside,                // anywhere else
    unknown,                // no URL to classify
};

}  // namespace ombrix
