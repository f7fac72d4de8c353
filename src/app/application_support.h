// Where the program keeps its files in the person's Library: the Application Support folder and the
// program's own folder in it (named by its bundle identifier).
//
// Pure path arithmetic over the home folder the file system reports; nothing is created here. Any
// thread.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace ombrix::ApplicationSupport {

// "~/Library/Application Support"; none when the home folder is unknown.
std::optional<std::string> folder(const FileSystem& fileSystem);
// The program's folder in it, named by `bundleIdentifier`.
std::optional<std::string> programFolder(const FileSystem& fileSystem, const std::string& bundleIdentifier);

}  // namespace ombrix::ApplicationSupport
