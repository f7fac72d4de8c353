#include "app/ombrix_main.h"

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/watchdog.h"
#include "hiding/bar_drag_monitor.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/os_version_flags.h"
#include "separator/moves/separator_drag.h"
#include "separator/separator_bar.h"

namespace ombrix::OmbrixMain {

namespace {

// A process begins with empty records. A host that starts the program again in the same simulated Mac,
// or starts it in another one, does so in one host process, where the records of the program that ran
// before are still there: a drag the ended program saw but never judged would hold the new program's
// moves back as "just dragged" (for ever, had it ended mid-drag), its press in flight would be let go
// by the new program, its shield rest would refuse the new program's direct moves, and its own-change
// instant was taken on another program's clock.
void beginWithEmptyProcessRecords() {
    BarDragMonitor::resetSharedState();
    SeparatorDrag::resetSlot();
    SeparatorDrag::resetShieldRest();
    SeparatorBar::resetLengthChange();
}

}  // namespace

std::shared_ptr<AppDelegate> start(Platform platform, MainThreadWatch watch) {
    // The one mechanism of the process: the restriction service from macOS 27. Below 27 it is a stand-in
    // for the divider, whose missing status item keeps hiding paused; every release has nothing to do.
    // Choosing it reads the macOS version, which launch installs first.
    OSVersionFlags::install(platform.operatingSystem->operatingSystemVersion());
    std::shared_ptr<HidingMechanism> mechanism = HidingController::sharedMechanism(platform);
    std::shared_ptr<Watchdog> watchdog =
        watch == MainThreadWatch::live ? Watchdog::make(Watchdog::liveSeams(platform)) : nullptr;
    return start(std::move(platform), std::move(mechanism), std::move(watchdog));
}

std::shared_ptr<AppDelegate> start(Platform platform, std::shared_ptr<HidingMechanism> sharedMechanism,
                                   std::shared_ptr<Watchdog> watchdog) {
    OSVersionFlags::install(platform.operatingSystem->operatingSystemVersion());
    beginWithEmptyProcessRecords();
    // The divider's synthetic moves reach the platform, the shield and the owner lookup from here on.
    SeparatorDrag::install(SeparatorDrag::services(platform));
    std::shared_ptr<AppProcess> process = AppProcess::make(platform, std::move(sharedMechanism));
    process->watchdog = std::move(watchdog);
    std::shared_ptr<AppDelegate> delegate = AppDelegate::make(process);
    platform.application->setDelegate(delegate);
    platform.application->setActivationPolicy(ActivationPolicy::accessory);
    return delegate;
}

}  // namespace ombrix::OmbrixMain
