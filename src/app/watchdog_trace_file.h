// WatchdogTrace: the plain-text file where the watchdog leaves a trace of the main thread's stack for
// every stall it notices, and the pure functions that write, read, trim and report it.
//
// The file is "~/Library/Logs/<app name>/Watchdog.txt", UTF-8, one line feed after every line, made of
// three kinds of line:
//   entry <time> | <summary>          the first line of a trace; time in wall-clock ms since 1970
//   frame <i> <frame text>            one per sampled frame, i counting from 0
//   names <time>\t<i>=<name>...       symbol names of some frames of the entry with that time
// An entry and its frames are appended in one write; the names line follows in a second write, so the
// reader joins names to entries by time, not by position. Trace threads append without a lock; the
// launch trims the file to its last five entries before the watchdog runs; the diagnostics report reads
// it back on its own.
//
// Every function here is pure except `append` and `trim`, which touch the file and report nothing: a
// trace that cannot be written is lost silently, and a file that cannot be read is left alone. The
// reader never fails: lines that do not follow the format are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle.h"
#include "runtime/clock.h"

namespace ombrix::WatchdogTrace {

// The most entries the file keeps across launches.
inline constexpr size_t kEntriesKept = 5;

// One traced stall.
struct Entry {
    int64_t time = 0;     // wall-clock milliseconds since 1970 when the trace was started
    std::string summary;  // the rest of the entry line after the time and " | "
    std::vector<std::string> frames;
    std::map<int, std::string> names;  // by frame index

    bool operator==(const Entry&) const = default;
};

// One loaded image's text range; an address A lies in it when start <= A < start + size.
struct Image {
    std::string name;
    uint64_t start = 0;
    uint64_t size = 0;

    bool contains(uint64_t address) const { return address >= start && address - start < size; }
    bool operator==(const Image&) const = default;
};

// The file's path under `home`: "Library/Logs/<folder>/Watchdog.txt", where the folder is the bundle's
// "CFBundleName" when it is a string, else "Ombrix". No file access.
std::string filePath(const std::string& home, const BundleInfo& mainBundle);

// Appends `text` to the file at `path` in one write, creating it (rw-r--r--) when missing; a file that
// cannot be opened loses the text. Thread-safe; allocates nothing.
void append(std::string_view text, const char* path);

// The file text of `entries`: each entry line, its frame lines, and its names line when it has names.
std::string render(const std::vector<Entry>& entries);
// "names <time>\t<i>=<name>\t..." with the indices ascending, and a line feed.
std::string namesLine(int64_t time, const std::map<int, std::string>& names);
// The entries of a file text, in the order of their entry lines. Never fails.
std::vector<Entry> parse(std::string_view text);

// The lines the diagnostics report prints for `entries`: the formatted date and the summary, then
// "  #<i> <frame text>" per frame, with two blanks and the name when the frame has one.
std::vector<std::string> reportLines(const std::vector<Entry>& entries,
                                     const std::function<std::string(Date)>& formatter);

// At launch: makes the file's folder, then cuts the file back to its last five entries, rewriting it
// atomically only when that changes its text. Errors are ignored.
void trim(const std::string& path);

}  // namespace ombrix::WatchdogTrace

namespace ombrix {

// The app's name as shown to the person: "CFBundleDisplayName", else "CFBundleName", else "Ombrix".
std::string bundleDisplayName(const BundleInfo& mainBundle);

}  // namespace ombrix
