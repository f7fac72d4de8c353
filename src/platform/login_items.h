// The program itself as a login item (ServiceManagement's main-app service): its status, registering
// and unregistering it, and the Login Items pane of System Settings.
//
// The status is read from the system each time, so a change the person made in System Settings shows at
// the next read; any thread may read it. Registering and unregistering run on the main thread and answer
// the system's error description when it refused, none when it did it. A registration the person must
// still allow leaves the status at requires approval.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ombrix {

// The login item's status values as the system reports them; others may come.
namespace LoginItemStatus {
inline constexpr int64_t notRegistered = 0;
inline constexpr int64_t enabled = 1;
inline constexpr int64_t requiresApproval = 2;
inline constexpr int64_t notFound = 3;
}  // namespace LoginItemStatus

class LoginItems {
public:
    virtual ~LoginItems() = default;

    // Any thread.
    virtual int64_t mainAppStatus() const = 0;
    virtual std::optional<std::string> registerMainApp() = 0;
    virtual std::optional<std::string> unregisterMainApp() = 0;
    // Opens System Settings › General › Login Items.
    virtual void openLoginItemsSettings() = 0;
};

}  // namespace ombrix
