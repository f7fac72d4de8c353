#include "host/host_options.h"

#include <string_view>

#include "sim/sim_scenario.h"

namespace ombrix {

namespace {

constexpr std::string_view kScenarioFlag = "--scenario";
constexpr std::string_view kScriptFlag = "--script";
constexpr std::string_view kReportFlag = "--report";
constexpr std::string_view kScreenshotFlag = "--screenshot";

// Accepts "--flag value" and "--flag=value".
struct FlagValue {
    std::string_view flag;
    std::optional<std::string> inlineValue;
};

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
    options.scenario = SimScenario::defaultScenarioPath();
    bool headlessOnlyGiven = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const FlagValue split = splitFlag(arguments[i]);
        const std::string_view flag = split.flag;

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
            value = arguments[++i];
        } else {
            return HostOptionsError{std::string(flag) + " needs a file"};
        }
        if (value.empty()) {
            return HostOptionsError{std::string(flag) + " needs a file"};
        }
        if (scenarioTarget != nullptr) {
            *scenarioTarget = value;
        } else {
            *target = std::filesystem::path(value);
            headlessOnlyGiven = true;
        }
    }

    if (headlessOnlyGiven && options.mode != HostOptions::Mode::headless) {
        return HostOptionsError{"--script, --report and --screenshot need --headless"};
    }
    return options;
}

std::string hostUsage() {
    return "usage: ombrix [--scenario FILE]\n"
           "       ombrix --headless [--scenario FILE] [--script FILE] [--report FILE] "
           "[--screenshot FILE]\n"
           "\n"
           "Without --headless, a window shows the simulated Mac's screen on the live clock.\n"
           "With --headless, the world runs on virtual time, plays the script's actions, writes the\n"
           "final world as JSON (standard output without --report) and the screen as PNG.\n"
           "Without --scenario, the default scenario is used.\n";
}

}  // namespace ombrix
