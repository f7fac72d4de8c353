// The report's layout, the rewrites that take folder and volume names out of it, and its file name.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/diagnostics_text.h"

namespace ombrix {
namespace {
namespace diagnostics_text_test {

// After "path:", everything before the last ".app" folder becomes "…", and a suffix such as /idx:2
// or /id:main stays. The path ends at a comma, space, parenthesis, semicolon, quote or line break.
// A trailing slash before a break is dropped, and "/idx:3" on the next line is left alone.
TEST(DiagnosticsTextTest, OwnerPathsKeepOnlyTheAppFolder) {
    const struct {
        std::string text;
        std::string rewritten;
    } cases[] = {
        {"path:/Users/al/Tools/Thing.app/idx:2", "path:\u2026/Thing.app/idx:2"},
        {"path:/Users/al/Tools/Thing.app/id:main", "path:\u2026/Thing.app/id:main"},
        {"owners path:/Opt/Thing.app, next", "owners path:\u2026/Thing.app, next"},
        {"(path:/Opt/A.app) and path:/Opt/B.app;", "(path:\u2026/A.app) and path:\u2026/B.app;"},
        {"\"path:/Opt/Quoted.app\"", "\"path:\u2026/Quoted.app\""},
        {"path:/Opt/Last.app/\nnext /idx:3", "path:\u2026/Last.app\nnext /idx:3"},
        {"path:/", "path:\u2026/"},
        {"no owner paths", "no owner paths"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortenOwnerPaths(c.text), c.rewritten) << c.text;
    }
}

// The home folder becomes "~" only when it is followed by "/", a line break, a quote or the end of
// the text, so "/Users/alice" is untouched. A trailing slash on the home does not matter. A home
// of "/" or "" changes nothing.
TEST(DiagnosticsTextTest, TheHomeFolderBecomesATildeOnlyAtAPathBoundary) {
    const struct {
        std::string home;
        std::string text;
        std::string rewritten;
    } cases[] = {
        {"/Users/al/", "/Users/al/x", "~/x"},
        {"/Users/al", "at /Users/al\nand \"/Users/al\" end /Users/al", "at ~\nand \"~\" end ~"},
        {"/Users/al", "/Users/alice/x", "/Users/alice/x"},
        {"/Users/al", "/Users/alice and /Users/al/y", "/Users/alice and ~/y"},
        {"/", "/Users/al/x", "/Users/al/x"},
        {"", "/Users/al/x", "/Users/al/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replacingHomeFolder(c.text, c.home), c.rewritten) << c.home << " in " << c.text;
    }
}

// A volume name runs to the next slash, quote or line break, so "My Disk" is masked whole. A bare
// "/Volumes/" has no name and stays as it is.
TEST(DiagnosticsTextTest, VolumeNamesAreMasked) {
    const struct {
        std::string text;
        std::string rewritten;
    } cases[] = {
        {"/Volumes/Work/Tools", "/Volumes/\u2026/Tools"},
        {"at /Volumes/Work", "at /Volumes/\u2026"},
        {"/Volumes/Work\n/Volumes/My Disk/App.app", "/Volumes/\u2026\n/Volumes/\u2026/App.app"},
        {"\"/Volumes/Work\" here", "\"/Volumes/\u2026\" here"},
        {"/Volumes/", "/Volumes/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskVolumeNames(c.text), c.rewritten) << c.text;
    }
    // The three rewrites combined: the owner path keeps only A.app, so its volume and home parts
    // vanish, and the other two paths get "~" and the volume mask.
    EXPECT_EQ(diagnosticsRewritten("path:/Volumes/Disk/Users/al/A.app/idx:0 /Users/al/x /Volumes/Disk/y",
                                   "/Users/al"),
              "path:\u2026/A.app/idx:0 ~/x /Volumes/\u2026/y");
}

// The offset is added to UTC before the date is taken. 23:30 plus 3 hours is 02:30 on the next
// day, and noon minus 13 hours is 23:00 on the day before.
TEST(DiagnosticsTextTest, FileNameIsTheLocalGregorianDate) {
    // 3 February 2026, 12:00 UTC, and 2 February 23:30 UTC.
    const Date noon = Date::fromTimeIntervalSince1970(1770120000);
    const Date lateEvening = Date::fromTimeIntervalSince1970(1770075000);
    EXPECT_EQ(diagnosticsFileName("Ombrix", noon, std::chrono::seconds(0)),
              "Ombrix Diagnostics 2026-02-03.txt");
    EXPECT_EQ(diagnosticsFileName("Ombrix", lateEvening, std::chrono::hours(3)),
              "Ombrix Diagnostics 2026-02-03.txt");
    EXPECT_EQ(diagnosticsFileName("Ombrix", lateEvening, std::chrono::seconds(0)),
              "Ombrix Diagnostics 2026-02-02.txt");
    EXPECT_EQ(diagnosticsFileName("Ombrix", noon, -std::chrono::hours(13)),
              "Ombrix Diagnostics 2026-02-02.txt");
}

TEST(DiagnosticsTextTest, SectionsAreJoinedByABlankLineAndTheTextEndsWithALineFeed) {
    // A section without a heading prints only its lines. Sections are separated by one blank line,
    // so the empty section's heading is followed by two line feeds, and the text ends with a
    // single line feed.
    EXPECT_EQ(diagnosticsReportLayout(
                  {{std::nullopt, {"Title", "Generated: now"}}, {"[Empty]", {}}, {"[Full]", {"a", "b"}}}),
              "Title\nGenerated: now\n\n[Empty]\n\n\n[Full]\na\nb\n");
}

// The report is laid out and rewritten line by line; it must read as the whole text rewritten at once,
// also where a line holds a line break of its own or ends right after what a rewrite looks for.
TEST(DiagnosticsTextTest, TheRewrittenLayoutIsTheLayoutRewritten) {
    // The cases cover no sections, sections without headings, a heading holding the home folder,
    // lines that carry their own \n, \r\n or U+2028, and lines that end right after "path:",
    // "/Volumes/" or the home.
    const std::vector<DiagnosticsSection> cases[] = {
        {},
        {{std::nullopt, {}}, {"[Empty]", {}}},
        {{std::nullopt, {"Title", "Generated: now"}}, {"[Empty]", {}}, {"[Full]", {"a", "b"}}},
        {{"[Owners /Users/al]", {"path:/Users/al/Tools/A.app/idx:0", "/Users/al", "/Users/alice/x"}},
         {"[Disks]", {"/Volumes/Work", "/Volumes/Work/Tools \"/Volumes/B\"", "/Volumes/", "path:/x"}},
         {"[Breaks]", {"path:/a/b\nc/idx:1", "/Users/al\u2028/Users/al", "/Volumes/\r\nX", "path:", "/a"}}},
    };
    // The home is tried with and without a trailing slash, and as "/", which leaves text
    // unchanged.
    for (std::string_view home : {"/Users/al", "/Users/al/", "/"}) {
        for (const std::vector<DiagnosticsSection>& sections : cases) {
            EXPECT_EQ(diagnosticsRewrittenLayout(sections, home),
                      diagnosticsRewritten(diagnosticsReportLayout(sections), home))
                << home << " over " << sections.size() << " sections";
        }
    }
}

}  // namespace diagnostics_text_test
}  // namespace
}  // namespace ombrix
