/*
 * Turns the process log store's entries for the program's subsystem into report lines and cuts
 * them to a bounded count. readLogSinceLaunch hops to a named serial queue, reads the entries
 * since an instant, formats each with diagnosticsLogLine and hands the list to trimmedLogLines.
 * diagnosticsLogLine writes the local time, the category, the level word and the message with its
 * line breaks replaced by a mark. trimmedLogLines keeps the newest kNewestKept lines whole and
 * adds up to kImportantKept important lines from the older part. A missing store, or a read that
 * fails, gives one line that says why instead of entries.
 */
#include "settings/diagnostics_log.h"

#include <array>
#include <chrono>
#include <string_view>

#include <fmt/format.h>

#include "runtime/serial_queue.h"

namespace ombrix {

namespace {

// Put in place of each line break by withLineBreaksMarked, so a message of several lines stays on
// one report line.
constexpr std::string_view kLineBreakMark = " \u23CE ";
// Every sequence that ends a line in a text viewer; a message's own breaks must not start report lines.
constexpr std::array<std::string_view, 6> kLineBreaks = {"\r\n", "\n", "\r", "\u0085", "\u2028", "\u2029"};
// The read runs on the queue that Runtime hands out for this name.
constexpr const char* kReadQueue = "com.velmorn.ombrix.diagnostics";

// The store's default level is what the system's log calls a notice.
std::string_view levelWord(LogLevel level) {
    return level == LogLevel::defaultLevel ? "notice" : logLevelName(level);
}

// Scans byte by byte and tries every break sequence at each position, in table order. "\r\n" is
// listed before "\n" and "\r", so the pair becomes one mark, not two: "a\r\nb" gives "a", the
// mark, then "b". The multi-byte breaks are matched as UTF-8 byte strings, and every other byte is
// copied unchanged.
std::string withLineBreaksMarked(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    size_t i = 0;
    while (i < message.size()) {
        bool matched = false;
        for (std::string_view lineBreak : kLineBreaks) {
            if (message.substr(i).starts_with(lineBreak)) {
                out += kLineBreakMark;
                i += lineBreak.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            out += message[i++];
        }
    }
    return out;
}

// Adds the offset before splitting the time into day and time of day, so month, day and clock all
// read local; the year is not printed. Milliseconds are floored, so 09:00:00.1239 prints as .123.
std::string localTime(Date date, std::chrono::seconds utcOffset) {
    using namespace std::chrono;
    const auto local =
        sys_time<std::chrono::milliseconds>(floor<std::chrono::milliseconds>(date.sinceEpoch)) + utcOffset;
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss time{local - day};
    return fmt::format("{:02}-{:02} {:02}:{:02}:{:02}.{:03}", static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()), time.hours().count(), time.minutes().count(),
                       time.seconds().count(), time.subseconds().count());
}

}  // namespace

// isImportant compares positions in the LogLevel order, so the default level and every level
// ordered above it count.
DiagnosticsLogLine diagnosticsLogLine(const LogEntry& entry, std::chrono::seconds utcOffset) {
    return DiagnosticsLogLine{
        .text = fmt::format("{} [{}] {}: {}", localTime(entry.date, utcOffset), entry.category,
                            levelWord(entry.level), withLineBreaksMarked(entry.message)),
        .isImportant = entry.level >= LogLevel::defaultLevel,
    };
}

std::vector<std::string> trimmedLogLines(const std::vector<DiagnosticsLogLine>& lines) {
    std::vector<std::string> out;
    if (lines.size() <= kNewestKept) {
        out.reserve(lines.size());
        for (const DiagnosticsLogLine& line : lines) {
            out.push_back(line.text);
        }
        return out;
    }
    const size_t older = lines.size() - kNewestKept;
    std::vector<const DiagnosticsLogLine*> important;
    // Counting down with i-- > 0 visits older-1 down to 0 without wrapping the unsigned index. The
    // loop stops at kImportantKept, so the newest important lines of the older part are the ones
    // kept.
    for (size_t i = older; i-- > 0 && important.size() < kImportantKept;) {
        if (lines[i].isImportant) {
            important.push_back(&lines[i]);
        }
    }
    out.reserve(kNewestKept + important.size() + 2);
    out.push_back(fmt::format("({} older entries left out; {} notices and errors among them follow)", older,
                              important.size()));
    // Reversed, because they were collected newest first and the section reads oldest first.
    for (auto it = important.rbegin(); it != important.rend(); ++it) {
        out.push_back((*it)->text);
    }
    out.push_back(fmt::format("(the newest {} entries)", kNewestKept));
    for (size_t i = older; i < lines.size(); ++i) {
        out.push_back(lines[i].text);
    }
    return out;
}

// The offset and the queue are read on the calling thread before the hop. The job captures only a
// raw pointer, the instant and the offset.
Task<std::vector<std::string>> readLogSinceLaunch(std::shared_ptr<const ProcessLog> log, Instant since) {
    const std::chrono::seconds utcOffset = Runtime::current().clock().localUtcOffset();
    const std::shared_ptr<SerialQueue> queue = Runtime::current().sharedQueue(kReadQueue);
    // The frame keeps `log` alive across the hop; the job refers to it.
    const ProcessLog* store = log.get();
    co_return co_await queue->run([store, since, utcOffset] {
        if (!store) {
            return std::vector<std::string>{"(the log could not be read: no log store)"};
        }
        // entriesSince yields either a failure text or the entries; the failure text goes into the
        // single line returned.
        auto read = store->entriesSince(since, std::string(kLogSubsystem));
        if (const auto* failure = std::get_if<std::string>(&read)) {
            return std::vector<std::string>{"(the log could not be read: " + *failure + ")"};
        }
        std::vector<DiagnosticsLogLine> lines;
        const auto& entries = std::get<std::vector<LogEntry>>(read);
        lines.reserve(entries.size());
        for (const LogEntry& entry : entries) {
            lines.push_back(diagnosticsLogLine(entry, utcOffset));
        }
        return trimmedLogLines(lines);
    });
}

}  // namespace ombrix
