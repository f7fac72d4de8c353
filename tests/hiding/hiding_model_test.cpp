/*
 * Tests the hiding model's plain data: pause titles and details in English and Turkish and how
 * they vary with the OS version, restriction error texts and their English-only log texts,
 * key-list formatting, HidingTarget::make, release-reason parsing and the stop latch, equality of
 * states and outcomes, and the process-wide OS version flags. Tests that read localized text
 * switch StringCatalog's global language, so they derive from HidingTextsTest to get it reset.
 * Tests that depend on the OS version install one with a ScopedOSVersion that lasts until the end
 * of its scope.
 */
#include <gtest/gtest.h>

#include "hiding/apply_outcome.h"
#include "hiding/bar_change.h"
#include "hiding/hiding_controller.h"
#include "hiding/hiding_mechanism.h"
#include "hiding/hiding_target.h"
#include "hiding/hiding_texts.h"
#include "hiding/release_reason.h"
#include "hiding/restriction_error.h"
#include "os_version_world.h"
#include "runtime/string_catalog.h"

namespace ombrix {
namespace {

using PauseReason = HidingController::PauseReason;

// Every test picks its language; English is restored afterwards.
class HidingTextsTest : public ::testing::Test {
protected:
    // The language is set through a static call and outlives the test, so without this reset a
    // Turkish test would break the English expectations of later tests.
    void TearDown() override { StringCatalog::setCurrentLanguage("en"); }
};

// One reason of each kind, in the order of the expected table below, which is matched to it by
// index. Payloads are chosen so their place in the rendered text can be checked.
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

TEST_F(HidingTextsTest, PauseTextsInEnglish) {
    // 26.6 is a separator world, where the paused-by-you detail about dragging across ‖ is shown;
    // a 27 world would drop it.
    testing::ScopedOSVersion world({26, 6});
    // Each pair is a title and its optional detail; nullopt means the reason has no detail line.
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
    // Stops before indexing if a kind was added to one list but not the other.
    ASSERT_EQ(reasons.size(), expected.size());
    for (size_t i = 0; i < reasons.size(); ++i) {
        EXPECT_EQ(HidingController::pauseText(reasons[i]), expected[i].first);
        EXPECT_EQ(HidingController::pauseDetail(reasons[i]), expected[i].second) << expected[i].first;
    }
}

TEST_F(HidingTextsTest, EveryPauseTextIsTranslatedToTurkish) {
    // 15.6 keeps the separator detail for userPaused, so its translation is checked too.
    testing::ScopedOSVersion world({15, 6});
    for (const PauseReason& reason : allPauseReasons()) {
        // The language is switched before every read because both calls render against whatever
        // language is current.
        StringCatalog::setCurrentLanguage("en");
        const std::string english = HidingController::pauseText(reason);
        const std::optional<std::string> englishDetail = HidingController::pauseDetail(reason);
        StringCatalog::setCurrentLanguage("tr");
        const std::string turkish = HidingController::pauseText(reason);
        const std::optional<std::string> turkishDetail = HidingController::pauseDetail(reason);

        // A Turkish title equal to the English one means the catalog has no entry for it.
        EXPECT_NE(turkish, english) << "untranslated: " << english;
        ASSERT_EQ(turkishDetail.has_value(), englishDetail.has_value()) << english;
        // For wrongLocation and failed the detail is the payload itself, as the English table
        // shows. It is therefore the same in both languages and is not required to differ.
        const bool detailIsPayload =
            reason.kind == PauseReason::Kind::wrongLocation || reason.kind == PauseReason::Kind::failed;
        if (englishDetail && !detailIsPayload) {
            EXPECT_NE(*turkishDetail, *englishDetail) << "untranslated: " << *englishDetail;
        }
        // The conflicting app's name must survive translation inside the title.
        if (reason.kind == PauseReason::Kind::conflict) {
            EXPECT_NE(turkish.find(reason.payload), std::string::npos) << turkish;
        }
        // The missing-API text from the payload must be kept inside the Turkish detail.
        if (reason.kind == PauseReason::Kind::apiUnavailable) {
            EXPECT_NE(turkishDetail->find(reason.payload), std::string::npos) << *turkishDetail;
        }
    }
}

// Only the title carries the app name; the detail is one text for every conflicting app.
TEST_F(HidingTextsTest, ConflictDetailDoesNotDependOnTheName) {
    testing::ScopedOSVersion world({27, 2});
    EXPECT_EQ(HidingController::pauseText(PauseReason::conflict("Ice")), "Ice is running");
    EXPECT_EQ(HidingController::pauseDetail(PauseReason::conflict("Ice")),
              HidingController::pauseDetail(PauseReason::conflict("Bartender")));
}

// In 15.0 and 26.6 userPaused has a detail and nothingToHide has none. From 27.0 on, where the
// separator is not used, neither has one.
TEST_F(HidingTextsTest, UserPausedDetailOnlyWhileTheDividerHides) {
    for (const SystemItemUnits::Version version :
         {SystemItemUnits::Version{15, 0}, SystemItemUnits::Version{26, 6}}) {
        testing::ScopedOSVersion world(version);
        EXPECT_TRUE(HidingController::pauseDetail(PauseReason::userPaused())) << version.major;
        EXPECT_FALSE(HidingController::pauseDetail(PauseReason::nothingToHide())) << version.major;
    }
    // Declared after the loop, so the scoped versions inside it have already been undone.
    testing::ScopedOSVersion world({27, 0});
    EXPECT_FALSE(HidingController::pauseDetail(PauseReason::userPaused()));
    EXPECT_FALSE(HidingController::pauseDetail(PauseReason::nothingToHide()));
}

// User texts name system items by label, such as Wi-Fi and Battery. Log texts fold them into the
// phrases keyListText produces.
TEST_F(HidingTextsTest, RestrictionErrorTexts) {
    // The three fields read as keys still shown, keys not shown and a flag. The cases show that
    // the flag set to true replaces both lists with the own-icon message and appends "chevron
    // hidden" to the log.
    const SeparatorVerification both{{"com.b", "system:sound"}, {"com.a", "system:wifi"}, false};
    // Only keys still shown: the text says some icons could not be hidden, and the log lists the
    // other side as nothing.
    const SeparatorVerification stillShownOnly{{"system:battery", "com.z", "com.b"}, {}, false};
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
         "Hiding would also have hidden icons that should stay visible (Wi-Fi, com.a).",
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
    // Each error is rendered in English, then in Turkish. The user text must change between the
    // two, while logText stays the same English string.
    for (const auto& c : cases) {
        StringCatalog::setCurrentLanguage("en");
        EXPECT_EQ(restrictionErrorText(c.error), c.text);
        EXPECT_EQ(c.error.logText(), c.log);
        StringCatalog::setCurrentLanguage("tr");
        EXPECT_NE(restrictionErrorText(c.error), c.text) << "untranslated: " << c.text;
        EXPECT_EQ(c.error.logText(), c.log) << "log texts stay English";
    }
}

// keyListText sorts its keys, renders an empty set as "nothing", and folds system: keys into "a
// system item" or a count. systemItemSuffix gives " and N system item(s)", or an empty string for
// no keys.
TEST(HidingTextTest, KeyListAndSystemItemSuffix) {
    EXPECT_EQ(keyListText({}), "nothing");
    EXPECT_EQ(keyListText({"com.app", "system:sound"}), "com.app, a system item");
    EXPECT_EQ(keyListText({"system:sound", "system:wifi"}), "2 system items");
    EXPECT_EQ(keyListText({"com.b", "com.a"}), "com.a, com.b");
    EXPECT_EQ(systemItemSuffix({}), "");
    EXPECT_EQ(systemItemSuffix({"system:sound"}), " and 1 system item");
    EXPECT_EQ(systemItemSuffix({"system:sound", "system:wifi", "system:focus"}), " and 3 system items");
}

// Shared inputs: the first hidden entry is listed in upper case but runs in mixed case, and
// us.zoom.xos is both listed and temporarily allowed. The own bundle ID, an empty entry and the
// controlcenter ID, which also runs, are listed too.
AllowlistInputs inputsHidingSlack() {
    AllowlistInputs inputs;
    inputs.hiddenBundleIDs = {"COM.TINYSPECK.SLACKMACGAP", "com.apple.controlcenter", "com.velmorn.ombrix",
                              "us.zoom.xos", ""};
    inputs.runningBundleIDs = {"com.tinyspeck.SlackMacGap", "us.zoom.xos", "com.apple.controlcenter",
                               "com.velmorn.ombrix"};
    inputs.temporarilyAllowed = {"us.zoom.xos"};
    inputs.ownBundleID = "com.velmorn.ombrix";
    return inputs;
}

TEST(HidingTargetTest, MakeHidesRunningAppsInTheirOwnSpelling) {
    const HidingTarget target = HidingTarget::make(false, inputsHidingSlack());
    // Only the upper-case entry is hidden, spelled as it runs rather than as listed. No other
    // listed ID appears.
    EXPECT_EQ(target.hiddenBundleIDs, (std::set<std::string>{"com.tinyspeck.SlackMacGap"}));
    EXPECT_EQ(target.allowlist, Allowlist::compute(inputsHidingSlack()));
    // An allowlist exists because something is hidden, and it equals what Allowlist::compute gives
    // for the same inputs.
    EXPECT_TRUE(target.allowlist);
    EXPECT_EQ(target.temporarilyShown, (std::set<std::string>{"us.zoom.xos"}));
    EXPECT_FALSE(target.showEverything);
    // make leaves quietRule automatic and the unit, omitted and peek sets empty.
    EXPECT_EQ(target.quietRule, QuietRule::automatic);
    EXPECT_TRUE(target.hiddenUnitIDs.empty() && target.omittedUnitIDs.empty() && target.peekedKeys.empty());
}

TEST(HidingTargetTest, ShowEverythingAndNothingRunningHide) {
    // With showEverything set nothing is hidden and there is no allowlist, yet the temporarily
    // allowed ID is still reported as shown.
    const HidingTarget everything = HidingTarget::make(true, inputsHidingSlack());
    EXPECT_TRUE(everything.showEverything);
    EXPECT_TRUE(everything.hiddenBundleIDs.empty());
    EXPECT_FALSE(everything.allowlist);
    EXPECT_EQ(everything.temporarilyShown, (std::set<std::string>{"us.zoom.xos"}));

    AllowlistInputs idle = inputsHidingSlack();
    // Only the temporarily allowed ID runs, so nothing is left to hide and no allowlist is made.
    idle.runningBundleIDs = {"us.zoom.xos"};
    const HidingTarget nothing = HidingTarget::make(false, idle);
    EXPECT_TRUE(nothing.hiddenBundleIDs.empty());
    EXPECT_FALSE(nothing.allowlist);
}

TEST(HidingTargetTest, EqualityCoversEveryFieldAndHiddenKeysJoinUnits) {
    HidingTarget a = HidingTarget::make(false, inputsHidingSlack());
    HidingTarget b = a;
    EXPECT_EQ(a, b);
    // Changing quietRule alone breaks equality.
    b.quietRule = QuietRule::requested;
    EXPECT_NE(a, b);
    a.hiddenUnitIDs = {"system:sound"};
    // hiddenKeys is the union of hiddenBundleIDs and hiddenUnitIDs.
    EXPECT_EQ(a.hiddenKeys(), (std::set<std::string>{"com.tinyspeck.SlackMacGap", "system:sound"}));
}

TEST(ReleaseReasonTest, RawTextsAndStopLatch) {
    // Each reason paired with whether releasing for it latches the stop; only user and emergency
    // do.
    const std::vector<std::pair<ReleaseReason, bool>> cases{
        {ReleaseReason::nothingToHide, false}, {ReleaseReason::user, true},
        {ReleaseReason::emergency, true},      {ReleaseReason::ttl, false},
        {ReleaseReason::watchdog, false},      {ReleaseReason::termination, false},
        {ReleaseReason::signal, false},        {ReleaseReason::privacyGuard, false},
        {ReleaseReason::ownIconLost, false},   {ReleaseReason::sessionInactive, false},
        {ReleaseReason::probe, false},         {ReleaseReason::update, false},
    };
    for (const auto& [reason, latches] : cases) {
        EXPECT_EQ(latchesStop(reason), latches) << rawValue(reason);
        // rawValue and parseReleaseReason round-trip every reason.
        EXPECT_EQ(parseReleaseReason(rawValue(reason)), reason);
    }
    EXPECT_EQ(parseReleaseReason("emergency"), ReleaseReason::emergency);
    EXPECT_EQ(rawValue(ReleaseReason::watchdog), "watchdog");
    // Parsing is case-sensitive, so "Emergency" is rejected; an unknown bar change such as "wake"
    // also parses to nothing.
    EXPECT_FALSE(parseReleaseReason("Emergency"));
    EXPECT_EQ(parseBarChange("session"), BarChange::session);
    EXPECT_FALSE(parseBarChange("wake"));
}

TEST(HidingModelTest, StatesAndOutcomesCompareCaseAndPayload) {
    using State = HidingController::State;
    // A default State equals inactive with nothingToHide.
    EXPECT_EQ(State(), State::inactive(PauseReason::nothingToHide()));
    EXPECT_NE(State::inactive(PauseReason::conflict("Ice")), State::inactive(PauseReason::conflict("Dozer")));
    const Date since = Date::fromTimeIntervalSince1970(1'700'000'000);
    // Active states compare their start instants, so one second apart is enough to make them
    // differ.
    EXPECT_NE(State::active({"com.a"}, since), State::active({"com.a"}, since + seconds(1)));

    EXPECT_EQ(ApplyOutcome::failed(RestrictionError::timedOut(), true),
              ApplyOutcome::failed(RestrictionError::timedOut(), true));
    // The boolean of a failed outcome takes part in equality, and so does the duration of an
    // applied one.
    EXPECT_NE(ApplyOutcome::failed(RestrictionError::timedOut(), true),
              ApplyOutcome::failed(RestrictionError::timedOut(), false));
    EXPECT_NE(ApplyOutcome::applied(seconds(1)), ApplyOutcome::applied(seconds(2)));
}

// Each iteration installs its own version: 15 and 26 use the separator, 27 and 28 the restriction
// service.
TEST(OSVersionFlagsTest, EachWorldChoosesItsMechanism) {
    const struct {
        SystemItemUnits::Version version;
        bool separator;
    } worlds[] = {{{15, 5}, true}, {{26, 6}, true}, {{27, 0}, false}, {{28, 1}, false}};
    for (const auto& w : worlds) {
        testing::ScopedOSVersion world(w.version);
        EXPECT_EQ(osMajorVersion(), w.version.major);
        EXPECT_EQ(usesSeparatorMechanism(), w.separator) << w.version.major;
        EXPECT_EQ(chosenHidingMechanism(),
                  w.separator ? HidingMechanismKind::separator : HidingMechanismKind::restrictionService);
    }
    // Once the last scope has ended no version stays installed, which the death test below
    // requires.
    EXPECT_FALSE(OSVersionFlags::isInstalled());
}

TEST(OSVersionFlagsDeathTest, ReadingBeforeInstallingAborts) {
    ASSERT_FALSE(OSVersionFlags::isInstalled());
    // Reading the major version with no flags installed aborts with this message instead of
    // returning a value.
    EXPECT_DEATH(osMajorVersion(), "OS version was read before");
}

}  // namespace
}  // namespace ombrix
