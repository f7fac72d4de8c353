#include "app/app_process.h"

#include "app/termination_signal_sources.h"
#include "hiding/menu_bar_restriction_service.h"
#include "menubar/running_application_list.h"
#include "separator/separator_mechanism.h"
#include "shortcuts/hot_key_center.h"

namespace ombrix {

std::shared_ptr<HidingMechanism> AppProcess::makeSharedMechanism(const Platform& platform,
                                                                 OSVersionFlags flags,
                                                                 std::shared_ptr<ProgramContext> context) {
    if (chosenHidingMechanism(flags) == HidingMechanismKind::restrictionService) {
        return std::make_shared<MenuBarRestrictionService>(MenuBarRestrictionService::environment(platform));
    }
    return std::make_shared<SeparatorMechanism>(
        SeparatorMechanism::environment(platform, flags, std::move(context)));
}

std::shared_ptr<AppProcess> AppProcess::make(Platform platform, OSVersionFlags flags,
                                             std::shared_ptr<ProgramContext> context,
                                             std::shared_ptr<HidingMechanism> mechanism) {
    auto process = std::make_shared<AppProcess>(flags);
    process->platform = platform;
    process->context = std::move(context);
    process->sharedMechanism = mechanism;
    process->hotKeys = HotKeyCenter::make(platform.hotKeys);
    process->runningApplications = RunningApplicationList::make(platform.workspace);
    process->signals =
        TerminationSignalSources::make(platform.processes, platform.application, std::move(mechanism));
    process->version = AppVersion::of(platform.bundles->mainBundle());
    return process;
}

}  // namespace ombrix
