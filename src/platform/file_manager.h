// Files and folders as the default file manager handles them, with their extended attributes.
//
// Paths are absolute POSIX paths. `copyItem` copies a file or a whole folder tree, extended attributes
// included, and refuses a destination that exists; a failure carries the file system's error code and
// its description. `contentsDeeply` is a deep enumeration: every item below the folder (not the folder
// itself), parents before their contents. `removeExtendedAttribute` is `removexattr`, with
// `XATTR_NOFOLLOW` when `noFollow`, answering 0 or the `errno` it failed with. `trashItem` moves an
// item to the Trash and answers where it went. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/clock.h"

namespace ombrix {

// What the file manager tells of one item, read without following a symbolic link at the path.
struct FileAttributes {
    enum class Type { directory, regular, symbolicLink, other };
    Type type = Type::other;
    uint32_t ownerAccountID = 0;
    std::optional<int> posixPermissions;  // the permission bits (0777 at most); none when not known

    bool operator==(const FileAttributes&) const = default;
};

// A regular file found in a folder, with its content modification date (none when it cannot be read).
struct DatedFile {
    std::string name;
    std::optional<Date> modified;

    bool operator==(const DatedFile&) const = default;
};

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
    // The user's temporary folder, without a final "/".
    virtual std::string temporaryDirectory() const = 0;
    // The item's attributes; a symbolic link is described itself. None when nothing is there or they
    // cannot be read.
    virtual std::optional<FileAttributes> attributesOfItem(const std::string& path) const = 0;
    // Makes the folder with these permission bits. With `withIntermediates` its missing parents are made
    // too and a folder already there is success; without, anything already there fails with EEXIST.
    virtual std::optional<FileError> createDirectory(const std::string& path, bool withIntermediates,
                                                     int permissions) = 0;
    // Removes the item and everything below it.
    virtual std::optional<FileError> removeItem(const std::string& path) = 0;
    // The account the program runs as (`getuid`).
    virtual uint32_t currentUserID() const = 0;

    // File contents, for the files the program reads and writes itself. `isRegularFile` answers none when
    // it cannot be told. `readFile` opens the file, reads at most `maxBytes` and closes it again.
    // `writeFileAtomically` writes to a temporary file in the same folder that then replaces the path, so
    // a failure leaves no partial file. `makeFolders` makes the folder and its missing parents (a folder
    // already there is fine). `regularFiles` lists a folder's regular files, hidden ones and everything
    // else (folders, links) left out; none when the folder cannot be listed. `removeFile` removes one
    // regular file and refuses anything else.
    virtual std::optional<bool> isRegularFile(const std::string& path) const = 0;
    virtual std::variant<std::string, FileError> readFile(const std::string& path,
                                                          std::size_t maxBytes) const = 0;
    virtual std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes) = 0;
    virtual std::optional<FileError> makeFolders(const std::string& path) = 0;
    virtual std::optional<std::vector<DatedFile>> regularFiles(const std::string& folder) const = 0;
    virtual std::optional<FileError> removeFile(const std::string& path) = 0;
};

}  // namespace ombrix
