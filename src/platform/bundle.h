// App bundles and their information lists.
//
// The main bundle is the program's own; other bundles open by path and may fail (the path is not a
// bundle, or its information list is missing or unreadable). Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/image.h"
#include "runtime/property_list.h"

namespace ombrix {

struct BundleInfo {
    std::string bundlePath;
    // The information list as stored; typed accessors below read its common keys.
    PropertyListDictionary infoDictionary;

    std::optional<std::string> string(const std::string& key) const {
        auto it = infoDictionary.find(key);
        return it == infoDictionary.end() ? std::nullopt : it->second.asString();
    }
    std::optional<std::string> identifier() const { return string("CFBundleIdentifier"); }
    std::optional<std::string> name() const { return string("CFBundleName"); }
    std::optional<std::string> displayName() const { return string("CFBundleDisplayName"); }
    std::optional<std::string> shortVersion() const { return string("CFBundleShortVersionString"); }
    std::optional<std::string> version() const { return string("CFBundleVersion"); }

    bool operator==(const BundleInfo&) const = default;
};

enum class BundleError {
    notFound,        // nothing at the path, or not a bundle
    missingInfo,     // a bundle without an information list
    unreadableInfo,  // an information list that cannot be read or parsed
};

using BundleLookup = std::variant<BundleInfo, BundleError>;

// An image of the program's asset catalog, and whether it is a template (drawn in the text colour).
struct BundleImage {
    Image image;
    bool isTemplate = false;
};

// One representation of an image resource: its pixel size and, when it can be drawn, its pixels.
struct BundleImageRepresentation {
    int pixelsWide = 0;
    int pixelsHigh = 0;
    std::optional<Image> image;  // none when no picture can be made of it

    bool operator==(const BundleImageRepresentation&) const = default;
};

// An image resource of a bundle: its size in points and its representations, in the bundle's order.
struct BundleImageResource {
    double pointWidth = 0;
    double pointHeight = 0;
    std::vector<BundleImageRepresentation> representations;

    bool operator==(const BundleImageResource&) const = default;
};

class Bundles {
public:
    virtual ~Bundles() = default;
    virtual BundleInfo mainBundle() const = 0;
    virtual BundleLookup bundle(const std::string& path) const = 0;
    // The main bundle's image asset `name`; none when the catalog has no such image or it cannot load.
    virtual std::optional<BundleImage> imageAsset(const std::string& /*name*/) const { return std::nullopt; }
    // The image resource `name` of the bundle at `bundlePath`; none when the bundle does not open or has
    // no such image.
    virtual std::optional<BundleImageResource> imageResource(const std::string& /*bundlePath*/,
                                                             const std::string& /*name*/) const {
        return std::nullopt;
    }
    // The main bundle's resource `name`.`extension` read as UTF-8 text; none when it is missing or cannot
    // be read as UTF-8.
    virtual std::optional<std::string> textResource(const std::string& /*name*/,
                                                    const std::string& /*extension*/) const {
        return std::nullopt;
    }
};

}  // namespace ombrix
