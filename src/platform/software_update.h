// The software-update framework the program imports: an updater over the program's bundle that reads the
// update feed, checks on its own schedule, shows its own update windows through a standard user driver,
// installs and relaunches.
//
// The program makes a user driver and an updater, each with a delegate it keeps alive itself (held
// weakly here), and starts the updater once; a start that fails answers the error's description and
// leaves the updater unusable, so the program drops it and may make a new one later. The updater's
// automatic-check setting is the framework's own and persists on its side.
//
// Threads. Everything here runs on the main thread, and every delegate call arrives there, never inside
// the program's own call into the framework.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/bundle.h"
#include "runtime/clock.h"

namespace ombrix {

// The information-list entries the framework reads: where the update feed lies, and the public key that
// update archives must be signed with.
namespace UpdateInfoKey {
inline constexpr const char* feedURL = "OXUpdateFeedURL";
inline constexpr const char* publicKey = "OXUpdatePublicKey";
}  // namespace UpdateInfoKey

// One update the feed offers.
struct UpdateItem {
    std::string displayVersion;

    bool operator==(const UpdateItem&) const = default;
};

// Why an update cycle stopped before it installed.
struct UpdateCycleError {
    std::string domain;
    long code = 0;
    std::string description;

    bool operator==(const UpdateCycleError&) const = default;
};

class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // The channels besides the default one whose updates the updater may offer.
    virtual std::set<std::string> allowedChannels() = 0;
    virtual void willInstallUpdate(const UpdateItem& item) = 0;
    virtual bool shouldRelaunchApplication() = 0;
    virtual void willRelaunchApplication() = 0;
    virtual void updateCycleAborted(const UpdateCycleError& error) = 0;
};

class UpdateUserDriverDelegate {
public:
    virtual ~UpdateUserDriverDelegate() = default;
    // Whether the program itself reminds the person of updates that scheduled checks found.
    virtual bool supportsGentleScheduledUpdateReminders() = 0;
    // Whether the driver shows an update a scheduled check found in its own window.
    virtual bool shouldHandleShowingScheduledUpdate(const UpdateItem& item) = 0;
    // The driver shows the update (true) or leaves it to the program (false).
    virtual void willHandleShowingUpdate(bool handlesShowing, const UpdateItem& item) = 0;
    // The person looked at the driver's window for the update.
    virtual void didReceiveUserAttention(const UpdateItem& item) = 0;
    // The driver's handling of the update ends.
    virtual void willFinishUpdateSession() = 0;
};

// The framework's own update windows; the program only hands it to its updater.
class UpdateUserDriver {
public:
    virtual ~UpdateUserDriver() = default;
};

class Updater {
public:
    virtual ~Updater() = default;
    // Starts the updater; the error's description when it cannot start.
    virtual std::optional<std::string> start() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    // When the updater last checked the feed; none when it never did.
    virtual std::optional<Date> lastUpdateCheckDate() const = 0;
    // Forgets the cycle under way, so the next check starts afresh (after a channel change).
    virtual void resetUpdateCycle() = 0;
    // A check the person asked for: the driver's window shows what it found.
    virtual void checkForUpdates() = 0;
};

class SoftwareUpdate {
public:
    virtual ~SoftwareUpdate() = default;
    virtual std::shared_ptr<UpdateUserDriver> makeStandardUserDriver(
        const BundleInfo& hostBundle, std::weak_ptr<UpdateUserDriverDelegate> delegate) = 0;
    virtual std::shared_ptr<Updater> makeUpdater(const BundleInfo& hostBundle,
                                                 const BundleInfo& applicationBundle,
                                                 std::shared_ptr<UpdateUserDriver> userDriver,
                                                 std::weak_ptr<UpdaterDelegate> delegate) = 0;
};

}  // namespace ombrix
