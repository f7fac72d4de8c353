/*
 * Matches panel cells against a typed query and against type-to-select keys, and lists what the
 * add picker may offer. fields reduces a cell to the strings it can be found by and values lists
 * them. match and typeSelect compare queries with those strings after folding both sides with
 * folded. addableApps and addableSystemItems filter candidate owners for adding.
 */
#include "panel/panel_search.h"

#include <algorithm>

#include "config/panel_ordering.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/curated_owners.h"
#include "menubar/system_item_units.h"
#include "runtime/unicode.h"

namespace ombrix::PanelSearch {

namespace {

// The first label of the item that exists: an empty title still counts.
std::string itemLabel(const MenuBarItem& item) {
    // The first label present wins, even when it is empty: title, then description, then help,
    // then a curated display name lowercased, then the parent's name, else the owner's name.
    if (item.title) {
        return *item.title;
    }
    if (item.descriptionText) {
        return *item.descriptionText;
    }
    if (item.help) {
        return *item.help;
    }
    const std::optional<std::string>& bundleID = item.owner.bundleID;
    // The curated look-up runs only for a non-empty bundle identifier.
    if (bundleID && !bundleID->empty()) {
        if (std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(bundleID);
            entry && entry->displayName) {
            return unicode::lowercased(*entry->displayName);
        }
    }
    return item.owner.parentName.value_or(item.owner.name);
}

// A prefix longer than the text gives a shorter substring that cannot equal it, and an empty
// prefix matches everything.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whether the token is in one of the values: by the locale's containment first, then on folded text.
bool tokenMatches(const std::vector<std::string_view>& values, const std::vector<std::string>& foldedValues,
                  const std::string& token, const std::string& foldedToken) {
    // The locale-aware pass sees the raw values and token. The folded pass is skipped for a token
    // that folds to nothing and can find a match the first pass misses.
    for (std::string_view value : values) {
        if (unicode::localizedStandardContains(value, token)) {
            return true;
        }
    }
    return std::any_of(foldedValues.begin(), foldedValues.end(), [&](const std::string& value) {
        return !foldedToken.empty() && value.find(foldedToken) != std::string::npos;
    });
}

}  // namespace

// App name, item label and process name are always listed, even when empty; the custom label is
// added only when set.
std::vector<std::string_view> Fields::values() const {
    std::vector<std::string_view> list{appName, itemLabel, processName};
    if (customLabel) {
        list.emplace_back(*customLabel);
    }
    return list;
}

Fields fields(const PanelCell& cell) {
    Fields fields;
    fields.appName = cell.appName;
    // A system item is found by its app name alone, and its other fields stay empty.
    if (Preferences::isSystemItemID(cell.ownerID)) {
        return fields;
    }
    fields.itemLabel = itemLabel(cell.item);
    fields.processName = cell.item.owner.name;
    fields.customLabel = cell.customName;
    return fields;
}

std::string folded(std::string_view text) {
    return AppHidingRows::searchForm(text);
}

std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> words;
    for (std::string_view word : unicode::splitAtWhitespace(text)) {
        words.emplace_back(word);
    }
    return words;
}

// Every query word must be found in some value of a candidate, though different words may match
// different values. An empty query has no words, so every candidate matches.
Match match(const std::vector<Fields>& candidates, std::string_view query) {
    const std::vector<std::string> words = tokens(query);
    std::vector<std::string> foldedWords;
    foldedWords.reserve(words.size());
    for (const std::string& word : words) {
        foldedWords.push_back(folded(word));
    }
    Match result;
    // The folded values of each candidate, kept for the best match.
    std::vector<std::vector<std::string>> foldedValues(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::vector<std::string_view> values = candidates[i].values();
        for (std::string_view value : values) {
            foldedValues[i].push_back(folded(value));
        }
        bool matches = true;
        for (std::size_t w = 0; w < words.size() && matches; ++w) {
            matches = tokenMatches(values, foldedValues[i], words[w], foldedWords[w]);
        }
        if (matches) {
            result.indices.push_back(i);
        }
    }
    if (result.indices.empty()) {
        return result;
    }
    // Without words, the best match is simply the first matching candidate.
    result.best = result.indices.front();
    if (words.empty()) {
        return result;
    }
    // Otherwise the best match is the first matching candidate, in candidate order, with a value
    // holding a word that starts with the first query word. With folded values gamma and mail and
    // the query ma, both contain ma, but mail is chosen.
    const std::string& first = foldedWords.front();
    for (std::size_t index : result.indices) {
        for (const std::string& value : foldedValues[index]) {
            const std::vector<std::string> valueWords = tokens(value);
            if (std::any_of(valueWords.begin(), valueWords.end(),
                            [&](const std::string& word) { return startsWith(word, first); })) {
                result.best = index;
                return result;
            }
        }
    }
    return result;
}

// Empty text is not a search character. Only the first scalar is checked, so a letter followed by
// combining marks counts.
bool isSearchCharacter(std::string_view character) {
    const std::vector<char32_t> scalars = unicode::scalars(character);
    return !scalars.empty() && (unicode::isLetter(scalars.front()) || unicode::isNumeric(scalars.front()));
}

std::optional<std::size_t> typeSelect(const std::vector<Fields>& candidates, std::string_view buffer,
                                      std::optional<int64_t> after) {
    const std::string typed = folded(buffer);
    if (candidates.empty() || typed.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string_view> characters = unicode::characters(typed);
    // Typing one character again and again cycles: ss searches for s, starting after the current
    // candidate, so each press moves on to the next match.
    const bool cycles = std::all_of(characters.begin(), characters.end(),
                                    [&](std::string_view c) { return c == characters.front(); });
    const std::string prefix = cycles ? std::string(characters.front()) : typed;
    const auto count = static_cast<int64_t>(candidates.size());
    int64_t start = 0;
    // An after outside the candidates is ignored and the search starts at 0. Without cycling, it
    // starts at after itself, so the current candidate stays selected while it still matches.
    if (after && *after >= 0 && *after < count) {
        start = cycles ? *after + 1 : *after;
    }
    for (int64_t step = 0; step < count; ++step) {
        // The search wraps around: with five candidates, after 3 and cycling, it tries 4, 0, 1, 2
        // and 3.
        const auto index = static_cast<std::size_t>((start + step) % count);
        for (std::string_view value : candidates[index].values()) {
            if (startsWith(folded(value), prefix)) {
                return index;
            }
        }
    }
    return std::nullopt;
}

std::vector<AppHidingRows::Input> addableApps(const std::vector<AppHidingRows::Input>& inputs,
                                              const std::set<std::string>& hidden,
                                              std::string_view ownBundleID, bool belowMacOS27,
                                              const AppHidingRows::OwnerIDs& owners) {
    std::vector<AppHidingRows::Input> addable;
    for (const AppHidingRows::Input& input : inputs) {
        // Only running apps with items that are not hidden, are changeable and are not part of
        // macOS are offered.
        if (!input.isRunning || input.itemCount <= 0 || hidden.contains(input.id) ||
            !AppHidingRows::isChangeable(input, ownBundleID, owners) ||
            AppHidingRows::isPartOfMacOS(input, owners)) {
            continue;
        }
        // From macOS 27 on, an input whose owner keys include kCampoOwnerID is left out as well.
        if (!belowMacOS27) {
            const std::vector<std::string> keys = AppHidingRows::ownerKeys(input);
            if (std::find(keys.begin(), keys.end(), PanelOrdering::kCampoOwnerID) != keys.end()) {
                continue;
            }
        }
        addable.push_back(input);
    }
    return addable;
}

std::vector<std::string> addableSystemItems(const std::set<std::string>& present,
                                            const std::set<std::string>& hidden,
                                            const HidingController& hiding) {
    std::vector<std::string> addable;
    // Kept in the order of SystemItemUnits::all: units that are present, not hidden and that the
    // hiding controller can hide.
    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        if (present.contains(unit.id) && !hidden.contains(unit.id) && hiding.canHide(unit.id)) {
            addable.push_back(unit.id);
        }
    }
    return addable;
}

}  // namespace ombrix::PanelSearch
