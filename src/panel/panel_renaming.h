// PanelRenaming: the inline rename of one panel, as the panel model drives it. The rename itself lives
// with the personalisation (above the panel); the panel model gets one at construction, through the
// factory in its services, and asks it the few things its keyboard, rebuild and actions need.
#pragma once

#include <optional>

#include "panel/panel_cell.h"
#include "runtime/geometry.h"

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
};

}  // namespace ombrix
