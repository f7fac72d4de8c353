// Whether a file the run is to write can be written, asked before the run starts, so an output that
// cannot be made (a folder, a path through a file, a folder the process may not write into) is refused
// at once rather than after minutes of running.
//
// An existing file, device or fifo must be writable; a new file needs its nearest existing folder to be
// a folder the process may write into (the folders between are made as the output is written). Links
// are followed, as writing follows them. Pure reading of the file system; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ombrix::OutputCheck {

// Why `file` cannot be written ("it is a folder", "/a/b is not a folder", ...), or none.
std::optional<std::string> problem(const std::filesystem::path& file);

}  // namespace ombrix::OutputCheck
