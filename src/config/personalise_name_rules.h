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
#include <optional>
#include <set>
#include <string>
#include <string_view>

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
// allowlist it.
bool canPersonalise(const AppHidingRows::Input& input, std::string_view ownBundleID,
                    bool usesSeparatorMechanism);

}  // namespace ombrix::PersonaliseNameRules
