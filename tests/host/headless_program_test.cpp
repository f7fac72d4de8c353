// The program `ombrix --headless` run as its own process, as a person runs it from a terminal: what it
// writes, what it leaves behind and how it ends.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "program_process.h"
#include "runtime/files.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace headless_program_test {

using testing::ProgramProcess;

std::filesystem::path resources() {
    return SimScenario::defaultScenarioPath().parent_path().parent_path();
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string contentsOf(const std::filesystem::path& file) {
    return readFile(file, 64 << 20).bytes.value_or("");
}

// A short script through the program's sources of variety: three icons dragged across the divider, a
// custom picture imported under a fresh UUID, an open from the panel, a Dock badge, a diagnostics report
// saved with its log and paths, and the quit. The whole demo plays on every world in the demo's own test;
// playing it twice more here would only repeat those steps.
constexpr const char* kVarietyScript = R"({"actions": [
    {"do": "advance", "seconds": 2},
    {"do": "commandDrag", "fromItem": "com.example.weatherdrop/weather",
     "toItem": "com.velmorn.ombrix/OmbrixSeparator", "side": "left"},
    {"do": "commandDrag", "fromItem": "com.example.nudge/reminders",
     "toItem": "com.velmorn.ombrix/OmbrixSeparator", "side": "left"},
    {"do": "commandDrag", "fromItem": "com.example.tunewell/Item-0",
     "toItem": "com.velmorn.ombrix/OmbrixSeparator", "side": "left"},
    {"do": "advance", "seconds": 5},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"},
    {"do": "advance", "seconds": 1},
    {"do": "click", "label": "72\u00b0, WeatherDrop", "button": "right"},
    {"do": "choose", "item": "Change Icon\u2026"},
    {"do": "advance", "seconds": 2},
    {"do": "click", "label": "Image"},
    {"do": "click", "label": "Choose Image\u2026"},
    {"do": "chooseFile", "path": "~/Pictures/Badge.png"},
    {"do": "advance", "seconds": 1},
    {"do": "click", "label": "Done"},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron"},
    {"do": "advance", "seconds": 1},
    {"do": "click", "label": "72\u00b0, WeatherDrop"},
    {"do": "advance", "seconds": 2},
    {"do": "click", "at": [700, 500]},
    {"do": "dockBadge", "bundleIdentifier": "com.example.tunewell", "badge": "3"},
    {"do": "advance", "seconds": 6},
    {"do": "click", "item": "com.velmorn.ombrix/OmbrixChevron", "button": "right"},
    {"do": "choose", "item": "Settings\u2026"},
    {"do": "click", "label": "About"},
    {"do": "click", "label": "Save Diagnostics Report\u2026"},
    {"do": "saveFile", "folder": "~/Documents"},
    {"do": "advance", "seconds": 1},
    {"do": "key", "key": "w", "modifiers": ["command"]},
    {"do": "quit"},
    {"do": "advance", "seconds": 1}
]})";

// The README's headless command with the short script above, run in a folder of its own, its temporary
// home in another; started when made, so that two runs play side by side, and waited for by `finish`.
struct ReadmeRun {
    testing::TempDir folder;
    testing::TempDir temporary;
    std::optional<ProgramProcess> program;
    std::optional<int> status;
    std::string errors;

    ReadmeRun() {
        std::ofstream(folder.path() / "script.json") << kVarietyScript;
        program.emplace(
            std::vector<std::string>{
                "--headless", "--scenario", (resources() / "scenarios/default.json").string(), "--script",
                "script.json", "--report", "out/report.json", "--screenshot", "out/screen.png"},
            ProgramProcess::EnvironmentChanges{{"TMPDIR", temporary.path().string()}}, folder.path());
    }

    void finish() {
        status = program->end();
        errors = program->errors();
    }
};

TEST(HeadlessProgramRunTest, TheReadmeCommandGivesTheSameReportEveryTime) {
    ReadmeRun first;
    ReadmeRun second;
    first.finish();
    second.finish();
    for (const ReadmeRun* run : {&first, &second}) {
        ASSERT_TRUE(run->status && WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0) << run->errors;
    }
    const std::string report = contentsOf(first.folder.path() / "out/report.json");
    ASSERT_FALSE(report.empty());
    // The script reached what it plays through: a custom picture, a saved report, the program's quit.
    EXPECT_NE(report.find("-t.png"), std::string::npos);
    EXPECT_NE(report.find("\"savedFiles\""), std::string::npos);
    EXPECT_NE(report.find("\"ownProcessEnded\": true"), std::string::npos);
    EXPECT_EQ(contentsOf(second.folder.path() / "out/report.json"), report);
    EXPECT_EQ(contentsOf(second.folder.path() / "out/screen.png"),
              contentsOf(first.folder.path() / "out/screen.png"));
    // Where the host kept the simulated Mac's files is nowhere in what the Mac saw.
    EXPECT_EQ(report.find(first.temporary.path().string()), std::string::npos);
    EXPECT_TRUE(namesIn(first.temporary.path()).empty()) << "the temporary home is removed";
}

// Two runs writing into one folder at once: each file there is whole and one run's, never a blend, and
// nothing half written is left beside it.
TEST(HeadlessProgramRunTest, TwoRunsIntoOneFolderAtOnceLeaveWholeFiles) {
    testing::TempDir temporary;
    const std::vector<std::string> scenarios = {(resources() / "scenarios/default.json").string(),
                                                (resources() / "scenarios/macos27.json").string()};
    auto arguments = [](const std::string& scenario) {
        return std::vector<std::string>{"--headless",  "--scenario",   scenario,    "--report",
                                        "report.json", "--screenshot", "screen.png"};
    };
    std::vector<std::pair<std::string, std::string>> alone;  // each run's report and picture, run alone
    for (const std::string& scenario : scenarios) {
        testing::TempDir folder;
        ProgramProcess program(arguments(scenario), {{"TMPDIR", temporary.path().string()}}, folder.path());
        const std::optional<int> status = program.end();
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.errors();
        alone.emplace_back(contentsOf(folder.path() / "report.json"),
                           contentsOf(folder.path() / "screen.png"));
        ASSERT_FALSE(alone.back().first.empty());
    }
    ASSERT_NE(alone[0].first, alone[1].first);

    testing::TempDir shared;
    {
        ProgramProcess first(arguments(scenarios[0]), {{"TMPDIR", temporary.path().string()}}, shared.path());
        ProgramProcess second(arguments(scenarios[1]), {{"TMPDIR", temporary.path().string()}},
                              shared.path());
        for (ProgramProcess* program : {&first, &second}) {
            const std::optional<int> status = program->end();
            EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program->errors();
        }
    }
    const std::string report = contentsOf(shared.path() / "report.json");
    const std::string picture = contentsOf(shared.path() / "screen.png");
    EXPECT_TRUE(report == alone[0].first || report == alone[1].first) << report.size() << " bytes";
    EXPECT_TRUE(picture == alone[0].second || picture == alone[1].second) << picture.size() << " bytes";
    std::vector<std::string> names = namesIn(shared.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"report.json", "screen.png"}));
}

TEST(HeadlessProgramRunTest, ATerminationSignalEndsTheRunThroughItsCleanupAndSaysSo) {
    const struct {
        int signal;
        const char* says;
    } cases[] = {
        {SIGTERM, "ombrix: the run was ended by SIGTERM before it was done; no report was written"},
        {SIGINT, "ombrix: the run was ended by SIGINT (Ctrl-C) before it was done; no report was written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        testing::TempDir folder;
        testing::TempDir temporary;
        // Far longer than the test waits: the run is still playing when the signal comes.
        std::ofstream(folder.path() / "script.json")
            << R"({"actions": [{"do": "advance", "seconds": 604800}]})";
        ProgramProcess program({"--headless", "--script", "script.json", "--report", "report.json"},
                               {{"TMPDIR", temporary.path().string()}}, folder.path());
        ASSERT_TRUE(program.waitFor("launched as an agent app")) << program.errors();
        ASSERT_EQ(namesIn(temporary.path()).size(), 1u) << "the home the run is using";

        program.signal(c.signal);
        const std::optional<int> status = program.end();
        ASSERT_TRUE(status.has_value()) << program.errors();
        // Ended by the signal itself, as a shell shows with 128 + its number (143, 130).
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << *status;
        EXPECT_NE(program.errors().find(c.says), std::string::npos) << program.errors();
        EXPECT_TRUE(namesIn(temporary.path()).empty()) << "the temporary home is removed";
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "report.json"));
    }
}

// What the kernel says the process waits in ("wait_for_partner": opening a fifo nobody reads).
std::string waitChannel(pid_t pid) {
    std::string text;
    std::ifstream(std::filesystem::path("/proc") / std::to_string(pid) / "wchan") >> text;
    return text;
}

// Whether the process handles SIGTERM itself yet (its caught signals in /proc), so a signal now comes
// at the earliest moment the program can answer it.
bool catchesSigterm(pid_t pid) {
    std::ifstream status(std::filesystem::path("/proc") / std::to_string(pid) / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught >> (SIGTERM - 1) & 1) != 0;
        }
    }
    return false;
}

// Polls `holds` for the program's process until it holds, within the patience; never a measure of time.
template <typename Test>
bool waitUntil(pid_t pid, Test holds) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (holds(pid)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A report into a fifo nobody reads blocks the run where it cannot look: the person's SIGTERM (and a
// second one, should the first seem to do nothing) still ends it with a word, and no home is left.
TEST(HeadlessProgramRunTest, ASignalAsTheReportBlocksOnAFifoSaysSoAndRemovesTheHome) {
    testing::TempDir folder;
    testing::TempDir temporary;
    ASSERT_EQ(::mkfifo((folder.path() / "report.fifo").c_str(), 0600), 0);
    ProgramProcess program({"--headless", "--report", "report.fifo"}, {{"TMPDIR", temporary.path().string()}},
                           folder.path());
    ASSERT_TRUE(waitUntil(program.pid(), [](pid_t pid) { return waitChannel(pid) == "wait_for_partner"; }))
        << program.errors();

    program.signal(SIGTERM);
    program.signal(SIGTERM);
    const std::optional<int> status = program.end();
    ASSERT_TRUE(status.has_value()) << program.errors();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_NE(program.errors().find("ombrix: the run was ended by SIGTERM as it wrote its report to "
                                    "report.fifo; no report was written"),
              std::string::npos)
        << program.errors();
    EXPECT_TRUE(namesIn(temporary.path()).empty()) << "the temporary home is removed";
}

// A signal as early as the program can take it, before the world has started: it still says so.
TEST(HeadlessProgramRunTest, ASignalDuringStartUpEndsTheRunAndSaysSo) {
    testing::TempDir folder;
    testing::TempDir temporary;
    ProgramProcess program({"--headless", "--report", "report.json"}, {{"TMPDIR", temporary.path().string()}},
                           folder.path());
    ASSERT_TRUE(waitUntil(program.pid(), catchesSigterm)) << program.errors();
    program.signal(SIGTERM);
    const std::optional<int> status = program.end();
    ASSERT_TRUE(status.has_value()) << program.errors();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_NE(program.errors().find("ombrix: the run was ended by SIGTERM"), std::string::npos)
        << program.errors();
    EXPECT_NE(program.errors().find("no report was written"), std::string::npos) << program.errors();
    EXPECT_TRUE(namesIn(temporary.path()).empty()) << "the temporary home is removed";
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "report.json"));
}

// Run from a source tree without --report, the script's pictures land under build/run/, not beside the
// sources.
TEST(HeadlessProgramRunTest, WithoutAReportFileTheScriptsPicturesGoUnderBuildRun) {
    testing::TempDir folder;
    std::ofstream(folder.path() / "script.json")
        << R"({"actions": [{"do": "screenshot", "file": "shot.png"}]})";
    ProgramProcess program({"--headless", "--script", "script.json"}, {}, folder.path());
    const std::optional<int> status = program.end();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.errors();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "build/run/shot.png")) << program.errors();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "shot.png"));
    EXPECT_NE(program.errors().find("Picture: build/run/shot.png"), std::string::npos) << program.errors();
}

TEST(HeadlessProgramRunTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
    testing::TempDir folder;
    std::ofstream(folder.path() / "script.json")
        << R"({"actions": [{"do": "screenshot", "file": "shot.png"}]})";
    // The report, the pictures' lines beside a report file, and the usage text all go to standard output.
    const std::vector<std::string> commands[] = {
        {"--headless"},
        {"--headless", "--script", "script.json", "--report", "report.json"},
        {"--help"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments.back());
        ProgramProcess program(arguments, {}, folder.path(), "/dev/full");
        const std::optional<int> status = program.end();
        ASSERT_TRUE(status.has_value()) << program.errors();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status << " " << program.errors();
        EXPECT_NE(program.errors().find("ombrix: cannot write standard output: No space left on device"),
                  std::string::npos)
            << program.errors();
    }
}

}  // namespace headless_program_test
}  // namespace
}  // namespace ombrix
