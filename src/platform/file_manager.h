// Files and folders as the default file manager handles them, with their extended attributes.
//
// Paths are absolute POSIX paths. `copyItem` copies a file or a whole folder tree, extended attributes
// included, and refuses a destination that exists; a failure carries the file system's error code and
// its description. `contentsDeeply` is a deep enumeration: every item below the folder (not the folder
// itself), parents before their contents. `removeExtendedAttribute` is `removexattr`, with
// `XATTR_NOFOLLOW` when `noFollow`, answering 0 or the `errno` it failed with. `trashItem` moves an
// item to the Trash and answers where it went. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ombrix {

struct FileError {
    int code = 0;  // an errno value
    std::string description;

    bool operator==(const FileError&) const = default;
};

class FileManager {
public:
    virtual ~FileManager() = default;
    virtual bool fileExists(const std::string& path) const = 0;
    virtual std::optional<FileError> copyItem(const std::string& from, const std::string& to) = 0;
    virtual std::vector<std::string> contentsDeeply(const std::string& folder) const = 0;
    virtual int removeExtendedAttribute(const std::string& path, const std::string& name, bool noFollow) = 0;
    virtual std::variant<std::string, FileError> trashItem(const std::string& path) = 0;
    // The Application Support folders of the user domain, the one to use first; empty when the file
    // manager knows none.
    virtual std::vector<std::string> applicationSupportDirectories() const = 0;
};

}  // namespace ombrix
