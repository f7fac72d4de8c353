// The examples of the scenario and script formats (src/sim/SCENARIO.md, src/host/SCRIPT.md), run as they
// stand with their comments taken out, so that a change of either format cannot leave them behind.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless_run.h"
#include "host/host_options.h"
#include "host/script/host_script.h"
#include "runtime/files.h"
#include "runtime/image.h"
#include "runtime/json.h"
#include "runtime/png.h"
#include "sim/sim_scenario.h"
#include "support/temp_dir.h"

namespace ombrix {
namespace {
namespace format_examples_test {

// Three directories above the default scenario file, taken as the root that the "src/..." paths
// below are joined to.
std::filesystem::path sourceTree() {
    return SimScenario::defaultScenarioPath().parent_path().parent_path().parent_path();
}

// Every "```json" block of the file, each line's "// ..." comment (outside strings) taken out.
std::vector<std::string> jsonExamples(const std::filesystem::path& file) {
    // Reads at most 1 << 20 bytes; if the read fails the test is marked failed but goes on with
    // empty text, which yields no examples, so the callers' count checks fail too.
    const ReadFileResult read = readFile(file, 1 << 20);
    EXPECT_TRUE(read.ok()) << read.reason;
    const std::string text = read.bytes.value_or("");
    constexpr std::string_view kOpening = "```json\n";
    constexpr std::string_view kClosing = "\n```";
    std::vector<std::string> examples;
    for (auto start = text.find(kOpening); start != std::string::npos; start = text.find(kOpening, start)) {
        start += kOpening.size();
        const auto end = text.find(kClosing, start);
        std::string example;
        // Sees each character outside a comment, so a "//" inside a JSON string, such as a path,
        // is kept as text.
        JsonStringTracker strings;
        bool inComment = false;
        for (std::size_t i = start; i < end; ++i) {
            const char c = text[i];
            // A newline ends the comment and is itself kept, so `"a": 1, // note` followed by a
            // newline becomes `"a": 1, ` and the newline.
            if (c == '\n') {
                inComment = false;
            } else if (inComment ||
                       (!strings.isInString(c) && c == '/' && i + 1 < end && text[i + 1] == '/')) {
                // Both slashes and everything after them up to the newline are dropped.
                inComment = true;
                continue;
            }
            example += c;
        }
        examples.push_back(example);
        // The next search starts at this block's closing fence, so the text inside a block is
        // never searched for an opening.
        start = end;
    }
    return examples;
}

class FormatExamplesTest : public ::testing::Test {
protected:
    HeadlessRun::Outcome run(const std::string& scenario, const std::string& script) {
        HostOptions options;
        options.mode = HostOptions::Mode::headless;
        options.scenario = SimScenario::defaultScenarioPath();
        // An empty scenario runs the default one as it stands; any other is written into the
        // temporary folder first.
        if (!scenario.empty()) {
            options.scenario = folder.path() / "scenario.json";
            std::ofstream(options.scenario) << scenario;
        }
        options.script = folder.path() / "script.json";
        std::ofstream(*options.script) << script;
        options.report = folder.path() / "out" / "report.json";
        return HeadlessRun::run(options);
    }

    testing::TempDir folder;
};

TEST_F(FormatExamplesTest, TheScriptExamplesPlayOnTheDefaultScenarioOrAtLeastRead) {
    const std::vector<std::string> examples = jsonExamples(sourceTree() / "src/host/SCRIPT.md");
    // Exactly two blocks are expected, so a block added to or removed from the file fails here.
    ASSERT_EQ(examples.size(), 2u);
    const HeadlessRun::Outcome outcome = run("", examples[0]);
    EXPECT_EQ(outcome.exitCode, kExitSuccess) << outcome.failure;
    // The second needs a window of the program that takes keys.
    const auto read = HostScript::parse(examples[1]);
    EXPECT_TRUE(std::holds_alternative<HostScript>(read)) << std::get<HostScript::Error>(read).text();
}

TEST_F(FormatExamplesTest, TheScenarioAndItemExamplesStartAWorld) {
    const std::vector<std::string> examples = jsonExamples(sourceTree() / "src/sim/SCENARIO.md");
    ASSERT_EQ(examples.size(), 2u);
    const std::string script = R"({"actions": [{"do": "advance", "seconds": 1}]})";
    // The item's picture, beside the scenario as the example names it.
    ImageResult picture = Image::create(32, 32, 2);
    ASSERT_TRUE(picture.ok());
    picture.image->fill(Rgba8{0, 0, 0, 255});
    const std::optional<std::vector<uint8_t>> png = encodePng(*picture.image);
    ASSERT_TRUE(png);
    std::filesystem::create_directories(folder.path() / "pictures");
    ASSERT_TRUE(
        writeFileAtomically(folder.path() / "pictures" / "icon@2x.png", std::span<const uint8_t>(*png)));
    // The item example is not a scenario on its own, so it is wrapped as the only item of a single
    // agent app.
    const std::string withItem =
        R"({"apps": [{"name": "Example", "kind": "agent", "items": [)" + examples[1] + "]}]}";
    // Both worlds get the same one-second script and must exit with success.
    for (const std::string& scenario : {examples[0], withItem}) {
        const HeadlessRun::Outcome outcome = run(scenario, script);
        EXPECT_EQ(outcome.exitCode, kExitSuccess) << outcome.failure << "\n" << scenario;
    }
}

}  // namespace format_examples_test
}  // namespace
}  // namespace ombrix
