/*
 * Builds an `AppIdentity` from what the workspace reports about a process, filling gaps from the
 * bundle's information list and the file system. `make` chooses the identifier and the name
 * through fixed fallbacks, attributes a bundle nested inside another app to the outermost ".app"
 * around it, and classifies the install location. `ownerID` reduces an identity to one key.
 * `toJson` and `fromJson` round-trip it, and `fromJson` rejects a field of the wrong type rather
 * than defaulting it.
 */
#include "menubar/app_identity.h"

#include <variant>
#include <vector>

#include "platform/bundle.h"
#include "platform/file_system.h"
#include "runtime/standardised_path.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix {

namespace {

constexpr std::string_view kAppExtension = ".app";

// When `pathPieces` yields nothing, an empty path gives an empty string and any other path gives
// "/".
std::string lastPathComponent(const std::string& path) {
    std::vector<std::string> pieces = pathPieces(path);
    if (pieces.empty()) {
        return path.empty() ? std::string() : "/";
    }
    return pieces.back();
}

// Compares only the last four characters, without case, so "Mail.APP" matches. Text shorter than
// ".app" never matches.
bool endsWithAppIgnoringCase(std::string_view text) {
    return text.size() >= kAppExtension.size() &&
           unicode::equalsIgnoringCase(text.substr(text.size() - kAppExtension.size()), kAppExtension);
}

// Strips one extension only, so "X.app.app" becomes "X.app".
std::string withoutAppExtension(std::string text) {
    if (endsWithAppIgnoringCase(text)) {
        text.resize(text.size() - kAppExtension.size());
    }
    return text;
}

bool isNonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

std::optional<BundleInfo> openBundle(const Bundles& bundles, const std::string& path) {
    BundleLookup lookup = bundles.bundle(path);
    if (const BundleInfo* info = std::get_if<BundleInfo>(&lookup)) {
        return *info;
    }
    return std::nullopt;
}

// "CFBundleDisplayName", else "CFBundleName", each only when a non-empty string.
std::optional<std::string> displayNameOf(const BundleInfo& info) {
    if (std::optional<std::string> display = info.displayName(); isNonEmpty(display)) {
        return display;
    }
    if (std::optional<std::string> name = info.name(); isNonEmpty(name)) {
        return name;
    }
    return std::nullopt;
}

// Writes the key only when the value is present, so absent fields are left out instead of written
// as null.
template <typename T>
void put(Json& json, const char* key, const std::optional<T>& value) {
    if (value) {
        json[key] = *value;
    }
}

// Absent when missing; false when present with another type than a string.
bool readOptionalString(const Json& json, const char* key, std::optional<std::string>& out) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return true;
    }
    if (!it->is_string()) {
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

AppIdentity AppIdentity::make(const Bundles& bundles, const FileSystem& fileSystem,
                              const std::optional<std::string>& bundlePath,
                              const std::optional<std::string>& executablePath,
                              const std::optional<std::string>& bundleID,
                              const std::optional<std::string>& name) {
    AppIdentity identity;
    // A failed bundle lookup gives no bundle, just like an absent path.
    std::optional<BundleInfo> bundle = bundlePath ? openBundle(bundles, *bundlePath) : std::nullopt;

    // An empty identifier from the caller counts as missing, so the bundle's identifier is used.
    // That may also be absent.
    if (isNonEmpty(bundleID)) {
        identity.bundleID = bundleID;
    } else if (bundle) {
        identity.bundleID = bundle->identifier();
    }

    std::optional<std::string> bundleDisplayName = bundle ? displayNameOf(*bundle) : std::nullopt;
    // First non-empty source wins. For example, with no name and an unreadable bundle at
    // "/Applications/Mail.app", the name becomes "Mail".
    if (isNonEmpty(name)) {
        identity.name = *name;
    } else if (bundleDisplayName) {
        identity.name = *bundleDisplayName;
    } else if (bundlePath) {
        identity.name = withoutAppExtension(lastPathComponent(*bundlePath));
    } else if (executablePath) {
        identity.name = withoutAppExtension(lastPathComponent(*executablePath));
    } else if (identity.bundleID) {
        identity.name = *identity.bundleID;
    } else {
        identity.name = localized("Unknown App");
    }

    if (bundlePath) {
        // Compared in standardised form, so an app that is itself the outermost bundle gets no
        // parent. A helper at "/Applications/Host.app/Contents/Library/LoginItems/Helper.app" gets
        // "/Applications/Host.app".
        const std::string own = standardisedPath(*bundlePath);
        std::optional<std::string> outermost = outermostAppPath(own);
        if (outermost && *outermost != own) {
            std::optional<BundleInfo> parent = openBundle(bundles, *outermost);
            // Set explicitly even when the parent's list is unreadable, so the parent identifier
            // is then absent.
            identity.parentBundleID = parent ? parent->identifier() : std::nullopt;
            // Falls back from the file system's display name to the parent bundle's display name,
            // then to the last path component.
            std::string parentName = withoutAppExtension(fileSystem.displayName(*outermost));
            if (parentName.empty() && parent) {
                parentName = displayNameOf(*parent).value_or(std::string());
            }
            if (parentName.empty()) {
                parentName = withoutAppExtension(lastPathComponent(*outermost));
            }
            identity.parentName = parentName;
            identity.parentPath = *outermost;
        }
        // The URL's path: a final "/" would give one owner a second "path:" identifier.
        identity.bundlePath = droppingFinalSlash(*bundlePath);
    }

    // The bundle path decides the location when present, otherwise the executable path.
    identity.location = classifyInstallLocation(bundlePath ? bundlePath : executablePath, fileSystem);
    return identity;
}

// The parent comes first, so a nested helper shares an owner with its host app. An app with
// neither identifier at "/a/B.app" gives "path:/a/B.app".
std::string AppIdentity::ownerID() const {
    if (parentBundleID) {
        return *parentBundleID;
    }
    if (bundleID) {
        return *bundleID;
    }
    return std::string(AppIdentity::kPathOwnerPrefix) + (bundlePath ? *bundlePath : name);
}

std::optional<std::string> AppIdentity::outermostAppPath(const std::string& path) {
    std::vector<std::string> pieces = pathPieces(path);
    std::string result;
    for (const std::string& piece : pieces) {
        result += "/" + piece;
        // Returns at the first matching piece, which is the outermost one: "/A.app/Contents/B.app"
        // gives "/A.app".
        if (endsWithAppIgnoringCase(unicode::lowercased(piece))) {
            return result;
        }
    }
    return std::nullopt;
}

Json AppIdentity::toJson() const {
    Json json = Json::object();
    put(json, "bundleID", bundleID);
    json["name"] = name;
    put(json, "bundlePath", bundlePath);
    put(json, "parentBundleID", parentBundleID);
    put(json, "parentName", parentName);
    put(json, "parentPath", parentPath);
    // Stored as its raw value, which `fromJson` parses back through `parseInstallLocation`.
    json["location"] = std::string(rawValue(location));
    return json;
}

std::optional<AppIdentity> AppIdentity::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto name = json.find("name");
    auto location = json.find("location");
    // A missing or non-string name or location rejects the whole object.
    if (name == json.end() || !name->is_string() || location == json.end() || !location->is_string()) {
        return std::nullopt;
    }
    std::optional<InstallLocation> parsed = parseInstallLocation(location->get<std::string>());
    if (!parsed) {
        return std::nullopt;
    }
    AppIdentity identity;
    identity.name = name->get<std::string>();
    identity.location = *parsed;
    // Any optional field of another type rejects the whole identity. The chain stops at the first
    // failure.
    if (!readOptionalString(json, "bundleID", identity.bundleID) ||
        !readOptionalString(json, "bundlePath", identity.bundlePath) ||
        !readOptionalString(json, "parentBundleID", identity.parentBundleID) ||
        !readOptionalString(json, "parentName", identity.parentName) ||
        !readOptionalString(json, "parentPath", identity.parentPath)) {
        return std::nullopt;
    }
    return identity;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::AppIdentity>::operator()(const ombrix::AppIdentity& identity) const noexcept {
    using ombrix::ValueHash::combine;
    using ombrix::ValueHash::of;
    // Covers every field that the defaulted `==` compares, so equal identities hash equally.
    std::size_t seed = of(identity.bundleID);
    combine(seed, of(identity.name));
    combine(seed, of(identity.bundlePath));
    combine(seed, of(identity.parentBundleID));
    combine(seed, of(identity.parentName));
    combine(seed, of(identity.parentPath));
    combine(seed, static_cast<std::size_t>(identity.location));
    return seed;
}
