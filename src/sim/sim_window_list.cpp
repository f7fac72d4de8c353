/*
 * Builds the window list the simulated window server hands out, then applies the model's fault
 * switches to it. `copyWindowInfoList` reads the configured read delay in one transaction and
 * spends it with the lock released. It then copies the windows and fault settings in a second
 * transaction, so the answer reflects the model at the end of the delay. Entries are filtered by
 * option, turned into WindowInfo dictionaries and damaged key by key. The whole list may then be
 * dropped, rewrapped as a dictionary or given a stray entry. `windowLevel` maps level keys to the
 * model's level constants.
 */
#include "sim/sim_window_list.h"

#include <string>

#include "runtime/json.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// Leaves the key out of the entry, or gives it a value of another kind: text for any other value, a
// number for text.
void breakKey(PropertyListDictionary& entry, const std::string& key, SimWindowKeyFault fault) {
    // An absent key is left absent, so a mistype fault never adds a key.
    auto it = entry.find(key);
    if (it == entry.end()) {
        return;
    }
    if (fault == SimWindowKeyFault::missing) {
        entry.erase(it);
    } else if (it->second.asString()) {
        // Text becomes the integer 0. Any other kind becomes its JSON text as a string, so the
        // number 3 turns into "3".
        it->second = PropertyListValue(int64_t{0});
    } else {
        it->second = PropertyListValue(toJson(it->second).dump());
    }
}

}  // namespace

std::optional<PropertyListValue> SimWindowList::copyWindowInfoList(WindowListOption option,
                                                                   WindowNumber relativeTo) const {
    std::vector<SimWindowView> windows;
    SimWindowListFault listFault = SimWindowListFault::none;
    std::vector<SimWindowsModel::KeyFault> keyFaults;
    Duration readTime{0};
    {
        SimModel::Transaction tx(*model_);
        readTime = model_->windows.windowListReadTime;
    }
    // A slow window server answers with the list as it stands when it answers.
    model_->notifications.spend(readTime);
    {
        // This second transaction runs after the delay has been spent, so any changes made during
        // the delay show up in the list.
        SimModel::Transaction tx(*model_);
        windows = model_->windows.windowsLocked();
        listFault = model_->windows.listFault;
        keyFaults = model_->windows.keyFaults;
    }
    // Checked before any entries are built; the other list faults reshape the list only after it
    // is complete.
    if (listFault == SimWindowListFault::noList) {
        return std::nullopt;
    }
    PropertyListArray list;
    for (const SimWindowView& w : windows) {
        // The windows come front to back (windowsLocked sorts by layer, highest first), so
        // stopping here keeps only those in front and leaves the given window out. If no window
        // has that number, every on-screen window is listed.
        if (option == WindowListOption::onScreenAboveWindow && w.number == relativeTo) {
            // Only the windows in front of the given one.
            break;
        }
        // Every option except `all` drops off-screen windows.
        if (option != WindowListOption::all && !w.isOnScreen) {
            continue;
        }
        if (option == WindowListOption::onScreenExcludingDesktop && w.kind == SimWindowKind::desktop) {
            continue;
        }
        WindowInfo info;
        info.number = w.number;
        info.ownerPID = w.ownerPID;
        info.ownerName = w.ownerName;
        info.layer = w.layer;
        info.bounds = w.bounds;
        info.alpha = w.alpha;
        info.isOnScreen = w.isOnScreen;
        // The name key is added only for named windows; unnamed ones have no name key at all.
        if (!w.name.empty()) {
            info.name = w.name;
        }
        PropertyListDictionary entry = info.dictionary();
        for (const SimWindowsModel::KeyFault& f : keyFaults) {
            // A fault with no window applies to every entry. Faults apply in order, so a later
            // fault on the same key acts on what the earlier one left: after `missing`, a mistype
            // finds nothing to change.
            if (!f.window || *f.window == w.number) {
                breakKey(entry, f.key, f.fault);
            }
        }
        list.push_back(std::move(entry));
    }
    switch (listFault) {
        case SimWindowListFault::notAList: {
            // The entries in a dictionary where an array belongs.
            PropertyListDictionary byNumber;
            // Keys are the entries' positions as decimal strings, "0", "1" and so on.
            for (size_t i = 0; i < list.size(); ++i) {
                byNumber.emplace(std::to_string(i), list[i]);
            }
            return PropertyListValue(std::move(byNumber));
        }
        case SimWindowListFault::entryOfAnotherKind:
            // The stray string goes after every dictionary, at the end of the list.
            list.push_back(PropertyListValue("window"));
            break;
        case SimWindowListFault::none:
        case SimWindowListFault::noList:
            break;
    }
    return PropertyListValue(std::move(list));
}

int SimWindowList::windowLevel(WindowLevelKey key) const {
    switch (key) {
        case WindowLevelKey::desktop:
            return SimWindowsModel::kDesktopLevel;
        case WindowLevelKey::mainMenu:
            return SimWindowsModel::kMainMenuLevel;
        case WindowLevelKey::status:
            return SimWindowsModel::kStatusLevel;
        case WindowLevelKey::popUpMenu:
            return SimWindowsModel::kPopUpMenuLevel;
        case WindowLevelKey::cursor:
            return SimWindowsModel::kCursorLevel;
    }
    // Reached only by a value outside the enum's named cases.
    return 0;
}

}  // namespace ombrix
