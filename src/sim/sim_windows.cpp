/*
 * Implements the program's window factory and queries on top of the shared SimModel, reading and
 * writing model state under a SimModel::Transaction. `makeWindow` registers the window in the
 * model, wraps its id in a SimWindow and keeps a weak handle to it. `keyWindow` uses those handles
 * to return the very object the window's owner holds, so it only finds windows made through this
 * instance. `makePopover` builds on `makeWindow`.
 */
#include "sim/sim_windows.h"

#include "sim/sim_model.h"
#include "sim/sim_popover.h"
#include "sim/sim_window.h"

namespace ombrix {

std::shared_ptr<Window> SimWindows::makeWindow(const Rect& contentRect, uint64_t styleMask) {
    uint64_t id = 0;
    {
        SimModel::Transaction tx(*model_);
        // The Cocoa-style content rect is passed through flippedRect using the first screen's
        // height before the model stores it.
        id = model_->ownWindows.createLocked(
            flippedRect(contentRect, model_->ownWindows.firstScreenHeightLocked()), styleMask);
    }
    auto window = std::make_shared<SimWindow>(model_, id);
    // Expired handles are pruned on every creation, so the map does not keep growing with windows
    // whose owners have dropped them.
    std::erase_if(handles_, [](const auto& entry) { return entry.second.expired(); });
    handles_[id] = window;
    return window;
}

std::shared_ptr<Popover> SimWindows::makePopover() {
    // A popover's window is borderless and does not activate the program when it becomes key.
    auto window = std::static_pointer_cast<SimWindow>(
        makeWindow(Rect(0, 0, 0, 0), WindowStyleMask::borderless | WindowStyleMask::nonactivatingPanel));
    return std::make_shared<SimPopover>(model_, std::move(window));
}

std::shared_ptr<Window> SimWindows::keyWindow() const {
    std::optional<uint64_t> key;
    {
        SimModel::Transaction tx(*model_);
        key = model_->ownWindows.key;
    }
    if (!key) {
        return nullptr;
    }
    auto it = handles_.find(*key);
    // Returns null when the owner has already released the window, or when the key window's id was
    // never handed out by this instance.
    return it != handles_.end() ? it->second.lock() : nullptr;
}

std::optional<Event> SimWindows::currentEvent() const {
    SimModel::Transaction tx(*model_);
    return model_->ownWindows.currentEvent;
}

Point SimWindows::mouseLocation() const {
    SimModel::Transaction tx(*model_);
    // The model keeps the pointer in its own coordinates; cocoaPointLocked converts it for the
    // caller.
    return model_->ownWindows.cocoaPointLocked(model_->input.pointer);
}

std::optional<OwnWindowInfo> SimWindows::ownWindow(WindowNumber number) const {
    SimModel::Transaction tx(*model_);
    const SimOwnWindowsModel::OwnWindow* window = model_->ownWindows.windowByNumberLocked(number);
    if (!window) {
        return std::nullopt;
    }
    OwnWindowInfo info{window->styleMask, {}};
    // Walks up the parent chain, nearest parent first, and stops at the first id the model no
    // longer knows.
    for (std::optional<uint64_t> parent = window->parent; parent;) {
        const SimOwnWindowsModel::OwnWindow* up = model_->ownWindows.windowLocked(*parent);
        if (!up) {
            break;
        }
        info.parents.push_back(up->number);
        parent = up->parent;
    }
    return info;
}

uint64_t SimWindows::pressedMouseButtons() const {
    SimModel::Transaction tx(*model_);
    return model_->input.pressedButtons;
}

}  // namespace ombrix
