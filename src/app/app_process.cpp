#include "app/app_process.h"

#include "app/divider_neighbours.h"
#include "hiding/menu_bar_restriction_service.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

SharedMechanism AppProcess::makeSharedMechanism(const Platform& platform, OSVersionFlags flags,
                                                std::shared_ptr<ProgramContext> context) {
    if (chosenHidingMechanism(flags) == HidingMechanismKind::restrictionService) {
        return std::make_shared<MenuBarRestrictionService>(MenuBarRestrictionService::environment(platform));
    }
    SeparatorMechanism::Environment env = SeparatorMechanism::environment(platform, flags, context);
    // The panel and the menu session monitor come later, with the environment; the divider asks them
    // through the program's one forwarder, which the environment sets once both exist.
    auto neighbours = std::make_shared<DividerNeighbours>();
    env.panel = neighbours;
    env.menuSessions = neighbours;
    return SharedMechanism(std::make_shared<SeparatorMechanism>(std::move(env)), std::move(neighbours));
}

}  // namespace ombrix
