#include "runtime/files.h"

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ombrix {
namespace {

void writePlain(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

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
            EXPECT_FALSE(result.reason.empty()) << c.name;
        } else {
            EXPECT_EQ(result.bytes, "0123456789");
        }
    }
}

TEST(FilesTest, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    testing::TempDir dir;
    auto path = dir.path() / "a.json";
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("first")));
    ::chmod(path.c_str(), 0600);
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 255};
    ASSERT_TRUE(writeFileAtomically(path, std::span<const std::uint8_t>(bytes)));

    EXPECT_EQ(readFile(path, 100).bytes, std::string("\0\1\2\xFF", 4));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.json"}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "an existing file keeps its permissions";
}

TEST(FilesTest, AtomicWriteFailsIntoAMissingFolderOrOverAFolder) {
    testing::TempDir dir;
    auto missing = writeFileAtomically(dir.path() / "no" / "file", std::string_view("x"));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.failure.empty());

    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_FALSE(writeFileAtomically(dir.path() / "folder", std::string_view("x")));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder"})) << "the temporary file is removed";
}

TEST(FilesTest, MakeFolders) {
    testing::TempDir dir;
    auto nested = dir.path() / "Library" / "Preferences";
    EXPECT_TRUE(makeFolders(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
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
    EXPECT_TRUE(refused.existed);
    EXPECT_EQ(readFile(dir.path() / "taken", 10).bytes, "old");

    EXPECT_TRUE(renameWithoutReplacing(dir.path() / "from", dir.path() / "free"));
    EXPECT_EQ(readFile(dir.path() / "free", 10).bytes, "new");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "from"));

    auto absent = renameWithoutReplacing(dir.path() / "from", dir.path() / "other");
    EXPECT_FALSE(absent.ok());
    EXPECT_FALSE(absent.existed);
}

TEST(FilesTest, TemporaryFolderIsPrivateAndGoesWithEverythingInIt) {
    std::filesystem::path made;
    {
        TemporaryFolder folder("ombrix-files-test");
        made = folder.path();
        ASSERT_FALSE(made.empty()) << folder.failure();
        EXPECT_EQ(made.filename().string().rfind("ombrix-files-test-", 0), 0u) << made;
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        // A folder its owner may not write into still goes.
        std::filesystem::create_directories(made / "locked" / "inner");
        writePlain(made / "locked" / "inner" / "file", "x");
        ::chmod((made / "locked" / "inner").c_str(), 0500);
        ::chmod((made / "locked").c_str(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(made));
}

}  // namespace
}  // namespace ombrix
