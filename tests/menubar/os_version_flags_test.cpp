#include "menubar/os_version_flags.h"

#include <gtest/gtest.h>

#include "support/menubar/scoped_os_version.h"

namespace ombrix {
namespace {

TEST(OSVersionFlagsTest, EachWorldReadsItsVersion) {
    const struct {
        SystemItemUnits::Version version;
        bool separator;
    } worlds[] = {{{15, 5}, true}, {{26, 6}, true}, {{27, 0}, false}, {{28, 1}, false}};
    for (const auto& w : worlds) {
        testing::ScopedOSVersion world(w.version);
        EXPECT_EQ(osMajorVersion(), w.version.major);
        EXPECT_EQ(usesSeparatorMechanism(), w.separator) << w.version.major;
    }
    EXPECT_FALSE(OSVersionFlags::isInstalled());
}

TEST(OSVersionFlagsDeathTest, ReadingBeforeInstallingAborts) {
    ASSERT_FALSE(OSVersionFlags::isInstalled());
    EXPECT_DEATH(osMajorVersion(), "OS version was read before");
}

}  // namespace
}  // namespace ombrix
