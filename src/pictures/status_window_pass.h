// The capture job runner's status-window pass (macOS 15 to 26): one screenshot of each target's own
// status window, with its glyph cut out of it.
//
// It finds each target's window through the apps' live frames and the window list, refuses a window
// other than the one the catalog saw and (unless hidden windows may be pictured) one not shown in a menu
// bar, pictures all remaining windows with one capturer call, reads the window list again and keeps the
// glyphs of windows that stayed put and came out clean. Everything goes into the report.
//
// Blocking apart from its two sleeps; the capture job runner sleeps on the main loop and runs the
// blocking part on its queue. The only state it
// shares is the own-change instant, read under its lock.
#pragma once

#include <sys/types.h>
#include <memory>

#include "menubar/own_change_instant.h"
#include "pictures/capture_coordinator.h"
#include "pictures/menu_bar_capturer.h"
#include "platform/accessibility.h"
#include "platform/displays.h"
#include "platform/window_list.h"
#include "runtime/task.h"

namespace ombrix::StatusWindowPass {

struct Services {
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<Displays> displays;
    std::shared_ptr<const OwnChangeInstant> ownChange;  // none: the program has changed nothing
    pid_t ownPID = 0;
};

// The bar is left to settle this long after the program's own last change to it.
inline constexpr Duration kQuietAfterOwnChange = std::chrono::milliseconds(500);

// The job's settle time, then the quiet time after the program's own last change (both sleeps on the
// calling task's clock, cancellation ignored).
Task<void> waitToPicture(const CaptureCoordinator::Job& job, const Services& services);
// The pass once the bar may be pictured: synchronous and blocking.
CaptureCoordinator::Report picture(const CaptureCoordinator::Job& job, bool capturesHidden,
                                   MenuBarCapturer& capturer, const Services& services);
// `waitToPicture`, then `picture`.
Task<CaptureCoordinator::Report> run(CaptureCoordinator::Job job, bool capturesHidden,
                                     MenuBarCapturer& capturer, Services services);

}  // namespace ombrix::StatusWindowPass
