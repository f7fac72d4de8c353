// The simulated Mac's state and the rules that change it; private to src/sim/.
//
// `SimWorld` (the host's view) and the platform adaptors (the system's view) are thin layers over this
// one model. The model is made of parts, each owning one seam of the simulated Mac with its state and
// its *Locked operations:
//   processes      processes, pids, the front app, the program's application object, bundles on disk
//   displays       displays and the geometry of their menu bars (height, notch, the front app's menus)
//   items          status items, their preferred positions and the bar's layout
//   windows        window numbers, the window server's window list, screen capture permission
//   input          the pointer, mouse buttons, keys and the menus they open
//   ax             the Accessibility tree, trust, timeouts and observers
//   notifications  every registered observer, preferences domains, and how simulated calls spend time
//   restriction    the macOS 27 restriction framework's assertions, its switches, process activities
//   devices        audio devices and processes, cameras, and their listeners
//   hotKeys        the program's global hot keys and the combinations other apps hold
//   fileManager    files beside the bundles, extended attributes, copies and the Trash
//   disk           folders, files, bundles and links, for the file manager's listings
//   ownWindows     the program's own windows and the pointer and keys bound for them
//   ownMenus       the program's own open menu
//   events         event monitors, the HID state, the session tap, the private window-server functions
//   pasteboard     the general pasteboard
//   feedback       the announcements and haptic taps the program made
//   quartz         synthetic events the program posts, pointer warps and the cursor
//   softwareUpdate the update framework: its updater, its delegates and what it found
//   childProcesses child processes the program starts, and the relaunch script they may run
// A part reaches another through the model (`model_.items.relayoutLocked()`); none keeps state of
// another.
//
// One lock guards every part: `mutex`, taken through `Transaction`, which also collects what must
// happen once the lock is released: work posted to the main loop (observers of every kind) and work
// run at once on the calling thread (writes to preferences domains, whose observers must not run under
// the world's lock). Nothing is called out while the lock is held.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os_version.h"
#include "sim/sim_ax_tree.h"
#include "sim/sim_child_processes_model.h"
#include "sim/sim_devices_model.h"
#include "sim/sim_disk_model.h"
#include "sim/sim_displays_model.h"
#include "sim/sim_events_model.h"
#include "sim/sim_feedback_model.h"
#include "sim/sim_file_manager_model.h"
#include "sim/sim_files_ui_model.h"
#include "sim/sim_hot_keys_model.h"
#include "sim/sim_input_model.h"
#include "sim/sim_login_items_model.h"
#include "sim/sim_notifications_model.h"
#include "sim/sim_own_menus_model.h"
#include "sim/sim_own_windows_model.h"
#include "sim/sim_pasteboard_model.h"
#include "sim/sim_processes_model.h"
#include "sim/sim_quartz_model.h"
#include "sim/sim_record_history.h"
#include "sim/sim_restriction_model.h"
#include "sim/sim_scenario.h"
#include "sim/sim_software_update_model.h"
#include "sim/sim_status_items_model.h"
#include "sim/sim_windows_model.h"

namespace ombrix {

class SimModel : public std::enable_shared_from_this<SimModel> {
public:
    // ---- The lock and deferred work ----
    class Transaction {
    public:
        explicit Transaction(const SimModel& model);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        SimModel& model_;
        std::unique_lock<std::mutex> lock_;
    };

    // `storage` is the host folder that holds the files of the simulated home.
    SimModel(SimScenario scenario, std::filesystem::path storage);
    ~SimModel();
    // Builds the world the scenario describes; once, right after construction.
    void start();
    SimModel(const SimModel&) = delete;
    SimModel& operator=(const SimModel&) = delete;

    // Under the lock: a copy of what is on screen.
    SimScreenState screenLocked() const;

    // Under the lock: run `fn` on the main loop once the lock is released.
    void postLocked(std::function<void()> fn);
    // Under the lock: once the lock is released, run `handOver` (which hands work to executors, such as
    // a handler list's notify) in order with the posts made in the same transaction.
    void deliverLocked(std::function<void()> handOver);
    // Under the lock: run `fn` on this thread once the lock is released.
    void afterLocked(std::function<void()> fn);

    mutable std::mutex mutex;
    // The person's home folder as the simulated Mac knows it.
    const std::filesystem::path home{SimScenario::kHomeFolder};
    // The host folder holding the files under the home (preferences, the exam policy store, logs).
    const std::filesystem::path storage;
    // Where the file at the simulated absolute `path` lies on the host: below `storage` for a path in
    // the home, else `path` itself (nothing outside the home is a file on the host).
    std::filesystem::path hostPath(const std::string& path) const;
    // A path as a scenario names it, with "~/" at its start taken as the home; any other path as it is.
    std::string expandedHome(const std::string& path) const;
    const SimScenario scenario;
    const OSVersion version;
    // How many of its latest entries each record of what the program asked keeps (guarded by `mutex`).
    std::size_t recordsKept = kSimRecordsKept;
    // The person's preferred languages, most preferred first (guarded by `mutex`).
    std::vector<std::string> preferredLanguages;

    // ======== The parts (guarded by `mutex`) ========
    SimProcessesModel processes;
    SimDisplaysModel displays;
    SimStatusItemsModel items;
    SimWindowsModel windows;
    SimInputModel input;
    SimAXTree ax;
    SimNotificationsModel notifications;
    SimRestrictionModel restriction;
    SimDevicesModel devices;
    SimHotKeysModel hotKeys;
    SimFileManagerModel fileManager;
    SimDiskModel disk;
    SimOwnWindowsModel ownWindows;
    SimOwnMenusModel ownMenus;
    SimEventsModel events;
    SimPasteboardModel pasteboard;
    SimFeedbackModel feedback;
    SimQuartzModel quartz;
    SimLoginItemsModel loginItems;
    SimFilesUIModel filesUI;
    SimSoftwareUpdateModel softwareUpdate;
    SimChildProcessesModel childProcesses;

private:
    // Hand-overs in the order they were made: posts to the main loop and notifications of handler
    // lists, which post to their handlers' executors.
    std::vector<std::function<void()>> pendingDeliveries_;
    std::vector<std::function<void()>> pendingNow_;
};

}  // namespace ombrix
