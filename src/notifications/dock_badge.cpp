#include "notifications/dock_badge.h"

#include <algorithm>
#include <array>
#include <vector>

#include "runtime/unicode.h"

namespace ombrix {

namespace {

constexpr char32_t kPlus = U'+';
constexpr char32_t kFullwidthPlus = U'\uFF0B';

// Thousands separators of the locales a Dock label may be written in: comma, full stop, space,
// apostrophe, no-break space, narrow no-break space, the Arabic thousands separator and the typographic
// apostrophe.
constexpr std::array<char32_t, 8> kGroupingMarks = {U',',      U'.',      U' ',      U'\'',
                                                    U'\u00A0', U'\u202F', U'\u066C', U'\u2019'};

// The Dock never shows more than seven digits; a longer number is shown as this, at least.
constexpr int kMostSignificantDigits = 7;
constexpr int64_t kLargestCount = 9'999'999;

}  // namespace

std::optional<DockBadge> DockBadge::fromLabel(std::optional<std::string_view> label) {
    if (!label)
        return std::nullopt;
    auto text = unicode::scalars(unicode::trimmingWhitespace(*label));
    if (text.empty())
        return std::nullopt;

    bool endsInPlus = false;
    if (text.back() == kPlus || text.back() == kFullwidthPlus) {
        text.pop_back();
        endsInPlus = true;
    }
    std::erase_if(text, [](char32_t scalar) {
        return std::find(kGroupingMarks.begin(), kGroupingMarks.end(), scalar) != kGroupingMarks.end();
    });

    std::vector<int> digits;
    digits.reserve(text.size());
    for (char32_t scalar : text) {
        const auto digit = unicode::decimalValue(scalar);
        if (!digit)
            return DockBadge{};  // not a number: a badge without a count, whatever its last sign
        if (digits.empty() && *digit == 0)
            continue;  // leading zeros
        digits.push_back(*digit);
    }
    if (text.empty())
        return DockBadge{};

    if (digits.empty())  // only zeros: nothing to signal, unless a plus sign made it a label of its own
        return endsInPlus ? std::optional<DockBadge>(DockBadge{}) : std::nullopt;
    if (static_cast<int>(digits.size()) > kMostSignificantDigits)
        return DockBadge{kLargestCount, true};
    int64_t count = 0;
    for (int digit : digits)
        count = count * 10 + digit;
    return DockBadge{count, endsInPlus};
}

std::optional<int64_t> DockBadge::orderKey() const {
    if (!count)
        return std::nullopt;
    return *count * 2 + (isAtLeast ? 1 : 0);
}

}  // namespace ombrix
