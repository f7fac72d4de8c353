// OpenedItemPictures: the picture of an icon an open revealed, taken through the capture coordinator,
// which the application builds after the opener and which is asked for as each picture starts. An open
// asked quietly takes none. Main thread; the opener owns it, and its strategies and holds reach it
// weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "menubar/menu_bar_item.h"
#include "menubar/os_version_flags.h"
#include "pictures/capture_coordinator.h"
#include "runtime/clock.h"
#include "runtime/task.h"

namespace ombrix {

class OpenedItemPictures {
public:
    // On macOS 27 a picture of an icon drawn less than this long ago is awaited before the lease ends.
    static constexpr Duration kFreshlyDrawn = std::chrono::seconds(1);

    // `coordinator` answers the capture coordinator once it exists; none takes no picture.
    OpenedItemPictures(OSVersionFlags flags, std::function<std::shared_ptr<CaptureCoordinator>()> coordinator)
        : flags_(flags), coordinator_(std::move(coordinator)) {}

    // Starts the picture of the revealed item; none when there is no coordinator or the open is quiet.
    std::optional<TaskHandle> start(const MenuBarItem& item, std::optional<Instant> drawnAt, bool quiet,
                                    bool unitOpen) const;
    // Pictures the revealed item; on macOS 27 waits for the picture when the icon was not seen drawn or
    // was drawn less than 1 s ago (a cancellation then cancels the picture too).
    Task<void> picture(MenuBarItem item, std::optional<Instant> drawnAt, bool quiet, bool unitOpen) const;

private:
    OSVersionFlags flags_;
    std::function<std::shared_ptr<CaptureCoordinator>()> coordinator_;
};

}  // namespace ombrix
