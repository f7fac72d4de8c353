/*
 * Exercises ConflictDetector::conflicts. It takes running candidates (pid, optional bundle
 * identifier, name), the caller's own pid and identifier, and a below27 flag, and returns the
 * candidates that clash. A table covers matching by identifier and by name. Further tests check
 * how other copies of this app are named, that results are ordered by pid, and that Conflict's
 * equality and hash use every field. The fixture puts the string catalog back to English after
 * each test, because one test switches language.
 */
#include "catalog/conflict_detector.h"

#include <gtest/gtest.h>

#include "support/hash_checks.h"

#include "runtime/string_catalog.h"

namespace ombrix {
namespace {
namespace conflict_detector_test {

using ConflictDetector::Candidate;
using ConflictDetector::Conflict;
using ConflictDetector::conflicts;

// The caller's own pid and identifier: a candidate with this pid is the running process itself,
// and one with this identifier is another copy.
constexpr pid_t kOwnPID = 100;
const std::optional<std::string> kOwnBundleID = "com.velmorn.ombrix";

class ConflictDetectorTest : public ::testing::Test {
protected:
    // Restores English so that a language switch in one test cannot leak into the next, whose
    // expected names are in English.
    void TearDown() override { StringCatalog::setCurrentLanguage("en"); }
};

TEST_F(ConflictDetectorTest, RecognisesOtherManagers) {
    struct Case {
        Candidate candidate;
        bool below27;
        std::optional<std::string> name;  // the conflict's name, none when it does not conflict
    };
    // Identifier matches ignore case and accept suffixed variants, and they report the candidate's
    // name even when it is empty. Some names match as case-insensitive substrings, one only in its
    // exact case as the whole name, and others as the whole name in any case. Two names count only
    // when below27 is set. An empty name without an identifier never matches. Identifiers that
    // extend the caller's own with a further component conflict under the candidate's name.
    const std::vector<Case> cases{
        {{200, std::nullopt, "Bartender 5"}, false, "Bartender 5"},
        {{200, std::nullopt, "my bartender helper"}, false, "my bartender helper"},
        {{200, "com.surteesstudios.bartender", ""}, false, ""},
        {{200, "COM.SURTEESSTUDIOS.BARTENDER-SETAPP", "Bartender"}, false, "Bartender"},
        {{200, "com.dwarvesv.minimalbar", "Hidden Bar"}, false, "Hidden Bar"},
        {{200, std::nullopt, "Thaw"}, false, "Thaw"},
        {{200, std::nullopt, "JustHide Pro"}, false, "JustHide Pro"},
        {{200, std::nullopt, "Barbee"}, false, "Barbee"},
        {{200, std::nullopt, "Ice"}, false, "Ice"},
        {{200, std::nullopt, "ice"}, false, std::nullopt},
        {{200, std::nullopt, "Iced Coffee"}, false, std::nullopt},
        {{200, std::nullopt, "Dozer"}, true, "Dozer"},
        {{200, std::nullopt, "dozer"}, true, "dozer"},
        {{200, std::nullopt, "Dozer"}, false, std::nullopt},
        {{200, std::nullopt, "VANILLA"}, true, "VANILLA"},
        {{200, std::nullopt, "Vanilla Sky"}, true, std::nullopt},
        {{200, "com.example.notes", "Notes"}, false, std::nullopt},
        {{200, std::nullopt, ""}, true, std::nullopt},
        {{200, "com.velmorn.ombrix.debug", "Ombrix Debug"}, false, "Ombrix Debug"},
        {{200, "com.velmorn.ombrix.probe", "Probe"}, false, "Probe"},
    };
    // Each candidate is checked alone, so a row's result cannot depend on any other row.
    for (const Case& c : cases) {
        const std::vector<Conflict> found = conflicts({c.candidate}, kOwnPID, kOwnBundleID, c.below27);
        if (!c.name) {
            EXPECT_TRUE(found.empty()) << c.candidate.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.candidate.name;
        // The conflict carries the candidate's identifier in its original case, along with its
        // pid.
        EXPECT_EQ(found[0], (Conflict{*c.name, c.candidate.bundleID, 200}));
    }
}

// The entry with kOwnPID is skipped although it matches. The others with the own identifier,
// compared ignoring case, are named by a localized "another copy" text, but an empty name stays
// empty.
TEST_F(ConflictDetectorTest, AnotherCopyIsNamedAndThisProcessNeverConflicts) {
    const std::vector<Candidate> running{
        {kOwnPID, "com.velmorn.ombrix", "Ombrix"},
        {300, "COM.VELMORN.OMBRIX", "Ombrix"},
        {301, "com.velmorn.ombrix", ""},
    };
    EXPECT_EQ(conflicts(running, kOwnPID, kOwnBundleID, true),
              (std::vector<Conflict>{{"Another copy of Ombrix", "COM.VELMORN.OMBRIX", 300},
                                     {"", "com.velmorn.ombrix", 301}}));

    // In another language the name changes yet still contains the app's name, so it comes from a
    // localized format and not fixed text.
    StringCatalog::setCurrentLanguage("tr");
    const std::vector<Conflict> turkish = conflicts(running, kOwnPID, kOwnBundleID, true);
    ASSERT_EQ(turkish.size(), 2u);
    EXPECT_NE(turkish[0].name, "Another copy of Ombrix");
    EXPECT_NE(turkish[0].name.find("Ombrix"), std::string::npos);

    // Without an own bundle identifier a copy is named plainly.
    StringCatalog::setCurrentLanguage("en");
    EXPECT_EQ(conflicts(running, kOwnPID, std::nullopt, true)[0].name, "Ombrix");
}

// Results are ordered by ascending pid, and the sort is stable: the two pid-20 candidates keep
// their input order.
TEST_F(ConflictDetectorTest, SortedByPidKeepingTheOrderOfEqualPids) {
    const std::vector<Candidate> running{
        {500, std::nullopt, "Bartender"},
        {20, std::nullopt, "Ice"},
        {300, std::nullopt, "Thaw"},
        {20, std::nullopt, "Barbee"},
    };
    const std::vector<Conflict> found = conflicts(running, kOwnPID, kOwnBundleID, false);
    std::vector<std::string> names;
    for (const Conflict& conflict : found) {
        names.push_back(conflict.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Ice", "Barbee", "Thaw", "Bartender"}));
}

TEST(ConflictTest, HashesByAllThreeFields) {
    // Each listed mutation changes one field of the base conflict, with one mutation for each of
    // its three fields.
    testing::expectEveryFieldTakesPart<Conflict>({"Bartender 5", "com.surteesstudios.Bartender", 200},
                                                 {
                                                     {"name", [](Conflict& c) { c.name = "Ice"; }},
                                                     {"bundleID", [](Conflict& c) { c.bundleID.reset(); }},
                                                     {"pid", [](Conflict& c) { c.pid = 201; }},
                                                 });
}

}  // namespace conflict_detector_test
}  // namespace
}  // namespace ombrix
