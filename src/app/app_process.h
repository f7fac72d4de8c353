// AppProcess: what is process-wide in the program, as the composition root (program_root.h) builds it
// and hands it to the application delegate, which keeps it for the life of the process. The platform,
// the OS-version flags read from it once, the hiding mechanism every caller shares (releases from
// launch, quit, signals and the emergency shortcut go to it), the hot-key registry, the
// running-applications list, the termination-signal sources, the Settings-side objects, the version
// values, `quitRequested` (set once the system asks the app to quit, read by the update deadline on the
// main thread), the one preferences (made on first use), the parts made after what asks for them
// (`later`), and what launching builds: the object graph, `environment`, and the shortcut controllers,
// absent until launching finished, then set once and never cleared. Every reader of them treats them as
// possibly absent.
//
// It builds nothing itself. Main thread, except `quitRequested`, which is atomic, and the objects' own
// contracts.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "app/app_version.h"
#include "app/later_parts.h"
#include "app/program_preferences.h"
#include "app/shared_mechanism.h"
#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "settings/settings_services.h"
#include "ui/symbol_source.h"

namespace ombrix {

class AppEditorHandoff;
class AppEditorPopover;
class DividerNeighbours;
class ProgramContext;
class HidingMechanism;
class HotKeyCenter;
class RunningApplicationList;
class ShortcutControllers;
class TerminationSignalSources;
class Watchdog;

struct AppProcess {
    AppProcess(Platform platform, OSVersionFlags flags) : platform(std::move(platform)), osVersion(flags) {}

    Platform platform;
    // The running macOS, read from the platform at launch; it never changes.
    const OSVersionFlags osVersion;
    // The running program's context: its own status items, the instant it last changed them, and the
    // records of its synthetic moves and drags, handed to every service that reads or writes them.
    std::shared_ptr<ProgramContext> context;
    // The one hiding mechanism; none until a mechanism exists for this macOS.
    std::shared_ptr<HidingMechanism> sharedMechanism;
    // Below macOS 27, the divider's view of the panel and the menu sessions, which the object graph sets;
    // none for a mechanism made without it.
    std::shared_ptr<DividerNeighbours> dividerNeighbours;
    std::shared_ptr<HotKeyCenter> hotKeys;
    std::shared_ptr<RunningApplicationList> runningApplications;
    std::shared_ptr<TerminationSignalSources> signals;
    // The name and icon editor of Settings › Menu Bar Items and the panel's hand-off to it: one each per
    // program, handed to the tab; the hand-off also to the panel, which files its requests there.
    std::shared_ptr<AppEditorPopover> editorPopover;
    std::shared_ptr<AppEditorHandoff> editorHandoff;
    SettingsServices settings;
    // The panel's and Notification Center's shortcut controllers; none until the services start.
    std::shared_ptr<ShortcutControllers> shortcuts;
    // What the program's own windows draw symbols with: the platform's library.
    std::shared_ptr<const ui::SymbolSource> symbols;
    AppVersion version;
    // The program's own bundle identifier, read once as the process starts.
    std::string ownBundleID;
    // The program's one preferences, made on first use.
    std::shared_ptr<ProgramPreferences> preferences;
    // The Settings window, the object graph and the shortcut controllers, for what was made before them.
    std::shared_ptr<LaterParts> later = std::make_shared<LaterParts>();
    std::atomic<bool> quitRequested{false};
    std::shared_ptr<AppEnvironment> environment;
    // The watch of the main thread; none in runs on virtual time, where a real-time watch of the main
    // thread would measure nothing the person waits for.
    std::shared_ptr<Watchdog> watchdog;

    // The one hiding mechanism of a running program, made afresh for each: the divider below macOS 27
    // (its status items recorded in `context`, its later neighbours reached through the
    // `DividerNeighbours` that come with it), the restriction service from 27. Every caller of the
    // program reaches it through `sharedMechanism`.
    static SharedMechanism makeSharedMechanism(const Platform& platform, OSVersionFlags flags,
                                               std::shared_ptr<ProgramContext> context);
};

}  // namespace ombrix
