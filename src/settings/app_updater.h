// AppUpdater: the software updater. Started once at the end of launch; it will create the updater when
// the bundle carries an update address and key, and tell the object graph when an update is about to
// install (`onPrepareForUpdate`) and when an update cycle ended without quitting (`onUpdateEnded`). The
// updater does not exist yet: `start` only records that it ran. Main thread; one per program.
#pragma once

#include <functional>

namespace ombrix {

class AppUpdater {
public:
    AppUpdater() = default;
    AppUpdater(const AppUpdater&) = delete;
    AppUpdater& operator=(const AppUpdater&) = delete;

    // Once: later calls do nothing.
    void start();
    bool started() const { return started_; }

    std::function<void()> onPrepareForUpdate;
    std::function<void()> onUpdateEnded;

private:
    bool started_ = false;
};

}  // namespace ombrix
