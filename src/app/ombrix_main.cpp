#include "app/ombrix_main.h"

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "menubar/os_version_flags.h"

namespace ombrix::OmbrixMain {

std::shared_ptr<AppDelegate> start(Platform platform) {
    // HidingController::sharedMechanism, the one mechanism of the process, is handed over here once it
    // exists; until then nothing hides and every release has nothing to do.
    return start(std::move(platform), nullptr);
}

std::shared_ptr<AppDelegate> start(Platform platform, std::shared_ptr<HidingMechanism> sharedMechanism) {
    OSVersionFlags::install(platform.operatingSystem->operatingSystemVersion());
    std::shared_ptr<AppProcess> process = AppProcess::make(platform, std::move(sharedMechanism));
    // The updater's callbacks reach the object graph once it exists.
    std::weak_ptr<AppProcess> weak = process;
    process->settings.updater->onPrepareForUpdate = [weak] {
        if (auto p = weak.lock(); p && p->environment) {
            p->environment->prepareForUpdate();
        }
    };
    process->settings.updater->onUpdateEnded = [weak] {
        if (auto p = weak.lock(); p && p->environment) {
            p->environment->updateEnded();
        }
    };
    std::shared_ptr<AppDelegate> delegate = AppDelegate::make(process);
    platform.application->setDelegate(delegate);
    platform.application->setActivationPolicy(ActivationPolicy::accessory);
    return delegate;
}

}  // namespace ombrix::OmbrixMain
