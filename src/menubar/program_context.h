// ProgramContext: what is process-wide in one running program, owned by that program and handed to
// whatever needs it.
//
// On a Mac a program is one process, and its process-wide records (its own status items, the instant it
// last changed one of them, its last synthetic press, the person's drag in the menu bar) could be
// globals. Here a host may run several simulated Macs in one process, or start the program again in the
// same simulated Mac, so each running program has one context of its own: the application builds it at
// launch, keeps it for the life of the program, and hands it to the services it builds. A relaunch and a
// second world get a new context, with nothing left over to reset.
//
// The context holds named per-program records, each of a type of the menu bar reading library, and
// nothing else: no services, and no record looked up by its type. The records, who writes each and who
// reads it:
// - `ownStatusItems()`: the program's own status items; written as the program makes and removes them,
//   read by every reading of the bar that must tell them from other apps' items.
// - `ownChange()`: the instant the program last changed one of its status items or moved an icon;
//   stamped by whoever made the change, read by readers of the bar that let such a change settle.
// - `answeringVerdicts()`: the passed signature checks of answering apps, per process; written and read
//   by the answering checks, forgotten per process by the menu session monitor when an app quits.
// - `barDrag()`: the person's ⌘-drag in the menu bar; written by the drag monitor, read by the divider's
//   quiet-bar sample and the hiding controller, which must not move icons under a drag.
// - `ownPress()`: where and when the divider's moves last pressed; written by the moves, read by the drag
//   monitor so that the program's own presses never count as the person's.
// - `launchID()`: this run's identifier, made on first use; noted in the opener's undrawn icon records,
//   which outlive the run.
// A cache or a record that only one object uses lives in that object, or in the longest-lived owner that
// hands it to the objects it makes again and again. A per-program object of a library above this one
// (the name and icon editor, the panel's hand-off to it) is made once by the application and handed to
// its users, not kept here.
//
// Threads: `ownStatusItems()` is main-thread state, as its contract says. The other records may be
// called from any thread; they guard themselves.
#pragma once

#include <mutex>
#include <string>

#include "menubar/answering_verdicts.h"
#include "menubar/bar_drag_record.h"
#include "menubar/own_change_instant.h"
#include "menubar/own_press.h"
#include "menubar/own_status_items.h"
#include "runtime/uuid.h"

namespace ombrix {

class ProgramContext {
public:
    ProgramContext() = default;
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    OwnStatusItems& ownStatusItems() { return ownStatusItems_; }
    const OwnStatusItems& ownStatusItems() const { return ownStatusItems_; }
    OwnChangeInstant& ownChange() { return ownChange_; }
    const OwnChangeInstant& ownChange() const { return ownChange_; }
    AnsweringVerdicts& answeringVerdicts() { return answeringVerdicts_; }
    BarDragRecord& barDrag() { return barDrag_; }
    const BarDragRecord& barDrag() const { return barDrag_; }
    OwnPress& ownPress() { return ownPress_; }
    const OwnPress& ownPress() const { return ownPress_; }
    // This run's identifier, a random UUID made on first use; the records kept across launches (the
    // opener's undrawn icons) note by it which launches saw something.
    const std::string& launchID() {
        std::call_once(launchOnce_, [this] { launchID_ = UUID::random().uuidString(); });
        return launchID_;
    }

private:
    OwnStatusItems ownStatusItems_;
    OwnChangeInstant ownChange_;
    AnsweringVerdicts answeringVerdicts_;
    BarDragRecord barDrag_;
    OwnPress ownPress_;
    std::once_flag launchOnce_;
    std::string launchID_;
};

}  // namespace ombrix
