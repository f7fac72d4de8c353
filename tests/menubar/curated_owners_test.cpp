/*
 * Tests the CuratedOwners table, which holds one curated owner. It is looked up case-insensitively
 * by bundle ID and carries a display name, a glyph, an app it opens instead, and signing pins.
 * displayName decides precedence between the curated name, a parent name and the owner's own name.
 * Two pickers choose which running process of the answering app to use. A runtime-backed fixture
 * checks that the pins' requirement strings accept and reject installed copies through the
 * simulated code signature service.
 */
#include <gtest/gtest.h>

#include "menubar/curated_owners.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace curated_owners_test {

using namespace CuratedOwners;

// The one bundle ID the table holds, in its canonical spelling. Lookups in other letter cases must
// return this spelling.
constexpr const char* kLauncher = "com.setapp.DesktopClient.SetappLauncher";

// All three spellings return the same row, with the canonical bundle ID.
TEST(CuratedOwnersTest, EntryLookupIgnoresCase) {
    for (const char* id :
         {kLauncher, "COM.SETAPP.DESKTOPCLIENT.SETAPPLAUNCHER", "com.setapp.desktopclient.setapplauncher"}) {
        std::optional<Entry> row = entry(std::string(id));
        ASSERT_TRUE(row) << id;
        EXPECT_EQ(row->bundleID, kLauncher);
        EXPECT_EQ(row->displayName, "Setapp");
        EXPECT_EQ(row->glyph, (Glyph{"status-icon", true}));
        EXPECT_EQ(row->opensInstead->bundleID, "com.setapp.DesktopClient");
    }
    // The answering app is not an owner.
    EXPECT_FALSE(entry(std::string("com.setapp.DesktopClient")));
    EXPECT_FALSE(entry(std::string()));
    EXPECT_FALSE(entry(std::nullopt));
    // The table holds exactly one row, so adding an owner changes this count.
    EXPECT_EQ(entries().size(), 1u);
}

// The curated name wins whenever the bundle ID is curated. Otherwise a present parent name is used
// even when empty, as the "" case shows, and only a missing parent falls back to the owner's own
// name.
TEST(CuratedOwnersTest, DisplayNames) {
    EXPECT_EQ(displayName(std::string(kLauncher), std::string("Launcher Parent"), "Launcher"), "Setapp");
    EXPECT_EQ(displayName(std::string("com.example.x"), std::string("Parent"), "Own"), "Parent");
    EXPECT_EQ(displayName(std::string("com.example.x"), std::string(), "Own"), "");
    EXPECT_EQ(displayName(std::string("com.example.x"), std::nullopt, "Own"), "Own");
    EXPECT_EQ(displayName(std::nullopt, std::nullopt, "Own"), "Own");
}

// answeringApp matches the answering bundle ID case-insensitively and returns its signing pin. The
// owner's own ID, an empty string and nullopt give nothing.
TEST(CuratedOwnersTest, AnsweringApps) {
    Entry row = *entry(std::string(kLauncher));
    EXPECT_EQ(row.answeringApp(std::string("COM.setapp.desktopclient"))->signing,
              (SigningPin{"com.setapp.DesktopClient", "MEHY5QF425"}));
    EXPECT_FALSE(row.answeringApp(std::string(kLauncher)));
    EXPECT_FALSE(row.answeringApp(std::string()));
    EXPECT_FALSE(row.answeringApp(std::nullopt));
}

// With an empty second set, process 10 is picked. Once 10 is in that set, 11 is picked, and it
// stays picked when both are in it. Listing 11 in the third set leaves nothing to pick, and an
// empty process list gives nothing.
TEST(CuratedOwnersTest, PickingAnsweringProcesses) {
    std::vector<AnsweringProcess> processes{{10, false}, {11, true}};
    EXPECT_EQ(pickAnsweringProcess(processes, {}, {}), 10);
    EXPECT_EQ(pickAnsweringProcess(processes, {10}, {}), 11);
    EXPECT_EQ(pickAnsweringProcess(processes, {10, 11}, {}), 11);
    EXPECT_FALSE(pickAnsweringProcess(processes, {10, 11}, {11}));
    EXPECT_FALSE(pickAnsweringProcess({}, {}, {}));

    // activeAnsweringProcess returns 11 only when it is in both sets. A lone process with a false
    // flag gives nothing even when listed in both, and so does 11 listed in the second set only.
    EXPECT_EQ(activeAnsweringProcess(processes, {10, 11}, {10, 11}), 11);
    EXPECT_FALSE(activeAnsweringProcess({{10, false}}, {10}, {10}));
    EXPECT_FALSE(activeAnsweringProcess(processes, {11}, {}));
}

// Supplies the runtime whose home directory the simulated world is built under.
class CuratedSigningTest : public testing::RuntimeTest {};

// The world installs the answering app, signed with the pinned team, and an impostor that uses the
// owner's bundle ID under another team. requirement() combines the identifier and the team into
// one requirement string. So the answering app's requirement passes on its own copy, and the
// owner's requirement fails on the impostor because the team differs.
TEST_F(CuratedSigningTest, PinsCheckInstalledCopies) {
    using testing::AppBuilder;
    auto world = testing::WorldBuilder()
                     .app(AppBuilder("com.setapp.DesktopClient", "Setapp")
                              .signedBy("com.setapp.DesktopClient", "MEHY5QF425"))
                     .app(AppBuilder("com.setapp.DesktopClient.SetappLauncher", "Fake")
                              .signedBy("com.setapp.DesktopClient.SetappLauncher", "OTHERTEAM1"))
                     .build(runtime().home());
    auto signatures = world->platform().codeSignatures;
    // Limits the check to basic validation and forbids network access.
    const uint32_t flags = CodeSignatureFlag::basicValidateOnly | CodeSignatureFlag::noNetworkAccess;
    Entry row = *entry(std::string(kLauncher));
    EXPECT_EQ(
        row.signing.requirement(),
        "identifier \"com.setapp.DesktopClient.SetappLauncher\" and anchor apple generic and certificate "
        "leaf[subject.OU] = \"MEHY5QF425\"");
    EXPECT_EQ(
        signatures->checkValidity("/Applications/Setapp.app", row.opensInstead->signing.requirement(), flags),
        CodeSignatureStatus::success);
    EXPECT_EQ(signatures->checkValidity("/Applications/Fake.app", row.signing.requirement(), flags),
              CodeSignatureStatus::requirementFailed);
}

}  // namespace curated_owners_test
}  // namespace
}  // namespace ombrix
