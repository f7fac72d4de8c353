#include "menubar/os_version_flags.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace os_version_flags_test {

TEST(OSVersionFlagsTest, EachVersionChoosesItsMechanismAndDropsThePatch) {
    const struct {
        OSVersion version;
        bool separator;
    } versions[] = {{{15, 5, 2}, true}, {{26, 6}, true}, {{27, 0, 1}, false}, {{28, 1}, false}};
    for (const auto& v : versions) {
        const OSVersionFlags flags(v.version);
        EXPECT_EQ(flags.major(), v.version.major);
        EXPECT_EQ(flags.version(), (OSVersion{v.version.major, v.version.minor, 0}));
        EXPECT_EQ(flags.usesSeparatorMechanism(), v.separator) << v.version.major;
    }
}

}  // namespace os_version_flags_test
}  // namespace
}  // namespace ombrix
