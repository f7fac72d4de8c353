// Every input of the fuzz corpora (the seeds and the inputs fuzzing once found) goes through the same
// property checks as under the fuzzer, so a regression fails the ordinary test run.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/checks/fuzz_checks.h"

namespace ombrix::fuzz {
namespace {

std::vector<uint8_t> contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzReplayTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplayTest, EveryCorpusInputKeepsEveryProperty) {
    const std::filesystem::path folder = std::filesystem::path(OMBRIX_FUZZ_CORPUS_DIR) / GetParam().name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << folder << " holds no inputs";
    for (const auto& file : files) {
        const std::vector<uint8_t> bytes = contents(file);
        EXPECT_EQ(GetParam().check(bytes), std::nullopt) << file.filename();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace ombrix::fuzz
