/*
 * Tests the static functions of HidingController that turn a PauseReason into a short status text
 * and an optional longer detail, where the detail also depends on OSVersionFlags built from a
 * macOS version. A shared list of fourteen reasons feeds two checks. One compares each reason
 * against an English table, index by index. The other switches StringCatalog between English and
 * Turkish for each reason and requires that the texts really change. The fixture sets the catalog
 * back to English after each test, and a last test checks that State equality covers both the case
 * and its payload.
 */
#include "hiding/controller/hiding_controller.h"

#include <gtest/gtest.h>

#include "runtime/string_catalog.h"

namespace ombrix {
namespace {
namespace hiding_controller_texts_test {

using PauseReason = HidingController::PauseReason;

// Every test picks its language; English is restored afterwards.
class HidingControllerTextsTest : public ::testing::Test {
protected:
    // The language is set through a static call, so it outlives the test; without this reset, a
    // test that ends on Turkish would change the texts that later tests expect.
    void TearDown() override { StringCatalog::setCurrentLanguage("en"); }
};

// The order must match the expected table in PauseTextsInEnglish. The conflict name appears in the
// short text. The apiUnavailable payload appears in parentheses in the detail. The wrongLocation
// and failed payloads become the detail word for word.
std::vector<PauseReason> allPauseReasons() {
    return {PauseReason::conflict("Bartender 5"),
            PauseReason::apiUnavailable("class OXMBAssertion is missing"),
            PauseReason::wrongLocation("Ombrix must run from the Applications folder to hide icons."),
            PauseReason::failed("macOS did not answer in time."),
            PauseReason::nothingToHide(),
            PauseReason::userPaused(),
            PauseReason::safeMode(),
            PauseReason::accessibilityMissing(),
            PauseReason::sessionInactive(),
            PauseReason::assessment(),
            PauseReason::privacyGuard(),
            PauseReason::watchdog(),
            PauseReason::ownIconLost(),
            PauseReason::updating()};
}

TEST_F(HidingControllerTextsTest, PauseTextsInEnglish) {
    // 26.6 is a version where userPaused has a detail, so the table covers that hint.
    const OSVersionFlags flags({26, 6});
    const std::vector<std::pair<std::string, std::optional<std::string>>> expected{
        {"Bartender 5 is running",
         "Two menu bar managers undo each other's hiding. Quit the other one to hide icons again."},
        {"this macOS version is not supported",
         "Ombrix cannot use the macOS menu bar service (class OXMBAssertion is missing)."},
        {"Ombrix must be in Applications", "Ombrix must run from the Applications folder to hide icons."},
        {"hiding failed", "macOS did not answer in time."},
        {"no hidden app is running", std::nullopt},
        {"paused by you", "Hold ⌘ and drag icons across ‖. Icons left of it are hidden when you resume."},
        {"safe mode", "Ombrix started with hiding off. Resume when you are ready."},
        {"Accessibility permission is needed", std::nullopt},
        {"another user is active", std::nullopt},
        {"an exam is in progress",
         "An exam app seems to have locked this Mac. Hiding resumes by itself when the exam ends."},
        {"microphone or camera in use", std::nullopt},
        {"Ombrix stopped responding",
         "Hiding resumes by itself when Ombrix responds again, unless this happens twice within 10 minutes."},
        {"the Ombrix icon disappeared", "macOS hid Ombrix's own icon, so hiding was stopped."},
        {"installing an update", std::nullopt},
    };
    const std::vector<PauseReason> reasons = allPauseReasons();
    // Stops before indexing if the two lists drift apart in length.
    ASSERT_EQ(reasons.size(), expected.size());
    for (size_t i = 0; i < reasons.size(); ++i) {
        EXPECT_EQ(HidingController::pauseText(reasons[i]), expected[i].first);
        // Streaming the short text names the failing reason, because an optional mismatch alone
        // does not show which row broke.
        EXPECT_EQ(HidingController::pauseDetail(reasons[i], flags), expected[i].second) << expected[i].first;
    }
}

TEST_F(HidingControllerTextsTest, EveryPauseTextIsTranslatedToTurkish) {
    // 15.6 also gives userPaused a detail, so its Turkish text is checked too.
    const OSVersionFlags flags({15, 6});
    for (const PauseReason& reason : allPauseReasons()) {
        // Both languages use the same flags, so the only difference between the two readings is
        // the catalog language.
        StringCatalog::setCurrentLanguage("en");
        const std::string english = HidingController::pauseText(reason);
        const std::optional<std::string> englishDetail = HidingController::pauseDetail(reason, flags);
        StringCatalog::setCurrentLanguage("tr");
        const std::string turkish = HidingController::pauseText(reason);
        const std::optional<std::string> turkishDetail = HidingController::pauseDetail(reason, flags);

        EXPECT_NE(turkish, english) << "untranslated: " << english;
        ASSERT_EQ(turkishDetail.has_value(), englishDetail.has_value()) << english;
        // For these two kinds the detail is the caller's payload itself, for example "macOS did
        // not answer in time.", so it is identical in both languages and the difference check
        // would fail.
        const bool detailIsPayload =
            reason.kind == PauseReason::Kind::wrongLocation || reason.kind == PauseReason::Kind::failed;
        if (englishDetail && !detailIsPayload) {
            EXPECT_NE(*turkishDetail, *englishDetail) << "untranslated: " << *englishDetail;
        }
        if (reason.kind == PauseReason::Kind::conflict) {
            EXPECT_NE(turkish.find(reason.payload), std::string::npos) << turkish;
        }
        if (reason.kind == PauseReason::Kind::apiUnavailable) {
            // The dereference relies on the presence check above, which matched the English
            // detail, and English has a detail for apiUnavailable.
            EXPECT_NE(turkishDetail->find(reason.payload), std::string::npos) << *turkishDetail;
        }
    }
}

TEST_F(HidingControllerTextsTest, ConflictDetailDoesNotDependOnTheName) {
    const OSVersionFlags flags({27, 2});
    // The name is spliced into "<name> is running", but the detail is fixed text, so "Ice" and
    // "Bartender" give equal details.
    EXPECT_EQ(HidingController::pauseText(PauseReason::conflict("Ice")), "Ice is running");
    EXPECT_EQ(HidingController::pauseDetail(PauseReason::conflict("Ice"), flags),
              HidingController::pauseDetail(PauseReason::conflict("Bartender"), flags));
}

// The divider hint exists on 15.0 and 26.6 but not on 27.0, and nothingToHide has no detail on any
// of these versions.
TEST_F(HidingControllerTextsTest, UserPausedDetailOnlyWhileTheDividerHides) {
    for (const OSVersion version : {OSVersion{15, 0}, OSVersion{26, 6}}) {
        const OSVersionFlags flags(version);
        EXPECT_TRUE(HidingController::pauseDetail(PauseReason::userPaused(), flags)) << version.major;
        EXPECT_FALSE(HidingController::pauseDetail(PauseReason::nothingToHide(), flags)) << version.major;
    }
    const OSVersionFlags flags({27, 0});
    EXPECT_FALSE(HidingController::pauseDetail(PauseReason::userPaused(), flags));
    EXPECT_FALSE(HidingController::pauseDetail(PauseReason::nothingToHide(), flags));
}

TEST(HidingControllerStateTest, ComparesCaseAndPayload) {
    using State = HidingController::State;
    // A default-built State is inactive with nothingToHide.
    EXPECT_EQ(State(), State::inactive(PauseReason::nothingToHide()));
    EXPECT_NE(State::inactive(PauseReason::conflict("Ice")), State::inactive(PauseReason::conflict("Dozer")));
    const Date since = Date::fromTimeIntervalSince1970(1'700'000'000);
    // The same bundle set one second apart compares unequal, so the start time is part of
    // equality.
    EXPECT_NE(State::active({"com.a"}, since), State::active({"com.a"}, since + seconds(1)));
}

}  // namespace hiding_controller_texts_test
}  // namespace
}  // namespace ombrix
