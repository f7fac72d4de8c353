// The command line of the program `ombrix`.
//
// Only the host reads arguments; the system inside the simulated Mac never sees them. Two modes:
//
//   ombrix [--scenario F]
//       a window showing the simulated screen, on the live clock
//   ombrix --headless [--scenario F] [--script F] [--report F] [--screenshot F]
//       virtual time: plays the script, then writes the final world as JSON (to standard output when
//       no report file is given) and, with --screenshot, the screen as PNG
//
// A missing `--scenario` means the default scenario among the resources. The report and the screenshot
// must be two files, and neither may be the scenario or the script (links and hard links are seen
// through). Parsing never exits or throws: a bad command line comes back as an error with the text to
// print.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ombrix {

// The program's exit statuses, listed by the usage text. A run ended by SIGTERM or SIGINT ends by that
// signal once it has cleaned up (a shell shows 143 or 130).
inline constexpr int kExitSuccess = 0;
// The scenario or the script is bad, an action could not be carried out, or an output (standard output
// included) not written.
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitUsage = 2;
// A window was asked for and no display could be opened.
inline constexpr int kExitNoDisplay = 3;

struct HostOptions {
    enum class Mode { window, headless, help };

    Mode mode = Mode::window;
    std::filesystem::path scenario;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> report;
    std::optional<std::filesystem::path> screenshot;

    bool operator==(const HostOptions&) const = default;
};

struct HostOptionsError {
    std::string message;
};

// `arguments` excludes the program name.
std::variant<HostOptions, HostOptionsError> parseHostOptions(const std::vector<std::string>& arguments);

// The usage text printed for `--help` and after an error: the modes, where the scenario and script
// formats are described, and the exit statuses.
std::string hostUsage();

}  // namespace ombrix
