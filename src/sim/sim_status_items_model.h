// The simulated Mac's status items and how the bar lays them out: one part of `SimModel`.
//
// Holds every status item of every process (the system's, the apps', the program's own) with its
// window number, preferred position and laid-out frame. macOS keeps each movable item's place as
// "NSStatusItem Preferred Position <autosave name>" in its app's domain; a new item without one is
// placed at the left end of the status items and given one there. `relayoutLocked` lays the bar out
// again (StatusBarLayout has the rules) and tells the Accessibility tree what moved; whoever changes an
// item's width, visibility or place lays the bar out afterwards. Adding n items costs O(n log n) in all
// (items added one after another share one reckoning of the bar's left end), and a layout as much.
// Everything here is guarded by the model's lock; preferences are written once the lock is released.
#pragma once

#include <sys/types.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/appearance.h"
#include "platform/event.h"
#include "platform/menu.h"
#include "platform/status_bar.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "runtime/user_defaults.h"
#include "sim/sim_handler.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

class SimModel;

// A surface the program laid over one of its status item buttons (see
// platform/status_bar_button_overlay.h).
struct SimButtonOverlay {
    SimItemID item = 0;
    std::shared_ptr<const Image> picture;
    bool takesPresses = false;
    std::shared_ptr<SimHandler<std::function<void(const Event&)>>> handler;
};

class SimStatusItemsModel {
public:
    // NSStatusBar's thickness.
    static constexpr double kStatusBarThickness = 22;
    // The tallest a picture is drawn in the bar.
    static constexpr double kMaxPictureHeight = 22;
    static constexpr const char* kPreferredPositionPrefix = "NSStatusItem Preferred Position ";
    // From this major on the menu bar agent draws every icon, and only those a restriction allows.
    static constexpr int kAgentDrawsIconsMajor = 27;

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
        Duration menuClosesAfter{0};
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
        Duration reportedFrameLag{0};
        Point reportedFrameOffset;
        // The app cannot report its frame: position and size fail.
        bool reportedFrameUnreadable = false;
        // Laid out:
        Rect frame;
        // Where the window was before its last move, and when it moved: the app reports the old place
        // until its lag has passed.
        Rect previousFrame;
        std::optional<Instant> movedAt;
        bool isOnScreen = false;
        bool isLaidOut = false;
        std::optional<Instant> firstLaidOutAt;  // when it was first drawn
        // A button's cell pushes in and lights up when pressed until told otherwise (NSPushInCellMask |
        // NSChangeGrayCellMask).
        uint64_t highlightMask = 0x3;
        bool isAccessibilityElement = true;
        // Own items: the surfaces the program laid over the button, back to front.
        std::vector<std::shared_ptr<struct SimButtonOverlay>> overlays;
        // Own items: the button's dimmed look and what VoiceOver reads of it.
        bool appearsDisabled = false;
        std::string accessibilityLabel;
        std::optional<std::string> accessibilityValue;
        bool accessibilityExpanded = false;
        // Own items: the attached menu, and on 27 the expanded-interface delegate and session.
        std::shared_ptr<Menu> attachedMenu;
        std::weak_ptr<ExpandedInterfaceDelegate> expandedDelegate;
        std::shared_ptr<ExpandedInterfaceSession> expandedSession;
        // Kept beside Control Center and the clock when its place would leave it undrawn.
        bool pinned = false;
        // Its window has an empty frame and is never drawn; it takes no room in the bar.
        bool keptOutOfBar = false;
    };

    // Items a scenario marks fixed rank after the clock (0) and Control Center (1), in the order added.
    static constexpr int kFirstScenarioFixedRank = 2;

    explicit SimStatusItemsModel(SimModel& model) : model_(model) {}
    SimStatusItemsModel(const SimStatusItemsModel&) = delete;
    SimStatusItemsModel& operator=(const SimStatusItemsModel&) = delete;

    // Control Center's own items (the clock and Control Center, both fixed) and the scenario's system
    // items.
    void startLocked();
    // While the world starts, the places macOS stores for new items are gathered and each app's domain
    // is written once when the start ends, not saved whole again for every item it places.
    void gatherPlacesLocked();
    void storeGatheredPlacesLocked();

    SimItemID addItemLocked(pid_t owner, const SimItemSpec& spec, bool isSystem,
                            std::optional<int> fixedRank);
    void removeItemLocked(SimItemID id);
    // When a process ends the window server removes its status items (and its open menu).
    void removeItemsOfLocked(pid_t owner);
    Item* itemLocked(SimItemID id);
    const Item* itemLocked(SimItemID id) const;
    // The items of one process, in the order they were added.
    std::vector<const Item*> itemsOfLocked(pid_t owner) const;
    // The drawn item whose window holds the point (on 27, one the restriction does not withhold).
    const Item* statusItemAtLocked(Point p) const;
    double pictureWidthLocked(const Item& item) const;
    double windowWidthLocked(const Item& item) const;
    // The frame the item's app reports through Accessibility: its window's, or the place before the
    // last move while the app lags behind, displaced by the app's offset.
    Rect reportedFrameLocked(const Item& item) const;
    // The domain that keeps the item's preferred position; null for an app without a bundle identifier.
    std::shared_ptr<UserDefaults> positionDomainLocked(const Item& item);
    // The stored position under the item's autosave name, else a new one at the left end.
    void loadPreferredPositionLocked(Item& item);
    void storePreferredPositionLocked(Item& item, double position);
    // A ⌘-drag dropped the item at `dropX`: its preferred position (or every item's) is rewritten.
    void moveItemLocked(SimItemID item, double dropX);
    void relayoutLocked();
    // The visible items of the bar in layout order (right to left); items kept out of the bar are not
    // among them.
    std::vector<const Item*> barOrderLocked() const;
    std::string clockTextLocked() const;
    pid_t windowOwnerLocked(const Item& item) const;

    // ======== State (guarded by the model's lock) ========
    std::map<SimItemID, Item> all;
    std::unordered_map<pid_t, std::set<SimItemID>> byOwner;
    SimItemID nextItemID = 1;
    int nextOwnItemIndex = 0;  // of the program's current process
    // The overlay that took the press under way; it gets the release.
    std::shared_ptr<SimButtonOverlay> pressedOverlay;
    // The appearance the bar's buttons draw in.
    AppearanceName barAppearance = AppearanceName::aqua;
    // Observers of the buttons' appearance, told whenever the bar's changes.
    HandlerList<void()> barAppearanceHandlers;
    // Switches: the program's new items come without a button; these image assets cannot be loaded.
    bool ownItemsWithoutButton = false;
    std::set<std::string> missingAssets;

    // ---- overlays of the program's buttons
    // The front-most overlay of own item `item` that takes presses; none when none does.
    std::shared_ptr<SimButtonOverlay> pressTakingOverlayLocked(const Item& item) const;
    // A left press at `point` inside own item `item`: the front-most overlay that takes presses gets it;
    // false when none does (the button acts).
    bool overlayMouseDownLocked(const Item& item, Point point);
    // The release of a press an overlay took; false when none took the press.
    bool overlayMouseUpLocked(Point point);
    // A press or release at `point` for an overlay of the button at `button` (window-server points),
    // with the modifiers the person holds.
    Event overlayEventLocked(EventType type, const Rect& button, Point point) const;
    // Posts a press or release at `point` to the overlay of the button at `button`.
    void deliverToOverlayLocked(const SimButtonOverlay& overlay, EventType type, const Rect& button,
                                Point point);

private:
    // The window's frame as the app last caught up with it (no offset).
    Rect laggingFrameLocked(const Item& item) const;

    // Where a new item without a stored place goes: left of every visible item, and past the highest
    // stored place among them.
    struct NewItemPlace {
        double leftEnd = StatusBarLayout::kRightInset;
        double highest = 0;
        std::string clockText;  // the clock's width counts, and changes with its text

        void add(double width, std::optional<double> preferredPosition) {
            leftEnd += width;
            if (preferredPosition) {
                highest = std::max(highest, *preferredPosition);
            }
        }
        double position() const { return std::max(leftEnd, highest + 1); }
    };

    bool loadStoredPositionLocked(Item& item);
    NewItemPlace newItemPlaceLocked(SimItemID newItem) const;
    // Stores the place without forgetting the reckoning of the left end (the item is new).
    void writePreferredPositionLocked(Item& item, double position);

    SimModel& model_;
    // Kept while items are added one after another; any other change drops it.
    std::optional<NewItemPlace> newItemPlace_;
    // The places gathered during the start, by the domain that keeps them.
    std::optional<std::map<std::shared_ptr<UserDefaults>, PropertyListDictionary>> gatheredPlaces_;
};

}  // namespace ombrix
