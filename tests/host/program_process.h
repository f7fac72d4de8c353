// The program `ombrix` as a child process, started as a person starts it from a terminal: its own
// arguments, environment, working directory and standard output; its standard error read through a pipe.
#pragma once

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace ombrix::testing {

// Bounds a wait for the program, which starts slowly under the sanitizers; never a measure of timing.
constexpr std::chrono::seconds kPatience{120};

class ProgramProcess {
public:
    using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;  // none: unset

    // Standard output goes to the file `standardOutput`; the working directory is the test's unless
    // one is given.
    ProgramProcess(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
                   const std::filesystem::path& workingDirectory = {},
                   const std::string& standardOutput = "/dev/null") {
        std::map<std::string, std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos) {
                environment[text.substr(0, equals)] = text.substr(equals + 1);
            }
        }
        for (const auto& [name, value] : changes) {
            if (value) {
                environment[name] = *value;
            } else {
                environment.erase(name);
            }
        }
        std::vector<std::string> environmentText;
        for (const auto& [name, value] : environment) {
            environmentText.push_back(name + "=" + value);
        }
        std::vector<std::string> argumentText{OMBRIX_PROGRAM_PATH};
        argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());

        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe: " << std::strerror(errno);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, standardOutput.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!workingDirectory.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        }
        const int spawned = ::posix_spawn(&pid_, OMBRIX_PROGRAM_PATH, &actions, nullptr,
                                          pointers(argumentText).data(), pointers(environmentText).data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        errors_ = ends[0];
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << OMBRIX_PROGRAM_PATH << ": " << std::strerror(spawned);
            pid_ = -1;
        }
    }

    ~ProgramProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (errors_ >= 0) {
            ::close(errors_);
        }
    }

    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Reads standard error until it holds `text`; false when the program ends first or takes too long.
    bool waitFor(const std::string& text) {
        while (errorText_.find(text) == std::string::npos) {
            if (!readSome()) {
                return false;
            }
        }
        return true;
    }

    void signal(int number) { ::kill(pid_, number); }

    pid_t pid() const { return pid_; }

    // Reads standard error to its end and reaps the program; its wait status, or none when it did not end
    // in time (it is then killed).
    std::optional<int> end() {
        while (readSome()) {
        }
        if (!endOfErrors_) {
            return std::nullopt;
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) {
            return std::nullopt;
        }
        pid_ = -1;
        return status;
    }

    const std::string& errors() const { return errorText_; }

private:
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts) {
            result.push_back(text.data());
        }
        result.push_back(nullptr);
        return result;
    }

    // False at the end of the output, or when nothing came within the patience.
    bool readSome() {
        if (pid_ <= 0 || endOfErrors_) {
            return false;
        }
        pollfd ready{errors_, POLLIN, 0};
        const int waited = ::poll(&ready, 1, static_cast<int>(kPatience.count() * 1000));
        if (waited <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t got = ::read(errors_, chunk, sizeof chunk);
        if (got <= 0) {
            endOfErrors_ = true;
            return false;
        }
        errorText_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int errors_ = -1;
    bool endOfErrors_ = false;
    std::string errorText_;
};

}  // namespace ombrix::testing
