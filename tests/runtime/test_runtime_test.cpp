#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "runtime/serial_queue.h"
#include "runtime/unicode.h"

namespace ombrix::testing {
namespace {
namespace test_runtime_test {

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

TEST(TestRuntimeTest, EachRuntimeKeepsItsOwnLocaleAndSharedQueues) {
    std::weak_ptr<SerialQueue> first;
    {
        TestRuntime runtime;
        runtime.setLocale("tr");
        EXPECT_EQ(unicode::currentLocale(), "tr");
        std::shared_ptr<SerialQueue> queue = runtime.sharedQueue("com.velmorn.ombrix.permissions");
        // Every holder shares one queue while any of them holds it.
        EXPECT_EQ(runtime.sharedQueue("com.velmorn.ombrix.permissions"), queue);
        EXPECT_NE(runtime.sharedQueue("com.velmorn.ombrix.other"), queue);
        first = queue;
    }
    // Nothing keeps it once its holders and its runtime are gone.
    EXPECT_TRUE(first.expired());
    // The next world in the same process starts over.
    TestRuntime next;
    EXPECT_EQ(unicode::currentLocale(), "en");
    EXPECT_TRUE(next.sharedQueue("com.velmorn.ombrix.permissions"));
}

}  // namespace test_runtime_test
}  // namespace
}  // namespace ombrix::testing
