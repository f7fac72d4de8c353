/*
 * Checks classifyInstallLocation against a simulated file system built per test. It covers a table
 * of paths with their expected places, symbolic links resolved before classification, and the
 * user's Applications folder found under the home directory or behind a link. It also checks the
 * round trip between InstallLocation values and their raw strings.
 */
#include "menubar/install_location.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "install_location_printer.h"
#include "platform/file_system.h"
#include "runtime/unicode.h"
#include "world_test.h"

namespace ombrix {
namespace {
namespace install_location_test {

using testing::WorldBuilder;

class InstallLocationTest : public WorldTest {
protected:
    std::string home() const { return platform.fileSystem->homeDirectory(); }
    // Classification reads through the fixture's file system, so results depend on the links
    // created by build().
    InstallLocation classify(const std::optional<std::string>& path) const {
        return classifyInstallLocation(path, *platform.fileSystem);
    }
};

TEST_F(InstallLocationTest, OfEachPlace) {
    // There are three links. /Applications/Tools leads out to a volume and /opt/apps leads into
    // /Applications. Latest.app is relative and resolves inside /Applications to
    // Versions/Current.app, one folder down, hence applicationsSubfolder.
    build(WorldBuilder()
              .symbolicLink("/Applications/Tools", "/Volumes/Work/Tools")
              .symbolicLink("/opt/apps", "/Applications")
              .symbolicLink("/Applications/Latest.app", "Versions/Current.app"));
    struct Case {
        std::optional<std::string> path;
        InstallLocation expected;
    } cases[] = {
        {std::nullopt, InstallLocation::unknown},
        {"/Applications/Foo.app", InstallLocation::applications},
        {"/Applications/Foo.app/", InstallLocation::applications},
        {"/applications/Foo.app", InstallLocation::applications},
        {"/System/Volumes/Data/Applications/Foo.app", InstallLocation::applications},
        {"/system/volumes/data/Applications/Foo.app", InstallLocation::applications},
        {"/Applications/Utilities/Foo.app", InstallLocation::applicationsSubfolder},
        {"/Applications/Foo.app/Contents/Library/LoginItems/Bar.app", InstallLocation::applications},
        {"/Applications/Foo.app/Contents/MacOS/Foo", InstallLocation::applications},
        {"/Applications/./Utilities/../Foo.app", InstallLocation::applications},
        {"/System/Library/CoreServices/ControlCenter.app", InstallLocation::system},
        {"/usr/libexec/x", InstallLocation::system},
        {"/usr/local/bin/x", InstallLocation::outside},
        {"/bin/x", InstallLocation::system},
        {"/sbin/x", InstallLocation::system},
        {"/Library/Apple/x", InstallLocation::system},
        {"/Library/Other/x", InstallLocation::outside},
        {"/usrx/y", InstallLocation::outside},
        {"/Users/someone/Downloads/Foo.app", InstallLocation::outside},
        {"/private/var/folders/zz/T/AppTranslocation/4F2A/d/Foo.app", InstallLocation::translocated},
        // Translocation wins even under /Applications.
        {"/Applications/AppTranslocation/4F2A/d/Foo.app", InstallLocation::translocated},
        {"/System/Volumes/Data/", InstallLocation::system},
        // Symbolic links are resolved first.
        {"/Applications/Tools/Foo.app", InstallLocation::outside},
        {"/opt/apps/Foo.app", InstallLocation::applications},
        {"/Applications/Latest.app", InstallLocation::applicationsSubfolder},
    };
    for (const Case& c : cases) {
        // Each failure prints the path, or (none) for the nullopt case.
        EXPECT_EQ(classify(c.path), c.expected) << c.path.value_or("(none)");
    }
    // The home prefix matches case-insensitively, as the uppercased form shows, but only as a
    // whole folder name, so ApplicationsX counts as outside.
    EXPECT_EQ(classify(home() + "/Applications/Foo.app"), InstallLocation::userApplications);
    EXPECT_EQ(classify(unicode::uppercased(home()) + "/APPLICATIONS/Foo.app"),
              InstallLocation::userApplications);
    EXPECT_EQ(classify(home() + "/ApplicationsX/Foo.app"), InstallLocation::outside);
}

TEST_F(InstallLocationTest, UserApplicationsFolderBehindALink) {
    // With ~/Applications a link, userApplicationsPath reports the target, and paths through
    // either the target or the link classify as userApplications.
    build(WorldBuilder().symbolicLink("~/Applications", "/Volumes/Apps"));
    EXPECT_EQ(userApplicationsPath(*platform.fileSystem), "/Volumes/Apps");
    EXPECT_EQ(classify("/Volumes/Apps/Foo.app"), InstallLocation::userApplications);
    EXPECT_EQ(classify(home() + "/Applications/Foo.app"), InstallLocation::userApplications);
}

TEST(InstallLocationValueTest, RawValues) {
    // Walks every value from 0 through unknown and checks that parsing each raw value gives the
    // same value back.
    for (int i = 0; i <= static_cast<int>(InstallLocation::unknown); ++i) {
        auto location = static_cast<InstallLocation>(i);
        EXPECT_EQ(parseInstallLocation(rawValue(location)), location);
    }
    EXPECT_EQ(rawValue(InstallLocation::applicationsSubfolder), "applicationsSubfolder");
    // Parsing is exact: a capitalised name and the empty string both give nullopt.
    EXPECT_FALSE(parseInstallLocation("Applications").has_value());
    EXPECT_FALSE(parseInstallLocation("").has_value());
}

}  // namespace install_location_test
}  // namespace
}  // namespace ombrix
