/*
 * Lays diagnostics sections out as one text and strips personal path details from it. layOut alone
 * decides the separators. diagnosticsReportLayout copies lines as they are, while
 * diagnosticsRewrittenLayout sends each line that might need it through diagnosticsRewritten. That
 * function runs shortenOwnerPaths, then replacingHomeFolder, then maskVolumeNames. Each rewrite
 * scans with a position cursor, copies the text between matches, and ends its matches at the
 * line's end, so the line-by-line and whole-text forms agree. diagnosticsFileName builds the
 * offered file name from the date shifted to local time.
 */
#include "settings/diagnostics_text.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace ombrix {

namespace {

// The marker includes the path's leading "/", so only an absolute path after "path:" is shortened.
constexpr std::string_view kOwnerPath = "path:/";
constexpr std::string_view kShortOwnerPath = "path:\u2026/";
constexpr std::string_view kVolumes = "/Volumes/";
constexpr std::string_view kEllipsis = "\u2026";

// The length of the line terminator at `at` (U+000A to U+000D, U+0085, U+2028, U+2029); 0 for none.
size_t lineBreakAt(std::string_view text, size_t at) {
    // `at` must lie inside the text; 0x0A to 0x0D covers line feed, vertical tab, form feed and
    // carriage return.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x0A && byte <= 0x0D) {
        return 1;
    }
    const std::string_view rest = text.substr(at);
    // The longer terminators are matched as their UTF-8 byte sequences, and the returned length is
    // their byte count.
    if (rest.starts_with("\u0085")) {
        return 2;
    }
    if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
        return 3;
    }
    return 0;
}

// The index of the first line break at or after `from`, or the text's size when the rest is one
// line.
size_t lineEnd(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (lineBreakAt(text, i) > 0) {
            return i;
        }
    }
    return text.size();
}

// The first occurrence of `what` in [from, end), or `end`.
size_t findBefore(std::string_view text, std::string_view what, size_t from, size_t end) {
    // Cutting the text at `end` before searching keeps a match from reaching across the line
    // break.
    const size_t found = text.substr(0, end).find(what, from);
    return found == std::string_view::npos ? end : found;
}

std::string_view lastComponent(std::string_view path) {
    // Trailing slashes go first, so "/A/B.app/" yields "B.app"; a path without a slash is returned
    // whole.
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view withoutTrailingSlashes(std::string_view home) {
    // Keeps at least one character, so "/" stays "/" and then fails the two-character check in
    // replacingHomeFolder.
    while (home.size() > 1 && home.back() == '/') {
        home.remove_suffix(1);
    }
    return home;
}

bool isPathBoundary(std::string_view text, size_t at) {
    // The end of the text counts as a boundary, so a home folder that ends the text is replaced.
    if (at >= text.size()) {
        return true;
    }
    const char c = text[at];
    return c == '/' || c == '"' || c == '\'' || c == ' ' || c == '\t' || lineBreakAt(text, at) > 0;
}

// Lays the sections out into `out`: each header on its own line above its lines, a blank line between
// sections, a line break at the end; `append` writes each header and line.
template <typename Append>
void layOut(const std::vector<DiagnosticsSection>& sections, std::string& out, Append append) {
    for (const DiagnosticsSection& section : sections) {
        // The separator depends on `out` already holding text, so no blank lines come before the
        // first section.
        if (!out.empty()) {
            out += "\n\n";
        }
        if (section.header) {
            append(*section.header);
            out += '\n';
        }
        for (size_t i = 0; i < section.lines.size(); ++i) {
            if (i > 0) {
                out += '\n';
            }
            append(section.lines[i]);
        }
    }
    // Always written, so an empty list of sections gives a single line feed.
    out += '\n';
}

}  // namespace

std::string diagnosticsReportLayout(const std::vector<DiagnosticsSection>& sections) {
    std::string out;
    layOut(sections, out, [&](std::string_view line) { out += line; });
    return out;
}

std::string shortenOwnerPaths(std::string_view text) {
    std::string out;
    size_t position = 0;
    while (true) {
        const size_t found = text.find(kOwnerPath, position);
        if (found == std::string_view::npos) {
            break;
        }
        // size() - 1 points back at the "/" that ends the marker, so the path keeps its leading
        // slash.
        const size_t pathStart = found + kOwnerPath.size() - 1;  // at the path's "/"
        const size_t end = lineEnd(text, pathStart);
        // With "path:/A/B.app, x" neither id marker is found, the comma ends the path, and the
        // text becomes "path:…/B.app, x".
        size_t pathEnd =
            std::min(findBefore(text, "/idx:", pathStart, end), findBefore(text, "/id:", pathStart, end));
        // The punctuation stops apply only when the line has no id marker; the earliest of the
        // four wins.
        if (pathEnd == end) {
            for (char stop : {',', ';', ')', '"'}) {
                pathEnd = std::min(pathEnd, findBefore(text, std::string_view(&stop, 1), pathStart, end));
            }
        }
        out += text.substr(position, found - position);
        out += kShortOwnerPath;
        out += lastComponent(text.substr(pathStart, pathEnd - pathStart));
        // The search resumes at the path's end, so a second owner path on the same line is
        // shortened too.
        position = pathEnd;
    }
    out += text.substr(position);
    return out;
}

std::string replacingHomeFolder(std::string_view text, std::string_view home) {
    home = withoutTrailingSlashes(home);
    // An empty home or "/" would match almost everywhere, so nothing is replaced.
    if (home.size() < 2) {
        return std::string(text);
    }
    std::string out;
    size_t position = 0;
    size_t search = 0;
    while (true) {
        const size_t found = text.find(home, search);
        if (found == std::string_view::npos) {
            break;
        }
        const size_t after = found + home.size();
        // For home "/Users/a", the text "/Users/ab" is no match because "b" is not a boundary.
        // Only `search` moves on; `position` keeps the text that has not been copied yet.
        if (!isPathBoundary(text, after)) {
            search = found + 1;
            continue;
        }
        out += text.substr(position, found - position);
        out += '~';
        // The boundary character is kept: "/Users/a/x" becomes "~/x".
        position = search = after;
    }
    out += text.substr(position);
    return out;
}

std::string maskVolumeNames(std::string_view text) {
    std::string out;
    size_t position = 0;
    while (true) {
        const size_t found = text.find(kVolumes, position);
        if (found == std::string_view::npos) {
            break;
        }
        const size_t nameStart = found + kVolumes.size();
        const size_t end = lineEnd(text, nameStart);
        // The name ends at the next "/" or double quote on the same line, else at the line's end.
        const size_t nameEnd =
            std::min(findBefore(text, "/", nameStart, end), findBefore(text, "\"", nameStart, end));
        out += text.substr(position, nameStart - position);
        // An empty name, as in "/Volumes//", gets no ellipsis.
        if (nameEnd > nameStart) {
            out += kEllipsis;
        }
        position = nameEnd;
    }
    out += text.substr(position);
    return out;
}

std::string diagnosticsRewritten(std::string_view text, std::string_view home) {
    // Once shortenOwnerPaths has cut an owner path to its last component, the two later rewrites
    // see only that component.
    return maskVolumeNames(replacingHomeFolder(shortenOwnerPaths(text), home));
}

std::string diagnosticsRewrittenLayout(const std::vector<DiagnosticsSection>& sections,
                                       std::string_view home) {
    const std::string_view folder = withoutTrailingSlashes(home);
    // Counts the plain layout: 1 for the final line feed, 2 per section separator, and header and
    // lines each with a line feed. Rewrites usually shrink a line, but a volume name shorter than
    // the ellipsis's three bytes grows it, so the reserve is a size hint, not a limit.
    size_t size = 1;
    for (const DiagnosticsSection& section : sections) {
        size += 2 + (section.header ? section.header->size() + 1 : 0);
        for (const std::string& line : section.lines) {
            size += line.size() + 1;
        }
    }
    std::string out;
    out.reserve(size);
    // Most lines hold nothing to rewrite and are copied as they are.
    layOut(sections, out, [&](std::string_view line) {
        // A line holding none of the three patterns would come out of diagnosticsRewritten
        // unchanged. The two-character check mirrors replacingHomeFolder's own guard.
        const bool rewrites = line.find(kOwnerPath) != std::string_view::npos ||
                              line.find(kVolumes) != std::string_view::npos ||
                              (folder.size() >= 2 && line.find(folder) != std::string_view::npos);
        if (rewrites) {
            out += diagnosticsRewritten(line, home);
        } else {
            out += line;
        }
    });
    return out;
}

std::string diagnosticsFileName(std::string_view displayName, Date date, std::chrono::seconds utcOffset) {
    using namespace std::chrono;
    // Flooring to seconds rounds toward negative infinity, so an instant before the epoch still
    // lands in the right second before the offset is added.
    const auto local =
        sys_time<std::chrono::seconds>(floor<std::chrono::seconds>(date.sinceEpoch)) + utcOffset;
    // Flooring to days picks the calendar day at that offset; for example, 23:30 UTC with a
    // one-hour offset falls on the next day.
    const year_month_day day{floor<days>(local)};
    return fmt::format("{} Diagnostics {:04}-{:02}-{:02}.txt", displayName, static_cast<int>(day.year()),
                       static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

}  // namespace ombrix
