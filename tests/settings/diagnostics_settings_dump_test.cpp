// The [Settings] section's value texts, sizes, key choice and order, and the escaping that keeps one key
// on one line.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/diagnostics_settings_dump.h"

namespace ombrix {
namespace {
namespace diagnostics_settings_dump_test {

// Takes whole seconds; tests add milliseconds themselves when they need a fraction.
Date dumpDate(int64_t secondsSince1970) {
    return Date::fromTimeIntervalSince1970(static_cast<double>(secondsSince1970));
}

// Dates are cut to the second: the 900 ms are dropped, not rounded up. Dictionary keys are sorted,
// so {b, a} prints as {a: 1, b: true}. A whole real prints without ".0", and empty containers nest
// as [] and {}.
TEST(DiagnosticsSettingsDumpTest, ValueTexts) {
    const struct {
        const char* what;
        std::optional<PropertyListValue> value;
        std::string text;
    } cases[] = {
        {"absent", std::nullopt, "(none)"},
        {"text", PropertyListValue("hello"), "\"hello\""},
        {"date, to the second", PropertyListValue(dumpDate(1768467600) + std::chrono::milliseconds(900)),
         "2026-01-15T09:00:00Z"},
        {"data", PropertyListValue(Data(12, 0)), "(12 bytes)"},
        {"array", PropertyListValue(PropertyListArray{1, "a"}), "[1, \"a\"]"},
        {"dictionary, keys sorted", PropertyListValue(PropertyListDictionary{{"b", true}, {"a", 1}}),
         "{a: 1, b: true}"},
        {"true", PropertyListValue(true), "true"},
        {"false", PropertyListValue(false), "false"},
        {"the number 1", PropertyListValue(1), "1"},
        {"a whole real", PropertyListValue(2.0), "2"},
        {"a fraction", PropertyListValue(0.5), "0.5"},
        {"a negative number", PropertyListValue(-3), "-3"},
        {"nested", PropertyListValue(PropertyListArray{PropertyListArray{}, PropertyListDictionary{}}),
         "[[], {}]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diagnosticsValueText(c.value), c.text) << c.what;
    }
}

TEST(DiagnosticsSettingsDumpTest, TextsAreEscapedSoAValueCannotForgeLines) {
    const struct {
        std::string stored;
        std::string text;
    } cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\path", R"("C:\\path")"},
        {"one\ntwo\rthree\tfour", R"("one\ntwo\rthree\tfour")"},
        {std::string("nul\x01", 4), R"("nul\u0001")"},
        {"next\u0085line\u2028sep\u2029para", R"("next\u0085line\u2028sep\u2029para")"},
        {"caf\u00E9 \u2014 ok", "\"caf\u00E9 \u2014 ok\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diagnosticsValueText(PropertyListValue(c.stored)), c.text);
    }
    // A key with a line break stays on its line too.
    EXPECT_EQ(diagnosticsSettingsLines({{"ox.a\nox.b = forged", 1}}),
              std::vector<std::string>{R"(ox.a\nox.b = forged = 1)"});
}

// Arrays, dictionaries and absent values read "N entries" even for one, data reads "N bytes", and
// a single value reads "1 entry".
TEST(DiagnosticsSettingsDumpTest, CountTexts) {
    const struct {
        std::optional<PropertyListValue> value;
        std::string text;
    } cases[] = {
        {PropertyListValue(PropertyListArray{"one"}), "1 entries"},
        {PropertyListValue(PropertyListArray{}), "0 entries"},
        {PropertyListValue(PropertyListDictionary{{"a", 1}, {"b", 2}}), "2 entries"},
        {PropertyListValue(Data(40, 1)), "40 bytes"},
        {PropertyListValue("text"), "1 entry"},
        {std::nullopt, "0 entries"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diagnosticsCountText(c.value), c.text);
    }
}

// Only keys starting with lower-case "ox." are kept. The order is plain byte order, so "ox.Zeta"
// comes before "ox.alpha" because 'Z' (0x5A) sorts before 'a' (0x61). Arrays and data show their
// counts in parentheses instead of their contents.
TEST(DiagnosticsSettingsDumpTest, OnlyOwnKeysInPlainOrderWithTheLongOnesSummarised) {
    const PropertyListDictionary domain{
        {"ox.menuBar.order", PropertyListArray{"a"}},
        {"ox.knownOwners", Data(321, 0)},
        {"OX.upper", 1},
        {"NSStatusItem Preferred Position OmbrixChevron", 200.0},
        {"ox.updates.beta", true},
        {"ox.Zeta", "z"},
        {"ox.alpha", 0.5},
    };
    EXPECT_EQ(diagnosticsSettingsLines(domain), (std::vector<std::string>{
                                                    "ox.Zeta = \"z\"",
                                                    "ox.alpha = 0.5",
                                                    "ox.knownOwners = (321 bytes)",
                                                    "ox.menuBar.order = (1 entries)",
                                                    "ox.updates.beta = true",
                                                }));
    // An empty domain gives no lines at all, not a placeholder.
    EXPECT_TRUE(diagnosticsSettingsLines({}).empty());
}

}  // namespace diagnostics_settings_dump_test
}  // namespace
}  // namespace ombrix
