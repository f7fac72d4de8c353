/*
 * Turns window-list entries into WindowRecord values, dropping entries without a number, owner pid
 * or bounds and filling layer and alpha with defaults, and tells whether a window belongs to the
 * window server by its owner name.
 */
#include "menubar/window_record.h"

#include <algorithm>

#include "runtime/value_hash.h"

namespace ombrix {

namespace {

constexpr const char* kWindowServerOwner = "WindowServer";

}  // namespace

std::optional<WindowRecord> WindowRecord::make(const WindowInfo& info) {
    if (!info.number || !info.ownerPID || !info.bounds) {
        return std::nullopt;
    }
    WindowRecord record;
    record.id = *info.number;
    record.ownerPID = *info.ownerPID;
    record.ownerName = info.ownerName;
    // A missing layer reads as 0 and a missing alpha as 1, so an entry without them is treated as
    // an opaque window on layer 0.
    record.layer = info.layer.value_or(0);
    record.bounds = *info.bounds;
    record.alpha = info.alpha.value_or(1);
    return record;
}

std::vector<WindowRecord> WindowRecord::onScreen(const WindowList& windowList) {
    std::vector<WindowRecord> records;
    const auto entries = windowList.copyWindowInfo(WindowListOption::onScreenExcludingDesktop);
    // An unreadable list yields an empty vector, which callers cannot tell apart from no windows
    // on screen.
    if (!entries) {
        return records;
    }
    records.reserve(entries->size());
    for (const WindowInfo& entry : *entries) {
        if (auto record = make(entry)) {
            records.push_back(std::move(*record));
        }
    }
    return records;
}

bool WindowRecord::isWindowServers() const {
    if (!ownerName) {
        return false;
    }
    std::string name = *ownerName;
    std::erase(name, ' ');
    return name == kWindowServerOwner;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::WindowRecord>::operator()(const ombrix::WindowRecord& r) const noexcept {
    return ombrix::ValueHash::all(r.id, r.ownerPID, r.ownerName, r.layer, r.bounds, r.alpha);
}
