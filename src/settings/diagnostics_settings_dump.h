// The [Settings] section of the diagnostics report: every value the program stored itself under an "ox."
// key, one line each, in a fixed value format. Two keys whose values are long and personal (the known
// owners and the bar's order) print only their size.
//
// Texts are escaped as JSON strings are, and keys likewise, so one key is always one line of the
// report and a stored value cannot forge other lines. Pure; any thread.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/clock.h"
#include "runtime/property_list.h"

namespace ombrix {

// The keys whose values the dump prints only the size of.
const std::set<std::string>& summarizedSettingsKeys();

// The lines for the program's own defaults domain: the "ox." keys (case-sensitive) in plain string order,
// each "key = value text", or "key = (size text)" for a summarised key.
std::vector<std::string> diagnosticsSettingsLines(const PropertyListDictionary& domain);

// "(none)"; a text in double quotes; a date in ISO 8601 UTC to the second; "(12 bytes)"; "[1, \"a\"]";
// "{a: 1, b: true}" with the keys in order; "true"/"false"; a number in its shortest decimal form, a
// whole one without a fraction.
std::string diagnosticsValueText(const std::optional<PropertyListValue>& value);
// "N entries" for an array or dictionary (also "1 entries"), "N bytes" for data, "1 entry" for any other
// value, "0 entries" for none.
std::string diagnosticsCountText(const std::optional<PropertyListValue>& value);

// The text as the body of a JSON string: quotes, backslashes, control characters and the Unicode line
// breaks (U+0085, U+2028, U+2029) escaped; nothing else changes.
std::string diagnosticsEscaped(std::string_view text);
// "2026-01-15T09:00:00Z": the date in UTC to the second.
std::string diagnosticsDateText(Date date);

}  // namespace ombrix
