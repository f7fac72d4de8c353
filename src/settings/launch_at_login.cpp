/*
 * Wraps the system's login-item service. Each read of the main app's status takes a serial number,
 * and a reading reaches the observable status only if no newer one was applied first, whether it
 * was read here or on the serial queue by refresh. A defaults flag carries a registration from
 * prepareForMove to resumeAfterMove.
 */
#include "settings/launch_at_login.h"

#include "runtime/log.h"
#include "runtime/string_catalog.h"

namespace ombrix {

bool loginItemCountsAsOn(int64_t status) {
    return status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
}

namespace {

Logger loginItemLog() {
    return Logger("com.velmorn.ombrix", "settings");
}

}  // namespace

std::shared_ptr<LaunchAtLogin> LaunchAtLogin::make(Services services) {
    return std::shared_ptr<LaunchAtLogin>(new LaunchAtLogin(std::move(services)));
}

LaunchAtLogin::LaunchAtLogin(Services services)
    : services_(std::move(services)),
      queue_(std::make_shared<SerialQueue>(kQueueLabel)),
      serviceStatus_(services_.loginItems->mainAppStatus()) {}

std::string LaunchAtLogin::statusText() const {
    switch (serviceStatus()) {
        case LoginItemStatus::notRegistered:
            return localized("Ombrix does not open when you log in.");
        case LoginItemStatus::enabled:
            return localized("Ombrix opens when you log in.");
        case LoginItemStatus::requiresApproval:
            return localized("Allow Ombrix in System Settings › General › Login Items to finish.");
        case LoginItemStatus::notFound:
            return localized(
                "macOS cannot find this copy of Ombrix. Move it to the Applications folder and try again.");
        default:
            return localized("The login item status is unknown.");
    }
}

std::optional<std::string> LaunchAtLogin::setEnabled(bool enabled) {
    // The status is read fresh rather than taken from serviceStatus_, and requiresApproval differs
    // from enabled, so enabling from a pending approval still calls registerMainApp.
    const int64_t fresh = services_.loginItems->mainAppStatus();
    const int64_t wanted = enabled ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
    if (fresh == wanted) {
        reloadStatus();
        return std::nullopt;
    }
    std::optional<std::string> error =
        enabled ? services_.loginItems->registerMainApp() : services_.loginItems->unregisterMainApp();
    // The status is read again even after a refusal, so the shown status matches the system's
    // whatever registration did.
    reloadStatus();
    return error;
}

void LaunchAtLogin::reloadStatus() {
    // The pre-increment gives this read a serial above every earlier one, so it always applies and
    // makes any refresh still in flight drop its older reading.
    apply(services_.loginItems->mainAppStatus(), ++nextSerial_);
}

void LaunchAtLogin::apply(int64_t status, uint64_t serial) {
    // Example: refresh takes serial 3, then reloadStatus applies serial 4; when serial 3's reading
    // arrives, 3 <= 4 and it is dropped.
    if (serial <= appliedSerial_) {
        return;
    }
    appliedSerial_ = serial;
    serviceStatus_.setIfChanged(status);
}

Task<void> LaunchAtLogin::refresh() {
    return refreshTask(weak_from_this());
}

Task<void> LaunchAtLogin::refreshTask(std::weak_ptr<LaunchAtLogin> weak) {
    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<LoginItems> items;
    uint64_t serial = 0;
    // The queue, the service and the serial are copied out while the object is alive, so the
    // background read needs no reference to it.
    if (auto self = weak.lock()) {
        queue = self->queue_;
        items = self->services_.loginItems;
        serial = ++self->nextSerial_;
    } else {
        co_return;
    }
    const int64_t status = co_await queue->run([items] { return items->mainAppStatus(); });
    // The object may have gone during the read, so the weak pointer is locked again before
    // applying.
    if (auto self = weak.lock()) {
        self->apply(status, serial);
    }
}

void LaunchAtLogin::prepareForMove() {
    reloadStatus();
    const int64_t status = serviceStatus_.peek();
    if (status != LoginItemStatus::enabled && status != LoginItemStatus::requiresApproval) {
        return;
    }
    if (std::optional<std::string> error = setEnabled(false)) {
        loginItemLog().error("could not remove the login item before the move: {}", *error);
    }
    // The moved copy registers again even when this copy could not unregister.
    services_.defaults->set(kRegisterAfterMoveKey, true);
}

void LaunchAtLogin::resumeAfterMove() {
    if (!services_.defaults->boolValue(kRegisterAfterMoveKey).value_or(false) || !services_.outside ||
        !services_.outside->isAllowedLocation()) {
        return;
    }
    // The flag goes only once the registration took, so a refused one is tried again at the next launch.
    if (std::optional<std::string> error = setEnabled(true)) {
        loginItemLog().error(
            "could not register the login item after the move, trying again at the next launch: {}", *error);
        return;
    }
    services_.defaults->remove(kRegisterAfterMoveKey);
}

}  // namespace ombrix
