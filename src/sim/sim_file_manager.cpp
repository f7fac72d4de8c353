#include "sim/sim_file_manager.h"

#include <cerrno>

#include "runtime/runtime.h"
#include "sim/sim_model.h"

namespace ombrix {

bool SimFileManager::fileExists(const std::string& path) const {
    SimModel::Transaction tx(*model_);
    return model_->fileManager.existsLocked(path);
}

std::optional<FileError> SimFileManager::copyItem(const std::string& from, const std::string& to) {
    Duration takes{0};
    {
        SimModel::Transaction tx(*model_);
        takes = model_->fileManager.copyTime;
    }
    // A copy of a whole bundle takes a while; the copying thread waits for it without the world's lock.
    if (takes > Duration{0}) {
        Runtime::current().spend(takes);
    }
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
    SimFileManagerModel& files = model_->fileManager;
    // The Finder may refuse (a locked item, a volume without a Trash).
    if (files.trashFails) {
        return FileError{EACCES, "The item could not be moved to the Trash."};
    }
    std::variant<std::string, FileError> moved = files.trashLocked(path);
    if (std::holds_alternative<std::string>(moved)) {
        files.trashed.push_back(path);
    }
    return moved;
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
