/*
 * Exercises the file helpers on real temporary folders. readFile must report missing, oversized
 * and unreadable files as distinct errors. writeFileAtomically must replace regular files without
 * leaving temporaries, keep permissions, follow symbolic links to their targets, write fifos and
 * devices in place and refuse directories. UserDefaults saved through a link must keep the link,
 * and makeFolders, renameWithoutReplacing and TemporaryFolder are checked too. Each test makes its
 * own TempDir, so no test sees another's files.
 */
#include "runtime/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/user_defaults.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace files_test {

// Writes with a plain stream, so the setup does not pass through the code under test.
void writePlain(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sorted so comparisons do not depend on the order the directory iterator returns.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FilesTest, ReadFileErrorsAreDistinct) {
    testing::TempDir dir;
    writePlain(dir.path() / "ten", "0123456789");
    std::filesystem::create_directory(dir.path() / "folder");

    struct Case {
        std::string name;
        std::size_t maxBytes;
        std::optional<ReadFileResult::Error> error;
    };
    // Ten bytes read with a limit of ten succeed, and with a limit of nine fail as tooLarge. A
    // name below a regular file counts as missing, and a directory counts as unreadable.
    const std::vector<Case> cases = {
        {"ten", 10, std::nullopt},
        {"ten", 9, ReadFileResult::Error::tooLarge},
        {"absent", 100, ReadFileResult::Error::missing},
        {"ten/below-a-file", 100, ReadFileResult::Error::missing},
        {"folder", 100, ReadFileResult::Error::unreadable},
    };
    for (const auto& c : cases) {
        auto result = readFile(dir.path() / c.name, c.maxBytes);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.ok(), !c.error.has_value()) << c.name;
        if (c.error) {
            // Each failure must also carry a non-empty reason text.
            EXPECT_FALSE(result.reason.empty()) << c.name;
        } else {
            EXPECT_EQ(result.bytes, "0123456789");
        }
    }
}

TEST(FilesTest, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    testing::TempDir dir;
    auto path = dir.path() / "a.json";
    // The first write creates the file. After chmod to 0600, the second write must replace the
    // contents while keeping that mode.
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("first")));
    ::chmod(path.c_str(), 0600);
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 255};
    ASSERT_TRUE(writeFileAtomically(path, std::span<const std::uint8_t>(bytes)));

    // Binary data with a zero byte and 0xFF comes back byte for byte, since four bytes are
    // compared, not a C string.
    EXPECT_EQ(readFile(path, 100).bytes, std::string("\0\1\2\xFF", 4));
    // Only the target remains, so any temporary used for the replace is gone.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.json"}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "an existing file keeps its permissions";
}

TEST(FilesTest, AtomicWriteFailsIntoAMissingFolder) {
    testing::TempDir dir;
    auto missing = writeFileAtomically(dir.path() / "no" / "file", std::string_view("x"));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.failure.empty());
    // A failed write leaves nothing behind in the parent folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FilesTest, AWriteThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    writePlain(dir.path() / "real" / "file", "old");
    ::chmod((dir.path() / "real" / "file").c_str(), 0600);
    // A chain: link -> hop (relative) -> real/file.
    std::filesystem::create_symlink("real/file", dir.path() / "hop");
    std::filesystem::create_symlink(dir.path() / "hop", dir.path() / "link");
    // A link to where nothing is yet.
    std::filesystem::create_symlink("real/new", dir.path() / "dangling");

    // The first write follows link to hop to real/file. The second creates real/new, the target of
    // the dangling link.
    ASSERT_TRUE(writeFileAtomically(dir.path() / "link", std::string_view("new")));
    ASSERT_TRUE(writeFileAtomically(dir.path() / "dangling", std::string_view("made")));

    // All three links are still links, so the replace happened at the end of each chain and not on
    // the link itself.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "hop"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling"));
    EXPECT_EQ(readFile(dir.path() / "real" / "file", 10).bytes, "new");
    EXPECT_EQ(readFile(dir.path() / "real" / "new", 10).bytes, "made");
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "real" / "file").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the target keeps its permissions";
    // Only the two targets remain in real, with no temporary beside them.
    EXPECT_EQ(namesIn(dir.path() / "real"), (std::vector<std::string>{"file", "new"}));

    std::filesystem::create_symlink("loop-b", dir.path() / "loop-a");
    std::filesystem::create_symlink("loop-a", dir.path() / "loop-b");
    // A link loop has no final target, so the write must fail.
    EXPECT_FALSE(writeFileAtomically(dir.path() / "loop-a", std::string_view("x")));
}

TEST(FilesTest, SpecialFilesAreWrittenInPlaceAndDirectoriesRefused) {
    testing::TempDir dir;
    // A fifo: the reader is there first, so the write neither blocks nor replaces the fifo.
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read end is opened first and without blocking, so the writer's open finds a reader and
    // does not wait.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::filesystem::create_symlink(fifo, dir.path() / "to-fifo");
    EXPECT_TRUE(writeFileAtomically(dir.path() / "to-fifo", std::string_view("through the pipe")));
    char got[64] = {};
    // 16 is the length of "through the pipe".
    EXPECT_EQ(::read(reader, got, sizeof got), 16);
    ::close(reader);
    EXPECT_EQ(std::string(got), "through the pipe");
    // The fifo is still a fifo and was not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // Devices stay devices; a full one is a failure, not a success.
    EXPECT_TRUE(writeFileAtomically("/dev/null", std::string_view("gone")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    // Checked only where /dev/full exists. Writing to it fails for lack of space, and the text for
    // ENOSPC must appear in the failure.
    if (std::filesystem::is_character_file("/dev/full")) {
        const FileStatus full = writeFileAtomically("/dev/full", std::string_view("x"));
        EXPECT_FALSE(full.ok());
        EXPECT_NE(full.failure.find(std::strerror(ENOSPC)), std::string::npos) << full.failure;
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }

    // A directory, named or linked to, is refused and left as it is.
    std::filesystem::create_directory(dir.path() / "folder");
    std::filesystem::create_directory_symlink(dir.path() / "folder", dir.path() / "to-folder");
    for (const char* name : {"folder", "to-folder"}) {
        // Both the folder and the link to it must be refused with the directory error text.
        const FileStatus refused = writeFileAtomically(dir.path() / name, std::string_view("x"));
        EXPECT_NE(refused.failure.find("is a directory"), std::string::npos) << refused.failure;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "to-folder"));
}

TEST(FilesTest, UserDefaultsSavedThroughALinkKeepTheLink) {
    // The person keeps the preferences file elsewhere and links it into place.
    testing::TempDir dir;
    std::filesystem::create_directory(dir.path() / "synced");
    std::filesystem::create_directory(dir.path() / "Preferences");
    std::filesystem::create_symlink(dir.path() / "synced" / "com.velmorn.ombrix.json",
                                    dir.path() / "Preferences" / "com.velmorn.ombrix.json");
    {
        // The block ends this instance before the file is checked and read back by a fresh one.
        UserDefaults defaults("com.velmorn.ombrix", dir.path() / "Preferences");
        defaults.set("ox.answer", PropertyListValue(int64_t{42}));
    }
    // The link in Preferences stays a link, and the value lands in the synced file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "Preferences" / "com.velmorn.ombrix.json"));
    UserDefaults reread("com.velmorn.ombrix", dir.path() / "Preferences");
    EXPECT_EQ(reread.integer("ox.answer"), 42);
    // Only the linked file sits in the synced folder, so no temporary was left there.
    EXPECT_EQ(namesIn(dir.path() / "synced"), (std::vector<std::string>{"com.velmorn.ombrix.json"}));
}

TEST(FilesTest, MakeFolders) {
    testing::TempDir dir;
    auto nested = dir.path() / "Library" / "Preferences";
    EXPECT_TRUE(makeFolders(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // Asking again for a folder that exists still succeeds, while a regular file at the path is a
    // failure.
    EXPECT_TRUE(makeFolders(nested)) << "an existing folder is fine";
    writePlain(dir.path() / "file", "x");
    EXPECT_FALSE(makeFolders(dir.path() / "file"));
}

TEST(FilesTest, RenameWithoutReplacingNeverOverwrites) {
    testing::TempDir dir;
    writePlain(dir.path() / "from", "new");
    writePlain(dir.path() / "taken", "old");

    auto refused = renameWithoutReplacing(dir.path() / "from", dir.path() / "taken");
    EXPECT_FALSE(refused.ok());
    // existed separates a refusal because the destination is taken from other failures, such as a
    // missing source.
    EXPECT_TRUE(refused.existed);
    EXPECT_EQ(readFile(dir.path() / "taken", 10).bytes, "old");

    EXPECT_TRUE(renameWithoutReplacing(dir.path() / "from", dir.path() / "free"));
    EXPECT_EQ(readFile(dir.path() / "free", 10).bytes, "new");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "from"));

    auto absent = renameWithoutReplacing(dir.path() / "from", dir.path() / "other");
    EXPECT_FALSE(absent.ok());
    // The source was already moved, so this fails with existed false because "other" was never
    // there.
    EXPECT_FALSE(absent.existed);
}

TEST(FilesTest, TemporaryFolderIsPrivateAndGoesWithEverythingInIt) {
    std::filesystem::path made;
    {
        TemporaryFolder folder("ombrix-files-test");
        made = folder.path();
        ASSERT_FALSE(made.empty()) << folder.failure();
        // rfind from position 0 can only match at the start, so this checks that the name begins
        // with the prefix.
        EXPECT_EQ(made.filename().string().rfind("ombrix-files-test-", 0), 0u) << made;
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        // Only the owner may read, write or enter the folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        // A folder its owner may not write into still goes.
        std::filesystem::create_directories(made / "locked" / "inner");
        // The inner folder becomes read-only and its parent gets no permissions at all, so removal
        // must get past both to delete the file.
        writePlain(made / "locked" / "inner" / "file", "x");
        ::chmod((made / "locked" / "inner").c_str(), 0500);
        ::chmod((made / "locked").c_str(), 0);
    }
    // Leaving the scope removed the folder and everything in it, locked folders included.
    EXPECT_FALSE(std::filesystem::exists(made));
}

}  // namespace files_test
}  // namespace
}  // namespace ombrix
