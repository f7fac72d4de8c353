// The simulated Mac's state and the rules that change it; private to src/sim/.
//
// `SimWorld` (the host's view) and the platform adaptors (the system's view) are thin layers over this
// one model. Every field is guarded by `mutex`; a caller takes it through `Transaction`, which also
// collects what must happen once the lock is released: work posted to the main loop (observers of every
// kind) and work run at once on the calling thread (writes to preferences domains, whose observers must
// not run under the world's lock). Nothing is called out while the lock is held.
#pragma once

#include <sys/types.h>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/os_version.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/user_defaults.h"
#include "sim/sim_ax_tree.h"
#include "sim/sim_displays_model.h"
#include "sim/sim_handler.h"
#include "sim/sim_notifications_model.h"
#include "sim/sim_processes_model.h"
#include "sim/sim_running_application.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel : public std::enable_shared_from_this<SimModel> {
public:
    // ---- Constants of the simulated Mac ----
    // NSStatusBar's thickness.
    static constexpr double kStatusBarThickness = 22;
    // Window levels (CGWindowLevelForKey).
    static constexpr int kDesktopLevel = -2147483623;
    static constexpr int kMainMenuLevel = 24;
    static constexpr int kStatusLevel = 25;
    static constexpr int kPopUpMenuLevel = 101;
    static constexpr int kCursorLevel = 2147483630;
    // A press moved less than this is a click, not a drag.
    static constexpr double kDragThreshold = 4;
    // Menus: the height of one entry, the padding around them, the least width.
    static constexpr double kMenuEntryHeight = 22;
    static constexpr double kMenuPadding = 5;
    static constexpr double kMenuMinWidth = 120;
    // The widest a picture is drawn tall in the bar.
    static constexpr double kMaxPictureHeight = 22;
    static constexpr const char* kPreferredPositionPrefix = "NSStatusItem Preferred Position ";

    // ---- Records ----
    struct Item {
        SimItemID id = 0;
        pid_t owner = 0;
        uint64_t ownerSerial = 0;
        std::string autosaveName;
        std::optional<std::string> identifier;
        std::string title;
        std::string description;
        std::string help;
        double length = SimItemSpec::kVariableLength;
        SimPicture picture;
        std::vector<std::string> menu;
        std::optional<std::string> group;
        std::vector<std::string> actions;
        bool visible = true;
        bool isSystem = false;
        bool isOwn = false;
        // 0 for the clock, 1 for Control Center: they sit at the bar's right end and never move.
        std::optional<int> fixedRank;
        std::optional<double> preferredPosition;
        std::string toolTip;
        bool highlighted = false;
        std::shared_ptr<SimHandler<std::function<void()>>> action;  // own items: the button's action
        SimWindowNumber window = 0;
        // Laid out:
        Rect frame;
        bool isOnScreen = false;
        bool isLaidOut = false;
    };

    struct OpenMenu {
        SimItemID item = 0;
        pid_t owner = 0;
        SimWindowNumber window = 0;
        Rect frame;
        std::vector<std::string> entries;
    };

    struct Drag {
        SimItemID item = 0;
        Point start;
    };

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

    SimModel(SimScenario scenario, std::filesystem::path home);
    ~SimModel();
    // Builds the world the scenario describes; once, right after construction.
    void start();
    SimModel(const SimModel&) = delete;
    SimModel& operator=(const SimModel&) = delete;

    // Under the lock: run `fn` on the main loop once the lock is released.
    void postLocked(std::function<void()> fn);
    // Under the lock: run `fn` on this thread once the lock is released.
    void afterLocked(std::function<void()> fn);

    // ---- Items and layout ----
    SimItemID addItemLocked(pid_t owner, const SimItemSpec& spec, bool isSystem,
                            std::optional<int> fixedRank);
    void removeItemLocked(SimItemID id);
    Item* itemLocked(SimItemID id);
    const Item* itemLocked(SimItemID id) const;
    double pictureWidthLocked(const Item& item) const;
    double windowWidthLocked(const Item& item) const;
    // The domain that keeps the item's preferred position; null for an app without a bundle identifier.
    std::shared_ptr<UserDefaults> positionDomainLocked(const Item& item);
    void loadPreferredPositionLocked(Item& item);
    void storePreferredPositionLocked(Item& item, double position);
    void relayoutLocked();
    // The items of the bar on `display` in layout order (right to left).
    std::vector<const Item*> barOrderLocked() const;
    std::string clockTextLocked() const;
    pid_t windowOwnerLocked(const Item& item) const;

    // ---- Windows ----
    std::vector<SimWindowView> windowsLocked() const;  // front to back
    SimWindowNumber newWindowNumberLocked() { return nextWindowNumber_++; }

    // ---- Pointer, keys, menus ----
    void mouseDownLocked(SimMouseButton button);
    void mouseUpLocked(SimMouseButton button);
    void openMenuLocked(SimItemID item);
    void closeMenuLocked(bool cancelled);
    void moveItemLocked(SimItemID item, double dropX);
    const Item* statusItemAtLocked(Point p) const;

    // ======== State (guarded by `mutex`) ========
    mutable std::mutex mutex;
    const std::filesystem::path home;
    const SimScenario scenario;
    const OSVersion version;

    SimProcessesModel processes;
    SimDisplaysModel displays;
    SimAXTree ax;
    SimNotificationsModel notifications;

    std::map<SimItemID, Item> items;
    SimItemID nextItemID = 1;
    int nextOwnItemIndex = 0;

    std::optional<OpenMenu> openMenu;
    Point pointer;
    uint64_t pressedButtons = 0;
    uint64_t modifierFlags = 0;
    std::optional<Drag> drag;

    bool screenCaptureAllowed = true;
    bool postEventAllowed = true;

private:
    SimWindowNumber nextWindowNumber_ = 100;
    std::vector<std::function<void()>> pendingPosts_;
    std::vector<std::function<void()>> pendingNow_;
};

}  // namespace ombrix
