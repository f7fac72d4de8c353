// The file manager's reads and writes of file contents, on the host files that hold the simulated home.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/files.h"
#include "runtime/runtime.h"
#include "sim/sim_file_manager.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// Pairs an errno value with the C library's message for it.
FileError fileError(int code) {
    return FileError{code, std::strerror(code)};
}

std::filesystem::file_time_type fileTime(Date date) {
    // A simulated date is turned into a file time through the system clock, since file_clock has
    // its own epoch.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::system_clock::duration>(date.sinceEpoch);
    return std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(sinceEpoch));
}

Date dateOf(std::filesystem::file_time_type time) {
    // The reverse of `fileTime`, for dates read back from host files.
    const auto system = std::chrono::file_clock::to_sys(time);
    return Date{std::chrono::duration_cast<Duration>(system.time_since_epoch())};
}

// The home's files only: a path outside it names nothing the host holds for the simulated Mac.
std::optional<std::filesystem::path> homeFile(const SimModel& model, const std::string& path) {
    const std::string home = model.home.string();
    // The extra "/" check stops a sibling folder whose name only begins with the home's name from
    // counting as inside the home.
    if (path != home && !path.starts_with(home + "/")) {
        return std::nullopt;
    }
    return model.hostPath(path);
}

}  // namespace

std::optional<bool> SimFileManager::isRegularFile(const std::string& path) const {
    const std::optional<std::filesystem::path> host = homeFile(*model_, path);
    if (!host) {
        // A path outside the home answers "not a regular file" rather than "unknown".
        return false;
    }
    struct stat info {};
    if (::stat(host->c_str(), &info) != 0) {
        // Missing paths and non-folder parents answer false. Any other stat failure leaves the
        // answer unknown.
        return errno == ENOENT || errno == ENOTDIR ? std::optional(false) : std::nullopt;
    }
    return S_ISREG(info.st_mode);
}

std::variant<std::string, FileError> SimFileManager::readFile(const std::string& path,
                                                              std::size_t maxBytes) const {
    {
        SimModel::Transaction tx(*model_);
        // Files placed in the model win over the host and are served from memory, cut to
        // `maxBytes`.
        const auto& placed = model_->fileManager.placedFiles;
        if (auto it = placed.find(path); it != placed.end()) {
            return it->second.bytes.substr(0, maxBytes);
        }
    }
    const std::optional<std::filesystem::path> host = homeFile(*model_, path);
    if (!host) {
        return fileError(ENOENT);
    }
    std::ifstream in(*host, std::ios::binary);
    if (!in) {
        // The stream may fail without setting errno, and then the error becomes EACCES.
        return fileError(errno != 0 ? errno : EACCES);
    }
    // The buffer is sized to the limit and then shrunk to what was read, so a short file returns
    // its full length and a `maxBytes` of 0 returns empty.
    std::string bytes(maxBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
    if (in.bad()) {
        return fileError(EIO);
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::optional<FileError> SimFileManager::writeFileAtomically(const std::string& path,
                                                             std::string_view bytes) {
    std::optional<int> failure;
    {
        SimModel::Transaction tx(*model_);
        // The injected failure is read under the lock, and the lock is released before any host
        // I/O.
        failure = model_->fileManager.writeFailure;
    }
    if (failure) {
        return fileError(*failure);
    }
    const std::optional<std::filesystem::path> host = homeFile(*model_, path);
    if (!host) {
        return fileError(EACCES);
    }
    if (FileStatus written = ombrix::writeFileAtomically(*host, bytes); !written) {
        return FileError{EIO, written.failure};
    }
    // The file carries the simulated Mac's date, as the file system stamps a write with the clock.
    std::error_code error;
    // Errors from setting the date go into `error` and are not returned, so the write still counts
    // as done.
    std::filesystem::last_write_time(*host, fileTime(Runtime::current().clock().date()), error);
    return std::nullopt;
}

std::optional<FileError> SimFileManager::makeFolders(const std::string& path) {
    const std::optional<std::filesystem::path> host = homeFile(*model_, path);
    if (!host) {
        return fileError(EACCES);
    }
    if (FileStatus made = ombrix::makeFolders(*host); !made) {
        // Every failure here is reported with the code EEXIST, carrying the helper's own message.
        return FileError{EEXIST, made.failure};
    }
    return std::nullopt;
}

std::optional<std::vector<DatedFile>> SimFileManager::regularFiles(const std::string& folder) const {
    const std::optional<std::filesystem::path> host = homeFile(*model_, folder);
    if (!host) {
        // Outside the home, or an unreadable folder, answers none rather than an empty list, and
        // so does an error partway through the listing.
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::directory_iterator it(*host, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<DatedFile> files;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) {
            return std::nullopt;
        }
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        // Hidden names are skipped. `is_regular_file` follows links, so the link check also drops
        // links that point at files.
        if (name.starts_with(".") || !it->is_regular_file(statusError) || it->is_symlink(statusError)) {
            continue;
        }
        DatedFile file{name, std::nullopt};
        std::error_code timeError;
        const auto time = std::filesystem::last_write_time(it->path(), timeError);
        if (!timeError) {
            // A file whose time cannot be read is still listed, with no date.
            file.modified = dateOf(time);
        }
        files.push_back(std::move(file));
    }
    return files;
}

std::optional<FileError> SimFileManager::removeFile(const std::string& path) {
    const std::optional<std::filesystem::path> host = homeFile(*model_, path);
    if (!host) {
        return fileError(ENOENT);
    }
    struct stat info {};
    // `lstat` examines a link itself, so a link is refused with EPERM instead of its target being
    // removed.
    if (::lstat(host->c_str(), &info) != 0) {
        return fileError(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return fileError(S_ISDIR(info.st_mode) ? EISDIR : EPERM);
    }
    if (::unlink(host->c_str()) != 0) {
        return fileError(errno);
    }
    return std::nullopt;
}

}  // namespace ombrix
