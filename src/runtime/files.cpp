/*
 * Implements the file helpers on raw POSIX calls. A read opens one descriptor and checks it with
 * fstat, so the type and size it judges belong to the file actually read. A write branches on what
 * stat finds at the path: a special file is written in place, while a missing or regular file,
 * once its link chain is resolved, is replaced by a flushed temporary file renamed over it, and
 * then its folder is flushed. Descriptor closes on scope exit, so every early return releases what
 * was opened.
 */
#include "runtime/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace ombrix {

namespace {

// mkostemp creates the temporary file rw------- and the rename keeps that mode, so a new file gets
// these bits through fchmod instead.
constexpr mode_t kNewFileMode = 0644;
// Size of the stack buffer each read fills; the loop appends as many bytes as each read returns.
constexpr std::size_t kReadChunk = 64 * 1024;
// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinkHops = 40;
// Where temporary folders go when the machine names no temporary directory.
constexpr const char* kFallbackTemporaryDirectory = "/tmp";

std::string describe(int error) {
    return std::strerror(error);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    // Takes ownership of fd; a negative value from a failed open is kept as invalid and never
    // closed.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // Not copyable, so no two owners close the same descriptor number.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded (a failing close can mean lost writes).
    bool close() {
        int fd = fd_;
        // fd_ is cleared before the close, so the destructor never closes this number again, even
        // when this close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// A failed result: bytes stays empty, so ok() is false.
ReadFileResult readFailure(ReadFileResult::Error error, std::string reason) {
    ReadFileResult result;
    result.error = error;
    result.reason = std::move(reason);
    return result;
}

// Loops because write may take fewer bytes than asked; a signal interruption (EINTR) retries, and
// any other error returns false with errno left for the caller's reason.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes a rename durable: the folder's entry is only on the disk once the folder is flushed.
void syncFolder(const std::filesystem::path& folder) {
    // A folder that cannot be opened or flushed is passed over: the rename has already happened,
    // only its durability is at stake.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Replaces `path` by a temporary file renamed over it; `path` is a regular file or nothing.
FileStatus replaceAtomically(const std::filesystem::path& path, std::string_view bytes) {
    // The temporary file sits in the same folder as path so that rename stays within one file
    // system; a bare file name uses the current folder.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // For /a/b.json the pattern is /a/.b.json.tmp-XXXXXX; mkostemp rewrites the X's inside
    // temporary, so the later unlink and rename use the real name.
    std::string temporary = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return {fmt::format("cannot create a temporary file beside {}: {}", path.string(), describe(errno))};
    }
    // Every failure from here on unlinks the temporary file before returning, so no partial file
    // is left beside path.
    auto fail = [&](std::string what, int error) {
        std::string failure = fmt::format("cannot write {}: {} ({})", path.string(), what, describe(error));
        ::unlink(temporary.c_str());
        return FileStatus{std::move(failure)};
    };

    struct stat existing {};
    // An existing file keeps its permission bits (the mask drops the type bits); when stat fails,
    // as for a new path, kNewFileMode is used.
    mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : kNewFileMode;
    if (::fchmod(fd.get(), mode) != 0) {
        return fail("setting permissions failed", errno);
    }
    if (!writeAll(fd.get(), bytes.data(), bytes.size())) {
        return fail("writing failed", errno);
    }
    // The bytes must reach the disk before the rename, or a crash could leave the name pointing at
    // an incomplete file.
    if (::fsync(fd.get()) != 0) {
        return fail("flushing failed", errno);
    }
    // A failing close can mean lost writes, so it is checked before the rename makes the file
    // visible.
    if (!fd.close()) {
        return fail("closing failed", errno);
    }
    // rename swaps path in one step: a reader sees the old file or the new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail("renaming failed", errno);
    }
    syncFolder(folder);
    return {};
}

// A device, a fifo or a socket cannot be renamed over without destroying it: the bytes go into it.
FileStatus writeInPlace(const std::filesystem::path& path, std::string_view bytes) {
    // No O_CREAT and no O_TRUNC: the special file must already exist and takes the bytes directly;
    // O_NOCTTY keeps a terminal from becoming the process's controlling terminal.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        return {fmt::format("cannot write {}: opening failed ({})", path.string(), describe(errno))};
    }
    if (!writeAll(fd.get(), bytes.data(), bytes.size())) {
        return {fmt::format("cannot write {}: writing failed ({})", path.string(), describe(errno))};
    }
    if (!fd.close()) {
        return {fmt::format("cannot write {}: closing failed ({})", path.string(), describe(errno))};
    }
    return {};
}

// Replaces `path`, when it is a symbolic link, by where its chain of links ends (which may not exist yet).
FileStatus followLinks(std::filesystem::path& path) {
    // Each pass follows one link, so a chain of up to kMaxLinkHops links resolves (the next pass
    // finds a non-link); one link more ends the loop with ELOOP.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        // A path lstat cannot examine, such as one not created yet, or one that is not a link,
        // ends the chain: it is what gets written.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return {};
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            return {fmt::format("cannot follow the link {}: {}", path.string(), error.message())};
        }
        // A relative target is read from the link's folder: /a/l pointing to ../b becomes /a/../b.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {fmt::format("cannot write {}: {}", path.string(), describe(ELOOP))};
}

}  // namespace

ReadFileResult readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        int error = errno;
        // ENOTDIR means a part of the path is not a folder, which also counts as missing.
        if (error == ENOENT || error == ENOTDIR) {
            return readFailure(ReadFileResult::Error::missing,
                               fmt::format("{} does not exist", path.string()));
        }
        return readFailure(ReadFileResult::Error::unreadable,
                           fmt::format("{} cannot be opened: {}", path.string(), describe(error)));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return readFailure(ReadFileResult::Error::unreadable,
                           fmt::format("{} cannot be examined: {}", path.string(), describe(errno)));
    }
    if (!S_ISREG(info.st_mode)) {
        return readFailure(ReadFileResult::Error::unreadable, fmt::format("{} is not a file", path.string()));
    }
    // The size is checked before reading, so a file larger than maxBytes is refused without
    // reading any of it.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        return readFailure(
            ReadFileResult::Error::tooLarge,
            fmt::format("{} holds {} bytes, more than {}", path.string(), info.st_size, maxBytes));
    }
    std::string bytes;
    // Reserving the measured size lets the appends below usually fill one allocation.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[kReadChunk];
    for (;;) {
        ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return readFailure(ReadFileResult::Error::unreadable,
                               fmt::format("{} cannot be read: {}", path.string(), describe(errno)));
        }
        // A read of zero bytes is the end of the file.
        if (got == 0) {
            break;
        }
        // The file may have grown since it was measured.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            return readFailure(ReadFileResult::Error::tooLarge,
                               fmt::format("{} holds more than {} bytes", path.string(), maxBytes));
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    // error stays unset on success, so only bytes tells the caller it worked.
    ReadFileResult result;
    result.bytes = std::move(bytes);
    return result;
}

FileStatus writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    struct stat info {};
    // stat follows links, so these checks judge the chain's final target: a link to a device is
    // written in place and a link to a folder is refused.
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return {fmt::format("cannot write {}: it is a directory", path.string())};
        }
        if (!S_ISREG(info.st_mode)) {
            return writeInPlace(path, bytes);
        }
    } else if (errno != ENOENT) {
        // Any failure other than ENOENT, such as EACCES on a parent folder, is reported without
        // attempting a write.
        return {fmt::format("cannot write {}: {}", path.string(), describe(errno))};
    }
    // A regular file or nothing yet: the file itself is replaced, never a link to it.
    std::filesystem::path target = path;
    // Only a missing or regular target reaches here; followLinks fails only on an unreadable link
    // or a chain that is too long.
    if (FileStatus followed = followLinks(target); !followed) {
        return followed;
    }
    return replaceAtomically(target, bytes);
}

FileStatus writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // The same bytes viewed as chars, without a copy.
    return writeFileAtomically(path,
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

FileStatus makeFolders(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        return {fmt::format("cannot create the folder {}: {}", path.string(), error.message())};
    }
    // Checked separately, so success means a folder stands at path even when nothing had to be
    // created.
    if (!std::filesystem::is_directory(path, error)) {
        return {fmt::format("{} is not a folder", path.string())};
    }
    return {};
}

RenameStatus renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // With RENAME_NOREPLACE the check and the rename are one step, failing with EEXIST when to is
    // taken.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    int error = errno;
    if (error == EEXIST) {
        return {fmt::format("{} already exists", to.string()), true};
    }
    // EINVAL or ENOSYS mean the flag is unsupported by the file system or kernel; any other error
    // is final.
    if (error != EINVAL && error != ENOSYS) {
        return {fmt::format("cannot rename {} to {}: {}", from.string(), to.string(), describe(error)),
                false};
    }
    // The file system cannot rename without replacing: a hard link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        // link fails with EEXIST when the name is taken, so existed is set just then and the
        // caller can try another name.
        error = errno;
        return {fmt::format("cannot rename {} to {}: {}", from.string(), to.string(), describe(error)),
                error == EEXIST};
    }
    ::unlink(from.c_str());
    // Success is reported whether or not the unlink worked, since to already names the file.
    return {};
}

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
    std::error_code error;
    // The error_code form reports an unusable temporary directory through error instead of
    // throwing.
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = kFallbackTemporaryDirectory;
    }
    // mkdtemp makes the folder rwx------.
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        failure_ = fmt::format("cannot make a temporary folder in {}: {}", base.string(), describe(errno));
        return;
    }
    // path_ is set only on success, so the destructor removes nothing when the folder was never
    // made.
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) {
        return;
    }
    std::error_code error;
    // The error_code form reports failure through error instead of throwing from the destructor.
    std::filesystem::remove_all(path_, error);
    if (!error) {
        return;
    }
    // A folder inside without write permission keeps its entries; give every folder back to its owner
    // and try once more.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Links are skipped so that chmod, which follows links, touches only folders inside this
        // tree.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            ::chmod(it->path().c_str(), S_IRWXU);
        }
    }
    ::chmod(path_.c_str(), S_IRWXU);
    // Second and last attempt; a failure here is not reported.
    std::filesystem::remove_all(path_, error);
}

}  // namespace ombrix
