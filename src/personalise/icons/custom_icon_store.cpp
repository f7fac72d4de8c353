/*
 * Builds the copies folder path from the first Application Support directory and the bundle
 * identifier, and a copy's path under it after checking the name's form.
 */
#include "personalise/icons/custom_icon_store.h"

#include <vector>

#include "personalise/icons/personalise_image_rules.h"

namespace ombrix {

std::optional<std::string> CustomIconStore::folderURL(const FileManager& files, const Bundles& bundles) {
    const std::vector<std::string> supports = files.applicationSupportDirectories();
    if (supports.empty()) {
        return std::nullopt;
    }
    std::string folder = supports.front();
    // Adds a slash only when the folder lacks one, so that join never has a doubled separator.
    if (!folder.ends_with('/')) {
        folder += '/';
    }
    const std::string identifier =
        bundles.mainBundle().identifier().value_or(std::string(kDefaultBundleIdentifier));
    return folder + identifier + "/Icons";
}

std::optional<std::string> CustomIconStore::url(std::string_view storedName, const FileManager& files,
                                                const Bundles& bundles) {
    // The name check comes first, so a rejected name never leads to a folder lookup.
    if (!PersonaliseImageRules::isStoredFileName(storedName)) {
        return std::nullopt;
    }
    std::optional<std::string> folder = folderURL(files, bundles);
    if (!folder) {
        return std::nullopt;
    }
    return *folder + "/" + std::string(storedName);
}

}  // namespace ombrix
