/*
 * Keeps the simulated process table: processes in a map keyed by a serial that only grows, so
 * iteration follows launch order, plus a pid-to-serial index and a pid allocator, which
 * launchLocked and removeLocked keep in step. Bundles are recorded by resolved path, here and on
 * the simulated disk. startFrontLocked looks processes up, so it sees only those launched before
 * it. Launching, quitting, activating and opening update the front pid, post workspace
 * notifications and relayout status items.
 */
#include "sim/sim_processes_model.h"

#include <algorithm>

#include "runtime/log.h"
#include "sim/sim_model.h"
#include "sim/sim_record_history.h"

namespace ombrix {

namespace {

// Built once, on first use, and shared by every call.
const Logger& logger() {
    static const Logger log(std::string(kLogSubsystem), "sim");
    return log;
}

// The system processes every simulated Mac runs, with the pids they start with.
struct SystemProcess {
    const char* bundleIdentifier;
    const char* name;
    const char* path;
    pid_t pid;
    int minMajor;  // runs from this macOS major on
    int maxMajor;  // up to this one
};

// Each entry runs only on macOS majors from minMajor to maxMajor. On 26, Spotlight and Wallpaper
// both run while Menu Bar does not; on 27, Menu Bar runs and Spotlight does not.
constexpr SystemProcess kSystemProcesses[] = {
    {"com.apple.finder", "Finder", "/System/Library/CoreServices/Finder.app", 410, 0, 999},
    {"com.apple.dock", "Dock", "/System/Library/CoreServices/Dock.app", 401, 0, 999},
    {"com.apple.controlcenter", "Control Center", "/System/Library/CoreServices/ControlCenter.app", 402, 0,
     999},
    {"com.apple.systemuiserver", "SystemUIServer", "/System/Library/CoreServices/SystemUIServer.app", 403, 0,
     999},
    {"com.apple.notificationcenterui", "Notification Center",
     "/System/Library/CoreServices/NotificationCenter.app", 404, 0, 999},
    {"com.apple.WindowManager", "WindowManager", "/System/Library/CoreServices/WindowManager.app", 405, 0,
     999},
    {"com.apple.wallpaper.agent", "Wallpaper", "/System/Library/CoreServices/WallpaperAgent.app", 406, 26,
     999},
    {"com.apple.Spotlight", "Spotlight", "/System/Library/CoreServices/Spotlight.app", 407, 0, 26},
    {"com.apple.MenuBarAgent", "Menu Bar", "/System/Library/CoreServices/MenuBarAgent.app", 408, 27, 999},
};
// Added directly by startSystemLocked rather than through launchLocked, and quitLocked refuses it.
constexpr pid_t kWindowServerPID = 151;
constexpr const char* kControlCenter = "com.apple.controlcenter";
constexpr const char* kMenuBarAgent = "com.apple.MenuBarAgent";
constexpr const char* kFinder = "com.apple.finder";
// The team that signs the program itself.
constexpr const char* kOwnTeam = "VELMORN001";

}  // namespace

// ---------------------------------------------------------------- Start

void SimProcessesModel::startSystemLocked() {
    const SimScenario& scenario = model_.scenario;
    // The window server is a process but no application.
    {
        Process ws;
        ws.pid = kWindowServerPID;
        // Serials come from one counter, so list iterates in start order and lookups that scan it
        // prefer earlier processes.
        ws.serial = nextSerial++;
        ws.name = kWindowServerName;
        ws.kind = SimAppKind::background;
        ws.isApp = false;
        ws.isSystem = true;
        ws.launchDate = model_.notifications.clock().date();
        serialOfPID.emplace(ws.pid, ws.serial);
        list.emplace(ws.serial, std::move(ws));
    }
    for (const SystemProcess& sp : kSystemProcesses) {
        if (model_.version.major < sp.minMajor || model_.version.major > sp.maxMajor) {
            continue;
        }
        // A system app that the scenario lists itself is left to startAppsLocked, which uses the
        // scenario's spec.
        bool inScenario = std::any_of(scenario.apps.begin(), scenario.apps.end(), [&](const SimAppSpec& a) {
            return a.bundleIdentifier == std::string(sp.bundleIdentifier);
        });
        if (inScenario) {
            continue;
        }
        SimAppSpec app;
        app.bundleIdentifier = sp.bundleIdentifier;
        app.name = sp.name;
        app.bundlePath = sp.path;
        // Finder alone is a regular app; every other system process is an agent without menus.
        app.kind = std::string(sp.bundleIdentifier) == kFinder ? SimAppKind::regular : SimAppKind::agent;
        app.pid = sp.pid;
        // Apple's own code carries no team.
        app.signature.team.reset();
        if (app.kind == SimAppKind::regular) {
            // Finder's menus include Go, which launchLocked's default set for regular apps lacks.
            app.menus = {"File", "Edit", "View", "Go", "Window", "Help"};
        }
        // System processes launch with notify false: no workspace notification, relayout or change
        // during start.
        launchLocked(app, true, false);
    }
}

SimAppSpec SimProcessesModel::ownAppLocked() const {
    const SimOwnProcessSpec& spec = model_.scenario.own;
    SimAppSpec own;
    own.bundleIdentifier = spec.bundleIdentifier;
    own.name = spec.name;
    own.bundlePath = ownBundlePathLocked();
    own.kind = SimAppKind::agent;
    // Always an agent signed with the program's team. No pid is set here; startOwnLocked adds the
    // scenario's, and a relaunch lets the allocator choose.
    own.signature.team = kOwnTeam;
    return own;
}

std::string SimProcessesModel::ownBundlePathLocked() const {
    // A path recorded by reopening the own app in openApplicationLocked overrides the scenario's
    // path, whose home is expanded.
    return ownBundlePath.value_or(model_.expandedHome(model_.scenario.own.bundlePath));
}

void SimProcessesModel::startOwnLocked() {
    // The program's own process: running, but not yet launched as an application.
    SimAppSpec own = ownAppLocked();
    // launchLocked honours this pid only if it is positive and unused; if the launch fails, ownPID
    // keeps its earlier value.
    own.pid = model_.scenario.own.pid;
    if (std::optional<pid_t> pid = launchLocked(own, false, false)) {
        ownPID = *pid;
        processLocked(ownPID)->isOwn = true;
    }
}

void SimProcessesModel::startAppsLocked() {
    for (const SimAppSpec& app : model_.scenario.apps) {
        // Every scenario app is registered, running or not, so openApplicationLocked can later
        // find its bundle.
        registerBundleLocked(app);
        if (app.dockBadge) {
            // The Dock keeps a tile's badge by the app's bundle.
            model_.ax.dockBadges[resolvedBundlePath(bundlePathLocked(app))] = *app.dockBadge;
        }
        if (app.running) {
            // Counted as system by its bundle identifier's com.apple. prefix, as
            // openApplicationLocked also does.
            bool isSystem = app.bundleIdentifier && app.bundleIdentifier->starts_with("com.apple.");
            launchLocked(app, isSystem, false);
        }
    }
}

void SimProcessesModel::startFrontLocked() {
    // Finder, when it runs, is the default front app that quitLocked falls back to.
    if (const Process* finder = findProcessLocked(kFinder)) {
        defaultFrontPID = finder->pid;
    }
    frontPID = defaultFrontPID;
    if (model_.scenario.frontApp) {
        // frontApp matches a bundle identifier or a name; one that matches nothing leaves the
        // default.
        if (const Process* front = findProcessLocked(*model_.scenario.frontApp)) {
            frontPID = front->pid;
        }
    }
    if (frontPID) {
        if (Process* p = processLocked(*frontPID)) {
            p->running->setActive(true);
        }
    }
}

// ---------------------------------------------------------------- Processes

SimProcessesModel::Process* SimProcessesModel::processLocked(pid_t pid) {
    // Two lookups: pid to serial, then serial to process. A pid missing from either map gives
    // null.
    auto serial = serialOfPID.find(pid);
    if (serial == serialOfPID.end()) {
        return nullptr;
    }
    auto it = list.find(serial->second);
    return it == list.end() ? nullptr : &it->second;
}

const SimProcessesModel::Process* SimProcessesModel::processLocked(pid_t pid) const {
    return const_cast<SimProcessesModel*>(this)->processLocked(pid);
}

const SimProcessesModel::Process* SimProcessesModel::processBySerialLocked(uint64_t serial) const {
    auto it = list.find(serial);
    return it == list.end() ? nullptr : &it->second;
}

SimProcessesModel::Process* SimProcessesModel::findProcessLocked(const std::string& key) {
    // Every bundle identifier is tried before any name, so a key that is one process's identifier
    // and another's name finds the first.
    for (auto& [serial, p] : list) {
        if (p.bundleIdentifier == key) {
            return &p;
        }
    }
    for (auto& [serial, p] : list) {
        if (p.name == key) {
            return &p;
        }
    }
    return nullptr;
}

const SimProcessesModel::Process* SimProcessesModel::frontLocked() const {
    return frontPID ? processLocked(*frontPID) : nullptr;
}

std::optional<pid_t> SimProcessesModel::launchLocked(const SimAppSpec& app, bool isSystem, bool notify) {
    pid_t pid = 0;
    // A requested pid is taken when it is positive and not in the table, and reserve removes it
    // from the allocator's free runs. Otherwise the allocator supplies the next free pid.
    if (app.pid && *app.pid > 0 && !processLocked(*app.pid)) {
        pid = *app.pid;
        pids.reserve(pid);
    } else if (std::optional<pid_t> free = pids.allocate()) {
        // Pids count up and wrap, skipping those in use, so an ended process's pid can come back.
        pid = *free;
    } else {
        logger().error("{} cannot be launched: every pid from {} to {} is in use", app.name, kFirstAppPID,
                       kMaxPID);
        return std::nullopt;
    }
    Process p;
    p.pid = pid;
    p.serial = nextSerial++;
    p.bundleIdentifier = app.bundleIdentifier;
    p.name = app.name;
    p.bundlePath = bundlePathLocked(app);
    registerBundleLocked(app);
    // Without an executable path, the app runs a binary inside its bundle named after it. For
    // example, an app named Foo with no bundle path runs /Applications/Foo.app/Contents/MacOS/Foo.
    p.executablePath = app.executablePath.empty() ? p.bundlePath + "/Contents/MacOS/" + app.name
                                                  : model_.expandedHome(app.executablePath);
    p.kind = app.kind;
    p.launchDate = app.launchDate.value_or(model_.notifications.clock().date());
    p.isSystem = isSystem;
    p.menus = app.menus;
    // A regular app that names no menus gets a default set; agents and background apps keep none.
    if (p.menus.empty() && app.kind == SimAppKind::regular) {
        p.menus = {"File", "Edit", "View", "Window", "Help"};
    }
    p.accessibility = app.accessibility;
    SimRunningApplication::Fields fields;
    fields.pid = pid;
    fields.bundleIdentifier = p.bundleIdentifier;
    fields.localizedName = p.name;
    fields.bundlePath = p.bundlePath;
    fields.executablePath = p.executablePath;
    if (app.reportsLaunchDate) {
        fields.launchDate = p.launchDate;
    }
    fields.activationPolicy = app.kind == SimAppKind::regular ? ActivationPolicy::regular
                              : app.kind == SimAppKind::agent ? ActivationPolicy::accessory
                                                              : ActivationPolicy::prohibited;
    p.running = std::make_shared<SimRunningApplication>(std::move(fields));
    // Taken before p is moved into list, since the notification below needs it.
    RunningApplicationRef running = p.running;
    // The index and the list are filled together; removeLocked empties both and frees the pid.
    serialOfPID.emplace(pid, p.serial);
    list.emplace(p.serial, std::move(p));
    // An app registers its global hot keys as it starts; they go when it quits.
    for (const SimHotKeySpec& hotKey : app.hotKeys) {
        model_.hotKeys.foreign.push_back(SimHotKeysModel::ForeignHolding{hotKey.keyCode, hotKey.modifiers,
                                                                         hotKey.exclusive, pid, app.name});
    }
    for (const SimItemSpec& item : app.items) {
        const SimItemID id = model_.items.addItemLocked(pid, item, isSystem, std::nullopt);
        // Only a positive menu delay is recorded, keyed by the new item's id.
        if (item.menuDelay > Duration{0}) {
            model_.input.menuBehaviours[id].delay = item.menuDelay;
        }
    }
    // Start passes notify false; other launches announce the app, relayout the bar and mark the
    // model changed.
    if (notify) {
        // A launch changes the running list and posts did-launch.
        announceLocked(WorkspaceNotification::didLaunchApplication, running);
        model_.items.relayoutLocked();
        model_.notifications.changedLocked();
    }
    return pid;
}

bool SimProcessesModel::quitLocked(pid_t pid) {
    Process* p = processLocked(pid);
    // Unknown pids and the window server cannot be quit.
    if (!p || p->pid == kWindowServerPID) {
        return false;
    }
    // The own process ends through endOwnProcessLocked, which does its own removal and
    // announcements.
    if (p->isOwn) {
        endOwnProcessLocked();
        return true;
    }
    model_.items.removeItemsOfLocked(pid);
    // Held so the app outlives removeLocked, which destroys the Process that p points to; p is not
    // used after it.
    RunningApplicationRef running = p->running;
    p->running->markTerminated();
    if (listsEndedApps) {
        // The workspace can go on listing an app that has ended, marked terminated.
        lingering.push_back(p->running);
    }
    removeLocked(pid);
    if (frontPID == pid) {
        // The front falls back to the default front app unless that app is the one quitting or no
        // longer runs; otherwise there is no front app.
        frontPID = defaultFrontPID != pid && processLocked(defaultFrontPID.value_or(0)) ? defaultFrontPID
                                                                                        : std::nullopt;
        if (frontPID) {
            processLocked(*frontPID)->running->setActive(true);
        }
    }
    announceLocked(WorkspaceNotification::didTerminateApplication, running);
    model_.items.relayoutLocked();
    model_.notifications.changedLocked();
    return true;
}

bool SimProcessesModel::activateLocked(pid_t pid) {
    Process* p = processLocked(pid);
    if (!p || !p->isApp) {
        return false;
    }
    if (frontPID == pid) {
        return true;
    }
    // Only a regular app takes the menu bar; an agent is activated without owning it.
    if (p->kind == SimAppKind::regular || (p->isOwn && activationPolicy == ActivationPolicy::regular)) {
        if (frontPID) {
            if (Process* old = processLocked(*frontPID)) {
                old->running->setActive(false);
            }
        }
        frontPID = pid;
        model_.items.relayoutLocked();
        model_.notifications.changedLocked();
    }
    // Checked before setActive(true), so the own app's did-become-active handlers run only on a
    // change from inactive.
    if (p->isOwn && !p->running->isActive()) {
        model_.notifications.didBecomeActiveHandlers.notify();
    }
    p->running->setActive(true);
    model_.notifications.notifyWorkspaceLocked(WorkspaceNotification::didActivateApplication, p->running);
    return true;
}

SimProcessesModel::AppOpen SimProcessesModel::openApplicationLocked(const std::string& path, bool activates,
                                                                    bool addsToRecentItems) {
    AppOpen open{path, activates, addsToRecentItems, std::nullopt, std::nullopt};
    const std::string resolved = resolvedBundlePath(path);
    const Bundle* bundle = bundleLocked(path);
    // A refused path fails even when its bundle is known; refusal is checked on the resolved path.
    if (refusedAppPaths.contains(resolved)) {
        // The app cannot be opened (damaged, or blocked by the system's policy).
        open.error = "The application cannot be opened.";
    } else if (!bundle) {
        open.error = "No application lies at the path.";
    }
    std::optional<pid_t> pid;
    if (!open.error) {
        // Opening an app that already runs from that place brings it forward instead of launching another.
        for (const auto& [serial, p] : list) {
            if (p.isApp && resolvedBundlePath(p.bundlePath) == resolved) {
                pid = p.pid;
                break;
            }
        }
    }
    // The program's own app, opened once its process ended, starts the program again from the place it
    // was opened: a new process, which the host hands to a new start of the program.
    if (!open.error && !pid && ownEnded && bundle->bundleIdentifier &&
        bundle->bundleIdentifier == model_.scenario.own.bundleIdentifier) {
        // Recorded before the relaunch, so ownAppLocked builds the new process from this path.
        ownBundlePath = bundle->path;
        pid = relaunchOwnLocked();
        if (pid) {
            model_.items.nextOwnItemIndex = 0;
            ownOpenedAgain = true;
        } else {
            open.error = "The application could not be launched.";
        }
    }
    if (!open.error && !pid) {
        SimAppSpec app;
        bool fromScenario = false;
        // A scenario spec for the same bundle is preferred, so its menus, hot keys and items come
        // back; otherwise the bundle record supplies name, identifier and signature.
        for (const SimAppSpec& candidate : model_.scenario.apps) {
            if (resolvedBundlePath(bundlePathLocked(candidate)) == resolved) {
                app = candidate;
                fromScenario = true;
                break;
            }
        }
        if (!fromScenario) {
            app.bundleIdentifier = bundle->bundleIdentifier;
            app.name = bundle->name;
            app.bundlePath = bundle->path;
            app.signature = bundle->signature;
        }
        app.running = true;
        // A launch reads the bundle as it lies on the disk now: what was changed there stays changed.
        const Bundle kept = *bundle;
        const bool isSystem = app.bundleIdentifier && app.bundleIdentifier->starts_with("com.apple.");
        pid = launchLocked(app, isSystem, true);
        bundles[resolved] = kept;
        if (!pid) {
            open.error = "The application could not be launched.";
        }
    }
    if (pid && activates) {
        activateLocked(*pid);
    }
    open.pid = pid;
    // Every open is recorded through appendKeepingLatest with recordsKept, failures included.
    appendKeepingLatest(appOpens, open, model_.recordsKept);
    return open;
}

void SimProcessesModel::endOwnProcessLocked() {
    if (ownEnded) {
        return;
    }
    ownEnded = true;
    model_.hotKeys.ownProcessEndedLocked();
    // However the program ends, its status items leave the bar.
    model_.items.removeItemsOfLocked(ownPID);
    if (Process* p = processLocked(ownPID)) {
        RunningApplicationRef running = p->running;
        p->running->markTerminated();
        removeLocked(ownPID);
        announceLocked(WorkspaceNotification::didTerminateApplication, running);
    }
    model_.items.relayoutLocked();
    model_.notifications.changedLocked();
}

std::optional<pid_t> SimProcessesModel::relaunchOwnLocked() {
    if (!ownEnded) {
        return std::nullopt;
    }
    // A new process: the kernel hands it the next free pid, not the one the scenario chose.
    std::optional<pid_t> pid = launchLocked(ownAppLocked(), false, true);
    if (!pid) {
        return std::nullopt;
    }
    ownPID = *pid;
    processLocked(ownPID)->isOwn = true;
    // Clears the old run's per-process state: the exit status, hooks, delegate and launch flag,
    // and sets the activation policy back to regular.
    ownEnded = false;
    ownLaunched = false;
    ownExitStatus.reset();
    exitHooks.clear();
    delegate.reset();
    activationPolicy = ActivationPolicy::regular;
    return pid;
}

void SimProcessesModel::announceLocked(WorkspaceNotification kind, RunningApplicationRef app) {
    model_.notifications.notifyRunningListLocked();
    model_.notifications.notifyWorkspaceLocked(kind, std::move(app));
}

void SimProcessesModel::removeLocked(pid_t pid) {
    auto serial = serialOfPID.find(pid);
    if (serial == serialOfPID.end()) {
        return;
    }
    // The serial is read from the index entry before that entry is erased.
    list.erase(serial->second);
    serialOfPID.erase(serial);
    // The pid returns to the allocator's free runs and can be handed out again.
    pids.release(pid);
    // A Mac forgets an ended process's elements with it.
    model_.ax.forgetEndedElementsLocked();
}

std::vector<RunningApplicationRef> SimProcessesModel::runningApplicationsLocked() const {
    // Live applications in serial order, then lingering entries in the order they were added.
    std::vector<RunningApplicationRef> apps;
    for (const auto& [serial, p] : list) {
        if (p.isApp) {
            apps.push_back(p.running);
        }
    }
    apps.insert(apps.end(), lingering.begin(), lingering.end());
    return apps;
}

void SimProcessesModel::listPIDZeroLocked(const std::optional<std::string>& bundleIdentifier,
                                          const std::string& name) {
    // The entry is only listed: it has no process in the table and takes no pid from the
    // allocator.
    SimRunningApplication::Fields fields;
    fields.pid = 0;
    fields.bundleIdentifier = bundleIdentifier;
    fields.localizedName = name;
    // An entry macOS lists before the process has a pid (or after it lost it).
    lingering.push_back(std::make_shared<SimRunningApplication>(std::move(fields)));
    model_.notifications.notifyRunningListLocked();
}

bool SimProcessesModel::setLocalizedNameLocked(pid_t pid, std::optional<std::string> name) {
    Process* p = processLocked(pid);
    if (!p || !p->isApp) {
        return false;
    }
    // The app's name follows the person's language; the running list reports the change.
    p->running->setLocalizedName(std::move(name));
    model_.notifications.notifyRunningListLocked();
    return true;
}

std::optional<pid_t> SimProcessesModel::controlCenterPIDLocked() const {
    for (const auto& [serial, p] : list) {
        if (p.bundleIdentifier == std::string(kControlCenter)) {
            return p.pid;
        }
    }
    return std::nullopt;
}

std::optional<pid_t> SimProcessesModel::agentPIDLocked() const {
    if (model_.version.major < 27) {
        return std::nullopt;
    }
    for (const auto& [serial, p] : list) {
        if (p.bundleIdentifier == std::string(kMenuBarAgent)) {
            return p.pid;
        }
    }
    return std::nullopt;
}

pid_t SimProcessesModel::windowServerPIDLocked() const {
    return kWindowServerPID;
}

// ---------------------------------------------------------------- Bundles

std::string SimProcessesModel::bundlePathLocked(const SimAppSpec& app) const {
    // Without a bundle path, an app named Foo lies at /Applications/Foo.app; a given path has its
    // home expanded.
    return app.bundlePath.empty() ? "/Applications/" + app.name + ".app"
                                  : model_.expandedHome(app.bundlePath);
}

std::string SimProcessesModel::resolvedBundlePath(const std::string& given) {
    // A bundle opens the same with or without a final "/" (a directory URL).
    std::string path = given;
    // Every trailing slash goes, but a lone / stays: Foo.app// becomes Foo.app.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // The data volume's firmlink: /System/Volumes/Data/Applications is /Applications.
    static const std::string kFirmlink = "/system/volumes/data/";
    // Only a path longer than the prefix is rewritten, and the prefix is compared
    // case-insensitively. For example, /System/Volumes/Data/Applications/Foo.app becomes
    // /Applications/Foo.app, keeping the case of what follows the prefix.
    if (path.size() > kFirmlink.size()) {
        std::string head = path.substr(0, kFirmlink.size());
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (head == kFirmlink) {
            return "/" + path.substr(kFirmlink.size());
        }
    }
    return path;
}

void SimProcessesModel::registerBundleLocked(const SimAppSpec& app) {
    Bundle b;
    b.path = bundlePathLocked(app);
    b.bundleIdentifier = app.bundleIdentifier;
    b.name = app.name;
    b.signature = app.signature;
    b.infoList = app.infoList;
    b.icon = app.icon;
    // The bundle lies on the disk, where a walk of the app folders finds it.
    model_.disk.addBundleLocked(resolvedBundlePath(b.path), b.bundleIdentifier, b.name, b.infoList);
    bundles[resolvedBundlePath(b.path)] = std::move(b);
}

const SimProcessesModel::Bundle* SimProcessesModel::bundleLocked(const std::string& path) const {
    // Looked up by resolved path, so a trailing slash or the firmlink spelling finds the same
    // bundle.
    auto it = bundles.find(resolvedBundlePath(path));
    return it == bundles.end() ? nullptr : &it->second;
}

}  // namespace ombrix
