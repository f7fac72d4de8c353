// What the file manager works on: the simulated disk's files, extended attributes, copies and the Trash;
// one part of `SimModel`.
//
// The items on disk are the bundles of the processes part (each a small tree: the bundle folder,
// Contents, its information list, the executable's folder and file, Resources) and loose items the
// world places. Every item may carry extended attributes ("com.apple.quarantine" on a download). A copy
// takes the attributes along, as the Finder and the file manager do; a copy of a bundle is a bundle with
// the same identifier and signature. The Trash is the home's ".Trash" folder. Everything here is guarded
// by the model's lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "runtime/clock.h"

namespace ombrix {

class SimModel;

class SimFileManagerModel {
public:
    // `removexattr`'s answer for an item without the attribute (ENOATTR on macOS).
    static constexpr int kNoAttribute = 93;

    explicit SimFileManagerModel(SimModel& model) : model_(model) {}
    SimFileManagerModel(const SimFileManagerModel&) = delete;
    SimFileManagerModel& operator=(const SimFileManagerModel&) = delete;

    bool existsLocked(const std::string& path) const;
    std::optional<FileError> copyLocked(const std::string& from, const std::string& to);
    std::vector<std::string> contentsDeeplyLocked(const std::string& folder) const;
    int removeAttributeLocked(const std::string& path, const std::string& name);
    std::variant<std::string, FileError> trashLocked(const std::string& path);
    // Sets or clears an attribute on the item and, with `wholeTree`, on everything below it.
    void setAttributeLocked(const std::string& path, const std::string& name, bool present, bool wholeTree);

    // ======== State (guarded by the model's lock) ========
    std::map<std::string, std::set<std::string>> attributes;  // by path
    std::set<std::string> looseItems;
    // The error every copy fails with (a switch for tests); none lets copies work.
    std::optional<int> copyFailure;
    // Whether the file manager names an Application Support folder (a switch for tests).
    bool hasApplicationSupport = true;
    // The error every write of a file's contents fails with (a full disk, no permission); none lets
    // writes work.
    std::optional<int> writeFailure;
    // How long a copy takes, spent by the copying thread (a switch for tests).
    Duration copyTime{0};
    // Moving to the Trash fails (a switch for tests); what went to the Trash, oldest first.
    bool trashFails = false;
    std::vector<std::string> trashed;

    // Folders made by the program or placed by a test, with their owner and permission bits, and
    // symbolic links placed by a test (never followed by the attribute read).
    struct Folder {
        uint32_t owner = 0;
        int permissions = 0755;
    };
    std::map<std::string, Folder> folders;
    std::map<std::string, std::string> links;
    // Files a test placed anywhere on the disk, outside the home too, with their contents and resource
    // values (none: the values cannot be read). They are read before the home's host files.
    struct PlacedFile {
        std::string bytes;
        std::optional<FileResourceValues> values;
    };
    std::map<std::string, PlacedFile> placedFiles;
    // The account the program runs as, and its temporary folder (which exists from the start).
    uint32_t userID = kUserID;
    std::string temporaryDirectory = kTemporaryDirectory;
    static constexpr uint32_t kUserID = 501;
    static constexpr const char* kTemporaryDirectory = "/private/var/folders/zz/ombrix/T";

    std::optional<FileAttributes> attributesLocked(const std::string& path) const;
    std::optional<FileError> createDirectoryLocked(const std::string& path, bool withIntermediates,
                                                   int permissions);
    std::optional<FileError> removeLocked(const std::string& path);

private:
    // The item and everything below it, the item first.
    std::vector<std::string> treeLocked(const std::string& path) const;
    std::string trashPathLocked(const std::string& name) const;

    SimModel& model_;
};

}  // namespace ombrix
