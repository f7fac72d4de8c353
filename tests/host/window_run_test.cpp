// The program `ombrix` in a window, run as its own process as a person starts it from a terminal, on
// Qt's offscreen platform.
#include "host/window_run.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_process.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace window_run_test {

using testing::ProgramProcess;

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(WindowRunTest, ATerminationSignalEndsTheRunAfterItsCleanup) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // The run's temporary home goes into a folder of the test's own, where what is left shows.
        testing::TempDir temporary;
        ProgramProcess program({}, {{"TMPDIR", temporary.path().string()},
                                    {"QT_QPA_PLATFORM", "offscreen"},
                                    {"XDG_RUNTIME_DIR", std::nullopt}});
        ASSERT_TRUE(program.waitFor(WindowRun::kShowingLine)) << program.errors();
        ASSERT_EQ(namesIn(temporary.path()).size(), 1u) << "the home the run is using";

        program.signal(signal);
        const std::optional<int> status = program.end();
        ASSERT_TRUE(status.has_value()) << program.errors();
        // Ended by the signal itself, as a shell shows with 128 + its number (143, 130).
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << *status;
        EXPECT_TRUE(namesIn(temporary.path()).empty()) << "the temporary home is removed";
        EXPECT_EQ(program.errors().find("XDG_RUNTIME_DIR"), std::string::npos) << program.errors();
    }
}

TEST(WindowRunTest, WithoutADisplayTheRunSaysSoAndEndsWithItsOwnStatus) {
    const struct {
        ProgramProcess::EnvironmentChanges display;
        std::string says;
    } cases[] = {
        {{{"DISPLAY", std::nullopt}}, "no display to open a window on"},
        // No X server answers there: Qt would abort the process.
        {{{"DISPLAY", ":4271"}}, "no display could be opened (DISPLAY=:4271)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        testing::TempDir temporary;
        ProgramProcess::EnvironmentChanges environment = c.display;
        environment.insert({{"TMPDIR", temporary.path().string()},
                            {"QT_QPA_PLATFORM", std::nullopt},
                            {"WAYLAND_DISPLAY", std::nullopt},
                            {"XDG_SESSION_TYPE", std::nullopt}});
        ProgramProcess program({}, environment);
        const std::optional<int> status = program.end();
        ASSERT_TRUE(status.has_value()) << program.errors();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == kExitNoDisplay) << *status;
        EXPECT_NE(program.errors().find(c.says), std::string::npos) << program.errors();
        EXPECT_TRUE(namesIn(temporary.path()).empty()) << "nothing is left behind";
    }
}

}  // namespace window_run_test
}  // namespace
}  // namespace ombrix
