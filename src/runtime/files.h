// File helpers: whole-file reads with a size bound, atomic writes, folder creation, a rename that never
// replaces an existing file, and temporary folders.
//
// Every helper is thread-safe, blocking, and reports failure as a value with a reason for the log; none
// throws. An atomic write leaves either the old file or the complete new one at the path, never a torn
// mix, even when the program dies halfway: the bytes go to a temporary file in the same folder, are
// flushed to the disk, and the temporary file is renamed over the path. Only a regular file or a new
// path is replaced that way; what else stands at the path is respected (see `writeFileAtomically`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ombrix {

// Success, or why the operation failed.
struct FileStatus {
    std::string failure;  // empty on success

    bool ok() const { return failure.empty(); }
    explicit operator bool() const { return ok(); }
};

struct ReadFileResult {
    enum class Error { missing, tooLarge, unreadable };

    std::optional<std::string> bytes;  // present on success
    std::optional<Error> error;        // present on failure
    std::string reason;                // on failure, for the log

    bool ok() const { return bytes.has_value(); }
    explicit operator bool() const { return ok(); }
};

// The whole file. A path that does not exist gives `missing`; a file longer than `maxBytes` gives
// `tooLarge`; a folder, a file without read permission or a failing read gives `unreadable`.
ReadFileResult readFile(const std::filesystem::path& path, std::size_t maxBytes);

// Writes `bytes` to `path`, according to what is there:
// - nothing, or a regular file: replaced atomically (see above). The folder must exist. A file that
//   already exists keeps its permission bits; a new one gets rw-r--r--.
// - a symbolic link: followed (through every link of a chain); its target is written by these same
//   rules, and the link stays a link. A link to a path where nothing is yet creates the target.
// - a device, a fifo or another special file: written in place, in one pass, with no temporary file
//   (a fifo waits for its reader, as any writer does); a failing write, such as a full device, fails.
// - a directory: refused, with "is a directory" in the reason.
FileStatus writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
FileStatus writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Creates the folder and every missing parent; succeeds when the folder already exists.
FileStatus makeFolders(const std::filesystem::path& path);

// Renames `from` to `to` unless something already exists at `to`; then fails with `existed` set, so a
// caller can try the next free name without ever overwriting a file.
struct RenameStatus {
    std::string failure;  // empty on success
    bool existed = false;

    bool ok() const { return failure.empty(); }
    explicit operator bool() const { return ok(); }
};
RenameStatus renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// A new folder under the machine's temporary directory (TMPDIR, else /tmp), named "<prefix>-XXXXXX" and
// readable by its owner only, removed with everything in it when the value goes away. Each run of the
// program and each test gets one, so none sees what another left.
class TemporaryFolder {
public:
    // Makes the folder; `path()` is empty and `failure()` says why when it could not be made.
    explicit TemporaryFolder(std::string_view prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& failure() const { return failure_; }

private:
    std::filesystem::path path_;
    std::string failure_;
};

}  // namespace ombrix
