/*
 * Reads and writes the watchdog's trace file. The file is line-based text: "entry <ms> |
 * <summary>" lines, each followed by "frame <i> <text>" lines numbered from 0 and by at most one
 * tab-separated "names <ms>" line. Trace threads add to it with `append`, one open and one write
 * per text. At launch `trim` parses the file, keeps the last `kEntriesKept` entries and rewrites
 * the file only when that changes its text. `parse` skips whatever it cannot read and attaches
 * names lines to entries by time, not by position; `render` writes the form `parse` reads back,
 * and `reportLines` turns parsed entries into display lines.
 */
#include "app/watchdog_trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include <unicode/utf8.h>

#include "runtime/files.h"

namespace ombrix::WatchdogTrace {

namespace {

constexpr std::string_view kEntryKeyword = "entry ";
constexpr std::string_view kFrameKeyword = "frame ";
constexpr std::string_view kNamesKeyword = "names ";
constexpr std::string_view kSummarySeparator = " | ";
constexpr std::string_view kFallbackFolderName = "Ombrix";
constexpr std::string_view kFileName = "Watchdog.txt";
// Far above what five traces of 32 frames take; a larger file is not ours to read whole.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

// A whole decimal integer with an optional sign; none for anything else, overflow included.
std::optional<int64_t> decimal(std::string_view text) {
    bool negative = false;
    // At most one sign is taken: "+-5" and a bare "-" are refused by the next check, as is the
    // empty text.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    // Read as the magnitude's negative, so the most negative value fits.
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        int64_t digit = c - '0';
        // Lets a digit through only while value * 10 - digit stays at or above INT64_MIN; the
        // truncating division rounds the bound towards zero, which is exactly the smallest value
        // still allowed.
        if (value < (INT64_MIN + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    // "-9223372036854775808" ends at INT64_MIN and is kept, while "9223372036854775808" reaches
    // the same value and is refused here because it has no negative counterpart.
    if (!negative) {
        if (value == INT64_MIN) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

// Splits at the first `separator` after skipping leading separators; none unless both parts hold text.
std::optional<std::pair<std::string_view, std::string_view>> splitOnce(std::string_view text,
                                                                       char separator) {
    // Example: "  3 libc +0x10" skips the two blanks and gives "3" and "libc +0x10"; the second
    // part keeps any further separators, and the first is never empty because it starts at a
    // non-separator.
    size_t start = text.find_first_not_of(separator);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(start);
    size_t at = text.find(separator);
    // A text with no separator, or one that ends at its first separator such as "3 ", has no
    // second part.
    if (at == std::string_view::npos || at + 1 == text.size()) {
        return std::nullopt;
    }
    return std::pair{text.substr(0, at), text.substr(at + 1)};
}

bool isWellFormedUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 scalar;
        // ICU's U8_NEXT moves `i` past one sequence and yields a negative scalar for an ill-formed
        // one.
        U8_NEXT(bytes, i, length, scalar);
        if (scalar < 0) {
            return false;
        }
    }
    return true;
}

void appendNames(std::string& out, const std::map<int, std::string>& names) {
    // The map gives ascending frame indices, so the text reads "\t0=...\t3=...".
    for (const auto& [index, name] : names) {
        out += '\t';
        out += std::to_string(index);
        out += '=';
        out += name;
    }
}

}  // namespace

std::string filePath(const std::string& home, const BundleInfo& mainBundle) {
    // The folder is the bundle's name, or "Ombrix" without one, giving
    // "<home>/Library/Logs/<name>/Watchdog.txt".
    std::string folder = mainBundle.name().value_or(std::string(kFallbackFolderName));
    return home + "/Library/Logs/" + folder + "/" + std::string(kFileName);
}

void append(std::string_view text, const char* path) {
    // Opened for each text and closed at once; O_APPEND puts every write at the file's current
    // end, and a file that cannot be opened loses the text without notice.
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    // One write, so concurrent appenders never interleave inside a text.
    [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// Example: time 5000 with names {2: "libc foo"} gives "names 5000\t2=libc foo\n".
std::string namesLine(int64_t time, const std::map<int, std::string>& names) {
    std::string line = std::string(kNamesKeyword) + std::to_string(time);
    appendNames(line, names);
    line += '\n';
    return line;
}

std::string render(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& entry : entries) {
        text += kEntryKeyword;
        text += std::to_string(entry.time);
        text += kSummarySeparator;
        text += entry.summary;
        text += '\n';
        // Frames are numbered from 0 in order, the only numbering `parse` accepts.
        for (size_t i = 0; i < entry.frames.size(); ++i) {
            text += kFrameKeyword;
            text += std::to_string(i);
            text += ' ';
            text += entry.frames[i];
            text += '\n';
        }
        // An entry without names gets no names line.
        if (!entry.names.empty()) {
            text += namesLine(entry.time, entry.names);
        }
    }
    return text;
}

std::vector<Entry> parse(std::string_view text) {
    // A last line without its line feed is still being written.
    size_t end = text.rfind('\n');
    // Text with no line feed at all reads as empty.
    text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);

    std::vector<Entry> entries;
    std::map<int64_t, std::map<int64_t, std::string>> namesByTime;
    while (!text.empty()) {
        size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        // After the cut above the text ends with a line feed, so `lineEnd` is always found and
        // this step never runs past the end.
        text.remove_prefix(lineEnd + 1);
        if (line.starts_with(kEntryKeyword)) {
            std::string_view rest = line.substr(kEntryKeyword.size());
            size_t at = rest.find(kSummarySeparator);
            // An entry line needs " | " between its time and its summary.
            if (at == std::string_view::npos) {
                continue;
            }
            if (auto time = decimal(rest.substr(0, at))) {
                entries.push_back(
                    Entry{*time, std::string(rest.substr(at + kSummarySeparator.size())), {}, {}});
            }
        } else if (line.starts_with(kFrameKeyword)) {
            if (entries.empty()) {
                continue;
            }
            auto parts = splitOnce(line.substr(kFrameKeyword.size()), ' ');
            if (!parts) {
                continue;
            }
            auto index = decimal(parts->first);
            auto& frames = entries.back().frames;
            // A frame is kept only when its index is the next one expected; for example, the lines
            // "frame 0", "frame 2", "frame 1" keep frames 0 and 1.
            if (index && *index == static_cast<int64_t>(frames.size())) {
                frames.emplace_back(parts->second);
            }
        } else if (line.starts_with(kNamesKeyword)) {
            std::string_view rest = line.substr(kNamesKeyword.size());
            std::vector<std::string_view> pieces;
            // Empty pieces from doubled or trailing tabs are skipped.
            while (!rest.empty()) {
                size_t tab = rest.find('\t');
                std::string_view piece = rest.substr(0, tab);
                if (!piece.empty()) {
                    pieces.push_back(piece);
                }
                rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
            }
            if (pieces.empty()) {
                continue;
            }
            auto time = decimal(pieces.front());
            if (!time) {
                continue;
            }
            // Names lines with the same time merge into one map, and a later name replaces an
            // earlier one at the same index.
            auto& kept = namesByTime[*time];
            for (size_t i = 1; i < pieces.size(); ++i) {
                // A pair splits at its first '=', so a symbol may itself contain '='.
                auto parts = splitOnce(pieces[i], '=');
                if (!parts) {
                    continue;
                }
                if (auto index = decimal(parts->first)) {
                    kept[*index] = std::string(parts->second);
                }
            }
        }
    }
    // Names reach every entry with that time; a names line whose time matches no entry is dropped.
    for (Entry& entry : entries) {
        auto found = namesByTime.find(entry.time);
        if (found == namesByTime.end()) {
            continue;
        }
        for (const auto& [index, name] : found->second) {
            // Only indices of frames the entry has: a negative one names no frame either.
            if (index >= 0 && index < static_cast<int64_t>(entry.frames.size())) {
                entry.names[static_cast<int>(index)] = name;
            }
        }
    }
    return entries;
}

std::vector<std::string> reportLines(const std::vector<Entry>& entries,
                                     const std::function<std::string(Date)>& formatter) {
    std::vector<std::string> lines;
    for (const Entry& entry : entries) {
        // Entry times are milliseconds since 1970, so 1500 becomes 1.5 s.
        Date date = Date::fromTimeIntervalSince1970(static_cast<double>(entry.time) / 1000.0);
        lines.push_back(formatter(date) + std::string(kSummarySeparator) + entry.summary);
        for (size_t i = 0; i < entry.frames.size(); ++i) {
            // Example: frame 0 "libc +0x10" with the name "libc foo" becomes "  #0 libc +0x10
            // libc foo".
            std::string line = "  #" + std::to_string(i) + " " + entry.frames[i];
            if (auto name = entry.names.find(static_cast<int>(i)); name != entry.names.end()) {
                line += "  " + name->second;
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

void trim(const std::string& path) {
    std::filesystem::path file(path);
    (void)makeFolders(file.parent_path());
    ReadFileResult read = readFile(file, kMaxFileBytes);
    // When the read fails or the bytes are not well-formed UTF-8, the file is left exactly as it
    // is.
    if (!read || !isWellFormedUtf8(*read.bytes)) {
        return;
    }
    std::vector<Entry> entries = parse(*read.bytes);
    if (entries.size() > kEntriesKept) {
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(kEntriesKept));
    }
    std::string rendered = render(entries);
    // Rewriting only on a difference leaves an already trimmed file untouched; a rewrite also
    // drops the lines `parse` skipped and any partial last line.
    if (rendered != *read.bytes) {
        (void)writeFileAtomically(file, rendered);
    }
}

}  // namespace ombrix::WatchdogTrace

namespace ombrix {

// Prefers the display name, then the name, then "Ombrix".
std::string bundleDisplayName(const BundleInfo& mainBundle) {
    if (auto name = mainBundle.displayName()) {
        return *name;
    }
    if (auto name = mainBundle.name()) {
        return *name;
    }
    return "Ombrix";
}

}  // namespace ombrix
