/*
 * Checks OSVersionFlags, which turns an OS version into yes-or-no answers about how each macOS
 * release behaves. A compile-time concept proves the flags hand out nothing a caller could compare
 * against a release number, so every release difference must go through a named predicate. One
 * table test feeds four versions and checks the kept minor, the major as text, the choice between
 * the separator mechanism and the restriction service, and the tabulated release. The other builds
 * one Y-or-dash letter per release for each predicate and compares the string with its expected
 * pattern.
 */
#include "menubar/os_version_flags.h"

#include <string>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace os_version_flags_test {

// Nothing outside the flags can compare releases: they hand out no version or major number to compare.
template <typename Flags>
concept HandsOutAComparableRelease = requires(const Flags& f) {
    // The concept holds if any one of these three requires-clauses compiles, so the static
    // assertion below fails as soon as any of them becomes valid.
    f.version();
}
|| requires(const Flags& f) {
    f.major();
}
|| requires(const Flags& f) {
    // majorText gives the major as text, as the table test below shows by comparing it with
    // std::to_string, and text cannot be compared with the number 26, so this clause stays
    // unsatisfied.
    f.majorText() >= 26;
};
// Negated, this assertion stops the build if a version() or major() accessor is ever added.
static_assert(!HandsOutAComparableRelease<OSVersionFlags>);

TEST(OSVersionFlagsTest, EachVersionChoosesItsMechanismAndDropsThePatch) {
    // Versions come with and without a patch; the loop checks minor and majorText only, so the
    // patch is never read back.
    const struct {
        OSVersion version;
        bool separator;
        // Empty for a release past the table, as for 28 below.
        std::optional<MacOSRelease> release;
    } versions[] = {{{15, 5, 2}, true, MacOSRelease::macOS15},
                    {{26, 6}, true, MacOSRelease::macOS26},
                    {{27, 0, 1}, false, MacOSRelease::macOS27},
                    {{28, 1}, false, std::nullopt}};
    // Separator and restriction service are expected to be exact opposites: 15 and 26 use the
    // separator, 27 and 28 the restriction service.
    for (const auto& v : versions) {
        const OSVersionFlags flags(v.version);
        EXPECT_EQ(flags.minor(), v.version.minor);
        EXPECT_EQ(flags.majorText(), std::to_string(v.version.major));
        // Streaming the major names the failing release in the test output.
        EXPECT_EQ(flags.usesSeparatorMechanism(), v.separator) << v.version.major;
        EXPECT_EQ(flags.usesRestrictionService(), !v.separator) << v.version.major;
        EXPECT_EQ(flags.tabulatedRelease(), v.release) << v.version.major;
    }
}

// Each difference as a letter per release, 15, 26, 27 and 28: Y where the predicate holds.
TEST(OSVersionFlagsTest, EachDifferenceHoldsOnItsReleases) {
    // One version per release, in the order the pattern letters are read: 15, 26, 27, 28.
    const OSVersionFlags releases[] = {
        OSVersionFlags(OSVersion{15, 6, 0}), OSVersionFlags(OSVersion{26, 1, 0}),
        OSVersionFlags(OSVersion{27, 2, 0}), OSVersionFlags(OSVersion{28, 0, 0})};
    const struct {
        const char* name;
        // A pointer to a const member function, so each row can name the predicate it tests.
        bool (OSVersionFlags::*predicate)() const;
        const char* holds;
    } cases[] = {
        {"menu bar agent draws system items", &OSVersionFlags::drawsSystemItemsInMenuBarAgent, "--YY"},
        {"apps own status windows", &OSVersionFlags::appsOwnStatusWindows, "Y---"},
        {"pane named Control Center", &OSVersionFlags::namesMenuBarSettingsControlCenter, "Y---"},
        {"special menu owners", &OSVersionFlags::hasSpecialMenuOwners, "-Y--"},
        {"peek narrows the divider", &OSVersionFlags::narrowsDividerForPeek, "Y---"},
        {"moves under a shield", &OSVersionFlags::movesUnderShield, "Y---"},
        {"direct move hides the pointer", &OSVersionFlags::hidesPointerForDirectMove, "-YYY"},
        {"Control Center units in own windows", &OSVersionFlags::drawsControlCenterUnitsInOwnWindows, "-Y--"},
        {"hidden icons pictured when shown", &OSVersionFlags::picturesHiddenIconsWhenShown, "-Y--"},
        {"Liquid Glass", &OSVersionFlags::hasLiquidGlass, "-YYY"},
        {"wallpaper agent draws the desktop", &OSVersionFlags::drawsDesktopByWallpaperAgent, "-YYY"},
        {"wallpaper placeholder", &OSVersionFlags::hasWallpaperPlaceholder, "--YY"},
    };
    // Example: hasLiquidGlass is false on 15 and true on 26, 27 and 28, which builds the string
    // -YYY.
    for (const auto& c : cases) {
        std::string holds;
        for (const OSVersionFlags& flags : releases) {
            holds += (flags.*c.predicate)() ? 'Y' : '-';
        }
        EXPECT_EQ(holds, c.holds) << c.name;
    }
}

}  // namespace os_version_flags_test
}  // namespace
}  // namespace ombrix
