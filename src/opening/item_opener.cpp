#include "opening/item_opener.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "opening/opener_strategies.h"

namespace ombrix {

ItemOpener::ItemOpener(Environment environment) : ItemOpener(std::move(environment), HoldServices{}) {}

ItemOpener::ItemOpener(Environment environment, HoldServices holds)
    : ItemOpener(std::move(environment), std::move(holds), RequestServices{}) {}

ItemOpener::ItemOpener(Environment environment, HoldServices holds, RequestServices requests)
    : env_(std::move(environment)),
      click_(
          std::make_shared<OpenerClick>(OpenerClick::Services{env_.program, env_.windows, env_.quartzEvents},
                                        ScreenGeometry(env_.displays, env_.screens, env_.statusBar))),
      reads_(std::make_shared<OpenerReads>(
          OpenerReads::Services{env_.accessibility, env_.workspace, env_.windowList, env_.quartzEvents,
                                env_.currentDisplays, env_.systemItemID},
          ScreenGeometry(env_.displays, env_.screens, env_.statusBar))),
      presses_(std::make_shared<OpenerPresses>(
          OpenerPresses::Services{env_.sessions, env_.strategies, env_.running, env_.ownPID,
                                  env_.quartzEvents, env_.systemItemID, env_.currentDisplays},
          env_.flags, reads_)),
      pictures_(std::make_shared<OpenedItemPictures>(env_.flags)),
      log_(std::string(kLogSubsystem), "open"),
      holds_(std::move(holds)),
      requests_(std::move(requests)) {
    StrategyKit kit{strategyServices(), reads_, presses_, click_, leases_, pictures_};
    strategies_ = requests_.strategies ? requests_.strategies(kit) : std::make_shared<OpenerStrategies>(kit);
}

StrategyServices ItemOpener::strategyServices() const {
    StrategyServices services(env_.flags);
    services.accessibility = env_.accessibility;
    services.screens = env_.screens;
    services.program = env_.program;
    services.sessions = env_.sessions;
    services.strategies = env_.strategies;
    services.running = env_.running;
    services.ownPID = env_.ownPID;
    services.currentDisplays = env_.currentDisplays;
    services.systemItemID = env_.systemItemID;
    services.catalog = requests_.catalog;
    services.hiding = requests_.hiding;
    services.preferences = requests_.preferences;
    services.permissions = requests_.permissions;
    services.firstSeenDrawn = requests_.firstSeenDrawn;
    services.isDrawnStateUnsettled = requests_.isDrawnStateUnsettled;
    services.ledger = requests_.ledger;
    services.preferencesDomains = requests_.preferencesDomains;
    services.hint = holds_.hint;
    return services;
}

ItemOpener::Environment& ItemOpener::Environment::readingFrom(const Platform& platform) {
    accessibility = platform.accessibility;
    workspace = platform.workspace;
    windowList = platform.windowList;
    displays = platform.displays;
    screens = platform.screens;
    statusBar = platform.statusBar;
    quartzEvents = platform.quartzEvents;
    windows = platform.windows;
    return *this;
}

ItemOpener::~ItemOpener() {
    // Neither resumes again (they hold the opener weakly); cancelled, they are freed at the next turn.
    if (operation_) {
        operation_->cancel();
    }
    if (holdTask_) {
        holdTask_->cancel();
    }
    // Their frames are freed without reaching the steps that end their leases, so every lease of the
    // opener's still in force ends here: the icons hide again now rather than when the grant runs out.
    leases_->endAll(kOpenerGone);
}

}  // namespace ombrix
