/*
 * Checks how a version string becomes a major number and whether it marks early access.
 * leadingVersionNumber is tested directly against a table of strings. AppVersion::of is then run
 * on simulated BundleInfo values whose short version entry is present, absent, or not text.
 */
#include "app/app_version.h"

#include <gtest/gtest.h>

#include "platform/bundle.h"

namespace ombrix {
namespace {
namespace app_version_test {

TEST(LeadingVersionNumberTest, ReadsTheLeadingNumberOfTheFirstPiece) {
    struct Case {
        const char* version;
        std::optional<int64_t> expected;
    };
    // Leading zeros are dropped, so 012 gives 12. Reading stops at the first non-digit, so 3beta
    // gives 3. A string with no ASCII digit before its first other character gives no number.
    const Case cases[] = {
        {"0.9.3", 0},
        {" \t0.1", 0},
        {"1.0", 1},
        {"10", 10},
        {"012.5", 12},
        {"3beta.1", 3},
        {"beta", std::nullopt},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"\u0663.1", std::nullopt},             // an Arabic-Indic three is numeric but no ASCII digit
        {"9223372036854775807", INT64_MAX},     // the largest that parses
        {"9223372036854775808", std::nullopt},  // one beyond
        {"\n1.0", std::nullopt},                // only spaces and tabs are trimmed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leadingVersionNumber(c.version), c.expected) << '"' << c.version << '"';
    }
}

TEST(AppVersionTest, EarlyAccessIsMajorVersionZeroAndAMissingEntryReadsAsZero) {
    struct Case {
        std::optional<std::string> shortVersion;
        bool earlyAccess;
    };
    // Only a number that parses to zero counts as early access. beta and the empty string give no
    // number, so they are not early access.
    const Case cases[] = {
        {"0.9.3", true}, {" 0.1", true}, {"1.0", false},   {"10", false},
        {"beta", false}, {"", false},    {"012.5", false}, {std::nullopt, true},
    };
    for (const Case& c : cases) {
        BundleInfo info;
        if (c.shortVersion) {
            info.infoDictionary["CFBundleShortVersionString"] = *c.shortVersion;
        }
        const AppVersion version = AppVersion::of(info);
        EXPECT_EQ(version.isEarlyAccess(), c.earlyAccess) << c.shortVersion.value_or("(missing)");
    }
}

TEST(AppVersionTest, EntriesThatAreNoTextReadAsZero) {
    BundleInfo info;
    // An integer where text is expected reads like a missing entry, so version falls back to "0".
    // The text build number is still read as given.
    info.infoDictionary["CFBundleShortVersionString"] = int64_t{2};
    info.infoDictionary["CFBundleVersion"] = "451";
    const AppVersion version = AppVersion::of(info);
    EXPECT_EQ(version.version, "0");
    EXPECT_EQ(version.build, "451");
}

}  // namespace app_version_test
}  // namespace
}  // namespace ombrix
