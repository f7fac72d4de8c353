#include "opening/item_opener.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ombrix {

ItemOpener::ItemOpener(Environment environment)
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
      log_(std::string(kLogSubsystem), "open") {}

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
    for (const std::weak_ptr<RevealLease>& weak : leases_) {
        if (const std::shared_ptr<RevealLease> lease = weak.lock(); lease && lease->isActive()) {
            lease->end(kOpenerGone);
        }
    }
}

std::shared_ptr<RevealLease> ItemOpener::tracked(std::shared_ptr<RevealLease> lease) const {
    std::erase_if(leases_, [](const std::weak_ptr<RevealLease>& weak) { return weak.expired(); });
    leases_.push_back(lease);
    return lease;
}

}  // namespace ombrix
