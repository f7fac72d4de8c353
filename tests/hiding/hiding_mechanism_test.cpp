#include "hiding/hiding_mechanism.h"

#include <gtest/gtest.h>

#include "support/menubar/scoped_os_version.h"

namespace ombrix {
namespace {

TEST(HidingMechanismTest, EachVersionChoosesItsMechanism) {
    const struct {
        SystemItemUnits::Version version;
        HidingMechanismKind kind;
    } worlds[] = {{{15, 5}, HidingMechanismKind::separator},
                  {{26, 6}, HidingMechanismKind::separator},
                  {{27, 0}, HidingMechanismKind::restrictionService},
                  {{28, 1}, HidingMechanismKind::restrictionService}};
    for (const auto& w : worlds) {
        testing::ScopedOSVersion world(w.version);
        EXPECT_EQ(chosenHidingMechanism(), w.kind) << w.version.major;
    }
}

}  // namespace
}  // namespace ombrix
