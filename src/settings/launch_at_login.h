// LaunchAtLogin: the login item. After a move to Applications it registers the login item again once
// the copy runs from an allowed place; that registration does not exist yet, so `resumeAfterMove` only
// records the call. Main thread; one per program.
#pragma once

namespace ombrix {

class LaunchAtLogin {
public:
    LaunchAtLogin() = default;
    LaunchAtLogin(const LaunchAtLogin&) = delete;
    LaunchAtLogin& operator=(const LaunchAtLogin&) = delete;

    void resumeAfterMove() { ++resumeCalls_; }
    int resumeCalls() const { return resumeCalls_; }

private:
    int resumeCalls_ = 0;
};

}  // namespace ombrix
