// The program's own open menu on the simulated Mac: one part of `SimModel`.
//
// At most one of the program's menus is open at a time; it shows as a pop-up menu window of the
// program's pid (layer 101) with one row per shown item, kept on the screen. The person chooses a row
// by clicking it (or a script by the item's title, searching submenus too), or dismisses the menu by
// clicking elsewhere or pressing Escape; while it is open it takes every press and key. Opening and
// closing post the menu-tracking notifications, the program's own and the distributed ones. Once it
// closes, the delegate's menuDidClose, the chosen item's action and the caller's completion run in that
// order on the main loop. Everything here is guarded by the model's lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/menu.h"
#include "platform/menus.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimOwnMenusModel {
public:
    static constexpr double kRowHeight = 22;
    static constexpr double kSeparatorHeight = 11;
    static constexpr double kPadding = 5;
    static constexpr double kMinWidth = 120;
    // Between a row's title and its key equivalent or submenu arrow, and the arrow's width.
    static constexpr double kKeyEquivalentGap = 24;
    static constexpr double kSubmenuArrowWidth = 8;
    // Keys typed further apart than this start a new type-select.
    static constexpr Duration kTypeSelectPause = std::chrono::seconds(1);

    struct OpenMenu {
        std::shared_ptr<Menu> menu;
        std::vector<std::shared_ptr<MenuItem>> shown;
        SimWindowNumber window = 0;
        Rect frame;  // window-server coordinates
        Menus::Completion completion;
        // The row lit up by the arrows or type-select, an index into `shown`; none until a key moves it.
        std::optional<size_t> selected;
        // What the person typed to select a row by its title, and when the last key came.
        std::string typed;
        std::optional<Instant> typedAt;
    };

    explicit SimOwnMenusModel(SimModel& model) : model_(model) {}
    SimOwnMenusModel(const SimOwnMenusModel&) = delete;
    SimOwnMenusModel& operator=(const SimOwnMenusModel&) = delete;

    // Opens the menu with its top-left corner at `topLeft` (window-server points); false while one is open.
    bool openLocked(std::shared_ptr<Menu> menu, Point topLeft, Menus::Completion completion);
    // Closes the open menu with `chosen` (none: dismissed).
    void closeLocked(std::shared_ptr<MenuItem> chosen);
    // The person chooses the enabled item titled `title`; false when no menu is open or it has none.
    bool chooseLocked(const std::string& title);
    // The same as the person holds `modifiers` while choosing: AppKit swaps an item's alternate in while
    // its modifiers are held, also in a menu that is already open.
    bool chooseLocked(const std::string& title, uint64_t modifiers);

    // The person's input while a menu is open; each answers whether the menu took it.
    bool mouseDownLocked(Point point);
    // A key while a menu is open: Escape dismisses it; the arrows move the lit row and Return chooses it
    // (or dismisses the menu when none is lit); a key with Command chooses the item whose key equivalent
    // it types; other characters select the first row whose title begins with what was typed.
    bool keyDownLocked(uint16_t keyCode, uint64_t flags, const std::string& charactersIgnoringModifiers);

    void appendWindowsLocked(std::vector<SimWindowView>& out) const;

    // What a row shows: a tick, the title and the subtitle; "-" for a separator.
    static std::string entryText(const MenuItem& item);
    // A key equivalent as a menu shows it at the row's right: the modifiers' symbols in the order
    // Control, Option, Shift, Command, then the key, a letter in upper case ("⌃⌥⌘H"); empty for none.
    static std::string keyEquivalentText(const MenuItem& item);
    static SimMenuRowView row(const MenuItem& item);

    // ======== State (guarded by the model's lock) ========
    std::optional<OpenMenu> open;
    std::shared_ptr<HandlerList<void(MenuTrackingNotification)>> tracking =
        std::make_shared<HandlerList<void(MenuTrackingNotification)>>();

private:
    static bool isSelectable(const MenuItem& item);
    // The selectable item among `shown` (or in their submenus) whose key equivalent `event` types.
    static std::shared_ptr<MenuItem> keyEquivalentItem(const std::vector<std::shared_ptr<MenuItem>>& shown,
                                                       const Event& event);
    void moveSelectionLocked(bool down);
    void typeSelectLocked(const std::string& characters);
    bool chooseAmongLocked(const std::string& title, const std::vector<std::shared_ptr<MenuItem>>& shown);

    SimModel& model_;
};

}  // namespace ombrix
