#include "sim/sim_bundles.h"

#include "sim/sim_model.h"

namespace ombrix {

namespace {

// The version the simulated program's information list carries.
constexpr const char* kOwnShortVersion = "0.1.0";
constexpr const char* kOwnBuild = "1";

BundleInfo infoFor(const std::string& path, const std::optional<std::string>& identifier, const std::string& name) {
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
    return info;
}

BundleLookup SimBundles::bundle(const std::string& path) const {
    SimModel::Transaction tx(*model_);
    for (const auto& p : model_->processes) {
        if (p.bundlePath == path && p.isApp) {
            return infoFor(p.bundlePath, p.bundleIdentifier, p.name);
        }
    }
    for (const SimAppSpec& app : model_->scenario.apps) {
        std::string appPath = app.bundlePath.empty() ? "/Applications/" + app.name + ".app" : app.bundlePath;
        if (appPath == path) {
            return infoFor(appPath, app.bundleIdentifier, app.name);
        }
    }
    return BundleError::notFound;
}

}  // namespace ombrix
