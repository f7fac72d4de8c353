/*
 * Checks both texts of each restriction error: the user text comes from the string catalog in the
 * current language, while the log text stays English. Each case is compared exactly in English,
 * then switched to Turkish, where the user text must only differ, so an untranslated entry fails.
 */
#include "hiding/restriction_error.h"

#include <gtest/gtest.h>

#include "runtime/string_catalog.h"

namespace ombrix {
namespace {
namespace restriction_error_test {

// Each test picks its language; English is restored afterwards.
class RestrictionErrorTest : public ::testing::Test {
protected:
    void TearDown() override { StringCatalog::setCurrentLanguage("en"); }
};

TEST_F(RestrictionErrorTest, UserTextsAreTranslatedAndLogTextsStayEnglish) {
    // Members are still shown, not shown, and whether the chevron was hidden; with both lists set,
    // the user text names the not-shown icons, Wi-Fi for system:wifi.
    const SeparatorVerification both{{"com.b", "system:sound"}, {"com.a", "system:wifi"}, false};
    // Given system:battery, com.z, com.b, the user text names Battery, com.b, com.z, while the log
    // lists only the bundle identifiers, sorted, and each system item as "a system item".
    const SeparatorVerification stillShownOnly{{"system:battery", "com.z", "com.b"}, {}, false};
    // When the chevron is hidden the user text drops both lists for one fixed sentence, and the
    // log only appends "chevron hidden".
    const struct {
        RestrictionError error;
        std::string text;
        std::string log;
    } cases[] = {
        {RestrictionError::unavailable("no class"), "The macOS menu bar service is not available (no class).",
         "unavailable: no class"},
        {RestrictionError::rejected("denied"), "macOS refused to hide the icons (denied).",
         "rejected: denied"},
        {RestrictionError::exception("NSInvalidArgumentException: bad"),
         "The macOS menu bar service reported an error (NSInvalidArgumentException: bad).",
         "exception: NSInvalidArgumentException: bad"},
        {RestrictionError::misplaced(both),
         "Hiding would also have hidden icons that should stay visible (Wi\u2011Fi, com.a).",
         "not as asked after expanding: still shown com.b, a system item, not shown com.a, a system item"},
        {RestrictionError::misplaced(stillShownOnly),
         "Some icons could not be hidden (Battery, com.b, com.z).",
         "not as asked after expanding: still shown com.b, com.z, a system item, not shown nothing"},
        {RestrictionError::misplaced({both.stillShown, both.notShown, true}),
         "Ombrix's own icon ended up on the hidden side, so nothing was hidden.",
         "not as asked after expanding: still shown com.b, a system item, not shown com.a, a system item, "
         "chevron "
         "hidden"},
        {RestrictionError::misplaced({{}, {}, true}),
         "Ombrix's own icon ended up on the hidden side, so nothing was hidden.",
         "not as asked after expanding: still shown nothing, not shown nothing, chevron hidden"},
        {RestrictionError::timedOut(), "macOS did not answer in time.", "timed out"},
        {RestrictionError::stoppedByUser(), "Stopped by Show All Icons.", "stopped by Show All"},
    };
    for (const auto& c : cases) {
        StringCatalog::setCurrentLanguage("en");
        EXPECT_EQ(restrictionErrorText(c.error), c.text);
        EXPECT_EQ(c.error.logText(), c.log);
        StringCatalog::setCurrentLanguage("tr");
        EXPECT_NE(restrictionErrorText(c.error), c.text) << "untranslated: " << c.text;
        EXPECT_EQ(c.error.logText(), c.log) << "log texts stay English";
    }
}

}  // namespace restriction_error_test
}  // namespace
}  // namespace ombrix
