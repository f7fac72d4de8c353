/*
 * Builds the version values from the main bundle and derives the early-access flag from the
 * leading number of the short version.
 */
#include "app/app_version.h"

#include <limits>

#include "platform/bundle.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

constexpr const char* kUnknownVersion = "0";

// An empty or all-blank string yields an empty view; otherwise both ends are cut, so " 1.2\t"
// becomes "1.2".
std::string_view trimmingSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

AppVersion AppVersion::of(const BundleInfo& mainBundle) {
    AppVersion values;
    values.version = mainBundle.shortVersion().value_or(kUnknownVersion);
    values.build = mainBundle.version().value_or(kUnknownVersion);
    return values;
}

// True only when a leading number parses and is 0: "0.9" is early access, "1.0" is not, and "beta"
// (no number) is not.
bool AppVersion::isEarlyAccess() const {
    const auto major = leadingVersionNumber(version);
    return major && *major == 0;
}

std::optional<int64_t> leadingVersionNumber(std::string_view version) {
    const std::string_view trimmed = trimmingSpacesAndTabs(version);
    const std::string_view piece = trimmed.substr(0, trimmed.find('.'));
    std::string_view prefix;
    // Grows the prefix one whole character at a time, so it ends just after the last numeric
    // character of the unbroken leading run; for "12a" the prefix is "12".
    for (std::string_view character : unicode::characters(piece)) {
        if (!unicode::isNumber(character)) {
            break;
        }
        prefix =
            piece.substr(0, static_cast<std::size_t>(character.data() - piece.data()) + character.size());
    }
    if (prefix.empty()) {
        return std::nullopt;
    }
    // Only ASCII digits parse as a decimal integer; other numeric characters leave it absent.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (char c : prefix) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // Checks that value * 10 + digit stays within int64_t before computing it, so an overlong
        // number gives none instead of overflowing.
        if (value > (kMax - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace ombrix
