#include "config/personalise_name_rules.h"

#include <algorithm>
#include <vector>

#include "runtime/unicode.h"

namespace ombrix::PersonaliseNameRules {

namespace {

constexpr std::string_view kSpace = " ";

// Whether `character` would become part of a space put before it: a combining mark (or a joiner) that
// followed whitespace of its own. The collapse counts it with that whitespace, since the space it would
// join is a whitespace character, and collapsing again would drop the two together.
bool joinsASpace(std::string_view character) {
    const std::string spaced = std::string(kSpace) + std::string(character);
    return unicode::characters(spaced).front().size() > kSpace.size();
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
    // Since the last whitespace character no visible character came (control characters do not count).
    bool inWhitespace = false;
    for (std::string_view character : unicode::characters(text)) {
        if (unicode::isWhitespaceCharacter(character)) {
            // Leading whitespace never produces a space.
            pendingSpace = !result.empty();
            inWhitespace = true;
        } else if (hasVisibleText(character)) {
            if (inWhitespace && joinsASpace(character)) {
                continue;
            }
            if (pendingSpace) {
                result += kSpace;
                pendingSpace = false;
            }
            result += character;
            inWhitespace = false;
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

bool firstCharacterIsColourEmoji(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    constexpr char32_t kKeycap = 0x20E3;
    constexpr char32_t kEmojiSelector = 0xFE0F;
    constexpr char32_t kTextSelector = 0xFE0E;
    const std::vector<char32_t> scalars = unicode::scalars(unicode::characters(text).front());
    const auto holds = [&](auto&& test) { return std::any_of(scalars.begin(), scalars.end(), test); };
    if (holds([](char32_t s) { return s == kKeycap || s == kEmojiSelector; })) {
        return true;
    }
    if (holds([](char32_t s) { return s == kTextSelector; })) {
        return false;
    }
    return holds([](char32_t s) { return unicode::isEmojiPresentation(s); });
}

const std::set<std::string>& systemOwnerBundleIDs() {
    // A constant table, built once.
    static const std::set<std::string> ids = [] {
        std::set<std::string> lowered;
        for (const char* id : {"com.apple.controlcenter", "com.apple.MenuBarAgent",
                               "com.apple.systemuiserver", "com.apple.TextInputMenuAgent", "com.apple.Siri",
                               "com.apple.Spotlight", "com.apple.wifi.WiFiAgent", "com.apple.ScreenTimeAgent",
                               "com.apple.AirPlayUIAgent", "com.apple.UserNotificationCenter",
                               "com.apple.notificationcenterui", "com.apple.loginwindow"}) {
            lowered.insert(unicode::lowercased(id));
        }
        return lowered;
    }();
    return ids;
}

std::optional<std::string> customLabel(const std::optional<std::string>& label, std::string_view realName) {
    if (!label || unicode::trimmingWhitespace(*label).empty() || *label == realName) {
        return std::nullopt;
    }
    return label;
}

bool canPersonalise(const AppHidingRows::Input& input, std::string_view ownBundleID,
                    bool usesSeparatorMechanism) {
    const std::string own = unicode::lowercased(ownBundleID);
    const auto isProtected = [&](const std::string& id) {
        const std::string lowered = unicode::lowercased(id);
        return lowered == own || systemOwnerBundleIDs().contains(lowered);
    };
    if (!input.id.empty() && !input.id.starts_with("path:") && !input.id.starts_with("system:") &&
        !isProtected(input.id)) {
        return true;
    }
    if (usesSeparatorMechanism || input.isAllowlistable) {
        return false;
    }
    return !isProtected(input.id) && !(input.bundleID && isProtected(*input.bundleID));
}

}  // namespace ombrix::PersonaliseNameRules
