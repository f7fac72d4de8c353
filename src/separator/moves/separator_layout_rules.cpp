/*
 * Answers questions about one or two readings of the menu bar by combining SeparatorPolicy's
 * divider geometry with the items of a SeparatorLayout. isMovable and firstItem are the building
 * blocks. framesByKey turns a reading into a key-to-frame map, which hasCrossing and the two
 * settle tests use to match an icon in one reading with the same key in another. Matching is by
 * key alone, so a key repeated within a reading resolves to its first item. Nothing is cached or
 * shared between calls, and summary only formats counts for diagnostics.
 */
#include "separator/moves/separator_layout_rules.h"

#include <cmath>

#include "runtime/unicode.h"
#include "separator/moves/detail/number_text.h"

namespace ombrix {

namespace {

using SeparatorPolicy::hasHeight;
using SeparatorPolicy::isOnScreen;
using SeparatorPolicy::isUsable;
using SeparatorPolicy::sideOf;

// An icon within this distance of its earlier position and width has not moved.
constexpr double kIconTolerance = 1;

// Shared body of showsHiddenItem and showsOtherHiddenItem, where a null skippedKey skips nothing.
// Without a drawn divider there is no hidden side, so the answer is false even when icons are on
// screen.
bool showsHiddenItemSkipping(const SeparatorLayout& layout, const std::string* skippedKey) {
    if (!hasHeight(layout.separator)) {
        return false;
    }
    for (const SeparatorLayout::Item& item : layout.items) {
        if (skippedKey != nullptr && item.key == *skippedKey) {
            continue;
        }
        // Applies the side rule inline (midX below the divider's maxX) and also requires a real
        // overlap with a display, so an icon pushed off every display by the expanded divider does
        // not count.
        if (isMovable(item) && item.frame.midX() < layout.separator.maxX() &&
            isOnScreen(item.frame, layout.displays)) {
            return true;
        }
    }
    return false;
}

// Compares the left edge and the width rather than the position alone: an icon at minX 100 and
// width 22 that is now at minX 100.5 and width 22.8 kept its place, while one now at minX 102
// moved.
bool keptPlace(const Rect& now, const Rect& before) {
    return std::abs(now.minX() - before.minX()) <= kIconTolerance &&
           std::abs(now.width() - before.width()) <= kIconTolerance;
}

}  // namespace

bool isMovable(const SeparatorLayout::Item& item) {
    return isUsable(item.frame) && !item.isFixed && !item.isPinned;
}

const SeparatorLayout::Item* firstItem(const SeparatorLayout& layout, const std::string& key) {
    for (const SeparatorLayout::Item& item : layout.items) {
        if (item.key == key) {
            return &item;
        }
    }
    return nullptr;
}

// The chevron is judged only by usability, while an icon must also be neither fixed nor pinned; a
// missing key and an unmovable first item both give none.
std::optional<Rect> movableFrame(const SeparatorLayout& layout, const SeparatorMove::Subject& subject) {
    if (subject.isChevron()) {
        return isUsable(layout.chevron) ? std::optional<Rect>(layout.chevron) : std::nullopt;
    }
    const SeparatorLayout::Item* item = firstItem(layout, subject.key);
    if (item == nullptr || !isMovable(*item)) {
        return std::nullopt;
    }
    return item->frame;
}

std::map<std::string, Rect> framesByKey(const SeparatorLayout& layout) {
    std::map<std::string, Rect> frames;
    for (const SeparatorLayout::Item& item : layout.items) {
        if (isUsable(item.frame)) {
            frames.emplace(item.key, item.frame);  // keeps the first frame of a repeated key
        }
    }
    return frames;
}

bool showsHiddenItem(const SeparatorLayout& layout) {
    return showsHiddenItemSkipping(layout, nullptr);
}

bool showsOtherHiddenItem(const SeparatorLayout& layout, const std::string& key) {
    return showsHiddenItemSkipping(layout, &key);
}

std::vector<SeparatorPolicy::Crossing> crossings(const SeparatorLayout& before,
                                                 const SeparatorLayout& after) {
    std::vector<SeparatorPolicy::Crossing> result;
    if (!hasHeight(before.separator) || !hasHeight(after.separator)) {
        return result;
    }
    // Only movable items of before enter the map, so an icon that was fixed, pinned or undrawn
    // earlier never reports a crossing; emplace keeps the first frame of a repeated key.
    std::map<std::string, Rect> earlier;
    for (const SeparatorLayout::Item& item : before.items) {
        if (isMovable(item)) {
            earlier.emplace(item.key, item.frame);
        }
    }
    for (const SeparatorLayout::Item& item : after.items) {
        if (!isMovable(item)) {
            continue;
        }
        auto found = earlier.find(item.key);
        if (found == earlier.end()) {
            continue;
        }
        // Each reading is judged against its own divider, so a change in the divider's right edge
        // alone can flip an icon's side even when the icon did not move.
        const SeparatorSide sideBefore = sideOf(found->second, before.separator);
        const SeparatorSide sideAfter = sideOf(item.frame, after.separator);
        if (sideBefore != sideAfter) {
            result.push_back({item.key, sideAfter});
        }
    }
    return result;
}

bool hasCrossing(const SeparatorLayout& before, const SeparatorLayout& after,
                 const std::set<std::string>& hiddenIDs) {
    if (!hasHeight(before.separator) || !hasHeight(after.separator)) {
        return false;
    }
    const SeparatorMove::Subject chevron = SeparatorMove::Subject::chevron();
    // isOn returns an optional, and comparing it with true treats none as not on the left. The
    // chevron therefore counts only when it is usable and on the left in after, and was not known
    // to be on the left in before.
    if (SeparatorPolicy::isOn(chevron, SeparatorSide::left, after) == true &&
        SeparatorPolicy::isOn(chevron, SeparatorSide::left, before) != true) {
        return true;
    }
    // hiddenSet lower-cases the identifiers and drops the empty one, and each bundleID is
    // lower-cased before lookup, so an item without an owner always wants the right side.
    const std::set<std::string> hidden = SeparatorPolicy::hiddenSet(hiddenIDs);
    // Unlike the map in crossings, these earlier frames come from framesByKey, which includes
    // fixed and pinned items.
    const std::map<std::string, Rect> earlier = framesByKey(before);
    for (const SeparatorLayout::Item& item : after.items) {
        if (!isMovable(item)) {
            continue;
        }
        const SeparatorSide wanted =
            hidden.contains(unicode::lowercased(item.bundleID)) ? SeparatorSide::left : SeparatorSide::right;
        if (sideOf(item.frame, after.separator) == wanted) {
            continue;
        }
        auto found = earlier.find(item.key);
        // An icon on the wrong side counts as a fresh crossing when it is new since before or sat
        // on its wanted side there; an icon that was already on the wrong side in before is left
        // alone.
        if (found == earlier.end() || sideOf(found->second, before.separator) == wanted) {
            return true;
        }
    }
    return false;
}

bool hiddenSideSettled(const SeparatorLayout& now, const SeparatorLayout& before) {
    if (!SeparatorPolicy::isExpandedFrame(now.separator)) {
        return false;
    }
    // Without a drawn divider in before there is nothing to compare against, so the expanded state
    // alone settles it.
    if (!hasHeight(before.separator)) {
        return true;
    }
    if (!SeparatorPolicy::sameSeparator(now.separator, before.separator)) {
        return false;
    }
    const std::map<std::string, Rect> frames = framesByKey(now);
    for (const SeparatorLayout::Item& item : before.items) {
        // Only icons that were movable and on the hidden side of before's divider are checked; an
        // icon that is missing from now is skipped rather than counted as still showing.
        if (!isMovable(item) || !(item.frame.midX() < before.separator.maxX())) {
            continue;
        }
        auto found = frames.find(item.key);
        if (found == frames.end()) {
            continue;
        }
        // An icon still on a display at its old place means the expansion has not yet pushed it
        // off, while any displacement beyond the tolerance counts as progress.
        if (SeparatorPolicy::firstOverlappedDisplay(found->second, now.displays) &&
            keptPlace(found->second, item.frame)) {
            return false;  // that hidden icon still shows where it was
        }
    }
    return true;
}

bool shownItemsSettled(const SeparatorLayout& now, const SeparatorLayout& before) {
    // A divider that is still expanded means the collapse has not taken effect yet.
    if (!hasHeight(now.separator) || SeparatorPolicy::isExpandedFrame(now.separator)) {
        return false;
    }
    // sameMaxX is true when before has no height, so this edge check passes trivially in that
    // case.
    if (!SeparatorPolicy::sameMaxX(now.separator, before.separator)) {
        return false;
    }
    const std::map<std::string, Rect> frames = framesByKey(now);
    for (const SeparatorLayout::Item& item : before.items) {
        // Only icons that were off every display in before are of interest, because icons already
        // in view cannot show that the collapse took effect.
        if (!isMovable(item) || isOnScreen(item.frame, before.displays)) {
            continue;
        }
        auto found = frames.find(item.key);
        if (found == frames.end()) {
            continue;
        }
        if (!isOnScreen(found->second, now.displays) && keptPlace(found->second, item.frame)) {
            return false;  // that icon has neither come into view nor moved
        }
    }
    return true;
}

std::string summary(const SeparatorLayout& layout) {
    const bool drawn = hasHeight(layout.separator);
    std::string text;
    if (drawn) {
        text = "separator x " + detail::roundedWholeText(layout.separator.minX()) + " w " +
               detail::roundedWholeText(layout.separator.width());
    } else {
        text = "separator not drawn";
    }
    text += ", chevron ";
    if (isUsable(layout.chevron)) {
        if (drawn) {
            // The chevron's side uses the same midX-against-maxX rule as the icons.
            text += sideOf(layout.chevron, layout.separator) == SeparatorSide::left ? "left" : "right";
        } else {
            text += "drawn";
        }
    } else {
        text += "not drawn";
    }
    int hiddenSide = 0;
    int shownSide = 0;
    int fixed = 0;
    int pinned = 0;
    int notDrawn = 0;
    // Each item lands in exactly one count, tested in this order: undrawn, then fixed, then
    // pinned, then side. Without a drawn divider every movable, drawn item falls into shownSide,
    // which is then reported as on no side.
    for (const SeparatorLayout::Item& item : layout.items) {
        if (!isUsable(item.frame)) {
            ++notDrawn;
        } else if (item.isFixed) {
            ++fixed;
        } else if (item.isPinned) {
            ++pinned;
        } else if (drawn && sideOf(item.frame, layout.separator) == SeparatorSide::left) {
            ++hiddenSide;
        } else {
            ++shownSide;
        }
    }
    if (drawn) {
        text += ", " + std::to_string(hiddenSide) + " items on the hidden side, " +
                std::to_string(shownSide) + " on the shown side";
    } else {
        text += ", " + std::to_string(shownSide) + " items on no side";
    }
    text += ", " + std::to_string(fixed) + " fixed, " + std::to_string(pinned) + " pinned, " +
            std::to_string(notDrawn) + " not drawn";
    return text;
}

}  // namespace ombrix
