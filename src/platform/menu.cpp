/*
 * Builds menu items through factories that set their defaults, and answers three questions about
 * menu trees without touching the screen. `isKeyEquivalent` does the key comparison that
 * `MenuItem::matchesKeyEquivalent` runs for key-down events only. `Menu::performKeyEquivalent` and
 * `itemTitled` walk items and submenus depth first and skip null entries. `shownItems` swaps
 * alternates in for the items before them.
 */
#include "platform/menu.h"

#include <cctype>

namespace ombrix {

namespace {

std::string lowered(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        // The cast to unsigned char keeps bytes above 127 valid arguments for `std::tolower`.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

}  // namespace

std::shared_ptr<MenuItem> MenuItem::make(std::string title, std::function<void()> action,
                                         std::string keyEquivalent) {
    auto item = std::make_shared<MenuItem>();
    item->title = std::move(title);
    item->action = std::move(action);
    item->keyEquivalent = std::move(keyEquivalent);
    return item;
}

std::shared_ptr<MenuItem> MenuItem::separator() {
    auto item = std::make_shared<MenuItem>();
    item->isSeparator = true;
    // Disabled, so `performKeyEquivalent` skips separators.
    item->isEnabled = false;
    return item;
}

std::shared_ptr<MenuItem> MenuItem::sectionHeader(std::string title) {
    auto item = std::make_shared<MenuItem>();
    item->title = std::move(title);
    item->isSectionHeader = true;
    item->isEnabled = false;
    return item;
}

bool isKeyEquivalent(const std::string& key, uint64_t modifiers,
                     const std::string& charactersIgnoringModifiers, uint64_t held) {
    if (key.empty()) {
        return false;
    }
    // An upper-case equivalent implies Shift, as AppKit reads it.
    const bool upper = key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0]));
    // Example: key "K" with command gives wanted = command | shift, so Command-Shift-k matches and
    // Command-k does not. A key longer than one character never implies Shift.
    const uint64_t wanted =
        (modifiers | (upper ? ModifierFlag::shift : 0)) & ModifierFlag::deviceIndependentMask;
    return (held & ModifierFlag::deviceIndependentMask) == wanted &&
           lowered(charactersIgnoringModifiers) == lowered(key);
}

bool MenuItem::matchesKeyEquivalent(const Event& event) const {
    return event.type == EventType::keyDown &&
           isKeyEquivalent(keyEquivalent, keyEquivalentModifierMask, event.charactersIgnoringModifiers,
                           event.modifierFlags);
}

std::shared_ptr<Menu> Menu::make(std::string title) {
    auto menu = std::make_shared<Menu>();
    menu->title = std::move(title);
    return menu;
}

std::vector<std::shared_ptr<MenuItem>> Menu::shownItems(uint64_t modifiers) const {
    std::vector<std::shared_ptr<MenuItem>> shown;
    const uint64_t held = modifiers & ModifierFlag::deviceIndependentMask;
    for (const auto& item : items) {
        if (!item || item->isHidden) {
            continue;
        }
        if (item->isAlternate) {
            const uint64_t wanted = item->keyEquivalentModifierMask & ModifierFlag::deviceIndependentMask;
            // Extra held modifiers still count as a match. An alternate with no modifiers, or one
            // with nothing shown before it, is never shown.
            if (!shown.empty() && wanted != 0 && (held & wanted) == wanted) {
                shown.back() = item;
            }
            continue;
        }
        shown.push_back(item);
    }
    return shown;
}

bool Menu::performKeyEquivalent(const Event& event) {
    for (const auto& item : items) {
        if (!item || !item->isEnabled || item->isHidden) {
            continue;
        }
        // A submenu is searched before its own item's key equivalent. A disabled or hidden item's
        // submenu is not searched at all.
        if (item->submenu && item->submenu->performKeyEquivalent(event)) {
            return true;
        }
        if (item->matchesKeyEquivalent(event)) {
            // A matching item with no action still takes the key and answers true.
            if (item->action) {
                item->action();
            }
            return true;
        }
    }
    return false;
}

std::shared_ptr<MenuItem> Menu::itemTitled(const std::string& wanted) const {
    for (const auto& item : items) {
        if (!item || item->isHidden || item->isSeparator || item->isSectionHeader) {
            continue;
        }
        // A title match on a disabled item does not end the search; its submenu is still searched.
        if (item->title == wanted && item->isEnabled) {
            return item;
        }
        if (item->submenu) {
            if (auto found = item->submenu->itemTitled(wanted)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace ombrix
