// ProgramContext: what is process-wide in one running program, owned by that program and handed to
// whatever needs it.
//
// On a Mac a program is one process, and its process-wide records (its own status items, the instant it
// last changed one of them, the drag slot of its synthetic moves, the drag monitor's record) could be
// globals. Here a host may run several simulated Macs in one process, or start the program again in the
// same simulated Mac, so each running program has one context of its own: the application builds it at
// launch, keeps it for the life of the program, and hands it to the services it builds. A relaunch and a
// second world get a new context, with nothing left over to reset.
//
// The context holds the records that menu bar reading needs directly, and keeps one record of each type
// the libraries above it define (`record<T>()`), made on first use and kept as long as the context. The
// libraries above never reach a record of another program: they only see the context they were given.
// The records, who writes each and who reads it:
// - `AnsweringVerdicts` (menu bar reading): which apps answer Accessibility; written by the answering
//   checks, forgotten per process by the menu session monitor when an app quits, read by the checks.
// - `BarDragMonitor::Record` (hiding): the person's drag in the menu bar; written by the drag monitor,
//   read through `BarDragMonitor::sharedState` by whoever must not move icons under a drag.
// - `SeparatorDrag::Records` (the divider's moves): the last synthetic press and the drag slot; written
//   and read by every `SeparatorDrag` of the program, so two moves never overlap.
// - `OpenerLaunch` (opener): this launch's identifier, made on first use and read into the undrawn
//   icons' records.
// - `AppInfoCache` (panel): each owner's name and bundle path; written and read by the panel's owner
//   lookups. `AddPickerIcons` (panel): the add picker's icons and tiles; written and read by its model.
// - `AppEditorHandoff` (panel): the app the panel asks Settings to open in its editor; written by the
//   panel coordinator, for the Menu Bar Items tab to take.
// - `SystemItemUI::InternalBattery` (Menu Bar Items): whether the Mac has a battery, read once; read by
//   the panel's actions.
//
// Threads: `ownStatusItems()` is main-thread state, as its contract says. `ownChange()` and `record<T>()`
// may be called from any thread; the records guard themselves.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "menubar/own_change_instant.h"
#include "menubar/own_status_items.h"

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

    // The program's one record of type `T` (default-constructible, guarding its own state), made on
    // first use. The reference stays valid as long as the context.
    template <typename T>
    T& record() {
        std::lock_guard lock(mutex_);
        std::shared_ptr<void>& slot = records_[std::type_index(typeid(T))];
        if (!slot) {
            slot = std::make_shared<T>();
        }
        return *static_cast<T*>(slot.get());
    }

private:
    OwnStatusItems ownStatusItems_;
    OwnChangeInstant ownChange_;
    std::mutex mutex_;
    std::map<std::type_index, std::shared_ptr<void>> records_;
};

}  // namespace ombrix
