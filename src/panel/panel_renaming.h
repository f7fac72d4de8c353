// PanelRenaming: the inline rename of one panel, as the panel model drives it. The rename itself lives
// with the personalisation (above the panel); the panel model gets one at construction, through the
// factory in its services, and asks it the few things its keyboard, rebuild and actions need, and the
// views its cells, rows and band show.
#pragma once

#include <optional>

#include "menubar/menu_bar_item_key.h"
#include "menubar/os_version_flags.h"
#include "panel/panel_cell.h"
#include "runtime/geometry.h"
#include "ui/view.h"

namespace ombrix {

class PanelRenaming {
public:
    virtual ~PanelRenaming() = default;
    // A rename runs.
    virtual bool isRenaming() const = 0;
    // A rename runs in a grid panel: the band above the cells shows its field.
    virtual bool isRenamingInGrid() const = 0;
    // Whether a rename of this cell may start now.
    virtual bool canRename(const PanelCell& cell) const = 0;
    // Opens the name field on the cell, when a rename of it may start.
    virtual void begin(const PanelCell& /*cell*/) {}
    // Saves and ends a running rename; `panelClosed` only when the panel has just closed. False when
    // nothing was done.
    virtual bool commit(bool panelClosed) = 0;
    // The name field holds the keyboard and is in the middle of an edit that losing the key status
    // would break (VoiceOver runs, or an input method composes).
    virtual bool isFieldEditing() const = 0;
    // The name field's frame in its window, in the window's coordinates as a click's `locationInWindow`
    // (from the bottom left, y up); none when it is not in a window.
    virtual std::optional<Rect> fieldFrameInWindow() const = 0;
    // Ends a running rename without saving.
    virtual void end(bool returningFocus) = 0;
    // After a rebuild: re-anchors the rename on another cell of its app, or saves and ends it.
    virtual void revalidate() = 0;

    // ---- the views the rename shows in the panel (observed: a body that calls them re-renders)
    // The cell whose name is being edited; none while no rename runs.
    virtual std::optional<MenuBarItemKey> renamedCellID() const { return std::nullopt; }
    // The name field with its limit caption, as a list row lays them over itself; empty while no rename
    // runs. The field's focus ring takes the look of `osVersion`.
    virtual ui::View rowField(const OSVersionFlags& /*osVersion*/) const { return ui::View(); }
    // The band that takes the filter band's place while a rename runs in a grid; empty otherwise.
    virtual ui::View band(const OSVersionFlags& /*osVersion*/) const { return ui::View(); }
};

}  // namespace ombrix
