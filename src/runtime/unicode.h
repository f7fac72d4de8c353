// Unicode text rules over ICU: characters, whitespace, numbers, letter case, folding, normalisation and
// the comparisons people see in sorted and searched names.
//
// Everything here takes and returns UTF-8. Ill-formed bytes read as U+FFFD and never fail a call; no
// function throws. Functions that hand back `std::string_view` give slices of their argument, so the
// argument must outlive the result.
//
// Words used below, as a person sees text:
// - a scalar is one Unicode code point;
// - a character is an extended grapheme cluster: "é" written as e plus a combining accent, a flag, or an
//   emoji with a skin tone is one character. Counting and cutting are in characters unless a name says
//   scalars;
// - whitespace is the Unicode White_Space property (spaces of every width, tab, the line breaks, U+0085,
//   U+2028, U+2029, U+3000), which is also what "whitespace and newlines" means.
//
// Locale: functions without a locale are the same in every language. The locale-aware comparisons use
// `currentLocale()` unless given one; locales are ICU identifiers ("en", "tr", "tr_TR", "sv").
//
// Thread-safe: ICU objects are cached per thread.
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

// ICU's own types, declared only, so that this header does not bring ICU's headers to every user.
U_NAMESPACE_BEGIN
class Locale;
class UnicodeString;
U_NAMESPACE_END

namespace ombrix::unicode {

// ---- locale ----

// The locale of the sorting and searching comparisons: the person's region settings, which need not be
// the language the texts are shown in. The current runtime's (`Runtime::locale`), "en" without one.
// Thread-safe.
inline constexpr const char* kDefaultLocale = "en";
std::string currentLocale();

// ---- scalars ----

std::vector<char32_t> scalars(std::string_view text);
bool isWhitespace(char32_t scalar);
// Any numeric type (decimal digits of every script, "⅚", "Ⅻ", "㊈"): Swift's `Character.isNumber`.
bool isNumeric(char32_t scalar);
// The value 0 to 9 of a scalar whose numeric type is Decimal ("٣" gives 3, "³" and "⅚" give none).
std::optional<int> decimalValue(char32_t scalar);
// The value of one ASCII hexadecimal digit in either case, as in "%2F" or a UUID's text; -1 for any
// other character.
int hexDigitValue(char c);
// General category Cc.
bool isControl(char32_t scalar);
// General category L (letters of every script).
bool isLetter(char32_t scalar);
// The Emoji_Presentation property: shown as a colour emoji without a variation selector.
bool isEmojiPresentation(char32_t scalar);

// ---- characters ----

// The characters of `text`, in order, as slices of it.
std::vector<std::string_view> characters(std::string_view text);
// Swift's `String.count`.
std::size_t characterCount(std::string_view text);
// The first `count` characters (all of them when there are fewer).
std::string_view characterPrefix(std::string_view text, std::size_t count);
// Whether the first scalar of `character` is numeric; false for the empty text.
bool isNumber(std::string_view character);
// Whether the first scalar of `character` is whitespace; false for the empty text.
bool isWhitespaceCharacter(std::string_view character);

// ---- whitespace ----

// Without leading and trailing whitespace.
std::string_view trimmingWhitespace(std::string_view text);
// The pieces between runs of whitespace; empty pieces are dropped, so a text of only whitespace has none.
std::vector<std::string_view> splitAtWhitespace(std::string_view text);
bool containsWhitespace(std::string_view text);

// ---- letter case ----

// Unicode default case mapping, the same in every locale ("I" gives "i"): for identifiers.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// The case mapping of `locale`: in Turkish ("tr") "I" lowers to "ı" and "i" uppers to "İ".
std::string lowercased(std::string_view text, std::string_view locale);
std::string uppercased(std::string_view text, std::string_view locale);
// The first character upper-cased in `locale`, the rest as it is.
std::string uppercasingFirstCharacter(std::string_view text, std::string_view locale);
// Unicode default case folding ("Straße" gives "strasse"), for comparing without case.
std::string caseFolded(std::string_view text);
// Equal once both are lower-cased without a locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Without case, without a locale, in scalar order otherwise: Swift's `caseInsensitiveCompare`.
std::weak_ordering caseInsensitiveCompare(std::string_view a, std::string_view b);

// ---- folding and containment ----

// Folded for comparison without case, diacritics and character width, with no locale, so the result is
// the same in every language: "İ" and "I" give "i", "ç" gives "c", a full-width "Ｐ" gives "p". The
// dotless "ı" stays as it is (it is a letter of its own, not an "i" with a mark). Composed (NFC).
std::string folded(std::string_view text);
// Whether `needle` is in `haystack` once both are `folded`; false for an empty needle.
bool containsFolded(std::string_view haystack, std::string_view needle);
// Locale-aware containment that ignores case and diacritics (Foundation's
// `localizedStandardContains`); false for an empty needle. What counts as a diacritic is the locale's
// choice: in Turkish "i" and "ı" differ, in Swedish "a" and "å" do.
bool localizedStandardContains(std::string_view haystack, std::string_view needle);
bool localizedStandardContains(std::string_view haystack, std::string_view needle, std::string_view locale);
// Locale-aware containment that ignores case only (`localizedCaseInsensitiveContains`).
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle);
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle,
                                      std::string_view locale);

// ---- ordering ----

// The order the Finder gives names: by the locale's collation, with runs of digits compared by value
// ("Item 2" before "Item 10"); case and width only break ties, so two names are equivalent only when
// they are the same text up to normalisation.
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b);
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b, std::string_view locale);
// Plain text order: scalar order after canonical composition, so a composed and a decomposed "é" are
// equal. For identifiers and keys this is byte order.
std::weak_ordering canonicalCompare(std::string_view a, std::string_view b);

// ---- normalisation ----

std::string nfc(std::string_view text);
std::string nfd(std::string_view text);

// ---- ICU bridges, for the runtime's other users of ICU (formatting, the string catalog) ----

// The ICU locale of an identifier ("en", "tr_TR").
icu::Locale icuLocale(std::string_view locale);
// UTF-8 to ICU's text; ill-formed bytes read as U+FFFD.
icu::UnicodeString toIcu(std::string_view text);
// ICU's text to UTF-8.
std::string toUtf8(const icu::UnicodeString& text);

}  // namespace ombrix::unicode
