#include "app/ombrix_main.h"

#include "app/app_delegate.h"
#include "app/app_process.h"
#include "app/program_root.h"
#include "app/watchdog.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"

namespace ombrix::OmbrixMain {

std::shared_ptr<AppDelegate> start(Platform platform, MainThreadWatch watch) {
    // The one mechanism of this run of the program: the restriction service from macOS 27, the divider
    // below. A program started again is a new run with a mechanism of its own.
    auto context = std::make_shared<ProgramContext>();
    SharedMechanism mechanism =
        AppProcess::makeSharedMechanism(platform, OSVersionFlags::of(*platform.operatingSystem), context);
    std::shared_ptr<Watchdog> watchdog =
        watch == MainThreadWatch::live ? Watchdog::make(Watchdog::liveSeams(platform)) : nullptr;
    return start(std::move(platform), std::move(mechanism), std::move(watchdog), std::move(context));
}

std::shared_ptr<AppDelegate> start(Platform platform, SharedMechanism sharedMechanism,
                                   std::shared_ptr<Watchdog> watchdog,
                                   std::shared_ptr<ProgramContext> context) {
    if (!context) {
        context = std::make_shared<ProgramContext>();
    }
    // The macOS version is read here, once for the program; everything that differs by it is handed these
    // flags.
    const OSVersionFlags flags = OSVersionFlags::of(*platform.operatingSystem);
    std::shared_ptr<AppDelegate> delegate =
        composeProgram(platform, flags, std::move(context), std::move(sharedMechanism), std::move(watchdog));
    platform.application->setDelegate(delegate);
    platform.application->setActivationPolicy(ActivationPolicy::accessory);
    return delegate;
}

}  // namespace ombrix::OmbrixMain
