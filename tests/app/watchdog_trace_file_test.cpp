/*
 * Checks the watchdog trace text format from parsing to display. parse turns text into entries,
 * each with a time, a summary, frames and an index-to-name map. render and namesLine turn entries
 * back into text, append adds text to a file, trim cuts a file down to its last five entries, and
 * reportLines and filePath shape the output and the file's place for display. The two helpers
 * build a well-formed sample and read a file back whole, so each test can compare exact bytes.
 * Parsing is checked against a table of cases, and the file operations run in a temporary
 * directory.
 */
#include "app/watchdog_trace_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "runtime/files.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace watchdog_trace_file_test {

using WatchdogTrace::Entry;

// Builds entries 1..n with time 1000·i, two frames each and one names line that names frame 1. For
// example, wellFormed(2) gives entries at 1000 and 2000 whose first frames end in +0x11 and +0x12.
// The round-trip test expects render to give this text back exactly, so its layout must stay in
// step with render.
std::string wellFormed(int entries) {
    std::string text;
    for (int i = 1; i <= entries; ++i) {
        std::string time = std::to_string(1000 * i);
        text += "entry " + time + " | silent 2500 ms | released | macOS Version 15.4 | Ombrix 1.0 (1)\n";
        text += "frame 0 Ombrix +0x" + std::to_string(10 + i) + "\n";
        text += "frame 1 libc.so.6 +0x2a\n";
        text += "names " + time + "\t1=libc.so.6 read\n";
    }
    return text;
}

// Reads the whole file into one string so the tests can compare exact bytes, the trailing newline
// included.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Table-driven: each case pairs raw text with the entries parse must return, and the case
// description labels any failure.
TEST(WatchdogTraceFile, ParsesTheLinesItUnderstandsAndSkipsTheRest) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Entry> expected;
    };
    // The rows show these rules. A line counts only once its newline is there, so a trailing
    // "frame 1 B" is dropped. The entry line splits at its first " | ", so later separators stay
    // in the summary. The time must be a signed integer, so "x5" is skipped but "-7" and "+8"
    // parse, and "+8 |  " leaves a one-space summary. A frame is kept only when its index is the
    // next one expected. Names outside the entry's frame range are dropped.
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"no complete line", "entry 5 | x", {}},
        {"a last line still being written",
         "entry 5 | a\nframe 0 A +0x1\nframe 1 B",
         {{5, "a", {"A +0x1"}, {}}}},
        {"a summary holding the separator",
         "entry 5 | silent 1 ms | released\n",
         {{5, "silent 1 ms | released", {}, {}}}},
        {"a time that is no number, and a line without separator",
         "entry x5 | a\nentry 6 b\nentry -7 | c\nentry +8 |  \n",
         {{-7, "c", {}, {}}, {8, " ", {}, {}}}},
        {"a frame out of order",
         "entry 5 | a\nframe 1 B +0x2\nframe 0 A +0x1\nframe 1 B +0x2\n",
         {{5, "a", {"A +0x1", "B +0x2"}, {}}}},
        {"frames after an ignored entry line continue the previous entry only when their indices do",
         "entry 5 | a\nframe 0 A +0x1\nentry bad | b\nframe 0 C +0x3\nframe 1 D +0x4\n",
         {{5, "a", {"A +0x1", "D +0x4"}, {}}}},
        {"frame lines before any entry", "frame 0 A +0x1\nentry 5 | a\n", {{5, "a", {}, {}}}},
        {"names before and after their entry, merged, a later index replacing an earlier one",
         "names 5\t0=early\t1=x\nentry 5 | a\nframe 0 A\nframe 1 B\nnames 5\t1=late\n",
         {{5, "a", {"A", "B"}, {{0, "early"}, {1, "late"}}}}},
        {"a name for a frame the entry does not have",
         "entry 5 | a\nframe 0 A\nnames 5\t0=n\t5=gone\t-1=neg\n",
         {{5, "a", {"A"}, {{0, "n"}}}}},
        {"unknown and blank lines", "hello\n\n\nentry 5 | a\n", {{5, "a", {}, {}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WatchdogTrace::parse(c.text), c.expected) << c.what;
    }
}

TEST(WatchdogTraceFile, RenderingAParsedWellFormedFileGivesItBack) {
    std::string text = wellFormed(3);
    EXPECT_EQ(WatchdogTrace::render(WatchdogTrace::parse(text)), text);
    // Indices come out ascending, 1 before 3, though 3 is given first. The space in "a b" survives
    // because fields are tab-separated.
    EXPECT_EQ(WatchdogTrace::namesLine(7, {{3, "c"}, {1, "a b"}}), "names 7\t1=a b\t3=c\n");
}

// Each append call adds its text at the end and creates the file if it is missing.
TEST(WatchdogTraceFile, AppendsOneTextPerWriteAndCreatesTheFile) {
    testing::TempDir dir;
    std::string path = (dir.path() / "Watchdog.txt").string();
    WatchdogTrace::append("entry 1 | a\n", path.c_str());
    WatchdogTrace::append("frame 0 A\n", path.c_str());
    EXPECT_EQ(readAll(path), "entry 1 | a\nframe 0 A\n");
    // When the parent folder is missing, the text is dropped and no folder is made.
    WatchdogTrace::append("lost\n", (dir.path() / "missing" / "Watchdog.txt").c_str());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(WatchdogTraceFile, TrimmingKeepsTheLastFiveEntriesAndLeavesAWellFormedFileAlone) {
    testing::TempDir dir;
    auto path = dir.path() / "Logs" / "Ombrix" / "Watchdog.txt";

    // Trimming a path whose folders are missing creates the folders but no file.
    WatchdogTrace::trim(path.string());
    EXPECT_TRUE(std::filesystem::is_directory(path.parent_path()));
    EXPECT_FALSE(std::filesystem::exists(path));

    // Seven entries at 1000..7000 trimmed to five leave 3000 through 7000, so the two oldest are
    // gone.
    ASSERT_TRUE(writeFileAtomically(path, wellFormed(7)));
    WatchdogTrace::trim(path.string());
    std::vector<Entry> kept = WatchdogTrace::parse(readAll(path));
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept.front().time, 3000);
    EXPECT_EQ(kept.back().time, 7000);

    // An unchanged inode number before and after the second trim shows the file was not replaced.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    WatchdogTrace::trim(path.string());
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "a file that needs no trimming is not rewritten";

    // Two entries need no cutting, but the unknown line still makes trim rewrite the file in its
    // parsed form, without that line.
    ASSERT_TRUE(writeFileAtomically(path, wellFormed(2) + "garbage\n"));
    WatchdogTrace::trim(path.string());
    EXPECT_EQ(readAll(path), wellFormed(2));

    // Six entries would otherwise be cut to five, so an unchanged file shows trim refused to read
    // it.
    std::string notUtf8 = wellFormed(6) + "entry 9 | \xff\xfe\n";
    ASSERT_TRUE(writeFileAtomically(path, notUtf8));
    WatchdogTrace::trim(path.string());
    EXPECT_EQ(readAll(path), notUtf8) << "text that is not UTF-8 is not read, so not trimmed";
}

// The date formatter is passed in. Here ISO 8601 shows that time 1500 counts milliseconds since
// 1970, which gives 00:00:01.500. Frames are prefixed "  #n ", and a named frame gets its name
// after two spaces.
TEST(WatchdogTraceFile, ReportLinesShowTheDateSummaryFramesAndNames) {
    std::vector<Entry> entries = {
        {1'500, "silent 2100 ms | released", {"Ombrix +0x10", "libc.so.6 +0x20"}, {{1, "n"}}}};
    auto lines = WatchdogTrace::reportLines(entries, [](Date date) { return date.iso8601(); });
    EXPECT_EQ(lines, (std::vector<std::string>{"1970-01-01T00:00:01.500Z | silent 2100 ms | released",
                                               "  #0 Ombrix +0x10", "  #1 libc.so.6 +0x20  n"}));
    // No entries give no lines at all, not even a header.
    EXPECT_TRUE(WatchdogTrace::reportLines({}, [](Date) { return std::string(); }).empty());
}

TEST(WatchdogTraceFile, LivesInTheLogsFolderNamedAfterTheApp) {
    // filePath builds home/Library/Logs/<bundle name>/Watchdog.txt. A name value that is not a
    // string falls back to the default name, as if the name were missing.
    BundleInfo named{"/Applications/Ombrix.app",
                     {{"CFBundleName", PropertyListValue(std::string("Ombrix Beta"))}}};
    BundleInfo nameless{"/Applications/Ombrix.app", {{"CFBundleName", PropertyListValue(int64_t{3})}}};
    EXPECT_EQ(WatchdogTrace::filePath("/Users/me", named), "/Users/me/Library/Logs/Ombrix Beta/Watchdog.txt");
    EXPECT_EQ(WatchdogTrace::filePath("/Users/me", nameless), "/Users/me/Library/Logs/Ombrix/Watchdog.txt");
}

TEST(WatchdogTraceFile, DisplayNamePrefersTheDisplayNameThenTheName) {
    // The display-name key wins over the name key, and with neither present a fixed fallback name
    // is used.
    auto info = [](PropertyListDictionary values) { return BundleInfo{"/Applications/Ombrix.app", values}; };
    EXPECT_EQ(bundleDisplayName(info({{"CFBundleDisplayName", PropertyListValue(std::string("Shown"))},
                                      {"CFBundleName", PropertyListValue(std::string("Named"))}})),
              "Shown");
    EXPECT_EQ(bundleDisplayName(info({{"CFBundleName", PropertyListValue(std::string("Named"))}})), "Named");
    EXPECT_EQ(bundleDisplayName(info({})), "Ombrix");
}

}  // namespace watchdog_trace_file_test
}  // namespace
}  // namespace ombrix
