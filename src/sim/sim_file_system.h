// The simulated disk's paths: the home folder is the world's fixed home, and symbolic links are the
// scenario's. Files under the home folder are real files in the world's storage folder on the host,
// where the file system representation of a path in the home points; elsewhere only the bundles of the
// scenario's apps exist. Listings and property lists come from the world's disk. Thread-safe.
#pragma once

#include <memory>

#include "platform/file_system.h"

namespace ombrix {

class SimModel;

class SimFileSystem final : public FileSystem {
public:
    explicit SimFileSystem(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    std::string homeDirectory() const override;
    std::string resolvingSymbolicLinks(const std::string& path) const override;
    std::string displayName(const std::string& path) const override;
    bool fileExists(const std::string& path) const override;
    std::string fileSystemRepresentation(const std::string& path) const override;
    std::optional<std::vector<DirectoryEntry>> contentsOfDirectory(const std::string& path) const override;
    std::optional<PropertyListValue> propertyList(const std::string& path) const override;
    std::optional<FileResourceValues> resourceValues(const std::string& path) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
