/*
 * Answers the program's bundle queries from the simulated model. The main bundle's information
 * comes from the scenario's own process spec, and other bundles come from the processes model,
 * whose info-list state becomes a lookup error. Text resources come from the model's replacement
 * table first, and otherwise from a file in the resources folder. Image assets come from the asset
 * catalog unless the model marks them missing. Each method reads model state under a
 * `SimModel::Transaction` and reads files or the catalog only after that scope ends.
 */
#include "sim/sim_bundles.h"

#include "platform/software_update.h"
#include "runtime/files.h"
#include "runtime/string_catalog.h"
#include "sim/sim_asset_catalog.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The program's bundle resources lie in this folder of the resources folder.
constexpr const char* kResourcesFolder = "bundle";
// The limit handed to `readFile` for text resources: 1 << 20, which is 1,048,576 bytes.
constexpr size_t kTextResourceLimit = 1 << 20;

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes) {
    // Walks one encoded character at a time. The lead byte sets the sequence length and the top
    // bits of the code point, and each continuation byte adds six more bits.
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        uint32_t value = 0;
        // ASCII bytes are complete characters on their own.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            // Continuation bytes (0x80–0xBF) in lead position and leads of 0xF8 or above start no
            // valid sequence.
            return false;
        }
        // A sequence cut off by the end of the bytes fails.
        if (i + length > bytes.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        // Indexed by length, this gives the smallest code point that length may carry. For
        // example, C3 A9 decodes to 0xE9, which is at least 0x80 and passes, while C0 80 decodes
        // to 0, which is overlong and fails.
        constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// The version the simulated program's information list carries.
constexpr const char* kOwnShortVersion = "0.1.0";
constexpr const char* kOwnBuild = "1";

// Leaves out `CFBundleIdentifier` when there is no identifier, and uses the name as both the name
// and the display name, with version 1.0 build 1.
BundleInfo infoFor(const std::string& path, const std::optional<std::string>& identifier,
                   const std::string& name) {
    BundleInfo info;
    info.bundlePath = path;
    if (identifier) {
        info.infoDictionary["CFBundleIdentifier"] = *identifier;
    }
    info.infoDictionary["CFBundleName"] = name;
    info.infoDictionary["CFBundleDisplayName"] = name;
    info.infoDictionary["CFBundleShortVersionString"] = "1.0";
    info.infoDictionary["CFBundleVersion"] = "1";
    return info;
}

}  // namespace

BundleInfo SimBundles::mainBundle() const {
    SimModel::Transaction tx(*model_);
    const SimOwnProcessSpec& own = model_->scenario.own;
    BundleInfo info = infoFor(model_->processes.ownBundlePathLocked(), own.bundleIdentifier, own.name);
    // Replaces the generic versions `infoFor` wrote.
    info.infoDictionary["CFBundleShortVersionString"] = kOwnShortVersion;
    info.infoDictionary["CFBundleVersion"] = kOwnBuild;
    // The update keys appear only when the scenario sets them.
    if (own.updateFeed) {
        info.infoDictionary[UpdateInfoKey::feedURL] = *own.updateFeed;
    }
    if (own.updateKey) {
        info.infoDictionary[UpdateInfoKey::publicKey] = *own.updateKey;
    }
    return info;
}

BundleLookup SimBundles::bundle(const std::string& path) const {
    SimModel::Transaction tx(*model_);
    const SimProcessesModel::Bundle* b = model_->processes.bundleLocked(path);
    if (!b) {
        return BundleError::notFound;
    }
    // Only a present info list yields information; a missing or unreadable one gives its own
    // error, distinct from `notFound`.
    switch (b->infoList) {
        case SimInfoListState::missing:
            return BundleError::missingInfo;
        case SimInfoListState::unreadable:
            return BundleError::unreadableInfo;
        case SimInfoListState::present:
            break;
    }
    // The bundle opens under the path it was asked for, firmlink form included.
    return infoFor(path, b->bundleIdentifier, b->name);
}

std::optional<BundleImageResource> SimBundles::imageResource(const std::string& bundlePath,
                                                             const std::string& name) const {
    SimModel::Transaction tx(*model_);
    const SimProcessesModel::Bundle* b = model_->processes.bundleLocked(bundlePath);
    if (!b) {
        return std::nullopt;
    }
    auto found = b->imageResources.find(name);
    return found == b->imageResources.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::string> SimBundles::textResource(const std::string& name,
                                                    const std::string& extension) const {
    // A name and extension of "Localizable" and "strings" look up "Localizable.strings".
    const std::string file = name + "." + extension;
    {
        SimModel::Transaction tx(*model_);
        const auto& replaced = model_->filesUI.bundleTextResources;
        if (const auto found = replaced.find(file); found != replaced.end()) {
            // A replacement entry wins before any name check. An empty entry, or one that is not
            // valid UTF-8, reads as no resource, without falling back to the file.
            return found->second && isValidUtf8(*found->second) ? found->second : std::nullopt;
        }
    }
    // A resource name is one file of the bundle's Resources folder, never a path out of it.
    if (file.find('/') != std::string::npos || name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    // The read happens outside the transaction, so the model's lock is not held during file I/O.
    ReadFileResult read =
        readFile(StringCatalog::resourcesFolder() / kResourcesFolder / file, kTextResourceLimit);
    if (!read.bytes || !isValidUtf8(*read.bytes)) {
        return std::nullopt;
    }
    return std::move(read.bytes);
}

std::optional<BundleImage> SimBundles::imageAsset(const std::string& name) const {
    {
        SimModel::Transaction tx(*model_);
        // Assets the scenario marks missing are reported absent even if the catalog has them.
        if (model_->items.missingAssets.count(name)) {
            return std::nullopt;
        }
    }
    return SimAssetCatalog::image(name);
}

}  // namespace ombrix
