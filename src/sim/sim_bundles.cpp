#include "sim/sim_bundles.h"

#include "platform/software_update.h"

#include "sim/sim_asset_catalog.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The version the simulated program's information list carries.
constexpr const char* kOwnShortVersion = "0.1.0";
constexpr const char* kOwnBuild = "1";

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
    BundleInfo info = infoFor(own.bundlePath, own.bundleIdentifier, own.name);
    info.infoDictionary["CFBundleShortVersionString"] = kOwnShortVersion;
    info.infoDictionary["CFBundleVersion"] = kOwnBuild;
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

std::optional<BundleImage> SimBundles::imageAsset(const std::string& name) const {
    {
        SimModel::Transaction tx(*model_);
        if (model_->items.missingAssets.count(name)) {
            return std::nullopt;
        }
    }
    return SimAssetCatalog::image(name);
}

}  // namespace ombrix
