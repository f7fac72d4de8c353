#include "app/ombrix_main.h"

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/watchdog.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"

namespace ombrix::OmbrixMain {

std::shared_ptr<AppDelegate> start(Platform platform, MainThreadWatch watch) {
    // The one mechanism of the process: the restriction service from macOS 27. Below 27 it is a stand-in
    // for the divider, whose missing status item keeps hiding paused; every release has nothing to do.
    // Choosing it reads the macOS version, which launch installs first.
    OSVersionFlags::install(platform.operatingSystem->operatingSystemVersion());
    auto context = std::make_shared<ProgramContext>();
    std::shared_ptr<HidingMechanism> mechanism = HidingController::sharedMechanism(platform, context);
    std::shared_ptr<Watchdog> watchdog =
        watch == MainThreadWatch::live ? Watchdog::make(Watchdog::liveSeams(platform)) : nullptr;
    return start(std::move(platform), std::move(mechanism), std::move(watchdog), std::move(context));
}

std::shared_ptr<AppDelegate> start(Platform platform, std::shared_ptr<HidingMechanism> sharedMechanism,
                                   std::shared_ptr<Watchdog> watchdog,
                                   std::shared_ptr<ProgramContext> context) {
    if (!context) {
        context = std::make_shared<ProgramContext>();
    }
    OSVersionFlags::install(platform.operatingSystem->operatingSystemVersion());
    std::shared_ptr<AppProcess> process =
        AppProcess::make(platform, std::move(context), std::move(sharedMechanism));
    process->watchdog = std::move(watchdog);
    std::shared_ptr<AppDelegate> delegate = AppDelegate::make(process);
    platform.application->setDelegate(delegate);
    platform.application->setActivationPolicy(ActivationPolicy::accessory);
    return delegate;
}

}  // namespace ombrix::OmbrixMain
