/*
 * Checks that chosenHidingMechanism picks the separator mechanism for macOS 15 and 26 and the
 * restriction service from 27 on, with versions on both sides of that boundary.
 */
#include "hiding/hiding_mechanism.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace hiding_mechanism_test {

TEST(HidingMechanismTest, EachVersionChoosesItsMechanism) {
    const struct {
        OSVersion version;
        HidingMechanismKind kind;
    } worlds[] = {{{15, 5}, HidingMechanismKind::separator},
                  {{26, 6}, HidingMechanismKind::separator},
                  {{27, 0}, HidingMechanismKind::restrictionService},
                  {{28, 1}, HidingMechanismKind::restrictionService}};
    for (const auto& w : worlds) {
        // The major version is streamed so a failure names its world.
        EXPECT_EQ(chosenHidingMechanism(OSVersionFlags(w.version)), w.kind) << w.version.major;
    }
}

}  // namespace hiding_mechanism_test
}  // namespace
}  // namespace ombrix
