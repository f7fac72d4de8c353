// The simulated Mac's login session as the person switches users and the Mac sleeps and wakes.
#include "runtime/runtime.h"
#include "sim/sim_login_session.h"
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

void SimWorld::switchUserAway() {
    // macOS takes the console from the session before it tells the session's apps.
    if (auto session = std::dynamic_pointer_cast<SimLoginSession>(platform().loginSession)) {
        session->setOnConsole(false);
    }
    postWorkspaceNotification(WorkspaceNotification::sessionDidResignActive);
}

void SimWorld::switchUserBack() {
    if (auto session = std::dynamic_pointer_cast<SimLoginSession>(platform().loginSession)) {
        session->setOnConsole(true);
    }
    postWorkspaceNotification(WorkspaceNotification::sessionDidBecomeActive);
}

void SimWorld::setScreenLocked(bool locked) {
    // The window server lists the lock key only while the screen is locked.
    if (auto session = std::dynamic_pointer_cast<SimLoginSession>(platform().loginSession)) {
        session->setScreenLocked(locked);
    }
}

bool SimWorld::setScreenNumberMissing(uint32_t display, bool missing) {
    SimModel::Transaction tx(*model_);
    for (SimDisplaysModel::Display& d : model_->displays.list) {
        if (d.id == display) {
            // A screen macOS is still setting up may describe itself without its display number.
            d.hasScreenNumber = !missing;
            return true;
        }
    }
    return false;
}

void SimWorld::goToSleep() {
    SimModel::Transaction tx(*model_);
    if (!model_->events.asleepSince) {
        model_->events.asleepSince = model_->notifications.clock().now();
    }
}

void SimWorld::wakeFromSleep() {
    {
        SimModel::Transaction tx(*model_);
        SimEventsModel& events = model_->events;
        if (events.asleepSince) {
            events.slept += model_->notifications.clock().now() - *events.asleepSince;
            events.asleepSince.reset();
        }
    }
    // The workspace's wake comes first; the displays' wake follows it.
    postWorkspaceNotification(WorkspaceNotification::didWake);
    postWorkspaceNotification(WorkspaceNotification::screensDidWake);
}

void SimWorld::sleepAndWake(Duration asleep) {
    goToSleep();
    // A live clock reads the machine, which does not sleep for the simulated Mac: only the wake shows.
    if (auto* clock = dynamic_cast<VirtualClock*>(&Runtime::current().clock())) {
        clock->advance(asleep);
    }
    wakeFromSleep();
}

}  // namespace ombrix
