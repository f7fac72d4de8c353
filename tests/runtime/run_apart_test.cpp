// Work that runs beside the main thread, nobody waiting for it, on the virtual clock.
#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace run_apart_test {

class RunApartTest : public testing::RuntimeTest {};

TEST_F(RunApartTest, WhatTheCallSpendsIsItsOwnTime) {
    advance(seconds(1));
    const Instant start = now();
    Instant inside;
    runtime().runApart([&] {
        Runtime::current().spend(seconds(3));
        inside = Runtime::current().clock().now();
    });
    EXPECT_EQ(inside - start, seconds(3));
    EXPECT_EQ(now(), start);
    // Outside it, spending moves the clock again.
    runtime().spend(milliseconds(5));
    EXPECT_EQ(now() - start, milliseconds(5));
}

}  // namespace run_apart_test
}  // namespace
}  // namespace ombrix
