// The default file manager of the simulated Mac, over its disk. Thread-safe.
#pragma once

#include <memory>

#include "platform/file_manager.h"

namespace ombrix {

class SimModel;

class SimFileManager final : public FileManager {
public:
    explicit SimFileManager(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    bool fileExists(const std::string& path) const override;
    std::optional<FileError> copyItem(const std::string& from, const std::string& to) override;
    std::vector<std::string> contentsDeeply(const std::string& folder) const override;
    int removeExtendedAttribute(const std::string& path, const std::string& name, bool noFollow) override;
    std::variant<std::string, FileError> trashItem(const std::string& path) override;
    std::vector<std::string> applicationSupportDirectories() const override;
    std::string temporaryDirectory() const override;
    std::optional<FileAttributes> attributesOfItem(const std::string& path) const override;
    std::optional<FileError> createDirectory(const std::string& path, bool withIntermediates,
                                             int permissions) override;
    std::optional<FileError> removeItem(const std::string& path) override;
    uint32_t currentUserID() const override;
    // File contents: the home's files lie on the host (below the world's storage folder) and are read
    // and written there; a file is stamped with the simulated clock's date when written. Nothing outside
    // the home is a file on the host: it is missing.
    std::optional<bool> isRegularFile(const std::string& path) const override;
    std::variant<std::string, FileError> readFile(const std::string& path,
                                                  std::size_t maxBytes) const override;
    std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes) override;
    std::optional<FileError> makeFolders(const std::string& path) override;
    std::optional<std::vector<DatedFile>> regularFiles(const std::string& folder) const override;
    std::optional<FileError> removeFile(const std::string& path) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
