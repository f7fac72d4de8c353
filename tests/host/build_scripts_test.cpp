// scripts/run.sh and scripts/test.sh as a person runs them, in a copy of the scripts folder where
// installing, the checks, cmake and ctest only say how they were called.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "runtime/files.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace build_scripts_test {

// Three parents up from the default scenario file is the source tree whose scripts folder is
// copied.
std::filesystem::path sourceTree() {
    return SimScenario::defaultScenarioPath().parent_path().parent_path().parent_path();
}

class BuildScriptsTest : public ::testing::Test {
protected:
    // The constructor copies the three real scripts into a temporary scripts folder. The
    // dependency installer and the two checks become scripts that only exit 0. Fake cmake and
    // ctest in bin each append one line, "tool arguments", to calls.txt.
    BuildScriptsTest() {
        const auto scripts = folder.path() / "scripts";
        std::filesystem::create_directories(scripts);
        for (const char* name : {"run.sh", "test.sh", "build-jobs.sh"}) {
            std::filesystem::copy_file(sourceTree() / "scripts" / name, scripts / name);
        }
        const auto bin = folder.path() / "bin";
        std::filesystem::create_directories(bin);
        writeScript(scripts / "install-deps.sh", "exit 0");
        writeScript(scripts / "check-format.sh", "exit 0");
        writeScript(scripts / "check-includes.sh", "exit 0");
        for (const char* tool : {"cmake", "ctest"}) {
            // The fake's $* expands when it runs, so each line records the exact arguments the
            // script passed.
            writeScript(bin / tool, std::string("echo \"") + tool + " $*\" >> \"" + calls().string() + "\"");
        }
    }

    static void writeScript(const std::filesystem::path& file, const std::string& body) {
        std::ofstream(file) << "#!/usr/bin/env bash\n" << body << "\n";
        // owner_all replaces the file's permissions with owner read, write and execute, so bash
        // and PATH lookup can run it.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }

    std::filesystem::path calls() const { return folder.path() / "calls.txt"; }

    // Runs the script with CMAKE_BUILD_PARALLEL_LEVEL set to `jobs` (unset when empty), without a
    // display; its exit status.
    int run(const std::string& script, const std::string& jobs) {
        // An empty jobs string makes env remove the variable; otherwise env sets it to the given
        // text.
        const std::string level =
            jobs.empty() ? "-u CMAKE_BUILD_PARALLEL_LEVEL" : "CMAKE_BUILD_PARALLEL_LEVEL=" + jobs;
        // std::system runs this through a shell, which expands "$PATH". The fake bin comes first,
        // so the fake cmake and ctest are found before any real ones. Both output streams go to
        // output.txt for the failure messages.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + level +
                                    " PATH=" + (folder.path() / "bin").string() + ":\"$PATH\" bash " +
                                    (folder.path() / "scripts" / script).string() + " >" +
                                    (folder.path() / "output.txt").string() + " 2>&1";
        const int status = std::system(command.c_str());
        // A status that is not a normal exit, such as death by a signal, maps to -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string read(const std::filesystem::path& file) const {
        // A missing or unreadable file reads as an empty string, and at most 1 MiB is read.
        return readFile(file, 1 << 20).bytes.value_or("");
    }

    testing::TempDir folder;
};

TEST_F(BuildScriptsTest, TheJobCountComesFromTheEnvironmentAsCMakeTakesIt) {
    const struct {
        const char* script;
        const char* jobs;
        const char* called;  // a regular expression over every call, one per line
    } cases[] = {
        {"test.sh", "2", R"(cmake --build --preset test -j 2\nctest --preset test -j 2\n)"},
        {"run.sh", "3", R"(cmake --build --preset release -j 3 --target ombrix\n)"},
        // Unset: one job per core.
        {"test.sh", "",
         R"(cmake --build --preset test -j [1-9][0-9]*\nctest --preset test -j [1-9][0-9]*\n)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " with " + c.jobs);
        // Removing calls.txt before each case means the pattern sees only that run's calls.
        std::filesystem::remove(calls());
        run(c.script, c.jobs);
        // regex_search needs only part of the text to match. In the unset case the count must be a
        // positive number without a leading zero.
        EXPECT_TRUE(std::regex_search(read(calls()), std::regex(c.called)))
            << read(calls()) << read(folder.path() / "output.txt");
    }
}

TEST_F(BuildScriptsTest, AJobCountThatIsNoNumberIsRefusedBeforeAnythingIsBuilt) {
    for (const char* script : {"test.sh", "run.sh"}) {
        // Both a word and zero must be refused, each with a non-zero exit status and the message
        // naming CMAKE_BUILD_PARALLEL_LEVEL.
        for (const char* jobs : {"many", "0"}) {
            SCOPED_TRACE(std::string(script) + " with " + jobs);
            EXPECT_NE(run(script, jobs), 0);
            // The constructor never creates calls.txt, so its absence shows that neither cmake nor
            // ctest ran.
            EXPECT_FALSE(std::filesystem::exists(calls())) << read(calls());
            EXPECT_NE(read(folder.path() / "output.txt")
                          .find("CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs"),
                      std::string::npos)
                << read(folder.path() / "output.txt");
        }
    }
}

}  // namespace build_scripts_test
}  // namespace
}  // namespace ombrix
