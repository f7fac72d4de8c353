/*
 * Tests the install-location rules on either side of macOS 27, along with the move into
 * /Applications. Below 27 every location is allowed, no problem text is produced and a move is
 * refused as already done. On 27 only /Applications and folders under it are allowed, and each
 * other kind of location gets its own text. start() must run before a test touches world or flags,
 * since each call builds a new simulated world with its own version and bundle path and then
 * derives flags from that world's system. The move tests check the copy, the quarantine removal
 * that depends on the copy's signature, and the errors.
 */
#include "app/install_location_validator.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace install_location_validator_test {

using namespace InstallLocationValidator;

// A bundle path inside an AppTranslocation folder, used as the translocated case.
constexpr const char* kTranslocated =
    "/private/var/folders/zz/sim0000/T/AppTranslocation/4F2A9C1E-7B3D-4E8A-9F01-2C6D5B8A7E43/d/Ombrix.app";

class InstallLocationValidatorTest : public testing::RuntimeTest {
protected:
    // Replaced on every start() call, so after a second call the old world is no longer reachable
    // through it.
    std::shared_ptr<SimWorld> world;
    // Optional because it can only be made from a built world's operating system; start() sets it
    // again each time.
    std::optional<OSVersionFlags> flags;

    // The program runs from `bundlePath` ("~" is the home) on macOS `major`.
    Platform start(int major, std::string bundlePath) {
        // "~/Downloads/Ombrix.app" becomes kHomeFolder + "/Downloads/Ombrix.app". substr(1) keeps
        // the slash after the tilde.
        if (bundlePath.starts_with("~")) {
            bundlePath = SimScenario::kHomeFolder + bundlePath.substr(1);
        }
        world = testing::WorldBuilder().version(major).ownBundlePath(bundlePath).build(runtime().home());
        flags.emplace(OSVersionFlags::of(*world->platform().operatingSystem));
        return world->platform();
    }
    // Same path that start("~/Downloads/Ombrix.app") gives the running bundle.
    std::string downloads() { return std::string(SimScenario::kHomeFolder) + "/Downloads/Ombrix.app"; }
};

TEST_F(InstallLocationValidatorTest, BelowMacOS27EveryPlaceIsAllowedAndNothingMoves) {
    Platform platform = start(26, "~/Downloads/Ombrix.app");
    EXPECT_TRUE(isAllowedLocation(platform, *flags));
    for (InstallLocation location : {InstallLocation::translocated, InstallLocation::userApplications,
                                     InstallLocation::outside, InstallLocation::unknown}) {
        EXPECT_EQ(problemText(location, *flags), std::nullopt);
    }
    // Below 27 even a bundle in Downloads is refused with alreadyInApplications, so nothing is
    // copied.
    EXPECT_EQ(std::get<MoveError>(moveToApplications(platform, *flags)), MoveError::alreadyInApplications());
    EXPECT_EQ(MoveError::alreadyInApplications().description(),
              "Ombrix is already in the Applications folder.");
}

TEST_F(InstallLocationValidatorTest, OnMacOS27OnlyApplicationsAndSystemPlacesAreAllowed) {
    struct Case {
        std::string path;
        bool allowed;
        std::optional<std::string> problemStart;
    };
    // Only a prefix of each problem text is pinned, because the texts continue past it. The home
    // folder's Applications does not count as allowed.
    const Case cases[] = {
        {"/Applications/Ombrix.app", true, std::nullopt},
        {"/Applications/Utilities/Ombrix.app", true, std::nullopt},
        {"~/Applications/Ombrix.app", false,
         "Ombrix must run from the Applications folder to hide icons. The Applications folder in your home "
         "folder does not count."},
        {kTranslocated, false,
         "Ombrix must run from the Applications folder to hide icons. macOS is running it from a temporary, "
         "read-only copy"},
        {"~/Downloads/Ombrix.app", false,
         "Ombrix must run from the Applications folder to hide icons. Move it to Applications, then open it "
         "from there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Platform platform = start(27, c.path);
        EXPECT_EQ(isAllowedLocation(platform, *flags), c.allowed);
        // Classifies from the main bundle's path and the simulated file system, the same inputs
        // that isAllowedLocation works from.
        const auto text = problemText(
            classifyInstallLocation(platform.bundles->mainBundle().bundlePath, *platform.fileSystem), *flags);
        // A text must be present exactly when the case expects one; the prefix is compared only
        // when both are present.
        EXPECT_EQ(text.has_value(), c.problemStart.has_value());
        if (text && c.problemStart) {
            EXPECT_TRUE(text->starts_with(*c.problemStart)) << *text;
        }
    }
}

TEST_F(InstallLocationValidatorTest, AMoveCopiesIntoApplicationsAndStripsTheQuarantineFromTheWholeCopy) {
    Platform platform = start(27, "~/Downloads/Ombrix.app");
    world->setExtendedAttribute(downloads(), kQuarantineAttribute);
    // The attribute set on the bundle root shows up on 6 items. Later checks compare the copy and
    // the original against that count.
    ASSERT_EQ(world->itemsWithExtendedAttribute(downloads(), kQuarantineAttribute).size(), 6u);

    EXPECT_EQ(applicationsDestination(platform), "/Applications/Ombrix.app");
    // On success the result holds the destination path; its files are then checked to exist in the
    // simulated file system.
    EXPECT_EQ(std::get<std::string>(moveToApplications(platform, *flags)), "/Applications/Ombrix.app");
    EXPECT_TRUE(world->fileExists("/Applications/Ombrix.app/Contents/MacOS/Ombrix"));
    // No item anywhere in the copy keeps the attribute.
    EXPECT_EQ(world->itemsWithExtendedAttribute("/Applications/Ombrix.app", kQuarantineAttribute),
              std::vector<std::string>{});
    // The running copy stays where it is, as it was.
    EXPECT_EQ(world->itemsWithExtendedAttribute(downloads(), kQuarantineAttribute).size(), 6u);
}

TEST_F(InstallLocationValidatorTest, ACopyWhoseSignatureDoesNotHoldKeepsItsQuarantine) {
    Platform platform = start(27, "~/Downloads/Ombrix.app");
    world->setExtendedAttribute(downloads(), kQuarantineAttribute);
    SimSignatureSpec broken;
    broken.identifier = "com.velmorn.ombrix";
    broken.isValid = false;
    ASSERT_TRUE(world->setBundleSignature(downloads(), broken));
    // Captures log output so the test can look for the message that explains why the quarantine
    // was kept.
    testing::LogCapture log(true);

    EXPECT_EQ(std::get<std::string>(moveToApplications(platform, *flags)), "/Applications/Ombrix.app");
    // All 6 marked items keep the attribute once the signature check on the copy fails.
    EXPECT_EQ(world->itemsWithExtendedAttribute("/Applications/Ombrix.app", kQuarantineAttribute).size(), 6u);
    EXPECT_TRUE(log.logged("kept its quarantine: the copy's signature does not hold"));
}

TEST_F(InstallLocationValidatorTest, RefusesAnOccupiedDestinationAndPassesCopyErrorsOn) {
    Platform platform = start(27, "~/Downloads/Ombrix.app");
    // Something already sits at the destination, so the move must refuse before copying anything.
    world->placeItem("/Applications/Ombrix.app");
    const MoveResult occupied = moveToApplications(platform, *flags);
    ASSERT_TRUE(std::holds_alternative<MoveError>(occupied));
    EXPECT_EQ(std::get<MoveError>(occupied), MoveError::destinationExists("/Applications/Ombrix.app"));
    // destinationExists errors compare by path, so the same error with another path is not equal.
    EXPECT_NE(std::get<MoveError>(occupied), MoveError::destinationExists("/Applications/Other.app"));
    EXPECT_EQ(
        std::get<MoveError>(occupied).description(),
        "“Ombrix.app” already exists in the Applications folder. Remove or replace it in Finder, then try "
        "again.");

    // A fresh world and platform, which drops the occupied destination; world now refers to this
    // new one.
    Platform again = start(27, "~/Downloads/Ombrix.app");
    world->setCopyFailure(EACCES);
    const MoveResult failed = moveToApplications(again, *flags);
    ASSERT_TRUE(std::holds_alternative<FileError>(failed));
    EXPECT_EQ(std::get<FileError>(failed).code, EACCES);
    // The failed copy leaves the source bundle in place.
    EXPECT_TRUE(world->fileExists(downloads()));
}

}  // namespace install_location_validator_test
}  // namespace
}  // namespace ombrix
