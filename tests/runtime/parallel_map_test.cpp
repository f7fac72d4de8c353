#include "runtime/parallel_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_runtime.h"

namespace ombrix {
namespace {

using testing::RuntimeTest;

class ParallelMapTest : public RuntimeTest {};

TEST_F(ParallelMapTest, ResultsKeepInputOrderAndCallsRunInInputOrderUnderTest) {
    std::vector<int> calls;
    std::optional<std::vector<std::string>> results;
    spawn(parallelMap(std::vector<int>{5, 3, 9, 1}, 8,
                      [&](const int& value) {
                          calls.push_back(value);
                          return std::to_string(value * 2);
                      }),
          [&](std::vector<std::string> out) { results = std::move(out); });
    runUntilIdle();
    EXPECT_EQ(calls, (std::vector<int>{5, 3, 9, 1}));
    EXPECT_EQ(results, (std::vector<std::string>{"10", "6", "18", "2"}));
}

TEST_F(ParallelMapTest, EmptyInputAndNonPositiveLimit) {
    EXPECT_TRUE(parallelMapBlocking(std::vector<int>{}, 8, [](const int& v) { return v; }).empty());
    EXPECT_EQ(parallelMapBlocking(std::vector<int>{1, 2}, 0, [](const int& v) { return v + 1; }),
              (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace ombrix
