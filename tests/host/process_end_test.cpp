#include "host/process_end.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "host/soak_run.h"

namespace ombrix {
namespace {
namespace process_end_test {

// What an ended program leaves: many small blocks it wrote and freed, between a few that the simulated
// Mac, which lives on, still holds, so that no freed stretch lies at the heap's top.
constexpr size_t kBlock = 4096;
constexpr size_t kBlocks = 4096;  // 16 MiB
constexpr size_t kKeptEvery = 64;

TEST(ProcessEndTest, GivesTheEndedProgramsFreedPagesBack) {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::make_unique<char[]>(kBlock));
        std::memset(blocks.back().get(), static_cast<int>(i), kBlock);
    }
    for (size_t i = 0; i < kBlocks; ++i) {
        if (i % kKeptEvery != 0) {
            blocks[i].reset();
        }
    }
    const double freed = static_cast<double>(kBlock * (kBlocks - kBlocks / kKeptEvery));
    const double before = SoakRun::residentBytes();
    ASSERT_GT(before, 0);

    returnEndedProcessMemory();

    // Most of what was freed is gone from the process; the blocks still held keep their bytes.
    EXPECT_GT(before - SoakRun::residentBytes(), freed / 2);
    for (size_t i = 0; i < kBlocks; i += kKeptEvery) {
        ASSERT_EQ(blocks[i][kBlock - 1], static_cast<char>(i)) << "block " << i;
    }
}

}  // namespace process_end_test
}  // namespace
}  // namespace ombrix
