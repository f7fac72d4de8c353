/*
 * Classifies where an app bundle lies by first normalising its path (links resolved, final slash
 * dropped, the data-volume firmlink prefix removed) and then testing it against fixed prefixes in
 * a set order: translocation, /Applications, the system folders, the user's Applications folder,
 * and otherwise outside. Raw values map to enum cases by their position in a name table.
 */
#include "menubar/install_location.h"

#include <array>

#include "menubar/app_identity.h"
#include "platform/file_system.h"
#include "runtime/standardised_path.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The data volume is firmlinked to the root: /System/Volumes/Data/Applications is /Applications.
constexpr std::string_view kFirmlinkPrefix = "/System/Volumes/Data/";
constexpr std::string_view kTranslocationMarker = "/AppTranslocation/";
constexpr std::string_view kApplicationsPrefix = "/Applications/";
constexpr std::string_view kUsrLocalPrefix = "/usr/local/";
constexpr std::array<std::string_view, 5> kSystemPrefixes = {"/System/", "/usr/", "/bin/", "/sbin/",
                                                             "/Library/Apple/"};

// Indexed by the enum's integer value, so the names must stay in the enum's declaration order.
constexpr std::array<std::string_view, 7> kRawValues = {
    "applications", "applicationsSubfolder", "system", "userApplications", "translocated", "outside",
    "unknown"};

// Case-insensitive, anchored at the start. ASCII folding suffices for these fixed prefixes, and the
// user's Applications path compares under full case folding.
bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    return unicode::equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string withoutFirmlinkPrefix(std::string path) {
    // The strict size test leaves the bare prefix itself unchanged;
    // "/System/Volumes/Data/Applications/A.app" becomes "/Applications/A.app".
    if (path.size() > kFirmlinkPrefix.size() && hasPrefixIgnoringCase(path, kFirmlinkPrefix)) {
        return "/" + path.substr(kFirmlinkPrefix.size());
    }
    return path;
}

}  // namespace

// Expects one of the seven declared cases, since the value indexes the table directly.
std::string_view rawValue(InstallLocation location) {
    return kRawValues[static_cast<std::size_t>(location)];
}

// An exact, case-sensitive search, where the index of the matching name is the enum value.
std::optional<InstallLocation> parseInstallLocation(std::string_view raw) {
    for (std::size_t i = 0; i < kRawValues.size(); ++i) {
        if (kRawValues[i] == raw) {
            return static_cast<InstallLocation>(i);
        }
    }
    return std::nullopt;
}

std::string userApplicationsPath(const FileSystem& fileSystem) {
    std::string home = fileSystem.homeDirectory();
    std::string path = fileSystem.resolvingSymbolicLinks(home + "/Applications");
    return withoutFirmlinkPrefix(droppingFinalSlash(std::move(path)));
}

InstallLocation classifyInstallLocation(const std::optional<std::string>& url, const FileSystem& fileSystem) {
    if (!url) {
        return InstallLocation::unknown;
    }
    std::string path = withoutFirmlinkPrefix(droppingFinalSlash(fileSystem.resolvingSymbolicLinks(*url)));
    // Gatekeeper runs a quarantined app from a random read-only copy; wherever the original lies, this
    // copy is what runs.
    if (path.find(kTranslocationMarker) != std::string::npos) {
        return InstallLocation::translocated;
    }
    // When `outermostAppPath` yields a path, that path replaces the bundle's own for every test
    // below.
    if (std::optional<std::string> outermost = AppIdentity::outermostAppPath(path)) {
        path = *outermost;
    }
    if (hasPrefixIgnoringCase(path, kApplicationsPrefix)) {
        std::string_view rest = std::string_view(path).substr(kApplicationsPrefix.size());
        // Any further '/' after the prefix means a subfolder: "/Applications/A.app" is
        // applications, and "/Applications/Tools/A.app" is applicationsSubfolder.
        return rest.find('/') != std::string_view::npos ? InstallLocation::applicationsSubfolder
                                                        : InstallLocation::applications;
    }
    // Paths under /usr/local/ skip the system test even though they begin with /usr/, so they fall
    // through to the user folder and outside tests.
    if (!hasPrefixIgnoringCase(path, kUsrLocalPrefix)) {
        for (std::string_view prefix : kSystemPrefixes) {
            if (hasPrefixIgnoringCase(path, prefix)) {
                return InstallLocation::system;
            }
        }
    }
    // The appended '/' keeps a sibling folder whose name only begins with "Applications" from
    // matching.
    if (hasPrefixIgnoringCase(path, userApplicationsPath(fileSystem) + "/")) {
        return InstallLocation::userApplications;
    }
    return InstallLocation::outside;
}

}  // namespace ombrix
