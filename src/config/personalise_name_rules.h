// The rules every custom-name field shares: the editor's name field, the panel's inline rename, the
// Settings rows and the panel document, which cleans every stored label with `clean`.
//
// They live with the panel document, the lowest of their users: the editor, the panel and Settings
// all build on the configuration.
//
// A character is what a person sees as one (an extended grapheme cluster: an emoji with a skin tone, a
// flag, a letter with combining accents). All counting and cutting is in characters, never in bytes,
// UTF-16 units or scalars. Pure functions; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "config/app_hiding_rows_input.h"

namespace ombrix::PersonaliseNameRules {

// The most characters a custom name may have, counted on the collapsed form.
inline constexpr std::size_t maxCharacters = 40;

// True when at least one scalar of `character` is not a control character (general category Cc).
// Format characters such as U+200B, marks and private-use characters count as visible text.
bool hasVisibleText(std::string_view character);

// The visible characters in order, with exactly one space wherever the text held whitespace between two
// of them and none at the ends. Control characters vanish without separating anything. A character is
// whitespace when its first scalar is, so a space carrying a combining mark is whitespace ("a", space,
// U+0301, "b" gives "a b"). A mark standing alone right after whitespace ("a", tab, U+0301) would join
// the space the whitespace becomes, so it counts with that whitespace: the collapse gives "a", and
// collapsing again changes nothing.
std::string collapseWhitespace(std::string_view text);

// The stored form of a name: collapsed, cut to its first `maxCharacters` characters, a space left at the
// end by the cut removed; none when nothing is left (the app then shows its own name). Idempotent.
std::optional<std::string> clean(std::string_view text);

// The number of characters of the collapsed form, counted without building it: a space typed at the
// end of a name does not count.
std::size_t characterCount(std::string_view text);

// What a name field shows after an edit that went past the limit: the text to put back and the caret
// after the last character kept, counted in characters from the start.
struct Overflow {
    std::string text;
    std::size_t caret = 0;

    bool operator==(const Overflow&) const = default;
};

// The name field's answer to an edit: `kept` is what the field held after the last accepted edit,
// `typed` what it holds now. None while `typed` counts at most `maxCharacters` (the edit stands as typed,
// raw). Otherwise the characters both share at the start and at the end stay, and of the ones inserted
// between them only as many as fit, in order; the caret goes after the last one accepted. A paste of
// any length takes one pass.
std::optional<Overflow> overflow(std::string_view kept, std::string_view typed);

// The longest prefix of `text` that counts at most `maxCharacters`, cut before the first visible
// character that would count past it (whitespace before the cut stays), and the number of characters
// taken; the whole text when nothing overflows.
std::pair<std::string, std::size_t> fittedPrefix(std::string_view text);

// The localised caption of the limit ("Names can have up to 40 characters."), the number in the
// language's digits: the editor shows it under a name at the limit, and VoiceOver speaks it when a typed
// character is refused.
std::string limitCaption();

// The last character of `text` that is neither whitespace nor made only of control characters; none when
// there is none.
std::optional<std::string> lastVisibleCharacter(std::string_view text);
// The last such character that starts before the caret at `caretUTF16Offset` (a text field counts its
// caret in UTF-16 units), so that the emoji field takes the character just typed rather than whatever
// stands at the end. The plain form when the caret is below 1 or past the end, or when nothing visible
// stands before it.
std::optional<std::string> lastVisibleCharacter(std::string_view text, int64_t caretUTF16Offset);

// Whether the first character of `text` shows as a colour emoji: it holds a keycap or the emoji
// selector; else not when it holds the text selector; else when a scalar has Emoji_Presentation. False
// for the empty text.
bool firstCharacterIsColourEmoji(std::string_view text);

// The processes of macOS that own menu bar items, lower-cased. Nobody personalises them.
const std::set<std::string>& systemOwnerBundleIDs();

// The name to show instead of the app's own: none when there is no label, when it is only whitespace,
// or when it equals `realName` exactly (case counts); else the label as stored.
std::optional<std::string> customLabel(const std::optional<std::string>& label, std::string_view realName);

// Whether the person may give the app another name and picture. An ordinary app with a bundle
// identifier always may; the program itself and macOS's own processes never; an owner known only by a
// path or a system unit only from macOS 27 on (`usesSeparatorMechanism` false), while macOS cannot
// allowlist it. An owner without an identifier never may.
bool canPersonalise(const AppHidingRows::Input& input, std::string_view ownBundleID,
                    bool usesSeparatorMechanism);

}  // namespace ombrix::PersonaliseNameRules
