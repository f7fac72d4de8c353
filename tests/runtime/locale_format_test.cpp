/*
 * Checks integer, percent and list formatting in English and Turkish, where the locale decides the
 * grouping separator, the side the percent sign goes on, and the conjunction and serial comma used
 * in lists.
 */
#include "runtime/locale_format.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace locale_format_test {

// A NaN fraction gives an empty string, and lists of zero or one item are written with no
// separator at all.
TEST(LocaleFormatTest, WritesNumbersAndListsAsTheLocaleDoes) {
    struct Case {
        std::string actual;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {formatInteger(3, "en"), "3"},
        {formatInteger(1234, "en"), "1,234"},
        {formatInteger(1234, "tr"), "1.234"},
        {formatInteger(-5, "en"), "-5"},
        {formatPercent(0.62, "en"), "62%"},
        {formatPercent(0.625, "en"), "62%"},  // rounded half to even, as the platform does
        {formatPercent(1.0, "en"), "100%"},
        {formatPercent(0.62, "tr"), "%62"},
        {formatPercent(std::numeric_limits<double>::quiet_NaN(), "en"), ""},
        {formatList({}, "en"), ""},
        {formatList({"Wi-Fi"}, "en"), "Wi-Fi"},
        {formatList({"Wi-Fi", "Zoom"}, "en"), "Wi-Fi and Zoom"},
        {formatList({"Wi-Fi", "Zoom", "Slack"}, "en"), "Wi-Fi, Zoom, and Slack"},
        {formatList({"Wi-Fi", "Zoom", "Slack"}, "tr"), "Wi-Fi, Zoom ve Slack"},
    };
    // Cases are checked by index, so a failure message names the case number.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    }
}

}  // namespace locale_format_test
}  // namespace
}  // namespace ombrix
