/*
 * Checks PersonaliseNameRules, the rules for a custom name given to an app. clean turns typed text
 * into the stored form: it collapses whitespace, drops control characters and cuts at 40
 * characters as a person sees them. overflow and fittedPrefix decide how much of a too-long edit
 * is kept and where the caret goes. Smaller helpers are checked too: visible text, the last
 * visible character before a caret, colour emoji, character counts, the limit caption in the
 * current language and which owners may be given a name.
 */
#include "config/personalise_name_rules.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {
namespace {
namespace personalise_name_rules_test {

// Joins count copies of piece; a count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += piece;
    }
    return result;
}

TEST(PersonaliseNameRulesTest, CleanGivesTheStoredFormOfAName) {
    // Two code points that make one character, to show that counts are of characters, not code
    // points or bytes.
    const std::string skinToneWave = "\U0001F44B\U0001F3FD";
    struct Case {
        const char* name;
        std::string label;
        std::optional<std::string> expected;
    };
    // Any run of whitespace, including wide, non-breaking and line-separator spaces, becomes one
    // space and the ends are trimmed. Control characters vanish without a space, and a combining
    // mark on whitespace goes with it. For 39 x plus "  yz", collapsing gives 39 x, a space, "yz";
    // the first 40 characters end on that space, which is trimmed, leaving 39 x.
    const Case cases[] = {
        {"spaces around and between words", "  Mail   Client  ", "Mail Client"},
        {"tab and line feed between letters", "a\tb\nc", "a b c"},
        {"wide and non-breaking spaces", "\u3000a\u00a0\u2028b\u0085", "a b"},
        {"a control character joins its neighbours", "a\u0007b", "ab"},
        {"only spaces", "     ", std::nullopt},
        {"only tabs and control characters", "\t\u0007\u001b\n", std::nullopt},
        {"nothing", "", std::nullopt},
        {"format characters are visible", "a\u200bb", "a\u200bb"},
        {"41 letters keep their first 40", std::string(41, 'x'), std::string(40, 'x')},
        {"a cut that ends on a space drops it", std::string(39, 'x') + "  yz", std::string(39, 'x')},
        {"characters, not bytes, are counted", repeated(skinToneWave, 41), repeated(skinToneWave, 40)},
        {"a combining accent stays with its letter", repeated("e\u0301", 42), repeated("e\u0301", 40)},
        {"a space carrying a mark is whitespace", "a \u0301b", "a b"},
        {"spaces carrying marks at both ends", " \u0301b  \u0301", "b"},
        {"a mark after whitespace goes with it", "a\t\u0301b", "a b"},
        {"a mark after trailing whitespace goes with it", "a\t\u0301", "a"},
        {"a mark after whitespace and a control character goes with the whitespace", "a\n\u0007\u0301\u0302b",
         "a b"},
        {"a mark after a control character joins the letter", "a\u0007\u0301", "a\u0301"},
        {"a prefixed number sign before whitespace", "\u0600\tb", "\u0600 b"},
        {"a cut never ends on a mark after a space", std::string(39, 'x') + "\t\u0301y",
         std::string(39, 'x')},
        {"a flag counts once", repeated("\U0001F1F9\U0001F1F7", 40) + "!",
         repeated("\U0001F1F9\U0001F1F7", 40)},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> cleaned = PersonaliseNameRules::clean(c.label);
        EXPECT_EQ(cleaned, c.expected) << c.name;
        if (cleaned) {
            // Cleaning must be idempotent: a stored name run through clean again comes back
            // unchanged.
            EXPECT_EQ(PersonaliseNameRules::clean(*cleaned), cleaned) << c.name << ": cleaning twice";
        }
    }
}

TEST(PersonaliseNameRulesTest, VisibleTextIsAnythingButControlCharacters) {
    // Only control characters count as invisible here, so a space or a zero-width space is visible
    // text even though clean trims spaces.
    EXPECT_FALSE(PersonaliseNameRules::hasVisibleText("\u0007"));
    EXPECT_FALSE(PersonaliseNameRules::hasVisibleText("\r\n"));
    EXPECT_TRUE(PersonaliseNameRules::hasVisibleText("\u200b"));
    EXPECT_TRUE(PersonaliseNameRules::hasVisibleText("a"));
    EXPECT_TRUE(PersonaliseNameRules::hasVisibleText(" "));
}

TEST(PersonaliseNameRulesTest, CustomLabelShowsOnlyANameThatSaysSomethingElse) {
    // No name, a name of only whitespace, or one equal to the default gives nothing. The
    // comparison is case-sensitive, and a name that is shown comes back as given, surrounding
    // spaces included.
    EXPECT_EQ(PersonaliseNameRules::customLabel(std::nullopt, "Mail"), std::nullopt);
    EXPECT_EQ(PersonaliseNameRules::customLabel("  \n", "Mail"), std::nullopt);
    EXPECT_EQ(PersonaliseNameRules::customLabel("Mail", "Mail"), std::nullopt);
    EXPECT_EQ(PersonaliseNameRules::customLabel("mail", "Mail"), "mail");
    EXPECT_EQ(PersonaliseNameRules::customLabel(" Post ", "Mail"), " Post ");
}

TEST(PersonaliseNameRulesTest, CanPersonaliseOrdinaryAppsAndOnNewerMacOSUnlistableOwners) {
    const std::string own = "com.velmorn.ombrix";
    struct Case {
        const char* name;
        std::string id;
        std::optional<std::string> bundleID;
        bool allowlistable;
        bool below27;
        bool expected;
    };
    // Identifiers starting com.apple. are refused in any case, and so is the program's own id. A
    // com.apple. bundle identifier refuses even a path owner, and an empty id is always refused.
    // Path owners qualify only on 27 and only when not allowlistable, while ordinary apps qualify
    // on both.
    const Case cases[] = {
        {"an ordinary app below 27", "com.example.a", "com.example.a", true, true, true},
        {"an ordinary app on 27", "com.example.a", "com.example.a", true, false, true},
        {"a macOS process", "com.apple.controlcenter", "com.apple.controlcenter", true, true, false},
        {"a macOS process in another case, on 27", "COM.APPLE.ControlCenter", std::nullopt, false, false,
         false},
        {"the program itself", "COM.velmorn.OMBRIX", std::nullopt, true, true, false},
        {"the program itself, unlistable on 27", "com.velmorn.ombrix", std::nullopt, false, false, false},
        {"a path owner below 27", "path:/Users/a/Tool.app", std::nullopt, false, true, false},
        {"an unlistable path owner on 27", "path:/Users/a/Tool.app", std::nullopt, false, false, true},
        {"an allowlistable path owner on 27", "path:/Users/a/Tool.app", std::nullopt, true, false, false},
        {"a path owner of a macOS bundle on 27", "path:/x.app", "com.apple.Siri", false, false, false},
        {"an empty id on 27: it would share one override with every other", "", std::nullopt, false, false,
         false},
        {"an empty id with a bundle identifier", "", "com.example.a", false, false, false},
    };
    for (const Case& c : cases) {
        // Only the three fields the rules read are set; the rest of the Input keeps its defaults.
        AppHidingRows::Input input;
        input.id = c.id;
        input.bundleID = c.bundleID;
        input.isAllowlistable = c.allowlistable;
        EXPECT_EQ(PersonaliseNameRules::canPersonalise(input, own, c.below27), c.expected) << c.name;
    }
}

TEST(PersonaliseNameRulesTest, LastVisibleCharacterSkipsWhitespaceAndTakesTheOneBeforeTheCaret) {
    // One code point outside the basic plane, two UTF-16 units; the caret cases below count in
    // those units.
    const std::string grinning = "\U0001F600";
    struct Case {
        const char* name;
        std::string text;
        std::optional<int64_t> caret;
        std::optional<std::string> expected;
    };
    // A caret at 1 or 2 after the emoji still yields the emoji, and 3 reaches b. A caret of 0,
    // below the start, past the end, or with only whitespace before it falls back to the caretless
    // form.
    const Case cases[] = {
        {"trailing space and line feed", "ab \n", std::nullopt, "b"},
        {"only whitespace and control characters", " \t\u0007\n", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"caret after the first of two", "ab", 1, "a"},
        {"caret at the end", "ab", 2, "b"},
        {"caret 0: the plain form", "ab", 0, "b"},
        {"caret before the start: the plain form", "ab", -3, "b"},
        {"caret past the end: the plain form", "ab", 3, "b"},
        {"an emoji before the caret takes two units", grinning + "b", 2, grinning},
        {"inside the emoji's units it still starts before the caret", grinning + "b", 1, grinning},
        {"a unit after the emoji reaches the letter", grinning + "b", 3, "b"},
        {"nothing visible before the caret: the plain form", " ab", 1, "b"},
    };
    for (const Case& c : cases) {
        // Without a caret the one-argument overload is used, which takes the last visible
        // character of the whole text.
        const std::optional<std::string> found =
            c.caret ? PersonaliseNameRules::lastVisibleCharacter(c.text, *c.caret)
                    : PersonaliseNameRules::lastVisibleCharacter(c.text);
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST(PersonaliseNameRulesTest, TheLimitCaptionNamesTheLimitInTheLanguageShown) {
    EXPECT_EQ(PersonaliseNameRules::limitCaption(), "Names can have up to 40 characters.");
    // The language is process-wide state, so it is reset to English below for the tests that
    // follow.
    StringCatalog::setCurrentLanguage("tr");
    EXPECT_EQ(PersonaliseNameRules::limitCaption(), "Adlar en fazla 40 karakter olabilir.");
    StringCatalog::setCurrentLanguage("en");
}

TEST(PersonaliseNameRulesTest, ColourEmojiIsJudgedOnTheFirstCharacter) {
    struct Case {
        const char* name;
        std::string text;
        bool expected;
    };
    // A keycap sequence counts as colour emoji. The same base character counts neither alone nor
    // with the text selector, and only the first character is judged.
    const Case cases[] = {
        {"empty", "", false},
        {"keycap", "1\uFE0F\u20E3", true},
        {"text selector", "\u263A\uFE0E", false},
        {"no emoji presentation", "\u263A", false},
        {"emoji presentation", "\U0001F600", true},
        {"only the first character counts", "a\U0001F600", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PersonaliseNameRules::firstCharacterIsColourEmoji(c.text), c.expected) << c.name;
    }
}

TEST(PersonaliseNameRulesTest, CountIsTheLengthOfTheCollapsedForm) {
    const std::string skinToneWave = "\U0001F44B\U0001F3FD";
    struct Case {
        const char* name;
        std::string text;
        std::size_t expected;
    };
    // " a  b " collapses to "a b", three characters. Control characters add nothing, and a mark on
    // a space counts with the space.
    const Case cases[] = {
        {"inner whitespace counts once, the ends not at all", " a  b ", 3},
        {"emoji with skin tones", repeated(skinToneWave, 40), 40},
        {"a letter with a combining accent", "e\u0301", 1},
        {"control characters do not count", "a\u0007b", 2},
        {"a mark on a space goes with the space", "a \u0301b", 3},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PersonaliseNameRules::characterCount(c.text), c.expected) << c.name;
        // For each of these cases, the count equals the count of collapseWhitespace's output.
        EXPECT_EQ(PersonaliseNameRules::characterCount(c.text),
                  unicode::characterCount(PersonaliseNameRules::collapseWhitespace(c.text)))
            << c.name;
    }
}

TEST(PersonaliseNameRulesTest, OverflowKeepsWhatFitsAndPlacesTheCaret) {
    const std::string forty(40, 'x');
    const std::string flag = "\U0001F1EB\U0001F1F7";
    using Overflow = PersonaliseNameRules::Overflow;
    struct Case {
        const char* name;
        std::string kept;
        std::string typed;
        std::optional<Overflow> expected;
    };
    // The caret counts characters, not units: 20 flags put it at 20. Pasting 50 x between "ab" and
    // "c" keeps 37, since three characters are already kept, so the caret lands at 2 + 37 = 39.
    // Inserting a space between 20 x and 20 y would make 41, so it is refused with the caret at
    // 20. A kept text of 45 is cut to its fitted prefix of 40.
    const Case cases[] = {
        {"a 41st letter at the end is refused", forty, forty + "y", Overflow{forty, 40}},
        {"a 41st letter at the start is refused", forty, "y" + forty, Overflow{forty, 0}},
        {"exactly 40 stands", std::string(39, 'x'), forty, std::nullopt},
        {"a space after 40 stands", forty, forty + " ", std::nullopt},
        {"a letter after that space is refused", forty + " ", forty + " y", Overflow{forty + " ", 41}},
        {"long runs of spaces count once", "a", "a" + std::string(60, ' ') + "b", std::nullopt},
        {"a paste keeps the characters that fit", "abc", "ab" + std::string(50, 'x') + "c",
         Overflow{"ab" + std::string(37, 'x') + "c", 39}},
        {"a space before a kept tail is refused at the limit", std::string(20, 'x') + std::string(20, 'y'),
         std::string(20, 'x') + " " + std::string(20, 'y'),
         Overflow{std::string(20, 'x') + std::string(20, 'y'), 20}},
        {"flags count as one character each", repeated(flag, 40),
         repeated(flag, 20) + "e\u0301" + repeated(flag, 20), Overflow{repeated(flag, 40), 20}},
        {"a kept text already too long is cut to its fitted prefix", std::string(45, 'x'),
         std::string(46, 'x'), Overflow{forty, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PersonaliseNameRules::overflow(c.kept, c.typed), c.expected) << c.name;
    }
}

TEST(PersonaliseNameRulesTest, FittedPrefixCutsBeforeTheFirstCharacterPastTheLimit) {
    // The prefix keeps whitespace after the 40th character and cuts before the next visible one.
    // 40 x plus "  y" keeps both spaces and returns 42, a count of the uncollapsed prefix.
    EXPECT_EQ(PersonaliseNameRules::fittedPrefix(std::string(50, 'x')),
              std::make_pair(std::string(40, 'x'), 40UL));
    EXPECT_EQ(PersonaliseNameRules::fittedPrefix(std::string(40, 'x') + "  y"),
              std::make_pair(std::string(40, 'x') + "  ", 42UL));
    EXPECT_EQ(PersonaliseNameRules::fittedPrefix("ab"), std::make_pair(std::string("ab"), 2UL));
}

}  // namespace personalise_name_rules_test
}  // namespace
}  // namespace ombrix
