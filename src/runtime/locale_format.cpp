/*
 * Formats integers, percents and name lists as display text through ICU, for the current locale or
 * a given one. Each call builds a fresh ICU formatter. If ICU cannot supply one, a plain fallback
 * is returned instead.
 */
#include "runtime/locale_format.h"

#include <cmath>
#include <memory>

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "runtime/unicode.h"

namespace ombrix {

namespace {

using unicode::icuLocale;
using unicode::toIcu;
using unicode::toUtf8;

}  // namespace

std::string formatInteger(int64_t value) {
    return formatInteger(value, unicode::currentLocale());
}

std::string formatInteger(int64_t value, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icuLocale(locale), status));
    // No formatter is cached between calls. If creation fails, the result is ASCII digits from
    // std::to_string.
    if (U_FAILURE(status) || !format) {
        return std::to_string(value);
    }
    icu::UnicodeString out;
    format->format(static_cast<int64_t>(value), out);
    return toUtf8(out);
}

std::string formatPercent(double fraction) {
    return formatPercent(fraction, unicode::currentLocale());
}

std::string formatPercent(double fraction, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createPercentInstance(icuLocale(locale), status));
    // A NaN or infinite fraction always yields the empty text. A finite one falls back to
    // llround(fraction * 100) with a sign, so 0.625 gives llround(62.5) = 63, which is "63%".
    if (U_FAILURE(status) || !format || !std::isfinite(fraction)) {
        return std::isfinite(fraction) ? std::to_string(std::llround(fraction * 100)) + "%" : std::string();
    }
    // The percent formatter scales by 100 itself, so 0.5 is passed as is and shows as a whole
    // percent.
    format->setMaximumFractionDigits(0);
    icu::UnicodeString out;
    format->format(fraction, out);
    return toUtf8(out);
}

std::string formatList(const std::vector<std::string>& items) {
    return formatList(items, unicode::currentLocale());
}

std::string formatList(const std::vector<std::string>& items, std::string_view locale) {
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const std::string& item : items) {
        texts.push_back(toIcu(item));
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> format(icu::ListFormatter::createInstance(
        icuLocale(locale), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    icu::UnicodeString out;
    if (U_SUCCESS(status) && format) {
        format->format(texts.data(), static_cast<int32_t>(texts.size()), out, status);
    }
    // Reached when either creating or running the list formatter set a failure. Items are joined
    // with ", ", so {"A", "B"} gives "A, B".
    if (U_FAILURE(status) || !format) {
        std::string joined;
        for (const std::string& item : items) {
            joined += joined.empty() ? item : ", " + item;
        }
        return joined;
    }
    return toUtf8(out);
}

}  // namespace ombrix
