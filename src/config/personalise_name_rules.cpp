#include "config/personalise_name_rules.h"

#include <algorithm>
#include <array>
#include <vector>

#include "runtime/string_catalog.h"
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

// The collapse's walk without the text: how many characters the collapsed form has so far, whether a
// space is pending before the next visible character, and whether whitespace came since the last one.
struct CountWalk {
    std::size_t count = 0;
    bool pending = false;
    bool inWhitespace = false;

    void step(std::string_view character);
};

}  // namespace

void CountWalk::step(std::string_view character) {
    if (unicode::isWhitespaceCharacter(character)) {
        pending = count > 0;
        inWhitespace = true;
        return;
    }
    if (!hasVisibleText(character) || (inWhitespace && joinsASpace(character))) {
        return;
    }
    count += pending ? 2 : 1;
    pending = false;
    inWhitespace = false;
}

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

std::size_t characterCount(std::string_view text) {
    CountWalk walk;
    for (std::string_view character : unicode::characters(text)) {
        walk.step(character);
    }
    return walk.count;
}

namespace {

// What a tail adds to the count after a walk in a given state. The tail's own count depends only on
// whether anything precedes it, whether a space is pending and whether whitespace came last, so each of
// those states is walked once.
class TailCost {
public:
    explicit TailCost(std::vector<std::string_view> tail) : tail_(std::move(tail)) {}

    std::size_t after(const CountWalk& before) {
        const std::size_t key =
            (before.count > 0 ? 4 : 0) + (before.pending ? 2 : 0) + (before.inWhitespace ? 1 : 0);
        if (!known_[key]) {
            CountWalk walk{before.count > 0 ? 1U : 0U, before.pending, before.inWhitespace};
            const std::size_t start = walk.count;
            for (std::string_view character : tail_) {
                walk.step(character);
            }
            known_[key] = walk.count - start;
        }
        return *known_[key];
    }

private:
    std::vector<std::string_view> tail_;
    std::array<std::optional<std::size_t>, 8> known_{};
};

}  // namespace

std::pair<std::string, std::size_t> fittedPrefix(std::string_view text) {
    CountWalk walk;
    std::size_t taken = 0;
    std::size_t bytes = 0;
    for (std::string_view character : unicode::characters(text)) {
        CountWalk next = walk;
        next.step(character);
        if (next.count > maxCharacters) {
            break;
        }
        walk = next;
        ++taken;
        bytes = static_cast<std::size_t>(character.data() - text.data()) + character.size();
    }
    return {std::string(text.substr(0, bytes)), taken};
}

std::optional<Overflow> overflow(std::string_view kept, std::string_view typed) {
    if (characterCount(typed) <= maxCharacters) {
        return std::nullopt;
    }
    const std::vector<std::string_view> keptCharacters = unicode::characters(kept);
    const std::vector<std::string_view> typedCharacters = unicode::characters(typed);
    const std::size_t keptLength = keptCharacters.size();
    const std::size_t typedLength = typedCharacters.size();
    std::size_t prefix = 0;
    while (prefix < keptLength && prefix < typedLength && keptCharacters[prefix] == typedCharacters[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < keptLength - prefix && suffix < typedLength - prefix &&
           keptCharacters[keptLength - 1 - suffix] == typedCharacters[typedLength - 1 - suffix]) {
        ++suffix;
    }
    // Byte offsets: where the kept tail starts in `kept`, where a character starts in `typed`.
    const auto keptTail =
        suffix == 0
            ? kept.substr(kept.size())
            : kept.substr(static_cast<std::size_t>(keptCharacters[keptLength - suffix].data() - kept.data()));
    const auto typedOffset = [&](std::size_t index) {
        return index < typedLength ? static_cast<std::size_t>(typedCharacters[index].data() - typed.data())
                                   : typed.size();
    };
    const auto fitted = [](const std::string& joined) {
        auto [text, taken] = fittedPrefix(joined);
        return Overflow{std::move(text), taken};
    };

    CountWalk walk;
    for (std::size_t i = 0; i < prefix; ++i) {
        walk.step(typedCharacters[i]);
    }
    TailCost tail(std::vector<std::string_view>(keptCharacters.end() - static_cast<std::ptrdiff_t>(suffix),
                                                keptCharacters.end()));
    if (walk.count + tail.after(walk) > maxCharacters) {
        // Only a kept text that was already too long gets here.
        return fitted(std::string(typed.substr(0, typedOffset(prefix))) + std::string(keptTail));
    }
    std::size_t accepted = 0;
    for (std::size_t i = prefix; i < typedLength - suffix; ++i) {
        CountWalk next = walk;
        next.step(typedCharacters[i]);
        if (next.count + tail.after(next) > maxCharacters) {
            break;
        }
        walk = next;
        ++accepted;
    }
    std::string joined = std::string(typed.substr(0, typedOffset(prefix + accepted))) + std::string(keptTail);
    // Joining can merge characters into new ones.
    if (characterCount(joined) > maxCharacters) {
        return fitted(joined);
    }
    return Overflow{std::move(joined), prefix + accepted};
}

std::string limitCaption() {
    return localized("names.name.limit", {static_cast<int64_t>(maxCharacters)});
}

namespace {

bool isVisibleCharacter(std::string_view character) {
    return !unicode::isWhitespaceCharacter(character) && hasVisibleText(character);
}

// What a character takes in a text field's UTF-16 storage: two units for a scalar beyond the basic
// plane, one for any other.
int64_t utf16Length(std::string_view text) {
    constexpr char32_t kLastBasicScalar = 0xFFFF;
    int64_t units = 0;
    for (char32_t scalar : unicode::scalars(text)) {
        units += scalar > kLastBasicScalar ? 2 : 1;
    }
    return units;
}

}  // namespace

std::optional<std::string> lastVisibleCharacter(std::string_view text) {
    const std::vector<std::string_view> characters = unicode::characters(text);
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        if (isVisibleCharacter(*it)) {
            return std::string(*it);
        }
    }
    return std::nullopt;
}

std::optional<std::string> lastVisibleCharacter(std::string_view text, int64_t caretUTF16Offset) {
    if (caretUTF16Offset < 1 || caretUTF16Offset > utf16Length(text)) {
        return lastVisibleCharacter(text);
    }
    std::optional<std::string_view> found;
    int64_t start = 0;
    for (std::string_view character : unicode::characters(text)) {
        if (start >= caretUTF16Offset) {
            break;
        }
        if (isVisibleCharacter(character)) {
            found = character;
        }
        start += utf16Length(character);
    }
    if (!found) {
        return lastVisibleCharacter(text);
    }
    return std::string(*found);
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
    // Every owner without an identifier would share the one override keyed "", and so show one app's
    // name and picture for another.
    if (input.id.empty()) {
        return false;
    }
    const std::string own = unicode::lowercased(ownBundleID);
    const auto isProtected = [&](const std::string& id) {
        const std::string lowered = unicode::lowercased(id);
        return lowered == own || systemOwnerBundleIDs().contains(lowered);
    };
    if (!input.id.starts_with("path:") && !input.id.starts_with("system:") && !isProtected(input.id)) {
        return true;
    }
    if (usesSeparatorMechanism || input.isAllowlistable) {
        return false;
    }
    return !isProtected(input.id) && !(input.bundleID && isProtected(*input.bundleID));
}

}  // namespace ombrix::PersonaliseNameRules
