#include "config/personalise_name_rules.h"

#include <algorithm>
#include <vector>

#include "runtime/unicode.h"

namespace ombrix::PersonaliseNameRules {

namespace {

constexpr std::string_view kSpace = " ";

// Whitespace only when every scalar is: a space carrying a combining mark is how a mark is shown on its
// own, and the space a collapse puts before a mark becomes such a character, so it has to stay visible
// text for a cleaned name to clean to itself.
bool isWhitespaceOnly(std::string_view character) {
    const std::vector<char32_t> scalars = unicode::scalars(character);
    return !scalars.empty() && std::all_of(scalars.begin(), scalars.end(), unicode::isWhitespace);
}

}  // namespace

bool hasVisibleText(std::string_view character) {
    const std::vector<char32_t> scalars = unicode::scalars(character);
    return std::any_of(scalars.begin(), scalars.end(), [](char32_t s) { return !unicode::isControl(s); });
}

std::string collapseWhitespace(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (std::string_view character : unicode::characters(text)) {
        if (isWhitespaceOnly(character)) {
            // Leading whitespace never produces a space.
            pendingSpace = !result.empty();
        } else if (hasVisibleText(character)) {
            if (pendingSpace) {
                result += kSpace;
                pendingSpace = false;
            }
            result += character;
        }
    }
    return result;
}

std::optional<std::string> clean(std::string_view text) {
    const std::string collapsed = collapseWhitespace(text);
    std::string_view kept = unicode::characterPrefix(collapsed, maxCharacters);
    // Only a space that the cut left at the end can stand there.
    if (!kept.empty()) {
        const std::vector<std::string_view> characters = unicode::characters(kept);
        if (characters.back() == kSpace) {
            kept.remove_suffix(kSpace.size());
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return std::string(kept);
}

}  // namespace ombrix::PersonaliseNameRules
