// The simulated Mac's processes and the bundles on its disk: one part of `SimModel`.
//
// Holds every running process in launch order (the window server, the system's agents, the apps and
// the program's own), which app owns the menu bar, how pids are handed out, the program's application
// object (delegate, activation policy, launched or ended), and every bundle the scenario puts on disk.
// A process is found by pid in constant time and a free pid in logarithmic time, so a Mac with a
// hundred thousand processes starts as fast as a plain one. Everything here is guarded by the model's
// lock: call the *Locked members inside a `SimModel::Transaction`. Launching, quitting and activating reach
// into the other parts (status items, menus, notifications, layout) through the model.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/application.h"
#include "platform/bundle.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "sim/sim_app_open.h"
#include "sim/sim_pid_allocator.h"
#include "sim/sim_running_application.h"
#include "sim/sim_scenario.h"

namespace ombrix {

class SimModel;

class SimProcessesModel {
public:
    // Where a new process's pid starts, and the highest pid before they wrap.
    static constexpr pid_t kFirstAppPID = 500;
    static constexpr pid_t kMaxPID = 99998;
    static constexpr const char* kWindowServerName = "Window Server";

    struct Process {
        pid_t pid = 0;
        uint64_t serial = 0;  // distinguishes processes that reuse a pid
        std::optional<std::string> bundleIdentifier;
        std::string name;
        std::string bundlePath;
        std::string executablePath;
        SimAppKind kind = SimAppKind::regular;
        Date launchDate;
        bool isApp = true;  // listed among the workspace's running applications
        bool isSystem = false;
        bool isOwn = false;
        std::vector<std::string> menus;
        SimAccessibilitySpec accessibility;
        std::shared_ptr<SimRunningApplication> running;
        // Refuses a normal terminate request; a forced one still ends it.
        bool refusesTerminate = false;
    };

    // A bundle on the simulated disk.
    struct Bundle {
        std::string path;
        std::optional<std::string> bundleIdentifier;
        std::string name;
        SimSignatureSpec signature;
        SimInfoListState infoList = SimInfoListState::present;
        // Image resources by name; a copy of the bundle carries them along.
        std::map<std::string, BundleImageResource> imageResources;
        // The bundle's icon, as the scenario gives it (none: the Finder makes one from its identifier).
        SimPictureSpec icon;
        // When set, the signature holds for this many more validity checks and then breaks (the bundle
        // changed on disk between two checks); a copy carries its own count.
        std::optional<int> validChecksLeft;
    };

    using AppOpen = SimAppOpen;

    explicit SimProcessesModel(SimModel& model) : model_(model) {}
    SimProcessesModel(const SimProcessesModel&) = delete;
    SimProcessesModel& operator=(const SimProcessesModel&) = delete;

    // -- Start: the window server and the system's processes, then the program's own, then the apps
    // of the scenario; last the front app.
    void startSystemLocked();
    void startOwnLocked();
    void startAppsLocked();
    void startFrontLocked();

    Process* processLocked(pid_t pid);
    const Process* processLocked(pid_t pid) const;
    const Process* processBySerialLocked(uint64_t serial) const;
    // By exact bundle identifier first, then by name.
    Process* findProcessLocked(const std::string& bundleIdentifierOrName);
    const Process* frontLocked() const;
    // Starts the app with its chosen pid when that is free, else the next free one. None when no pid is
    // free: nothing is launched and the reason is logged.
    std::optional<pid_t> launchLocked(const SimAppSpec& app, bool isSystem, bool notify);
    bool quitLocked(pid_t pid);
    bool activateLocked(pid_t pid);
    void endOwnProcessLocked();
    // Opens the app bundle at `path` as the Finder would: a copy running from there is brought forward,
    // else the app is launched (and comes forward when `activates`). Recorded in `appOpens`.
    AppOpen openApplicationLocked(const std::string& path, bool activates, bool addsToRecentItems);
    // The program's ended process starts again as the same app with the next free pid, running but not
    // yet launched, its application object without a delegate; none while it still runs or when no pid
    // is free.
    std::optional<pid_t> relaunchOwnLocked();
    // The program's own app as its process starts, without a chosen pid.
    SimAppSpec ownAppLocked() const;
    // Where the program's own bundle lies: the scenario's place, until a copy elsewhere was opened.
    std::string ownBundlePathLocked() const;
    std::vector<RunningApplicationRef> runningApplicationsLocked() const;
    // Lists an entry with pid 0 that is no process of the table.
    void listPIDZeroLocked(const std::optional<std::string>& bundleIdentifier, const std::string& name);
    // False when no such app runs.
    bool setLocalizedNameLocked(pid_t pid, std::optional<std::string> name);
    std::optional<pid_t> controlCenterPIDLocked() const;
    std::optional<pid_t> agentPIDLocked() const;
    pid_t windowServerPIDLocked() const;

    // -- Bundles on disk
    // Where an app's bundle lies: its given path ("~/" is the home), else /Applications/<name>.app.
    std::string bundlePathLocked(const SimAppSpec& app) const;
    // The path with the firmlink prefix "/System/Volumes/Data/" taken off, as the disk resolves it.
    static std::string resolvedBundlePath(const std::string& path);
    void registerBundleLocked(const SimAppSpec& app);
    const Bundle* bundleLocked(const std::string& path) const;

    // ======== State (guarded by the model's lock) ========
    std::map<uint64_t, Process> list;  // running, by serial: in launch order
    pid_t ownPID = 0;
    bool ownEnded = false;
    std::optional<pid_t> frontPID;
    std::optional<pid_t> defaultFrontPID;  // Finder: takes the bar when the front app quits
    std::unordered_map<pid_t, uint64_t> serialOfPID;
    uint64_t nextSerial = 1;
    SimPidAllocator pids{kFirstAppPID, kMaxPID};
    std::map<std::string, Bundle> bundles;  // by resolved path

    // The program's application object
    std::weak_ptr<ApplicationDelegate> delegate;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool ownLaunched = false;
    // The program's own app was opened again after its process ended (its relaunch script opening a
    // moved copy, say): its new process runs, not yet launched, until the host starts the program in it.
    bool ownOpenedAgain = false;
    // The copy of the program's own app its current process was opened from; none: the scenario's.
    std::optional<std::string> ownBundlePath;
    int beeps = 0;
    // How often the program brought up the character palette; it stays up once it came.
    int characterPaletteOrders = 0;
    // How often the program asked to be activated (`activate()`).
    int activations = 0;
    // Every URL the workspace was asked to open.
    std::vector<std::string> openedURLs;
    // URLs that open nothing.
    std::set<std::string> refusedURLs;
    // Every request to open an app at a path, oldest first; the paths (resolved) that refuse to open.
    std::vector<AppOpen> appOpens;
    std::set<std::string> refusedAppPaths;
    // How long an app takes to open before the workspace answers.
    Duration appOpenTime{0};
    // Every selection the Finder was asked to show, oldest first.
    std::vector<std::vector<std::string>> revealedInFinder;
    // How often the workspace drew the icon of each path, and the generic application icon.
    std::map<std::string, int> iconReads;
    int genericIconReads = 0;
    // The program's exit hooks, in registration order; the status its process ended with through an
    // exit (none while it runs, or when a signal's default action or a quit ended it).
    std::vector<std::function<void()>> exitHooks;
    std::optional<int> ownExitStatus;
    // Every action message the program sent along its responder chain.
    std::vector<std::string> sentActions;
    // Switch: an app that quits stays listed among the running applications, marked terminated.
    bool listsEndedApps = false;
    // Entries listed after the processes: ended apps kept by the switch and entries with pid 0.
    std::vector<std::shared_ptr<SimRunningApplication>> lingering;

private:
    // The running list changed, with `kind` for `app`.
    void announceLocked(WorkspaceNotification kind, RunningApplicationRef app);
    // Takes the process out of the table; its pid may be handed out again.
    void removeLocked(pid_t pid);

    SimModel& model_;
};

}  // namespace ombrix
