// The simulated Mac's Accessibility tree: one part of `SimModel`.
//
// Every element handed out is a node of the tree: the system-wide element, an app, its extras menu bar
// with its groups and items, the front app's menus, and on 27 the menu bar agent's bar windows, the
// wrappers of the icons it draws and the overflow button. A node keeps one element id for as long as
// the world lives, so references to one element are equal; a node whose process (or item) is gone is
// invalid. This part holds trust, messaging timeouts and the observers, and answers attribute reads,
// action names and actions from the other parts' state. Everything here is guarded by the model's
// lock; the time a message costs is spent outside it by the caller (sim_accessibility.cpp), and
// observers hear of changes on the main loop.
#pragma once

#include <sys/types.h>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tuple>

#include "platform/accessibility.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "sim/sim_displays_model.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;

class SimAXTree {
public:
    // The messaging timeout of an element when neither it nor the system-wide element has one.
    static constexpr float kDefaultMessagingTimeout = 6.0f;
    // The width of the menu bar agent's overflow button.
    static constexpr double kOverflowButtonWidth = 30;

    // An Accessibility element is a node of one of these kinds.
    enum class NodeKind {
        systemWide,
        application,
        extrasMenuBar,
        group,
        item,
        menuBar,
        menuBarItem,
        agentBarWindow,
        agentWrapper,
        agentSystemElement,
        agentOverflow,
        dockList,  // the Dock's list of tiles
        dockTile,  // one tile: `name` is its bundle path, `index` its place in the list
    };
    struct Node {
        Node(NodeKind k = NodeKind::application, pid_t p = 0, uint64_t s = 0, SimItemID i = 0,
             std::string n = {}, int idx = 0, uint32_t d = 0)
            : kind(k), pid(p), serial(s), item(i), name(std::move(n)), index(idx), display(d) {}

        NodeKind kind = NodeKind::application;
        pid_t pid = 0;
        uint64_t serial = 0;
        SimItemID item = 0;
        std::string name;  // a group's name
        int index = 0;     // a menu title's index
        uint32_t display = 0;

        auto tie() const { return std::tie(kind, pid, serial, item, name, index, display); }
        bool operator<(const Node& o) const { return tie() < o.tie(); }
    };

    struct AXObserverState {
        pid_t pid = 0;
        uint64_t serial = 0;
        AXObserverCallback callback;
        std::set<std::pair<uint64_t, std::string>> registrations;
        std::atomic<bool> alive{true};
    };

    explicit SimAXTree(SimModel& model) : model_(model) {}
    SimAXTree(const SimAXTree&) = delete;
    SimAXTree& operator=(const SimAXTree&) = delete;

    uint64_t elementIDLocked(const Node& node);
    // Forgets the elements that can never be valid again (of a process that ended, of an item that was
    // removed), with their timeouts.
    void forgetEndedElementsLocked();
    bool nodeIsGoneForGoodLocked(const Node& node) const;
    AXUIElement elementLocked(const Node& node);
    const Node* nodeLocked(uint64_t id) const;
    // Whether the element's process (and item) still exist.
    bool nodeIsValidLocked(const Node& node) const;
    std::optional<Node> parentLocked(const Node& node) const;
    float timeoutLocked(uint64_t element) const;
    // The time one message costs, or none when the app never answers.
    std::optional<Duration> costLocked(const Node& node, const std::vector<std::string>& attributes) const;
    AXCopyResult attributeLocked(const Node& node, const std::string& attribute);
    AXCopyResult actionNamesLocked(const Node& node) const;
    AXError performActionLocked(const Node& node, const std::string& action);
    // Posts the notification to every observer registered for it on the node or on a node holding it.
    void emitAXLocked(const Node& node, const std::string& notification);
    // The icons the menu bar agent draws on one display's bar (27), left to right.
    std::vector<std::pair<SimItemID, Rect>> agentIconsLocked(const SimDisplaysModel::Display& display) const;
    // Where the agent draws one icon on the bar of the display that shows every icon, or none.
    std::optional<Rect> barIconFrameLocked(SimItemID id) const;
    // Where the agent draws one icon on a display's bar, or none when it leaves the icon out.
    std::optional<Rect> agentIconFrameLocked(const SimDisplaysModel::Display& display, SimItemID item) const;
    // Every drawn icon's frame on every bar, to tell when the agent's layout changed.
    std::vector<Rect> agentIconFramesLocked() const;
    // After a layout: on 27 the agent reports icons that came, went or moved.
    void agentLayoutChangedLocked();
    // Whether the process is the system's Dock (an app claiming its identifier from elsewhere is not).
    bool isDockLocked(pid_t pid) const;
    // The bundle paths of the Dock's application tiles in order: the pinned ones, then every other
    // running regular app's.
    std::vector<std::string> dockTilePathsLocked() const;

    // ======== State (guarded by the model's lock) ========
    std::map<Node, uint64_t> elementIDs;
    std::unordered_map<uint64_t, Node> nodes;
    uint64_t nextElementID = 1;
    // Elements that can never be valid again are forgotten when a process ends, and otherwise once the
    // table doubles since the last sweep, as a Mac forgets a dead app's elements: a long run does not
    // keep every element it ever handed out.
    static constexpr size_t kElementSweepFloor = 1024;
    size_t elementSweepAt = kElementSweepFloor;
    std::unordered_map<uint64_t, float> elementTimeouts;
    float systemWideTimeout = kDefaultMessagingTimeout;
    bool trusted = true;
    int promptCount = 0;
    std::vector<std::weak_ptr<AXObserverState>> axObservers;
    std::vector<Rect> lastAgentFrames;
    // Attributes of the 27 agent's wrappers that fail, by the icon wrapped: one wrapper misbehaving
    // while its neighbours answer, at once or once it has answered a number of reads more.
    struct WrapperFault {
        AXError error = AXError::failure;
        int answersLeft = 0;
    };
    std::map<std::pair<SimItemID, std::string>, WrapperFault> wrapperFaults;
    // Icons whose wrapper the 27 agent reports shifted by an offset, so that it lies over a neighbour's
    // (a stack, as where the bar overflows), and an overflow button it shows at a given frame among the
    // icons even while every icon fits.
    std::map<SimItemID, Point> wrapperOffsets;
    std::optional<Rect> overflowButtonFrame;
    // Icons the 27 agent has no room for: left out of its list, with the overflow button shown; and icons
    // it draws squashed to a width.
    std::set<SimItemID> overflowed;
    std::map<SimItemID, double> wrapperWidths;
    // Processes, by bundle identifier, whose observers cannot be made, with the error they answer.
    std::map<std::string, AXError> observerCreationFaults;
    // Notifications a process refuses to register, by bundle identifier, whether on its windows (else on
    // its application element) and name: an agent that turns observers away.
    std::map<std::tuple<std::string, bool, std::string>, AXError> notificationRefusals;
    // The Dock: bundle paths pinned to it in order (a path pinned twice shows two tiles), the badge texts
    // and the status label faults of tiles by bundle path, and whether it shows its tile list at all.
    std::vector<std::string> dockPinned;
    std::map<std::string, std::string> dockBadges;
    std::map<std::string, AXError> dockLabelFaults;
    // Tiles whose every attribute but the role fails, by bundle path.
    std::map<std::string, AXError> dockTileFaults;
    bool dockHasList = true;

private:
    SimModel& model_;
};

}  // namespace ombrix
