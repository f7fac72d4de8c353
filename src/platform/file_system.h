// The file system as the system sees paths: the person's home folder, symbolic links and the names the
// Finder shows.
//
// Paths are absolute POSIX paths (not percent-encoded). Thread-safe; the home folder never changes while
// the program runs.
#pragma once

#include <string>

namespace ombrix {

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
};

}  // namespace ombrix
