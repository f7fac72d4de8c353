// Launching child processes: an executable with its arguments, each passed to it as one argument as it
// stands (nothing is interpreted by a shell on the way), with its standard input, output and error
// connected to the null device. The child keeps running after the program ends. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ombrix {

struct ChildProcessSpec {
    std::string executable;
    std::vector<std::string> arguments;

    bool operator==(const ChildProcessSpec&) const = default;
};

class ChildProcesses {
public:
    virtual ~ChildProcesses() = default;
    // Starts the child and returns at once; the description of why it could not start, none when it did.
    virtual std::optional<std::string> launch(const ChildProcessSpec& spec) = 0;
};

}  // namespace ombrix
