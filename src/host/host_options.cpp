/*
 * Turns the program's arguments into HostOptions, or into an error with the text to print.
 * parseHostOptions walks the arguments once, using splitFlag to take each flag's value inline or
 * from the next argument. Afterwards it checks that headless-only flags came with --headless. It
 * then uses clashingFiles, which relies on sameFile, to refuse outputs that name each other or an
 * input. Last, it asks OutputCheck whether each output can be written. hostUsage builds the text
 * shown for --help and after an error.
 */
#include "host/host_options.h"

#include <csignal>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "host/output_check.h"
#include "sim/sim_scenario.h"

namespace ombrix {

namespace {

// Where the file formats are described, from the top of the source tree.
constexpr std::string_view kScenarioFormatFile = "src/sim/SCENARIO.md";
constexpr std::string_view kScriptFormatFile = "src/host/SCRIPT.md";

constexpr std::string_view kScenarioFlag = "--scenario";
constexpr std::string_view kScriptFlag = "--script";
constexpr std::string_view kReportFlag = "--report";
constexpr std::string_view kScreenshotFlag = "--screenshot";

// Accepts "--flag value" and "--flag=value".
struct FlagValue {
    // Views the argument passed to splitFlag, so it is valid only while that string lives.
    std::string_view flag;
    // Set only for the "--flag=value" form; it may be empty, as in "--report=".
    std::optional<std::string> inlineValue;
};

// Whether two paths reach one file: the same spelling once links and dots are resolved, or two hard
// links to one file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    // equivalent reports an error when either path does not exist yet, as an output often does.
    // The comparison of resolved spellings below covers that case.
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error) && !error) {
        return true;
    }
    // weakly_canonical resolves the existing part of the path and keeps the rest as spelled, so
    // "out/../r.json" and "r.json" compare equal.
    const auto resolvedA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    if (error) {
        return false;
    }
    const auto resolvedB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    return !error && resolvedA == resolvedB;
}

// An output that names another output would keep only the last written; one that names an input would
// destroy it.
std::optional<HostOptionsError> clashingFiles(const HostOptions& options) {
    if (options.report && options.screenshot && sameFile(*options.report, *options.screenshot)) {
        return HostOptionsError{"--report and --screenshot name the same file: " + options.report->string()};
    }
    // Outputs are held through pointers because both are optional. The inputs are copied, with the
    // scenario wrapped so both kinds can be tested the same way.
    const std::pair<std::string_view, const std::optional<std::filesystem::path>*> outputs[] = {
        {kReportFlag, &options.report}, {kScreenshotFlag, &options.screenshot}};
    const std::pair<std::string_view, std::optional<std::filesystem::path>> inputs[] = {
        {kScenarioFlag, options.scenario}, {kScriptFlag, options.script}};
    for (const auto& [outputFlag, output] : outputs) {
        for (const auto& [inputFlag, input] : inputs) {
            // The scenario is always set, so every given output is compared with it; the script
            // only when one was given.
            if (*output && input && sameFile(**output, *input)) {
                return HostOptionsError{std::string(outputFlag) + " names the file of " +
                                        std::string(inputFlag) +
                                        ", which it would overwrite: " + (*output)->string()};
            }
        }
    }
    return std::nullopt;
}

// Splits at the first '=' only, and only for arguments starting with "--": "--report=a=b" gives
// "--report" and "a=b". "-h=x" stays whole and is then refused as unknown.
FlagValue splitFlag(const std::string& argument) {
    const auto equals = argument.find('=');
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
        return {std::string_view(argument).substr(0, equals), argument.substr(equals + 1)};
    }
    return {argument, std::nullopt};
}

}  // namespace

std::variant<HostOptions, HostOptionsError> parseHostOptions(const std::vector<std::string>& arguments) {
    HostOptions options;
    // Set before the loop, so a --scenario flag replaces it. A flag given twice keeps its last
    // value.
    options.scenario = SimScenario::defaultScenarioPath();
    bool headlessOnlyGiven = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const FlagValue split = splitFlag(arguments[i]);
        const std::string_view flag = split.flag;

        // Returns at once, so later arguments are not checked: "--help --bogus" shows help, while
        // "--bogus --help" is an error.
        if (flag == "--help" || flag == "-h") {
            options.mode = HostOptions::Mode::help;
            return options;
        }
        if (flag == "--headless") {
            if (split.inlineValue) {
                return HostOptionsError{"--headless takes no value"};
            }
            options.mode = HostOptions::Mode::headless;
            continue;
        }

        // The scenario gets its own pointer because it is a plain path, not an optional.
        std::optional<std::filesystem::path>* target = nullptr;
        std::filesystem::path* scenarioTarget = nullptr;
        if (flag == kScenarioFlag) {
            scenarioTarget = &options.scenario;
        } else if (flag == kScriptFlag) {
            target = &options.script;
        } else if (flag == kReportFlag) {
            target = &options.report;
        } else if (flag == kScreenshotFlag) {
            target = &options.screenshot;
        } else {
            return HostOptionsError{"unknown argument: " + arguments[i]};
        }

        std::string value;
        if (split.inlineValue) {
            value = *split.inlineValue;
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it is: "--report --headless" makes "--headless"
            // the report file.
            value = arguments[++i];
        } else {
            return HostOptionsError{std::string(flag) + " needs a file"};
        }
        // Covers both "--report=" and an empty separate argument.
        if (value.empty()) {
            return HostOptionsError{std::string(flag) + " needs a file"};
        }
        if (scenarioTarget != nullptr) {
            *scenarioTarget = value;
        } else {
            *target = std::filesystem::path(value);
            // --scenario does not set this, so it may be used in window mode.
            headlessOnlyGiven = true;
        }
    }

    // Checked after the loop, so --headless may come after the flags that need it.
    if (headlessOnlyGiven && options.mode != HostOptions::Mode::headless) {
        return HostOptionsError{"--script, --report and --screenshot need --headless"};
    }
    // File clashes are checked before writability, so a clash is reported even when the output
    // could not be written anyway.
    if (auto clash = clashingFiles(options)) {
        return *clash;
    }
    // Refused before the run starts, not after it, when its outputs are due.
    const std::pair<std::string_view, const std::optional<std::filesystem::path>*> outputs[] = {
        {kReportFlag, &options.report}, {kScreenshotFlag, &options.screenshot}};
    for (const auto& [flag, output] : outputs) {
        if (!*output) {
            continue;
        }
        // The first output OutputCheck finds a problem with ends parsing, naming its flag and
        // path.
        if (std::optional<std::string> why = OutputCheck::problem(**output)) {
            return HostOptionsError{
                fmt::format("{} {} cannot be written: {}", flag, (*output)->string(), *why)};
        }
    }
    return options;
}

// The signal exit statuses are 128 plus the signal number, matching what a shell shows.
std::string hostUsage() {
    return fmt::format(
        "usage: ombrix [--scenario FILE]\n"
        "       ombrix --headless [--scenario FILE] [--script FILE] [--report FILE] [--screenshot FILE]\n"
        "\n"
        "Without --headless, a window shows the simulated Mac's screen on the live clock. Close the\n"
        "window, or press Ctrl-C in the terminal, to quit.\n"
        "With --headless, the world runs on virtual time and plays the script's actions; then the final\n"
        "world is written as JSON (to standard output without --report) and, with --screenshot, the\n"
        "screen as PNG. The script's pictures go beside the report, or under build/run/ without\n"
        "--report. An output that cannot be written (a folder, say) is refused before the run starts.\n"
        "Without --scenario, the default scenario is used ({}).\n"
        "\n"
        "The scenario format is described in {}, the script format in {}\n"
        "(in the source tree).\n"
        "\n"
        "Exit status:\n"
        "  {}    done\n"
        "  {}    the run failed: a bad scenario or script, an action that could not be carried out,\n"
        "       or an output that could not be written (standard output too)\n"
        "  {}    the command line is wrong\n"
        "  {}    no display could be opened for the window\n"
        "  {}  the run was ended by SIGTERM (or {} by SIGINT, Ctrl-C), after cleaning up; a headless\n"
        "       run then writes no report\n",
        SimScenario::defaultScenarioPath().string(), kScenarioFormatFile, kScriptFormatFile, kExitSuccess,
        kExitRunFailed, kExitUsage, kExitNoDisplay, 128 + SIGTERM, 128 + SIGINT);
}

}  // namespace ombrix
