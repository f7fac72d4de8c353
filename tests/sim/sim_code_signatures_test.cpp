/*
 * Tests the simulated code-signature checks against a pinned requirement. pin builds that
 * requirement from a signing identifier and a team in the leaf certificate's subject OU. Each case
 * pairs a path and a requirement with the status checkValidity must return: a match, a wrong team
 * or identifier, a broken or missing signature, no app at the path, a requirement that does not
 * parse, and Apple's own code. signature then reads the identifier and team directly.
 */
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_code_signatures_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimCodeSignaturesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        // The false third argument makes Broken's signature fail validation, which gives
        // signatureFailed below.
        world = build(WorldBuilder()
                          .app(AppBuilder("com.example.good", "Good").signedBy("com.example.good", "TEAM111"))
                          .app(AppBuilder("com.example.broken", "Broken")
                                   .signedBy("com.example.broken", "TEAM111", false))
                          .app(AppBuilder("com.example.bare", "Bare").unsigned_()));
        platform = world->platform();
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
};

// Quotes both values inside the requirement text. The table's unquoted "identifier
// com.example.good" case comes back as requirementInvalid.
std::string pin(const std::string& identifier, const std::string& team) {
    return "identifier \"" + identifier +
           "\" and anchor apple generic and certificate leaf[subject.OU] = \"" + team + "\"";
}

TEST_F(SimCodeSignaturesTest, SignatureChecksAgainstAPin) {
    // Every case is checked with the same flags.
    const uint32_t flags = CodeSignatureFlag::basicValidateOnly | CodeSignatureFlag::noNetworkAccess;
    struct Case {
        const char* path;
        std::string requirement;
        CodeSignatureStatus status;
    } cases[] = {
        {"/Applications/Good.app", pin("com.example.good", "TEAM111"), CodeSignatureStatus::success},
        {"/System/Volumes/Data/Applications/Good.app", pin("com.example.good", "TEAM111"),
         CodeSignatureStatus::success},
        {"/Applications/Good.app", pin("com.example.good", "OTHER"), CodeSignatureStatus::requirementFailed},
        {"/Applications/Good.app", pin("com.example.other", "TEAM111"),
         CodeSignatureStatus::requirementFailed},
        {"/Applications/Broken.app", pin("com.example.broken", "TEAM111"),
         CodeSignatureStatus::signatureFailed},
        {"/Applications/Bare.app", pin("com.example.bare", "TEAM111"), CodeSignatureStatus::unsigned_},
        {"/Applications/Nothing.app", pin("com.example.good", "TEAM111"),
         CodeSignatureStatus::staticCodeNotFound},
        {"/Applications/Good.app", "identifier com.example.good", CodeSignatureStatus::requirementInvalid},
        // Apple's own code has no team.
        {"/System/Library/CoreServices/ControlCenter.app", pin("com.apple.controlcenter", "TEAM111"),
         CodeSignatureStatus::requirementFailed},
    };
    for (const Case& c : cases) {
        // Prints the path and requirement of any case that does not match.
        EXPECT_EQ(platform.codeSignatures->checkValidity(c.path, c.requirement, flags), c.status)
            << c.path << " " << c.requirement;
    }
    // Good's signature gives its identifier and team, while Bare has no signature at all.
    EXPECT_EQ(platform.codeSignatures->signature("/Applications/Good.app"),
              (CodeSignature{"com.example.good", "TEAM111"}));
    EXPECT_FALSE(platform.codeSignatures->signature("/Applications/Bare.app").has_value());
}

}  // namespace sim_code_signatures_test
}  // namespace
}  // namespace ombrix
