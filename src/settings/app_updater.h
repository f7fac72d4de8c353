// AppUpdater: the program's automatic updates over the imported software-update framework.
//
// `start` runs once at the end of launch: it checks the bundle's update address and key, then makes the
// framework's standard user driver and updater with itself as the delegate of both and starts the
// updater. A problem with the address or key, or a start that fails, leaves updates off with the reason
// in `unavailableReason`; a later `start` tries again. The person chooses the stable or beta channel
// ("ox.updates.beta") and whether the framework checks automatically (the framework keeps that setting;
// this object mirrors it). An update a scheduled check finds is not shown in a window: its version waits
// in `pendingVersion`, which the chevron's menu offers, until the person opens the update's window or the
// driver ends its handling of it. Around an install its observers hear `prepareForUpdate` (once or
// several times per install) and, when the cycle aborts, `updateEnded`.
//
// Main thread; one per program, made by the program's entry and kept for the life of the process. The
// framework holds this object weakly as its delegate and calls it on the main thread only. Observers are
// called on the executor they registered with (the main loop by default) until their subscription ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/bundle.h"
#include "platform/software_update.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/property_list.h"
#include "runtime/subscription.h"
#include "runtime/user_defaults.h"

namespace ombrix {

class AppUpdater final : public UpdaterDelegate,
                         public UpdateUserDriverDelegate,
                         public std::enable_shared_from_this<AppUpdater> {
public:
    static constexpr const char* kBetaKey = "ox.updates.beta";
    static constexpr const char* kBetaChannel = "beta";

    struct Services {
        std::shared_ptr<SoftwareUpdate> framework;
        std::shared_ptr<Bundles> bundles;
        std::shared_ptr<UserDefaults> defaults;
    };

    // Reads the stored channel.
    static std::shared_ptr<AppUpdater> make(Services services);
    AppUpdater(const AppUpdater&) = delete;
    AppUpdater& operator=(const AppUpdater&) = delete;

    // Starts updates; nothing once the updater runs.
    void start();
    // Whether `start` was called.
    bool started() const { return startCalls_ > 0; }
    // Why the information list cannot drive updates: none when it carries a usable address and key.
    static std::optional<std::string> configurationProblem(const PropertyListDictionary& info);

    // ---- observable state
    std::optional<std::string> unavailableReason() const { return unavailableReason_.get(); }
    std::optional<std::string> pendingVersion() const { return pendingVersion_.get(); }
    bool receivesBetaUpdates() const { return receivesBetaUpdates_.get(); }
    void setReceivesBetaUpdates(bool receives);
    bool checksAutomatically() const { return checksAutomatically_.get(); }
    void setChecksAutomatically(bool checks);
    // The started updater; none while updates are off. Observable.
    std::shared_ptr<Updater> updater() const { return updater_.get(); }
    void clearPendingVersion();
    // A check the person asked for: the framework's window shows what it finds. Nothing without an
    // updater.
    void checkForUpdates();

    [[nodiscard]] Subscription addPrepareForUpdateObserver(std::function<void()> observer,
                                                           Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addUpdateEndedObserver(std::function<void()> observer,
                                                      Executor executor = Executor::mainLoop());

    // ---- UpdaterDelegate
    std::set<std::string> allowedChannels() override;
    void willInstallUpdate(const UpdateItem& item) override;
    bool shouldRelaunchApplication() override;
    void willRelaunchApplication() override;
    void updateCycleAborted(const UpdateCycleError& error) override;

    // ---- UpdateUserDriverDelegate
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateItem& /*item*/) override { return false; }
    void willHandleShowingUpdate(bool handlesShowing, const UpdateItem& item) override;
    void didReceiveUserAttention(const UpdateItem& item) override;
    void willFinishUpdateSession() override;

private:
    explicit AppUpdater(Services services);

    Services services_;
    Logger log_;
    Observable<std::optional<std::string>> unavailableReason_;
    Observable<std::optional<std::string>> pendingVersion_;
    Observable<bool> receivesBetaUpdates_;
    Observable<bool> checksAutomatically_{true};
    Observable<std::shared_ptr<Updater>> updater_;
    std::shared_ptr<UpdateUserDriver> userDriver_;
    int startCalls_ = 0;
    HandlerList<void()> prepareObservers_;
    HandlerList<void()> endedObservers_;
};

}  // namespace ombrix
