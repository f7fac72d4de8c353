#include "sim/sim_file_manager.h"

#include "sim/sim_model.h"

namespace ombrix {

bool SimFileManager::fileExists(const std::string& path) const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.existsLocked(path);
}

std::optional<FileError> SimFileManager::copyItem(const std::string& from, const std::string& to) {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.copyLocked(from, to);
}

std::vector<std::string> SimFileManager::contentsDeeply(const std::string& folder) const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.contentsDeeplyLocked(folder);
}

int SimFileManager::removeExtendedAttribute(const std::string& path, const std::string& name,
                                            bool /*noFollow*/) {
    // The simulated disk's links are path rewrites only, so no item is a link with attributes of its own.
    SimModel::Transaction tx(*model_);
    return model_->fileManager.removeAttributeLocked(path, name);
}

std::variant<std::string, FileError> SimFileManager::trashItem(const std::string& path) {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.trashLocked(path);
}

std::vector<std::string> SimFileManager::applicationSupportDirectories() const {
    // The user domain has one: "Library/Application Support" in the home folder.
    SimModel::Transaction tx(*model_);
    if (!model_->fileManager.hasApplicationSupport) {
        return {};
    }
    return {model_->home.string() + "/Library/Application Support"};
}

std::string SimFileManager::temporaryDirectory() const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.temporaryDirectory;
}

std::optional<FileAttributes> SimFileManager::attributesOfItem(const std::string& path) const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.attributesLocked(path);
}

std::optional<FileError> SimFileManager::createDirectory(const std::string& path, bool withIntermediates,
                                                         int permissions) {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.createDirectoryLocked(path, withIntermediates, permissions);
}

std::optional<FileError> SimFileManager::removeItem(const std::string& path) {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.removeLocked(path);
}

uint32_t SimFileManager::currentUserID() const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.userID;
}

}  // namespace ombrix
