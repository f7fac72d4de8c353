/*
 * Unicode helpers for UTF-8 text, built on ICU. Scalar-level scans go through `forEachScalar`,
 * which reports each scalar with its byte range and turns ill-formed bytes into U+FFFD. Character
 * (grapheme) operations go through `characterBoundaries`, which skips ICU for ASCII text. The
 * break iterator and collators are cached per thread, and functions called without a locale use
 * the runtime's locale through `currentLocale`. When ICU cannot build or run a collator, collation
 * searches fall back to `containsFolded` and comparisons to `canonicalCompare`.
 */
#include "runtime/unicode.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "runtime/runtime.h"

namespace ombrix::unicode {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// ICU indexes with 32-bit integers; longer texts are read up to this many bytes.
int32_t clampedLength(std::string_view text) {
    // Example: a text of three billion bytes reports INT32_MAX, so every caller ignores the bytes
    // past that.
    return text.size() > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(text.size());
}

// Calls `visit(scalar, start, end)` for every scalar with its byte range; stops when it returns false.
template <typename Visit>
void forEachScalar(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = clampedLength(text);
    int32_t at = 0;
    while (at < length) {
        int32_t start = at;
        UChar32 scalar = 0;
        // U8_NEXT moves `at` past one sequence, or past the ill-formed bytes, and sets `scalar`
        // negative when the input is ill-formed.
        U8_NEXT(bytes, at, length, scalar);
        char32_t value = scalar < 0 ? kReplacementCharacter : static_cast<char32_t>(scalar);
        if (!visit(value, static_cast<std::size_t>(start), static_cast<std::size_t>(at))) {
            return;
        }
    }
}

std::optional<char32_t> firstScalar(std::string_view text) {
    std::optional<char32_t> first;
    forEachScalar(text, [&](char32_t scalar, std::size_t, std::size_t) {
        first = scalar;
        // Returning false stops after the first scalar; empty text leaves `first` empty.
        return false;
    });
    return first;
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        // A byte with the high bit set belongs to a multi-byte sequence or is invalid. Empty text
        // counts as ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::weak_ordering orderingOf(int comparison) {
    if (comparison < 0) {
        return std::weak_ordering::less;
    }
    return comparison > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

// ---- per-thread ICU objects (ICU's iterators and collators are not shared across threads) ----

icu::BreakIterator* characterIterator() {
    // Built once per thread on first use. If ICU fails, the pointer stays null for that thread and
    // callers fall back.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// The byte offsets of every character boundary of `text`, from 0 to its size; stops after `limit`
// characters.
std::vector<std::size_t> characterBoundaries(std::string_view text, std::size_t limit = SIZE_MAX) {
    // Starting with 0 means n characters give n+1 offsets. Empty text or a zero limit returns just
    // {0}.
    std::vector<std::size_t> boundaries{0};
    if (text.empty() || limit == 0) {
        return boundaries;
    }
    if (isAscii(text)) {
        // Plain ASCII is one character per byte, except that CR LF is one: no need to ask ICU.
        boundaries.reserve(std::min(text.size(), limit) + 1);
        // Stops once limit+1 offsets exist, that is, after `limit` characters.
        for (std::size_t end = 1; end <= text.size() && boundaries.size() <= limit; ++end) {
            // Example: "a\r\nb" skips end 2 and gives 0, 1, 3, 4, which is three characters.
            if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n') {
                continue;
            }
            boundaries.push_back(end);
        }
        return boundaries;
    }
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the UTF-8 bytes in place. It is closed below whether or not segmentation
    // worked.
    UText* utext = iterator ? utext_openUTF8(nullptr, text.data(), clampedLength(text), &status) : nullptr;
    if (utext != nullptr && U_SUCCESS(status)) {
        iterator->setText(utext, status);
    }
    if (utext == nullptr || U_FAILURE(status)) {
        // Without segmentation data every scalar stands alone.
        forEachScalar(text, [&](char32_t, std::size_t, std::size_t end) {
            boundaries.push_back(end);
            // Returning false once limit+1 offsets exist ends the scan, as in the ASCII branch.
            return boundaries.size() <= limit;
        });
    } else {
        // next() reports each boundary after 0, up to and including the end of the text.
        for (int32_t next = iterator->next(); next != icu::BreakIterator::DONE; next = iterator->next()) {
            boundaries.push_back(static_cast<std::size_t>(next));
            if (boundaries.size() > limit) {
                break;
            }
        }
    }
    if (utext != nullptr) {
        utext_close(utext);
    }
    return boundaries;
}

// Each use gets its own cached collator for each locale, so their strength and attribute settings
// never mix.
enum class CollatorUse { sorting, containsIgnoringCaseAndDiacritics, containsIgnoringCase };

icu::RuleBasedCollator* collator(CollatorUse use, std::string_view locale) {
    // Keyed by use and locale. A failed creation is cached as null, so this thread never retries
    // it.
    thread_local std::map<std::pair<CollatorUse, std::string>, std::unique_ptr<icu::Collator>> cache;
    auto key = std::make_pair(use, std::string(locale));
    auto found = cache.find(key);
    if (found == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icuLocale(locale), status));
        if (U_FAILURE(status)) {
            made.reset();
        } else {
            switch (use) {
                case CollatorUse::sorting:
                    // Numeric collation orders runs of digits by value, so "file2" sorts before
                    // "file10".
                    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
                    break;
                case CollatorUse::containsIgnoringCaseAndDiacritics:
                    // Primary strength ignores both case and diacritics; secondary strength,
                    // below, ignores only case.
                    made->setStrength(icu::Collator::PRIMARY);
                    break;
                case CollatorUse::containsIgnoringCase:
                    made->setStrength(icu::Collator::SECONDARY);
                    break;
            }
            if (U_FAILURE(status)) {
                made.reset();
            }
        }
        found = cache.emplace(std::move(key), std::move(made)).first;
    }
    // Null when creation failed or the collator is not rule-based; callers then use their
    // fallbacks.
    return dynamic_cast<icu::RuleBasedCollator*>(found->second.get());
}

bool collatedContains(std::string_view haystack, std::string_view needle, CollatorUse use,
                      std::string_view locale) {
    // An empty needle or haystack is never contained, as in `containsFolded` for an empty needle.
    if (needle.empty() || haystack.empty()) {
        return false;
    }
    icu::RuleBasedCollator* rules = collator(use, locale);
    if (rules == nullptr) {
        return containsFolded(haystack, needle);
    }
    UErrorCode status = U_ZERO_ERROR;
    // The search matches at the collator's strength, so a match may differ from the needle in case
    // or, at primary strength, in marks.
    icu::StringSearch search(toIcu(needle), toIcu(haystack), rules, nullptr, status);
    if (U_FAILURE(status)) {
        return containsFolded(haystack, needle);
    }
    int32_t match = search.first(status);
    // Only the first match is needed. An error during the search counts as no match.
    return U_SUCCESS(status) && match != USEARCH_DONE;
}

const icu::Normalizer2* normalizer(bool composed) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance =
        composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    // Null when ICU cannot load normalization data; `normalized` then returns its input unchanged.
    return U_SUCCESS(status) ? instance : nullptr;
}

icu::UnicodeString normalized(const icu::UnicodeString& text, bool composed) {
    const icu::Normalizer2* instance = normalizer(composed);
    if (instance == nullptr) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = instance->normalize(text, status);
    return U_SUCCESS(status) ? out : text;
}

// Full-width and half-width forms become their ordinary forms; nothing else changes.
icu::UnicodeString withOrdinaryWidths(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatibility = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) {
        return text;
    }
    icu::UnicodeString out;
    for (int32_t at = 0; at < text.length();) {
        UChar32 scalar = text.char32At(at);
        // U16_LENGTH steps over both halves of a surrogate pair.
        at += U16_LENGTH(scalar);
        auto kind = static_cast<UDecompositionType>(u_getIntPropertyValue(scalar, UCHAR_DECOMPOSITION_TYPE));
        icu::UnicodeString ordinary;
        // Only wide and narrow decompositions are applied; every other compatibility decomposition
        // is left alone.
        if ((kind == U_DT_WIDE || kind == U_DT_NARROW) && compatibility->getDecomposition(scalar, ordinary)) {
            out.append(ordinary);
        } else {
            out.append(scalar);
        }
    }
    return out;
}

icu::UnicodeString withoutNonspacingMarks(const icu::UnicodeString& text) {
    icu::UnicodeString out;
    for (int32_t at = 0; at < text.length();) {
        UChar32 scalar = text.char32At(at);
        at += U16_LENGTH(scalar);
        // Applied to decomposed text, so NFD "é" becomes a plain "e".
        if (u_charType(scalar) != U_NON_SPACING_MARK) {
            out.append(scalar);
        }
    }
    return out;
}

}  // namespace

icu::UnicodeString toIcu(std::string_view text) {
    // Ill-formed UTF-8 becomes U+FFFD, and text past INT32_MAX bytes is cut off.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), clampedLength(text)));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::Locale icuLocale(std::string_view locale) {
    // Copied into a std::string to get the terminating NUL that ICU's C-string constructor needs.
    return icu::Locale(std::string(locale).c_str());
}

// ---- locale ----

std::string currentLocale() {
    // Comparisons may run after the runtime went away (at exit): they compare as English.
    const Runtime* runtime = Runtime::currentOrNull();
    return runtime != nullptr ? runtime->locale() : std::string(kDefaultLocale);
}

// ---- scalars ----

std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> out;
    // One slot per byte is always enough, since every scalar takes at least one byte.
    out.reserve(text.size());
    forEachScalar(text, [&](char32_t scalar, std::size_t, std::size_t) {
        out.push_back(scalar);
        return true;
    });
    return out;
}

bool isWhitespace(char32_t scalar) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE);
}

bool isNumeric(char32_t scalar) {
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<int> decimalValue(char32_t scalar) {
    auto value = static_cast<UChar32>(scalar);
    // Only scalars of decimal numeric type count; digit-type and numeric-type scalars give none.
    if (u_getIntPropertyValue(value, UCHAR_NUMERIC_TYPE) != U_NT_DECIMAL) {
        return std::nullopt;
    }
    int32_t digit = u_charDigitValue(value);
    return digit >= 0 && digit <= 9 ? std::optional<int>(digit) : std::nullopt;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // -1 marks any byte that is not a hex digit.
    return -1;
}

bool isControl(char32_t scalar) {
    return u_charType(static_cast<UChar32>(scalar)) == U_CONTROL_CHAR;
}

bool isLetter(char32_t scalar) {
    return u_isalpha(static_cast<UChar32>(scalar));
}

bool isEmojiPresentation(char32_t scalar) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI_PRESENTATION);
}

// ---- characters ----

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::size_t> boundaries = characterBoundaries(text);
    std::vector<std::string_view> out;
    // Cannot underflow, because `characterBoundaries` always returns at least {0}; empty text
    // gives no pieces.
    out.reserve(boundaries.size() - 1);
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
        out.push_back(text.substr(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    }
    return out;
}

std::size_t characterCount(std::string_view text) {
    // Plain ASCII is one character per byte, except that CR LF is one.
    if (isAscii(text)) {
        std::size_t count = text.size();
        // Each CR LF pair joins two bytes into one character, so "\r\n\r\n" counts 2.
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i - 1] == '\r' && text[i] == '\n') {
                --count;
            }
        }
        return count;
    }
    return characterBoundaries(text).size() - 1;
}

std::string_view characterPrefix(std::string_view text, std::size_t count) {
    std::vector<std::size_t> boundaries = characterBoundaries(text, count);
    // Text with fewer than `count` characters is returned whole. Example: count 2 on "abc" gives
    // boundaries 0, 1, 2 and ends at 2; count 0 gives an empty view.
    std::size_t end = boundaries.size() > count ? boundaries[count] : boundaries.back();
    return text.substr(0, end);
}

bool isNumber(std::string_view character) {
    std::optional<char32_t> first = firstScalar(character);
    // Only the first scalar decides, so a digit followed by a combining mark still counts as a
    // number.
    return first && isNumeric(*first);
}

bool isWhitespaceCharacter(std::string_view character) {
    std::optional<char32_t> first = firstScalar(character);
    return first && isWhitespace(*first);
}

// ---- whitespace ----

std::string_view trimmingWhitespace(std::string_view text) {
    std::optional<std::size_t> start;
    std::size_t end = 0;
    // `end` follows the end of the last non-whitespace scalar. Empty or all-whitespace text leaves
    // `start` unset and gives an empty view.
    forEachScalar(text, [&](char32_t scalar, std::size_t from, std::size_t to) {
        if (!isWhitespace(scalar)) {
            if (!start) {
                start = from;
            }
            end = to;
        }
        return true;
    });
    return start ? text.substr(*start, end - *start) : std::string_view();
}

std::vector<std::string_view> splitAtWhitespace(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::optional<std::size_t> pieceStart;
    // A piece opens at a non-whitespace scalar and closes at the next whitespace scalar, so runs
    // of whitespace produce no empty pieces.
    forEachScalar(text, [&](char32_t scalar, std::size_t from, std::size_t) {
        if (isWhitespace(scalar)) {
            if (pieceStart) {
                pieces.push_back(text.substr(*pieceStart, from - *pieceStart));
                pieceStart.reset();
            }
        } else if (!pieceStart) {
            pieceStart = from;
        }
        return true;
    });
    if (pieceStart) {
        // A piece that runs to the end of the text is closed here.
        pieces.push_back(text.substr(*pieceStart));
    }
    return pieces;
}

bool containsWhitespace(std::string_view text) {
    bool found = false;
    forEachScalar(text, [&](char32_t scalar, std::size_t, std::size_t) {
        // Stops at the first whitespace scalar. Empty text gives false.
        found = isWhitespace(scalar);
        return !found;
    });
    return found;
}

// ---- letter case ----

std::string lowercased(std::string_view text) {
    // ASCII fast path. Any other text is lowercased with root-locale rules.
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    return toUtf8(toIcu(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    return toUtf8(toIcu(text).toUpper(icu::Locale::getRoot()));
}

std::string lowercased(std::string_view text, std::string_view locale) {
    return toUtf8(toIcu(text).toLower(icuLocale(locale)));
}

std::string uppercased(std::string_view text, std::string_view locale) {
    return toUtf8(toIcu(text).toUpper(icuLocale(locale)));
}

std::string uppercasingFirstCharacter(std::string_view text, std::string_view locale) {
    // Uppercases the first grapheme, so a letter with combining marks is handled as one unit.
    // Empty text gives an empty result.
    std::string_view first = characterPrefix(text, 1);
    return uppercased(first, locale) + std::string(text.substr(first.size()));
}

std::string caseFolded(std::string_view text) {
    return toUtf8(toIcu(text).foldCase(U_FOLD_CASE_DEFAULT));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Compares root-locale lowercase forms, not case-folded ones.
    return lowercased(a) == lowercased(b);
}

std::weak_ordering caseInsensitiveCompare(std::string_view a, std::string_view b) {
    // Compares the case-folded texts in code point order rather than UTF-16 unit order.
    return orderingOf(toIcu(a).caseCompare(toIcu(b), U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER));
}

// ---- folding and containment ----

std::string folded(std::string_view text) {
    // Widths first, so a full-width capital also loses its case; marks go after decomposition, which
    // turns "İ" into "I" plus a combining dot that case folding keeps.
    icu::UnicodeString value = withOrdinaryWidths(normalized(toIcu(text), false));
    value.foldCase(U_FOLD_CASE_DEFAULT);
    // The second NFD decomposes anything that case folding produced, so its marks can be dropped;
    // the final NFC recomposes what is left.
    value = withoutNonspacingMarks(normalized(value, false));
    return toUtf8(normalized(value, true));
}

bool containsFolded(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return false;
    }
    // Both sides are folded the same way, so "É" is found in "cafe" through "e".
    return folded(haystack).find(folded(needle)) != std::string::npos;
}

bool localizedStandardContains(std::string_view haystack, std::string_view needle) {
    return localizedStandardContains(haystack, needle, currentLocale());
}

bool localizedStandardContains(std::string_view haystack, std::string_view needle, std::string_view locale) {
    return collatedContains(haystack, needle, CollatorUse::containsIgnoringCaseAndDiacritics, locale);
}

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle) {
    return localizedCaseInsensitiveContains(haystack, needle, currentLocale());
}

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle,
                                      std::string_view locale) {
    return collatedContains(haystack, needle, CollatorUse::containsIgnoringCase, locale);
}

// ---- ordering ----

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) {
    return localizedStandardCompare(a, b, currentLocale());
}

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b, std::string_view locale) {
    icu::RuleBasedCollator* rules = collator(CollatorUse::sorting, locale);
    if (rules == nullptr) {
        // Without a collator, the order is canonical scalar order of the NFC forms.
        return canonicalCompare(a, b);
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = rules->compareUTF8(icu::StringPiece(a.data(), clampedLength(a)),
                                                 icu::StringPiece(b.data(), clampedLength(b)), status);
    if (U_FAILURE(status)) {
        return canonicalCompare(a, b);
    }
    return orderingOf(result);
}

std::weak_ordering canonicalCompare(std::string_view a, std::string_view b) {
    // UTF-8 byte order is scalar order, so composed forms compare as bytes.
    if (isAscii(a) && isAscii(b)) {
        // For ASCII, byte order equals scalar order and normalization changes nothing.
        return orderingOf(a.compare(b));
    }
    // Texts that differ only in composition compare equivalent, such as a precomposed "é" and "e"
    // followed by a combining acute.
    return orderingOf(nfc(a).compare(nfc(b)));
}

// ---- normalisation ----

std::string nfc(std::string_view text) {
    return toUtf8(normalized(toIcu(text), true));
}

std::string nfd(std::string_view text) {
    return toUtf8(normalized(toIcu(text), false));
}

}  // namespace ombrix::unicode
