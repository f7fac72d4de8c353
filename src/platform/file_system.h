// The file system as the system sees paths: the person's home folder, symbolic links and the names the
// Finder shows; folder listings with the properties the file manager prefetches, and property lists
// read from files (other apps' information lists).
//
// Paths are absolute POSIX paths (not percent-encoded). Thread-safe; the home folder never changes while
// the program runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/property_list.h"

namespace ombrix {

// What the file's URL tells of it beyond its contents: whether its volume is local and internal (none
// when the volume does not say) and when its contents last changed (none when the file has no date).
struct FileResourceValues {
    std::optional<bool> volumeIsLocal;
    std::optional<bool> volumeIsInternal;
    std::optional<Date> contentModificationDate;

    bool operator==(const FileResourceValues&) const = default;
};

// One entry of a folder listing.
struct DirectoryEntry {
    // The resource values the listing prefetches; a symbolic link is described itself, not its target.
    struct Properties {
        bool isDirectory = false;
        bool isSymbolicLink = false;
        bool isPackage = false;  // a folder the Finder shows as one file (an app bundle, a .bundle)

        bool operator==(const Properties&) const = default;
    };

    std::string path;  // the listed folder's path, "/" and the name
    std::string name;
    std::optional<Properties> properties;  // none when they could not be read

    bool operator==(const DirectoryEntry&) const = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The current user's home folder, without a final "/".
    virtual std::string homeDirectory() const = 0;
    // The path standardised ("." and ".." pieces and repeated "/" removed) with every symbolic link along
    // it resolved. Pieces that do not exist are kept as written; a relative path stays relative.
    virtual std::string resolvingSymbolicLinks(const std::string& path) const = 0;
    // The name the file manager shows for the item at `path` (its last path component when nothing
    // better is known); empty for "/" or an empty path.
    virtual std::string displayName(const std::string& path) const = 0;
    // Whether anything exists at `path` (a plain existence test; nothing is read).
    virtual bool fileExists(const std::string& path) const = 0;
    // The path to hand to the C library's file calls (open, stat, ...) for the absolute `path`, as the
    // file manager's file system representation gives it; a plain path is its own.
    virtual std::string fileSystemRepresentation(const std::string& path) const { return path; }
    // The entries of the folder at `path` (symbolic links along the path followed), hidden ones
    // included, in the file manager's order; none when the folder cannot be listed.
    virtual std::optional<std::vector<DirectoryEntry>> contentsOfDirectory(const std::string& path) const = 0;
    // The property list held by the file at `path` (links followed); none when the file cannot be read
    // or does not hold a property list.
    virtual std::optional<PropertyListValue> propertyList(const std::string& path) const = 0;
    // The resource values of the file at `path` (links followed); none when they cannot be read. A file
    // system that reads none answers none.
    virtual std::optional<FileResourceValues> resourceValues(const std::string& /*path*/) const {
        return std::nullopt;
    }
};

}  // namespace ombrix
