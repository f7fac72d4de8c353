#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "separator/separator_bar.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {

class SeparatorBarTest : public testing::RuntimeTest {
protected:
    SeparatorBarTest() { SeparatorBar::resetLengthChange(); }
    ~SeparatorBarTest() override { SeparatorBar::resetLengthChange(); }
};

TEST_F(SeparatorBarTest, TheInstantIsAbsentUntilTheFirstStampAndThenTheLatestStamp) {
    EXPECT_EQ(SeparatorBar::lastLengthChange(), std::nullopt);

    SeparatorBar::noteLengthChange();
    Instant first = now();
    EXPECT_EQ(SeparatorBar::lastLengthChange(), first);

    advance(seconds(0.3));
    EXPECT_EQ(SeparatorBar::lastLengthChange(), first) << "reading does not restamp";
    SeparatorBar::noteLengthChange();
    EXPECT_EQ(SeparatorBar::lastLengthChange(), first + seconds(0.3));
}

TEST_F(SeparatorBarTest, StampsAndCopiesFromSeveralThreadsAtOnceSeeOneOfTheStamps) {
    SeparatorBar::noteLengthChange();
    Instant stamped = now();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([stamped] {
            for (int j = 0; j < 1000; ++j) {
                SeparatorBar::noteLengthChange();
                EXPECT_EQ(SeparatorBar::lastLengthChange(), stamped);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(SeparatorBar::lastLengthChange(), stamped);
}

}  // namespace
}  // namespace ombrix
