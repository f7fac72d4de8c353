// PanelSearch: the panel's matching rules. How a query filters the cells and which match takes the
// focus, how type-select finds the next cell by prefix, and which apps and system items the add-app
// picker may offer.
//
// Pure functions over plain values, main thread or not; nothing is cached between calls. Every
// comparison also runs on folded text (case, diacritics and width, no locale, the dotless "ı" read as
// "i"), so "cafe" finds "Café", a full-width "ＭＡＩＬ" finds "Mail" and "ı" and "i" find each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_hiding_rows_input.h"
#include "item-rows/app_hiding_rows.h"
#include "panel/panel_cell.h"

namespace ombrix {

class HidingController;

namespace PanelSearch {

// The texts one candidate is searched by.
struct Fields {
    // The owner's name as the panel shows it.
    std::string appName;
    // A label of the menu bar item.
    std::string itemLabel;
    // The owner's own name.
    std::string processName;
    // The name the person gave the owner.
    std::optional<std::string> customLabel;

    // appName, itemLabel, processName, then customLabel when present.
    std::vector<std::string_view> values() const;

    bool operator==(const Fields&) const = default;
};

// The fields of a cell; a macOS system item is searched by its shown name only.
Fields fields(const PanelCell& cell);

// Folded without case, diacritics and width and without a locale, "ı" read as "i".
std::string folded(std::string_view text);
// The words of a query: split at whitespace, empty pieces dropped.
std::vector<std::string> tokens(std::string_view text);

struct Match {
    // The matching candidates, in candidate order.
    std::vector<std::size_t> indices;
    // The one to focus: the first match with a word starting with the first query word, else the
    // first match; none without matches.
    std::optional<std::size_t> best;

    bool operator==(const Match&) const = default;
};
// Every word of the query must be found in some value of the candidate (one word may be found in one
// value and the next in another). A query without words matches everything.
Match match(const std::vector<Fields>& candidates, std::string_view query);

// Whether a typed character searches or type-selects: a letter of any script or a numeric character,
// by its first scalar.
bool isSearchCharacter(std::string_view character);

// The candidate type-select moves to: one key typed again and again cycles through the candidates
// whose values start with it, from the one after the focus; a longer prefix keeps the focused candidate
// while it still matches. None without candidates, for an empty buffer or without a match.
std::optional<std::size_t> typeSelect(const std::vector<Fields>& candidates, std::string_view buffer,
                                      std::optional<int64_t> after);

// The apps the add-app picker may offer, in their order: running with items, not hidden, known by a
// bundle id, not the program itself nor a part of macOS (nor, from macOS 27, Spotlight's old owner).
std::vector<AppHidingRows::Input> addableApps(const std::vector<AppHidingRows::Input>& inputs,
                                              const std::set<std::string>& hidden,
                                              std::string_view ownBundleID, bool belowMacOS27,
                                              const AppHidingRows::OwnerIDs& owners);
// The system items the add-app picker may offer, in table order: present now, not hidden, and ones the
// hiding controller can hide.
std::vector<std::string> addableSystemItems(const std::set<std::string>& present,
                                            const std::set<std::string>& hidden,
                                            const HidingController& hiding);

}  // namespace PanelSearch

}  // namespace ombrix
