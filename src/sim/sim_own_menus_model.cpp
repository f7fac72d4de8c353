/*
 * Models the one menu of the program's that can be open at a time. Opening sizes it, keeps it on
 * its screen, keeps its shown items and announces that tracking began. Closing clears the status
 * item's highlight, announces the end of tracking, and then, in a post, runs the menu delegate,
 * the chosen item's action and the completion. Mouse presses, keys and choices by title all end in
 * `closeLocked`, with the chosen item or with none. Arrow keys move the lit row, and a typed
 * prefix lights a matching row. `appendWindowsLocked` draws the open menu as a pop-up window of
 * the program's process.
 */
#include "sim/sim_own_menus_model.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/unicode.h"
#include "sim/sim_key_layout.h"
#include "sim/sim_model.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

namespace {

// Prefixes for the on and mixed states; the joiner goes between a title and its subtitle.
constexpr const char* kTick = "\u2713 ";
constexpr const char* kDash = "\u2013 ";
constexpr const char* kSubtitleJoiner = " \u2014 ";
// Characters below this are control characters (Return, Tab, Delete...), which select no row.
constexpr unsigned char kFirstPrintable = 0x20;
// Delete lies above `kFirstPrintable`, so it is left out by its own check.
constexpr char kDelete = 0x7F;

// Separators have their own height; every other row, headers included, has the row height.
double rowHeight(const MenuItem& item) {
    return item.isSeparator ? SimOwnMenusModel::kSeparatorHeight : SimOwnMenusModel::kRowHeight;
}

}  // namespace

// Example: an item titled Sync, state on, subtitle Now reads "✓ Sync — Now"; an empty subtitle
// adds nothing.
std::string SimOwnMenusModel::entryText(const MenuItem& item) {
    if (item.isSeparator) {
        return "-";
    }
    std::string text = item.state == ControlState::on      ? kTick
                       : item.state == ControlState::mixed ? kDash
                                                           : "";
    text += item.title;
    if (item.subtitle && !item.subtitle->empty()) {
        text += kSubtitleJoiner + *item.subtitle;
    }
    return text;
}

std::string SimOwnMenusModel::keyEquivalentText(const MenuItem& item) {
    // Separators and section headers never show a key equivalent, even if they carry one.
    if (item.keyEquivalent.empty() || item.isSeparator || item.isSectionHeader) {
        return {};
    }
    std::string text;
    const uint64_t mask = item.keyEquivalentModifierMask;
    // An upper-case key implies Shift, as AppKit reads it.
    const bool shiftedKey =
        item.keyEquivalent.size() == 1 && std::isupper(static_cast<unsigned char>(item.keyEquivalent[0]));
    // The symbols always come in the order Control, Option, Shift, Command, whatever order the
    // bits have in the mask.
    for (const auto& [flag, symbol] :
         {std::pair{ModifierFlag::control, "\u2303"}, std::pair{ModifierFlag::option, "\u2325"},
          std::pair{ModifierFlag::shift, "\u21E7"}, std::pair{ModifierFlag::command, "\u2318"}}) {
        // Example: key "S" with only Command in the mask gives ⇧⌘S, because the upper-case key
        // adds Shift; key "s" gives ⌘S.
        if ((mask & flag) != 0 || (flag == ModifierFlag::shift && shiftedKey)) {
            text += symbol;
        }
    }
    std::string key = item.keyEquivalent;
    // A key of one character is shown upper case; longer key names are left as they are.
    if (key.size() == 1) {
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    }
    return text + key;
}

SimMenuRowView SimOwnMenusModel::row(const MenuItem& item) {
    SimMenuRowView view;
    view.text = entryText(item);
    view.keyEquivalent = keyEquivalentText(item);
    view.isSeparator = item.isSeparator;
    view.isSectionHeader = item.isSectionHeader;
    view.isEnabled = item.isEnabled;
    view.hasSubmenu = item.submenu != nullptr;
    return view;
}

bool SimOwnMenusModel::openLocked(std::shared_ptr<Menu> menu, Point topLeft, Menus::Completion completion) {
    // Only one of the program's menus can be open at a time; a second open is refused, and its
    // completion is never called.
    if (open || !menu) {
        return false;
    }
    // Another app's menu closes when the program's opens.
    model_.input.closeMenuLocked(true);
    OpenMenu opened;
    // The rows depend on the modifier keys held right now, and they stay fixed for this opening:
    // clicks, Return, arrows and typing all use this list.
    opened.shown = menu->shownItems(model_.input.modifierFlags);
    double width = kMinWidth;
    double height = 2 * kPadding;
    for (const auto& item : opened.shown) {
        // Room for the title, and at the right for the key equivalent or a submenu's arrow.
        const std::string keys = keyEquivalentText(*item);
        // Example: a row showing ⌘Q adds the gap plus that text's width, and a submenu row adds
        // the gap plus the arrow; the menu is the widest row plus six paddings, and at least
        // `kMinWidth`.
        const double trailing = !keys.empty()   ? kKeyEquivalentGap + StatusBarLayout::titleWidth(keys)
                                : item->submenu ? kKeyEquivalentGap + kSubmenuArrowWidth
                                                : 0;
        width = std::max(width, StatusBarLayout::titleWidth(entryText(*item)) + trailing + 6 * kPadding);
        // The height is two paddings plus the height of each row.
        height += rowHeight(*item);
    }
    // A menu stays on the screen it opens on: pushed left and up from the far edges.
    Rect frame(topLeft.x, topLeft.y, width, height);
    // The frame is clamped only on the display that holds `topLeft`; if no display holds it, the
    // frame is left as it is.
    for (const SimDisplaysModel::Display& d : model_.displays.list) {
        if (d.bounds.contains(topLeft)) {
            // `std::max` keeps the upper bound from falling below the lower one, so a menu wider
            // or taller than the display sits at its left or top edge.
            const double x =
                std::clamp(frame.minX(), d.bounds.minX(), std::max(d.bounds.minX(), d.bounds.maxX() - width));
            const double y = std::clamp(frame.minY(), d.bounds.minY(),
                                        std::max(d.bounds.minY(), d.bounds.maxY() - height));
            frame = Rect(x, y, width, height);
        }
    }
    opened.frame = frame;
    opened.window = model_.windows.newWindowNumberLocked();
    opened.menu = std::move(menu);
    opened.completion = std::move(completion);
    open = std::move(opened);
    // The start of tracking goes out twice: as a distributed notification and to the tracking
    // handlers, both after the lock is released.
    model_.notifications.postDistributedLocked(SimInputModel::kBeginMenuTracking);
    // The delivered call holds its own copy of `tracking`, not `this`.
    auto list = tracking;
    model_.deliverLocked([list] { list->notify(MenuTrackingNotification::didBeginTracking); });
    model_.notifications.changedLocked();
    return true;
}

void SimOwnMenusModel::closeLocked(std::shared_ptr<MenuItem> chosen) {
    if (!open) {
        return;
    }
    // The open menu is moved out and cleared first, so nothing run from here on sees it as still
    // open.
    OpenMenu closed = std::move(*open);
    open.reset();
    // The status item whose menu this was loses the highlight it had while the menu was open.
    for (auto& [id, item] : model_.items.all) {
        if (item.isOwn && item.attachedMenu && item.attachedMenu == closed.menu) {
            item.highlighted = false;
        }
    }
    model_.notifications.postDistributedLocked(SimInputModel::kEndMenuTracking);
    auto list = tracking;
    model_.deliverLocked([list] { list->notify(MenuTrackingNotification::didEndTracking); });
    model_.notifications.changedLocked();
    // What the caller does once its menu returns runs after the menu has closed.
    model_.postLocked([menu = closed.menu, completion = std::move(closed.completion), chosen] {
        if (auto delegate = menu->delegate.lock()) {
            delegate->menuDidClose(*menu);
        }
        if (chosen && chosen->action) {
            chosen->action();
        }
        if (completion) {
            completion(chosen);
        }
    });
}

bool SimOwnMenusModel::chooseLocked(const std::string& title) {
    if (!open) {
        return false;
    }
    // Chooses among the rows shown when the menu opened.
    return chooseAmongLocked(title, open->shown);
}

bool SimOwnMenusModel::chooseLocked(const std::string& title, uint64_t modifiers) {
    if (!open) {
        return false;
    }
    // The menu's items are listed again as they would show with `modifiers` held, so an item shown
    // only with those keys can be chosen by its title.
    return chooseAmongLocked(title, open->menu->shownItems(modifiers));
}

bool SimOwnMenusModel::chooseAmongLocked(const std::string& title,
                                         const std::vector<std::shared_ptr<MenuItem>>& shown) {
    std::shared_ptr<MenuItem> found;
    for (const auto& item : shown) {
        // A row of this menu matches only if it is enabled and is neither a separator nor a
        // header.
        if (item->title == title && item->isEnabled && !item->isSeparator && !item->isSectionHeader) {
            found = item;
            break;
        }
        // Otherwise the row's submenu is searched by title, and an item found there closes the
        // whole menu as the choice.
        if (item->submenu && !found) {
            found = item->submenu->itemTitled(title);
            if (found) {
                break;
            }
        }
    }
    if (!found) {
        return false;
    }
    closeLocked(std::move(found));
    return true;
}

bool SimOwnMenusModel::mouseDownLocked(Point point) {
    if (!open) {
        return false;
    }
    if (!open->frame.contains(point)) {
        // A press outside the menu dismisses it, and goes no further.
        closeLocked(nullptr);
        return true;
    }
    // Rows are stacked in shown order from the top padding down, each with its own height.
    double y = open->frame.minY() + kPadding;
    for (const auto& item : open->shown) {
        const double height = rowHeight(*item);
        // Example: a press at minY + kPadding + kRowHeight + 1 lands in the second row when the
        // first row is not a separator.
        if (point.y >= y && point.y < y + height) {
            // A press on a disabled row, a separator, a header or a submenu row leaves the menu
            // open, but the press is still used up.
            if (item->isEnabled && !item->isSeparator && !item->isSectionHeader && !item->submenu) {
                closeLocked(item);
            }
            return true;
        }
        y += height;
    }
    // A press in the padding inside the frame is used up too.
    return true;
}

bool SimOwnMenusModel::keyDownLocked(uint16_t keyCode, uint64_t flags,
                                     const std::string& charactersIgnoringModifiers) {
    if (!open) {
        return false;
    }
    if (keyCode == SimKeyCode::escape) {
        closeLocked(nullptr);
        return true;
    }
    if (keyCode == SimKeyCode::returnKey || keyCode == SimKeyCode::keypadEnter) {
        // Return chooses the lit row; with none lit it dismisses the menu. A submenu's row opens nothing.
        if (!open->selected) {
            closeLocked(nullptr);
        } else if (!open->shown[*open->selected]->submenu) {
            closeLocked(open->shown[*open->selected]);
        }
        return true;
    }
    if (keyCode == SimKeyCode::downArrow || keyCode == SimKeyCode::upArrow) {
        moveSelectionLocked(keyCode == SimKeyCode::downArrow);
        return true;
    }
    // With Command held, only key equivalents are tried; the key is used up whether or not one
    // matches, and the menu stays open when none does.
    if ((flags & ModifierFlag::command) != 0) {
        // An open menu takes its items' key equivalents, as if the item were chosen.
        Event event;
        event.type = EventType::keyDown;
        event.keyCode = keyCode;
        event.modifierFlags = flags;
        event.charactersIgnoringModifiers = charactersIgnoringModifiers;
        if (std::shared_ptr<MenuItem> item = keyEquivalentItem(open->shown, event)) {
            closeLocked(std::move(item));
        }
        return true;
    }
    // Any other key whose first character is printable types toward a row; control keys and Delete
    // do nothing, but they are used up.
    if (!charactersIgnoringModifiers.empty() &&
        static_cast<unsigned char>(charactersIgnoringModifiers[0]) >= kFirstPrintable &&
        charactersIgnoringModifiers[0] != kDelete) {
        typeSelectLocked(charactersIgnoringModifiers);
    }
    return true;
}

bool SimOwnMenusModel::isSelectable(const MenuItem& item) {
    return item.isEnabled && !item.isSeparator && !item.isSectionHeader;
}

std::shared_ptr<MenuItem> SimOwnMenusModel::keyEquivalentItem(
    const std::vector<std::shared_ptr<MenuItem>>& shown, const Event& event) {
    for (const auto& item : shown) {
        // Disabled rows, separators and headers are skipped, and so are their submenus.
        if (!isSelectable(*item)) {
            continue;
        }
        if (item->matchesKeyEquivalent(event)) {
            return item;
        }
        if (item->submenu) {
            // The items are checked in row order, each row before its own submenu, and the submenu
            // is listed for the event's modifier keys; the first match wins.
            if (auto found = keyEquivalentItem(item->submenu->shownItems(event.modifierFlags), event)) {
                return found;
            }
        }
    }
    return nullptr;
}

void SimOwnMenusModel::moveSelectionLocked(bool down) {
    const std::vector<std::shared_ptr<MenuItem>>& shown = open->shown;
    if (shown.empty()) {
        return;
    }
    // From nothing lit, Down lights the first row and Up the last; the lit row stops at either end.
    const auto count = static_cast<std::ptrdiff_t>(shown.size());
    // Example: five rows with none lit. Down starts from -1 and lights row 0 if it can be chosen;
    // Up starts from 5 and lights row 4.
    std::ptrdiff_t at = open->selected ? static_cast<std::ptrdiff_t>(*open->selected) : (down ? -1 : count);
    // Rows that cannot be chosen are passed over. If none lies that way, the lit row stays where
    // it is: there is no wrap-around.
    for (std::ptrdiff_t next = at + (down ? 1 : -1); next >= 0 && next < count; next += down ? 1 : -1) {
        if (isSelectable(*shown[static_cast<size_t>(next)])) {
            open->selected = static_cast<size_t>(next);
            model_.notifications.changedLocked();
            return;
        }
    }
}

void SimOwnMenusModel::typeSelectLocked(const std::string& characters) {
    const Instant now = model_.notifications.clock().now();
    // A key typed after more than `kTypeSelectPause` starts a new prefix; quicker keys add to the
    // current one.
    if (!open->typedAt || now - *open->typedAt > kTypeSelectPause) {
        open->typed.clear();
    }
    open->typed += characters;
    open->typedAt = now;
    // Both sides are case-folded, so "sy" finds "Sync".
    const std::string typed = unicode::caseFolded(open->typed);
    for (size_t i = 0; i < open->shown.size(); ++i) {
        const MenuItem& item = *open->shown[i];
        // The first row from the top that can be chosen and starts with the prefix is lit; with no
        // match, the lit row stays.
        if (isSelectable(item) && unicode::caseFolded(item.title).starts_with(typed)) {
            open->selected = i;
            model_.notifications.changedLocked();
            return;
        }
    }
}

void SimOwnMenusModel::appendWindowsLocked(std::vector<SimWindowView>& out) const {
    if (!open) {
        return;
    }
    // The window belongs to the program's process, and its owner name is empty if that process is
    // not listed.
    const SimProcessesModel::Process* own = model_.processes.processLocked(model_.processes.ownPID);
    SimWindowView view;
    view.number = open->window;
    view.ownerPID = model_.processes.ownPID;
    view.ownerName = own ? own->name : std::string();
    view.layer = SimWindowsModel::kPopUpMenuLevel;
    view.bounds = open->frame;
    view.kind = SimWindowKind::menu;
    for (size_t i = 0; i < open->shown.size(); ++i) {
        view.menuEntries.push_back(entryText(*open->shown[i]));
        view.menuRows.push_back(row(*open->shown[i]));
        // Only the lit row is marked as selected.
        view.menuRows.back().isSelected = open->selected == i;
    }
    out.push_back(std::move(view));
}

}  // namespace ombrix
