/*
 * Checks that ApplyOutcome equality compares both the case and its payload: a failure's flag and
 * an applied outcome's duration.
 */
#include "hiding/apply_outcome.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace apply_outcome_test {

TEST(ApplyOutcomeTest, ComparesCaseAndPayload) {
    EXPECT_EQ(ApplyOutcome::failed(RestrictionError::timedOut(), true),
              ApplyOutcome::failed(RestrictionError::timedOut(), true));
    EXPECT_NE(ApplyOutcome::failed(RestrictionError::timedOut(), true),
              ApplyOutcome::failed(RestrictionError::timedOut(), false));
    EXPECT_NE(ApplyOutcome::applied(seconds(1)), ApplyOutcome::applied(seconds(2)));
}

}  // namespace apply_outcome_test
}  // namespace
}  // namespace ombrix
