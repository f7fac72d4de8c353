// Numbers and lists written the way a locale writes them, for texts a person reads.
//
// The locale is `unicode::currentLocale()` unless one is given (an ICU identifier such as "en" or "tr").
// These are display texts only: never parse them back, and never use them for logs or stored values,
// which stay in fixed English forms. Nothing here fails: without the locale's data the result falls back
// to plain digits and comma-separated names. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

// An integer with the locale's digits and grouping ("1,234" in English, "1.234" in Turkish).
std::string formatInteger(int64_t value);
std::string formatInteger(int64_t value, std::string_view locale);

// A fraction as a percent with no fraction digits, rounded ("62%" in English, "%62" in Turkish).
std::string formatPercent(double fraction);
std::string formatPercent(double fraction, std::string_view locale);

// Names joined as one list in the locale's conjunction style, standard width ("A, B, and C" in English,
// "A, B ve C" in Turkish). An empty list gives the empty text.
std::string formatList(const std::vector<std::string>& items);
std::string formatList(const std::vector<std::string>& items, std::string_view locale);

}  // namespace ombrix
