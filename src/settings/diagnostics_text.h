// The diagnostics report as text: its layout, the rewrites that take the person's folder and volume
// names out of it, and the name its file is offered under. Pure; any thread.
//
// Layout: a section is its header line (none for the title block), a line feed and its lines joined by
// line feeds; sections are joined by two line feeds and the text ends with one more.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/clock.h"

namespace ombrix {

struct DiagnosticsSection {
    std::optional<std::string> header;  // none for the title block
    std::vector<std::string> lines;

    bool operator==(const DiagnosticsSection&) const = default;
};

std::string diagnosticsReportLayout(const std::vector<DiagnosticsSection>& sections);

// "path:/Users/al/Tools/Thing.app/idx:2" becomes "path:…/Thing.app/idx:2": an owner identifier of an app
// without bundle identifier keeps only its path's last component. The path ends at "/idx:" or "/id:" on
// the same line, else at a comma, semicolon, closing parenthesis or double quote, else at the line's end.
std::string shortenOwnerPaths(std::string_view text);
// Every occurrence of the home folder (trailing "/" removed) followed by a path boundary ("/", a quote,
// whitespace or the end) becomes "~"; a home shorter than two characters replaces nothing.
std::string replacingHomeFolder(std::string_view text, std::string_view home);
// "/Volumes/Work/Tools" becomes "/Volumes/…/Tools": the name after "/Volumes/" up to the next "/", a
// double quote or the line's end becomes "…".
std::string maskVolumeNames(std::string_view text);
// The three rewrites, in that order.
std::string diagnosticsRewritten(std::string_view text, std::string_view home);
// `diagnosticsRewritten(diagnosticsReportLayout(sections), home)` made line by line into one text sized
// once: no rewrite reaches past a line's end, so the text is the same, without a copy of the whole
// report per step. A report holds some thousand log lines, half a megabyte; every full-size copy is
// memory the allocator takes fresh from the system and the main thread writes page by page.
std::string diagnosticsRewrittenLayout(const std::vector<DiagnosticsSection>& sections,
                                       std::string_view home);

// "Ombrix Diagnostics 2026-02-03.txt": the Gregorian date of `date` at `utcOffset`, in Western digits.
std::string diagnosticsFileName(std::string_view displayName, Date date, std::chrono::seconds utcOffset);

}  // namespace ombrix
