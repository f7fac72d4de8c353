/*
 * Tests the Unicode text helpers: locale-aware case mapping, locale-free folding, containment and
 * ordering, counting of user-perceived characters, numeric and whitespace classes, and decoding of
 * ill-formed UTF-8. Most tests build a table of Case structs and check each row in a loop, tagging
 * failures with the row's index or text. Locale arguments are passed explicitly; the folding test
 * also sets a runtime locale to show folding ignores it. Escaped literals are used where composed
 * and decomposed forms look identical.
 */
#include "runtime/unicode.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/test_runtime.h"

namespace ombrix::unicode {
namespace {
namespace unicode_test {

// Texts written with escapes where the difference is invisible.
constexpr std::string_view kDecomposedE = "e\u0301";  // e + combining acute
// A single precomposed scalar that is canonically equivalent to kDecomposedE, which is two
// scalars.
constexpr std::string_view kComposedE = "\u00E9";     // é
// Two scalars that together make one user-perceived character, as the character tests expect.
constexpr std::string_view kTurkishFlag = "\U0001F1F9\U0001F1F7";

TEST(UnicodeCaseTest, TurkishDottedAndDotlessI) {
    struct Case {
        std::string actual;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {lowercased("I", "tr"), "ı"},
        {uppercased("i", "tr"), "İ"},
        {lowercased("İ", "tr"), "i"},
        {uppercased("ı", "tr"), "I"},
        {lowercased("I"), "i"},  // without a locale
        {uppercased("i"), "I"},
        {lowercased("I", "en"), "i"},
        {lowercased("COM.Apple.Finder"), "com.apple.finder"},
        {uppercased("straße"), "STRASSE"},
        {caseFolded("Straße"), "strasse"},
        {uppercasingFirstCharacter("istanbul", "tr"), "İstanbul"},
        {uppercasingFirstCharacter("istanbul", "en"), "Istanbul"},
        {uppercasingFirstCharacter(std::string(kDecomposedE) + "clair", "en"), "E\u0301clair"},
        {uppercasingFirstCharacter("", "en"), ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The row index is printed because the mapped strings alone do not say which call failed.
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    }
    EXPECT_TRUE(equalsIgnoringCase("com.Velmorn.OMBRIX", "COM.velmorn.ombrix"));
    EXPECT_FALSE(equalsIgnoringCase("com.velmorn.ombrix", "com.velmorn.ombri"));
    // Case folding turns ß into ss, so strings of different length compare equivalent.
    EXPECT_EQ(caseInsensitiveCompare("Straße", "STRASSE"), std::weak_ordering::equivalent);
    EXPECT_EQ(caseInsensitiveCompare("abc", "ABD"), std::weak_ordering::less);
}

// folded removes case, diacritics and width differences, and its result does not depend on the
// current locale.
TEST(UnicodeFoldingTest, FoldsCaseDiacriticsAndWidthWithoutALocale) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Çalışma ĞÖŞÜ â", "calısma gosu a"},  // the dotless ı is a letter of its own
        {"İstanbul", "istanbul"},
        {"ISTANBUL", "istanbul"},
        {"\uFF30\uFF41\uFF4E\uFF45\uFF4C", "panel"},  // full-width
        {"\uFF76\uFF9E", "\u30AB"},                   // half-width katakana with its voicing mark
        {std::string("Caf") + std::string(kDecomposedE), "cafe"},
        {"Straße", "strasse"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folded(c.text), c.expected) << c.text;
    }
    // The same in every current locale.
    testing::TestRuntime runtime;
    // Under "tr", lowercased("I") would give the dotless form; folded still gives plain i.
    runtime.setLocale("tr");
    EXPECT_EQ(folded("I"), "i");
}

// The three calls differ in what they ignore: the standard one ignores case and diacritics, the
// case-insensitive one only case, so "Café" does not contain "cafe" there. All three treat an
// empty needle as not contained.
TEST(UnicodeContainmentTest, IgnoresCaseAndDiacriticsAsAsked) {
    struct Case {
        std::string haystack;
        std::string needle;
        bool standard;        // localizedStandardContains
        bool caseOnly;        // localizedCaseInsensitiveContains
        bool foldedContains;  // containsFolded
    };
    const std::vector<Case> cases = {
        {"Café", "cafe", true, false, true},
        {"Café", "CAFÉ", true, true, true},
        {"Caf" + std::string(kDecomposedE) + " Noir", "café", true, true, true},
        {"Cafe", "café", true, false, true},
        {"Bluetooth", "tooth", true, true, true},
        {"Bluetooth", "wifi", false, false, false},
        {"Bluetooth", "", false, false, false},  // nothing is not contained
        {"", "a", false, false, false},
        {"\uFF30\uFF41\uFF4E\uFF45\uFF4C", "panel", true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localizedStandardContains(c.haystack, c.needle, "en"), c.standard)
            << c.haystack << " / " << c.needle;
        EXPECT_EQ(localizedCaseInsensitiveContains(c.haystack, c.needle, "en"), c.caseOnly)
            << c.haystack << " / " << c.needle;
        EXPECT_EQ(containsFolded(c.haystack, c.needle), c.foldedContains) << c.haystack << " / " << c.needle;
    }
    // The locale decides what is a letter of its own: Turkish keeps i and ı apart.
    EXPECT_TRUE(localizedStandardContains("IŞIK", "ışık", "tr"));
    EXPECT_FALSE(localizedStandardContains("IŞIK", "ışik", "tr"));
}

// localizedStandardCompare compares digit runs by numeric value, so "Item 2" < "Item 10", treats
// canonically equivalent forms as equal, and uses case only to break ties.
TEST(UnicodeOrderingTest, SortsNamesAsTheFinderDoes) {
    EXPECT_EQ(localizedStandardCompare("Item 2", "Item 10", "en"), std::weak_ordering::less);
    EXPECT_EQ(localizedStandardCompare("Item 10", "Item 9", "en"), std::weak_ordering::greater);
    EXPECT_EQ(localizedStandardCompare(kComposedE, kDecomposedE, "en"), std::weak_ordering::equivalent);
    // Case only breaks a tie, so differently cased names are never equivalent.
    EXPECT_NE(localizedStandardCompare("wifi", "WiFi", "en"), std::weak_ordering::equivalent);

    // Expected result: É sorts with E, so "Éclair" follows "apple"; "Item 1" < "Item 2" < "item
    // 10" by number despite the case difference.
    std::vector<std::string> names = {"Zoom", "item 10", "Éclair", "Item 2", "apple", "Item 1"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return localizedStandardCompare(a, b, "en") < 0;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Éclair", "Item 1", "Item 2", "item 10", "Zoom"}));

    // Plain order: scalars after composition; for ASCII, bytes.
    EXPECT_EQ(canonicalCompare(kComposedE, kDecomposedE), std::weak_ordering::equivalent);
    // Byte order for ASCII: 'Z' (0x5A) comes before 'a' (0x61), and "item10" < "item9" because '1'
    // < '9', with no numeric comparison.
    EXPECT_EQ(canonicalCompare("Zebra", "apple"), std::weak_ordering::less);
    EXPECT_EQ(canonicalCompare("item10", "item9"), std::weak_ordering::less);
    // nfd and nfc convert between the two forms of the same letter.
    EXPECT_EQ(nfd(kComposedE), kDecomposedE);
    EXPECT_EQ(nfc(kDecomposedE), kComposedE);
}

// Counts user-perceived characters, so multi-scalar sequences count as one while each ill-formed
// byte counts alone.
TEST(UnicodeCharacterTest, CountsWhatAPersonSeesAsOneCharacter) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {std::string(kTurkishFlag), 1},
        {std::string(kDecomposedE), 1},
        {"\U0001F44D\U0001F3FD", 1},                        // thumbs up with a skin tone
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // a family joined by ZWJ
        {"a\r\nb", 3},                                      // CR LF is one character
        {"\r\r\n\n\r", 4},                                  // but LF CR is two
        {"\xFF\xFE", 2},                                    // ill-formed bytes count one each
    };
    for (const Case& c : cases) {
        // characterCount and characters must agree on every row.
        EXPECT_EQ(characterCount(c.text), c.count) << c.text;
        EXPECT_EQ(characters(c.text).size(), c.count) << c.text;
    }
    std::string text = "a" + std::string(kTurkishFlag) + std::string(kDecomposedE) + "!";
    EXPECT_EQ(characters(text), (std::vector<std::string_view>{"a", kTurkishFlag, kDecomposedE, "!"}));
    // characterPrefix takes the first n characters and gives the whole text when n exceeds the
    // count.
    EXPECT_EQ(characterPrefix(text, 0), "");
    EXPECT_EQ(characterPrefix(text, 2), "a" + std::string(kTurkishFlag));
    EXPECT_EQ(characterPrefix(text, 3), "a" + std::string(kTurkishFlag) + std::string(kDecomposedE));
    EXPECT_EQ(characterPrefix(text, 99), text);
    // Plain ASCII slices the same way, CR LF kept whole.
    EXPECT_EQ(characters("a\r\n\n\rb"), (std::vector<std::string_view>{"a", "\r\n", "\n", "\r", "b"}));
    // CR LF is one character, so three characters include both of its bytes; two characters stop
    // before it.
    EXPECT_EQ(characterPrefix("ab\r\ncd", 3), "ab\r\n");
    EXPECT_EQ(characterPrefix("ab\r\ncd", 2), "ab");
}

// isNumber accepts any numeric character, while decimalValue gives a value only for decimal
// digits; fractions and superscripts give nullopt.
TEST(UnicodeNumberTest, NumericCharactersOfEveryScript) {
    EXPECT_TRUE(isNumber("\u0663"));  // Arabic-Indic three
    EXPECT_FALSE(isNumber("x"));
    EXPECT_TRUE(isNumber("7"));
    EXPECT_TRUE(isNumber("\u215A"));  // ⅚
    EXPECT_FALSE(isNumber(""));

    EXPECT_EQ(decimalValue(U'\u0663'), 3);
    EXPECT_EQ(decimalValue(U'9'), 9);
    EXPECT_EQ(decimalValue(U'\u00B3'), std::nullopt);  // superscript three is numeric, not decimal
    EXPECT_EQ(decimalValue(U'\u215A'), std::nullopt);
    EXPECT_EQ(decimalValue(U'x'), std::nullopt);
}

TEST(UnicodeWhitespaceTest, TrimsAndSplitsAtEveryKindOfWhitespace) {
    // Unicode whitespace at both ends is trimmed, and the double space inside is kept as it is.
    EXPECT_EQ(trimmingWhitespace(" \t\u3000Wi-Fi  Menu\u2028\r\n\u0085"), "Wi-Fi  Menu");
    EXPECT_EQ(trimmingWhitespace(" \n\u00A0"), "");
    EXPECT_EQ(trimmingWhitespace("x"), "x");
    // Runs of whitespace of any kind, no-break space included, separate the words, and no empty
    // pieces are returned.
    EXPECT_EQ(splitAtWhitespace("  wi\u00A0fi\tmenu  bar "),
              (std::vector<std::string_view>{"wi", "fi", "menu", "bar"}));
    EXPECT_TRUE(splitAtWhitespace(" \u2003\n").empty());
    EXPECT_TRUE(containsWhitespace("a\u202Fb"));
    EXPECT_FALSE(containsWhitespace("a\u200Bb"));  // a zero-width space is a format character
    // isWhitespaceCharacter takes one whole character: CR LF is a single whitespace character,
    // while "x " is two characters and fails.
    EXPECT_TRUE(isWhitespaceCharacter("\r\n"));
    EXPECT_FALSE(isWhitespaceCharacter("x "));
}

TEST(UnicodeScalarTest, PropertiesAndIllFormedInput) {
    // Each ill-formed byte decodes to U+FFFD, and well-formed scalars around it are kept.
    EXPECT_EQ(scalars("a\xFF\u00E9"), (std::vector<char32_t>{U'a', 0xFFFD, 0xE9}));
    // A truncated multi-byte sequence gives one replacement scalar, not one per byte.
    EXPECT_EQ(scalars("\xE2\x82"), (std::vector<char32_t>{0xFFFD}));  // a cut-off sequence
    EXPECT_TRUE(isControl(U'\n'));
    EXPECT_FALSE(isControl(U'\u200D'));  // a format character
    EXPECT_TRUE(isLetter(U'ş'));
    EXPECT_FALSE(isLetter(U'3'));
    EXPECT_TRUE(isEmojiPresentation(U'\U0001F600'));
    EXPECT_FALSE(isEmojiPresentation(U'\u2764'));  // the heart needs a variation selector
    // Case mapping replaces ill-formed bytes as well, rather than passing them through.
    EXPECT_EQ(lowercased("A\xFF"), "a\uFFFD");
}

}  // namespace unicode_test
}  // namespace
}  // namespace ombrix::unicode
