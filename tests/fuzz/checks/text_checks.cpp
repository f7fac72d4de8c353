// Texts: name cleaning, and the string catalog with its format markers.
#include <string>
#include <string_view>
#include <vector>

#include "config/personalise_name_rules.h"
#include "fuzz/checks/fuzz_checks.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix::fuzz {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t scalar = 0;
        // ASCII is a single byte with nothing more to check.
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because any two-byte form they start is overlong.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            scalar = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            scalar = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            scalar = lead & 0x07;
        } else {
            return false;
        }
        // i is below size() here, so the subtraction cannot wrap. A sequence cut off at the end of
        // the text is rejected.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits to the scalar value.
            scalar = (scalar << 6) | (next & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // Rejects overlong forms, values above U+10FFFF, and surrogates. E0 80 80 decodes to 0,
        // below 0x800; F4 90 80 80 gives 0x110000; ED A0 80 gives U+D800.
        if (scalar < smallest || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

Problem checkNameCleaning(Bytes bytes) {
    return guarded([&]() -> Problem {
        const std::string text(bytes.begin(), bytes.end());
        // clean runs even on invalid UTF-8, so an exception from it is still caught. The
        // properties below are only checked for valid input that clean accepted.
        const std::optional<std::string> cleaned = PersonaliseNameRules::clean(text);
        if (!isValidUtf8(text) || !cleaned) {
            return std::nullopt;
        }
        if (cleaned->empty()) {
            return "a cleaned name is empty instead of none";
        }
        if (unicode::characterCount(*cleaned) > PersonaliseNameRules::maxCharacters) {
            return "a cleaned name is longer than the most characters a name may have";
        }
        // Both sides are optionals, so cleaning a cleaned name must neither change it nor reject
        // it.
        if (PersonaliseNameRules::clean(*cleaned) != cleaned) {
            return "cleaning a cleaned name changes it";
        }
        return std::nullopt;
    });
}

// The bytes are a catalog file; its texts are looked up in every language and filled with arguments of
// every kind, and, when they are no catalog, the bytes are a format themselves.
Problem checkStringCatalog(Bytes bytes) {
    return guarded([&]() -> Problem {
        const std::string text(bytes.begin(), bytes.end());
        // One argument of each kind. The last is text that itself looks like a format marker.
        const std::vector<FormatArgument> arguments = {std::string("x"), int64_t{-7}, 2.5, std::string("%@")};
        const std::optional<StringCatalog> catalog = StringCatalog::parse(text);
        std::vector<std::string> formats;
        if (catalog) {
            for (const std::string& key : catalog->keys()) {
                // Each key's text in these languages becomes a format to fill below.
                for (const char* language : {"en", "tr", "tr_TR", "de"}) {
                    formats.push_back(catalog->text(key, language));
                }
                // A language the input gives no text for this key (any name it uses is lengthened).
                std::string absent = "zz";
                // Lengthens "zz" until the catalog has no text for the key in that language. This
                // guarantees the lookup below misses.
                while (catalog->contains(key, absent)) {
                    absent += 'z';
                }
                if (catalog->text(key, absent) != catalog->text(key, "en")) {
                    return "a language without a text does not fall back to English";
                }
            }
        } else {
            formats.push_back(text);
        }
        for (const std::string& format : formats) {
            // The results of these three calls are not checked. Any exception they throw is
            // reported by guarded.
            formatText(format, arguments);
            formatText(format, {});
            formatText(format, arguments, "tr");
            // Text with no percent sign must come back unchanged when filled.
            if (format.find('%') == std::string::npos && formatText(format, arguments) != format) {
                return "a text without format markers changes when it is filled";
            }
        }
        return std::nullopt;
    });
}

}  // namespace ombrix::fuzz
