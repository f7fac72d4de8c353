// The program's menus as it builds them: items with titles, subtitles, ticks, key equivalents,
// submenus and actions, section headers and separators, and a delegate told when the menu opens and
// closes.
//
// Plain objects of the main thread, held by shared pointers, as AppKit's menus are objects the program
// keeps and changes (a delegate may rewrite items in `menuNeedsUpdate`). Showing one is the `Menus`
// service's work (menus.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/event.h"

namespace ombrix {

struct Menu;

// Whether a key typing `charactersIgnoringModifiers` with `held` modifiers is the key equivalent `key`
// with exactly `modifiers`: letters compare without case, an upper-case key implies Shift, and only the
// four modifiers a shortcut compares are compared.
bool isKeyEquivalent(const std::string& key, uint64_t modifiers,
                     const std::string& charactersIgnoringModifiers, uint64_t held);

enum class ControlState { mixed = -1, off = 0, on = 1 };

struct MenuItem {
    std::string title;
    std::optional<std::string> subtitle;
    bool isSeparator = false;
    bool isSectionHeader = false;
    bool isEnabled = true;
    bool isHidden = false;
    // A tick (on) or a dash (mixed) before the title.
    ControlState state = ControlState::off;
    // Shown in place of the item before it while the person holds this item's key-equivalent modifiers
    // (Option) as the menu opens; its action is its own.
    bool isAlternate = false;
    // One character; empty for none.
    std::string keyEquivalent;
    uint64_t keyEquivalentModifierMask = ModifierFlag::command;
    std::shared_ptr<Menu> submenu;
    std::function<void()> action;
    int tag = 0;
    std::string toolTip;

    static std::shared_ptr<MenuItem> make(std::string title, std::function<void()> action = {},
                                          std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separator();
    static std::shared_ptr<MenuItem> sectionHeader(std::string title);

    // Whether a key-down event types this item's key equivalent with exactly its modifiers.
    bool matchesKeyEquivalent(const Event& event) const;
};

class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;
    virtual void menuNeedsUpdate(Menu& /*menu*/) {}
    virtual void menuWillOpen(Menu& /*menu*/) {}
    virtual void menuDidClose(Menu& /*menu*/) {}
};

struct Menu {
    std::string title;
    std::vector<std::shared_ptr<MenuItem>> items;
    // Held weakly, as AppKit holds it: the caller keeps the delegate alive.
    std::weak_ptr<MenuDelegate> delegate;
    // On, AppKit may change an item's enabled state as the menu opens (by what its target answers); a
    // menu that sets every item's state itself turns it off, so that `isEnabled` holds as set.
    bool autoenablesItems = true;

    static std::shared_ptr<Menu> make(std::string title = {});

    void addItem(std::shared_ptr<MenuItem> item) { items.push_back(std::move(item)); }
    // The items the person sees when the menu opens with `modifiers` held: hidden items left out, and an
    // alternate in place of the item before it when its modifiers are held.
    std::vector<std::shared_ptr<MenuItem>> shownItems(uint64_t modifiers) const;
    // The enabled item (here or in a submenu) whose key equivalent the event types; runs its action and
    // answers true, else false. Key equivalents are looked for before the key reaches any view.
    bool performKeyEquivalent(const Event& event);
    // The first enabled, visible item titled `title`, here or in a submenu, depth first.
    std::shared_ptr<MenuItem> itemTitled(const std::string& title) const;
};

}  // namespace ombrix
