/*
 * Checks that each listed reason's raw text parses back to it and that only user and emergency
 * latch a stop. Parsing is case-sensitive, so "Emergency" yields no value.
 */
#include "hiding/release_reason.h"

#include <vector>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace release_reason_test {

TEST(ReleaseReasonTest, RawTextsAndStopLatch) {
    // The second member says whether the reason latches a stop; among the twelve here, user and
    // emergency are the only true ones.
    const std::vector<std::pair<ReleaseReason, bool>> cases{
        {ReleaseReason::nothingToHide, false}, {ReleaseReason::user, true},
        {ReleaseReason::emergency, true},      {ReleaseReason::ttl, false},
        {ReleaseReason::watchdog, false},      {ReleaseReason::termination, false},
        {ReleaseReason::signal, false},        {ReleaseReason::privacyGuard, false},
        {ReleaseReason::ownIconLost, false},   {ReleaseReason::sessionInactive, false},
        {ReleaseReason::probe, false},         {ReleaseReason::update, false},
    };
    for (const auto& [reason, latches] : cases) {
        EXPECT_EQ(latchesStop(reason), latches) << rawValue(reason);
        EXPECT_EQ(parseReleaseReason(rawValue(reason)), reason);
    }
    EXPECT_EQ(parseReleaseReason("emergency"), ReleaseReason::emergency);
    EXPECT_EQ(rawValue(ReleaseReason::watchdog), "watchdog");
    EXPECT_FALSE(parseReleaseReason("Emergency"));
}

}  // namespace release_reason_test
}  // namespace
}  // namespace ombrix
