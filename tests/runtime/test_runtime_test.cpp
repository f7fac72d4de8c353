#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ombrix::testing {
namespace {

TEST(TestRuntimeTest, StartsAtTheFixedDateWithAFreshHomeRemovedAfterwards) {
    std::filesystem::path first;
    {
        TestRuntime runtime;
        EXPECT_EQ(runtime.date().iso8601(), "2026-01-15T09:00:00.000Z");
        EXPECT_EQ(&Runtime::current(), &runtime);
        first = runtime.home();
        EXPECT_TRUE(std::filesystem::is_directory(first));
        EXPECT_TRUE(std::filesystem::is_empty(first));
        runtime.advanceTo(runtime.now() + seconds(90));
        EXPECT_EQ(runtime.date().iso8601(), "2026-01-15T09:01:30.000Z");
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(Runtime::currentOrNull(), nullptr);
    TestRuntime second;
    EXPECT_NE(second.home(), first);
}

}  // namespace
}  // namespace ombrix::testing
