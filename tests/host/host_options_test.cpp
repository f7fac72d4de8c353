/*
 * Checks `parseHostOptions`, which turns a command line into either `HostOptions` or a
 * `HostOptionsError` carrying a message, and checks the `hostUsage` text. The cases cover the
 * window default, headless runs in both the "--flag value" and "--flag=value" forms, `--help`
 * taking precedence, and refusals that name their reason. Output paths are refused when two of
 * them resolve to one file, or when one resolves to an input, even through a symlink or "." and
 * ".." steps. Outputs that cannot be written are refused while the command is read. The `parsedOk`
 * helper lets a failed parse fail the test without stopping it.
 */
#include "host/host_options.h"

#include <fstream>

#include <gtest/gtest.h>

#include "runtime/string_catalog.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace host_options_test {

// On a parse error it records the message as a failure and returns a default `HostOptions`, so the
// caller's own checks still run and fail instead of `std::get` throwing `bad_variant_access`.
HostOptions parsedOk(const std::vector<std::string>& arguments) {
    auto parsed = parseHostOptions(arguments);
    EXPECT_TRUE(std::holds_alternative<HostOptions>(parsed));
    if (auto* error = std::get_if<HostOptionsError>(&parsed)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<HostOptions>(parsed);
}

TEST(HostOptionsTest, NoArgumentsOpenTheDefaultScenarioInAWindow) {
    const HostOptions options = parsedOk({});
    EXPECT_EQ(options.mode, HostOptions::Mode::window);
    // With no arguments the scenario falls back to the default scenario's path, and the optional
    // script and report stay empty.
    EXPECT_EQ(options.scenario, SimScenario::defaultScenarioPath());
    EXPECT_FALSE(options.script);
    EXPECT_FALSE(options.report);
}

TEST(HostOptionsTest, HeadlessTakesEveryFileInEitherSpelling) {
    // Mixes both spellings: "--scenario" and "--report" take the next argument, while "--script="
    // and "--screenshot=" carry the file after the equals sign.
    const HostOptions options = parsedOk({"--headless", "--scenario", "s.json", "--script=a.json", "--report",
                                          "r.json", "--screenshot=x.png"});
    EXPECT_EQ(options.mode, HostOptions::Mode::headless);
    EXPECT_EQ(options.scenario, "s.json");
    EXPECT_EQ(options.script, std::filesystem::path("a.json"));
    EXPECT_EQ(options.report, std::filesystem::path("r.json"));
    EXPECT_EQ(options.screenshot, std::filesystem::path("x.png"));
}

TEST(HostOptionsTest, TheUsageNamesTheFormatFilesAndTheExitStatuses) {
    const std::string usage = hostUsage();
    // The files it names are there, from the top of the source tree.
    const std::filesystem::path sourceTree = StringCatalog::resourcesFolder().parent_path();
    // Each format document has to be both named in the usage text and present on disk, so renaming
    // or moving one without updating the usage fails here.
    for (const char* file : {"src/sim/SCENARIO.md", "src/host/SCRIPT.md"}) {
        EXPECT_NE(usage.find(file), std::string::npos) << file;
        EXPECT_TRUE(std::filesystem::exists(sourceTree / file)) << file;
    }
    // The expected fragment contains a newline, so it also fixes where the usage text breaks that
    // line.
    EXPECT_NE(usage.find("with --screenshot, the\nscreen as PNG"), std::string::npos) << usage;
    // The status lines are matched with their leading spaces and column padding, so realigning the
    // table fails the test; "143  " fixes only the code and its column, while "130 by SIGINT" may
    // stand anywhere.
    for (const char* status : {"  0    done", "  1    the run failed", "  2    the command line",
                               "  3    no display", "  143  ", "130 by SIGINT"}) {
        EXPECT_NE(usage.find(status), std::string::npos) << status;
    }
}

TEST(HostOptionsTest, HelpWinsOverEverythingElse) {
    // `--help` comes after `--headless` and before an unknown `--bogus`, and the result is still
    // help mode rather than an error.
    EXPECT_EQ(parsedOk({"--headless", "--help", "--bogus"}).mode, HostOptions::Mode::help);
}

TEST(HostOptionsTest, BadCommandLinesAreRefusedWithAReason) {
    // Each case pairs a command line with a part its error message must contain; the message may
    // say more.
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"--bogus"}, "unknown argument: --bogus"},
        {{"--headless", "--script"}, "--script needs a file"},
        {{"--headless", "--report="}, "--report needs a file"},
        {{"--report", "r.json"}, "need --headless"},
        {{"--screenshot", "x.png"}, "need --headless"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"scenario.json"}, "unknown argument: scenario.json"},
    };
    // The ASSERT ends the whole test at the first case that parses, because the `std::get` below
    // would otherwise throw.
    for (const auto& c : cases) {
        auto parsed = parseHostOptions(c.arguments);
        ASSERT_TRUE(std::holds_alternative<HostOptionsError>(parsed)) << c.says;
        EXPECT_NE(std::get<HostOptionsError>(parsed).message.find(c.says), std::string::npos)
            << std::get<HostOptionsError>(parsed).message;
    }
}

TEST(HostOptionsTest, OutputsMayNotNameOneFileOrAnInput) {
    // Each case below is refused after its paths are resolved, not by comparing the strings: "out"
    // and "./out" are one file, "link.json" leads to "scenario.json", and "sub/../s.json" is
    // "s.json".
    testing::TempDir dir;
    const std::string folder = dir.path().string();
    // The scenario file must exist so that the symlink made next resolves to it.
    std::ofstream(dir.path() / "scenario.json") << "{}";
    std::filesystem::create_symlink(dir.path() / "scenario.json", dir.path() / "link.json");
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"--headless", "--report", folder + "/out", "--screenshot", folder + "/./out"},
         "--report and --screenshot name the same file"},
        {{"--headless", "--scenario", folder + "/scenario.json", "--report", folder + "/link.json"},
         "--report names the file of --scenario"},
        {{"--headless", "--script", folder + "/s.json", "--screenshot", folder + "/sub/../s.json"},
         "--screenshot names the file of --script"},
    };
    for (const auto& c : cases) {
        auto parsed = parseHostOptions(c.arguments);
        ASSERT_TRUE(std::holds_alternative<HostOptionsError>(parsed)) << c.says;
        EXPECT_NE(std::get<HostOptionsError>(parsed).message.find(c.says), std::string::npos)
            << std::get<HostOptionsError>(parsed).message;
    }
    // Two different names in one folder are accepted; the result is discarded because `parsedOk`
    // reports a failure by itself.
    parsedOk({"--headless", "--report", folder + "/r.json", "--screenshot", folder + "/r.png"});
}

// Refused when the command is read, not once the run is over and its outputs are due.
TEST(HostOptionsTest, OutputsThatCannotBeWrittenAreRefusedBeforeTheRun) {
    testing::TempDir dir;
    const std::string folder = dir.path().string();
    // "file.txt" is a plain file and "pictures" a folder, so the cases can aim an output at a
    // folder or try to pass through a file as if it were a folder.
    std::ofstream(dir.path() / "file.txt") << "x";
    std::filesystem::create_directory(dir.path() / "pictures");
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"--headless", "--report", folder}, "--report " + folder + " cannot be written: it is a folder"},
        {{"--headless", "--screenshot", folder + "/pictures/"},
         "--screenshot " + folder + "/pictures/ cannot be written: it is a folder"},
        {{"--headless", "--report", folder + "/file.txt/deeper/r.json"},
         "cannot be written: " + folder + "/file.txt is not a folder"},
    };
    for (const auto& c : cases) {
        auto parsed = parseHostOptions(c.arguments);
        ASSERT_TRUE(std::holds_alternative<HostOptionsError>(parsed)) << c.says;
        EXPECT_NE(std::get<HostOptionsError>(parsed).message.find(c.says), std::string::npos)
            << std::get<HostOptionsError>(parsed).message;
    }
    // Folders still to be made, a file there already and a device are all fine.
    parsedOk({"--headless", "--report", folder + "/new/sub/r.json", "--screenshot", folder + "/file.txt"});
    // "/dev/null" already exists and is neither a plain file nor a folder, and it is still
    // accepted as a report.
    parsedOk({"--headless", "--report", "/dev/null"});
}

}  // namespace host_options_test
}  // namespace
}  // namespace ombrix
