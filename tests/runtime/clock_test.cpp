#include "runtime/clock.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(VirtualClockTest, AdvancesBothReadingsTogether) {
    VirtualClock clock(Date::fromTimeIntervalSince1970(1'768'467'600));  // 2026-01-15 09:00:00 UTC
    Instant start = clock.now();
    clock.advance(seconds(2));
    EXPECT_EQ(clock.now() - start, seconds(2));
    EXPECT_EQ(clock.date().iso8601(), "2026-01-15T09:00:02.000Z");
    clock.advanceTo(start);  // never backwards
    EXPECT_EQ(clock.now() - start, seconds(2));
}

TEST(DateTest, ReferenceDateConversions) {
    Date d = Date::fromTimeIntervalSinceReferenceDate(0);
    EXPECT_EQ(d.iso8601(), "2001-01-01T00:00:00.000Z");
    EXPECT_DOUBLE_EQ(d.timeIntervalSince1970(), 978'307'200.0);
    EXPECT_EQ(Date::fromTimeIntervalSince1970(3661.5).timeOfDay(), "01:01:01.500");
}

}  // namespace
}  // namespace ombrix
