/*
 * Answers Accessibility questions about the simulated Mac by modelling its elements as Node values
 * (a kind plus pid, process serial, item, name, index and display). Each node gets a numeric
 * element ID through elementIDLocked, and the nodes map turns an ID back into its node. The nodes,
 * elementIDs and elementTimeouts maps stay in step, and a sweep drops nodes that can never come
 * back. Attribute reads, action lists and actions are answered from the live model each time they
 * are asked. Notifications walk a node's parent chain so that observers registered higher up also
 * hear them.
 */
#include "sim/sim_ax_tree.h"

#include <algorithm>

#include "sim/sim_model.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

namespace {

// Returns the bounding box of all the rects, or a default-constructed Rect when there are none.
// Example: (0,0,10,5) and (20,2,4,4) give minX 0, minY 0, maxX 24, maxY 6, so the result is
// Rect(0,0,24,6).
Rect unionOf(const std::vector<Rect>& rects) {
    if (rects.empty()) {
        return Rect();
    }
    double minX = rects[0].minX(), minY = rects[0].minY(), maxX = rects[0].maxX(), maxY = rects[0].maxY();
    for (const Rect& r : rects) {
        minX = std::min(minX, r.minX());
        minY = std::min(minY, r.minY());
        maxX = std::max(maxX, r.maxX());
        maxY = std::max(maxY, r.maxY());
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AXCopyResult ok(AXObject value) {
    return AXCopyResult{AXError::success, std::move(value)};
}
AXCopyResult failed(AXError error) {
    return AXCopyResult{error, std::nullopt};
}

}  // namespace

// Equal nodes always get the same ID for as long as the node is remembered. New IDs come from a
// counter that only grows, so a swept ID is never handed to another node.
uint64_t SimAXTree::elementIDLocked(const Node& node) {
    auto it = elementIDs.find(node);
    if (it != elementIDs.end()) {
        return it->second;
    }
    // The sweep runs only when the map has doubled since the last one, which keeps its cost spread
    // over many insertions. Example: if 300 nodes survive a sweep and the floor is lower, the next
    // sweep comes at 600.
    if (nodes.size() >= elementSweepAt) {
        forgetEndedElementsLocked();
        elementSweepAt = std::max(kElementSweepFloor, 2 * nodes.size());
    }
    uint64_t id = nextElementID++;
    elementIDs.emplace(node, id);
    nodes.emplace(id, node);
    return id;
}

// Unlike nodeIsValidLocked, this is true only when the node can never become valid again. That
// happens when its process is gone, or when the pid now belongs to a process with another serial.
// A dock tile that has moved may come back, so tiles and other kinds are kept.
bool SimAXTree::nodeIsGoneForGoodLocked(const Node& node) const {
    if (node.kind == NodeKind::systemWide) {
        return false;
    }
    const SimProcessesModel::Process* p = model_.processes.processLocked(node.pid);
    if (!p || p->serial != node.serial) {
        return true;
    }
    switch (node.kind) {
        case NodeKind::item:
        case NodeKind::agentWrapper:
        case NodeKind::agentSystemElement:
            // Item numbers are never handed out again.
            return model_.items.itemLocked(node.item) == nullptr;
        default:
            return false;
    }
}

// A forgotten ID is removed from all three maps together, so nodeLocked and timeoutLocked stop
// knowing it at the same moment. erase returns the next iterator, which keeps the loop valid while
// it deletes.
void SimAXTree::forgetEndedElementsLocked() {
    for (auto it = elementIDs.begin(); it != elementIDs.end();) {
        if (!nodeIsGoneForGoodLocked(it->first)) {
            ++it;
            continue;
        }
        nodes.erase(it->second);
        elementTimeouts.erase(it->second);
        it = elementIDs.erase(it);
    }
}

AXUIElement SimAXTree::elementLocked(const Node& node) {
    return AXUIElement{elementIDLocked(node), node.pid};
}

// Returns nullptr for an ID that was never issued or has been swept.
const SimAXTree::Node* SimAXTree::nodeLocked(uint64_t id) const {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
}

// The process must still exist under the same serial, so a reused pid does not revive old
// elements.
bool SimAXTree::nodeIsValidLocked(const Node& node) const {
    if (node.kind == NodeKind::systemWide) {
        return true;
    }
    const SimProcessesModel::Process* p = model_.processes.processLocked(node.pid);
    if (!p || p->serial != node.serial) {
        return false;
    }
    switch (node.kind) {
        case NodeKind::item:
        case NodeKind::agentWrapper:
        case NodeKind::agentSystemElement: {
            const SimStatusItemsModel::Item* item = model_.items.itemLocked(node.item);
            // An app's own item node must belong to that app. Wrappers and system elements belong
            // to the agent, so for them the item only needs to exist.
            return item != nullptr && (node.kind != NodeKind::item || item->owner == node.pid);
        }
        case NodeKind::dockTile: {
            // A tile lasts while its app keeps a place in the Dock.
            std::vector<std::string> paths = dockTilePathsLocked();
            // A tile is valid only if its path still sits at its index. Example: with paths [A,
            // B], tile {1, B} is valid; if A quits while unpinned, paths become [B] and index 1 is
            // out of range.
            return node.index >= 0 && static_cast<size_t>(node.index) < paths.size() &&
                   paths[node.index] == node.name;
        }
        default:
            return true;
    }
}

// Builds the parent by value from the child's own fields, so asking twice gives an equal node and
// therefore the same element ID. Items go under their group or the extras menu bar. Wrappers and
// the overflow button go under the bar window of their display. Application and system-wide nodes
// have no parent.
std::optional<SimAXTree::Node> SimAXTree::parentLocked(const Node& node) const {
    switch (node.kind) {
        case NodeKind::item: {
            const SimStatusItemsModel::Item* item = model_.items.itemLocked(node.item);
            if (item && item->group) {
                return Node{NodeKind::group, node.pid, node.serial, 0, *item->group};
            }
            return Node{NodeKind::extrasMenuBar, node.pid, node.serial};
        }
        case NodeKind::group:
            return Node{NodeKind::extrasMenuBar, node.pid, node.serial};
        case NodeKind::extrasMenuBar:
        case NodeKind::menuBar:
        case NodeKind::agentBarWindow:
            return Node{NodeKind::application, node.pid, node.serial};
        case NodeKind::menuBarItem:
            return Node{NodeKind::menuBar, node.pid, node.serial};
        case NodeKind::agentWrapper:
        case NodeKind::agentOverflow:
            return Node{NodeKind::agentBarWindow, node.pid, node.serial, 0, "", 0, node.display};
        case NodeKind::agentSystemElement:
            return Node{NodeKind::agentWrapper, node.pid, node.serial, node.item, "", 0, node.display};
        case NodeKind::dockList:
            return Node{NodeKind::application, node.pid, node.serial};
        case NodeKind::dockTile:
            return Node{NodeKind::dockList, node.pid, node.serial};
        default:
            return std::nullopt;
    }
}

// A per-element timeout overrides the system-wide one.
float SimAXTree::timeoutLocked(uint64_t element) const {
    auto it = elementTimeouts.find(element);
    return it != elementTimeouts.end() ? it->second : systemWideTimeout;
}

// Gives how long the owning app takes to answer, or none when it is hung and never answers. The
// system-wide element and a missing process cost nothing. With no attributes named, the cost is
// the base latency.
std::optional<Duration> SimAXTree::costLocked(const Node& node,
                                              const std::vector<std::string>& attributes) const {
    if (node.kind == NodeKind::systemWide) {
        return Duration{0};
    }
    const SimProcessesModel::Process* p = model_.processes.processLocked(node.pid);
    if (!p) {
        return Duration{0};
    }
    const SimAccessibilitySpec& ax = p->accessibility;
    if (ax.hung) {
        return std::nullopt;
    }
    // With attributes named, the cost is the slowest of them, and an attribute without its own
    // entry costs the base latency. Example: base 2 ms with {AXTitle: 30 ms} gives 30 ms for
    // [AXRole, AXTitle]. With base 5 ms and {AXRole: 1 ms}, asking [AXRole] costs 1 ms.
    Duration cost = attributes.empty() ? ax.latency : Duration{0};
    for (const std::string& a : attributes) {
        auto it = ax.attributeLatency.find(a);
        cost = std::max(cost, it != ax.attributeLatency.end() ? it->second : ax.latency);
    }
    return cost;
}

std::optional<Rect> SimAXTree::barIconFrameLocked(SimItemID id) const {
    const SimStatusItemsModel::Item* found = model_.items.itemLocked(id);
    if (!found) {
        return std::nullopt;
    }
    const SimStatusItemsModel::Item& item = *found;
    // While a restriction governs the bar the agent leaves the icons it withholds out.
    // An icon it has no room for goes into the overflow menu instead.
    if (!item.visible || !item.isLaidOut || !item.isOnScreen || model_.restriction.withholdsLocked(item) ||
        overflowed.contains(id)) {
        return std::nullopt;
    }
    // The frame is shifted left by the item's unsettled offset, then moved by any wrapper offset
    // set for this item.
    Rect frame = item.frame.offsetBy(-model_.windows.unsettledOffsetLocked(item), 0);
    if (auto offset = wrapperOffsets.find(id); offset != wrapperOffsets.end()) {
        frame = frame.offsetBy(offset->second.x, offset->second.y);
    }
    // A squashed icon keeps its right edge, as the bar is laid out from the right.
    if (auto width = wrapperWidths.find(id); width != wrapperWidths.end()) {
        // Example: frame (100,0,30,24) with a wrapper width of 20 becomes (110,0,20,24).
        frame = Rect(frame.maxX() - width->second, frame.minY(), width->second, frame.height());
    }
    return frame;
}

std::optional<Rect> SimAXTree::agentIconFrameLocked(const SimDisplaysModel::Display& display,
                                                    SimItemID item) const {
    // On the bar that shows every icon each one's frame is its own; only the other bars lay the system's
    // items out again, which needs them all.
    if (&display == &model_.displays.barDisplayLocked()) {
        return barIconFrameLocked(item);
    }
    for (const auto& [id, frame] : agentIconsLocked(display)) {
        if (id == item) {
            return frame;
        }
    }
    return std::nullopt;
}

// Returns the icons the agent draws on one display, sorted left to right by minX. Bar windows list
// their wrappers in this order.
std::vector<std::pair<SimItemID, Rect>> SimAXTree::agentIconsLocked(
    const SimDisplaysModel::Display& display) const {
    std::vector<std::pair<SimItemID, Rect>> icons;
    if (&display == &model_.displays.barDisplayLocked()) {
        for (const auto& entry : model_.items.all) {
            if (std::optional<Rect> frame = barIconFrameLocked(entry.first)) {
                icons.emplace_back(entry.first, *frame);
            }
        }
    } else {
        // Every other bar repeats the system's items (a clock on each), laid out by the same rules.
        StatusBarLayout::Bar bar = model_.displays.layoutBarLocked(display);
        std::vector<const SimStatusItemsModel::Item*> systemItems;
        std::vector<StatusBarLayout::Entry> entries;
        for (const SimStatusItemsModel::Item* item : model_.items.barOrderLocked()) {
            if (item->isSystem && !item->isOwn && !model_.restriction.withholdsLocked(*item)) {
                systemItems.push_back(item);
                entries.push_back(StatusBarLayout::Entry{model_.items.windowWidthLocked(*item),
                                                         item->fixedRank.has_value()});
            }
        }
        std::vector<StatusBarLayout::Placement> placed = StatusBarLayout::layout(bar, entries);
        for (size_t i = 0; i < systemItems.size(); ++i) {
            if (placed[i].isOnScreen) {
                icons.emplace_back(systemItems[i]->id, placed[i].frame);
            }
        }
    }
    std::sort(icons.begin(), icons.end(),
              [](const auto& a, const auto& b) { return a.second.minX() < b.second.minX(); });
    return icons;
}

// Collects the drawn frames of every bar, in display order and each bar sorted.
// agentLayoutChangedLocked compares this list with the one it stored last time.
std::vector<Rect> SimAXTree::agentIconFramesLocked() const {
    std::vector<Rect> frames;
    for (size_t i = 0; i < model_.displays.list.size(); ++i) {
        if (model_.displays.displayHasMenuBarLocked(i)) {
            for (const auto& [id, frame] : agentIconsLocked(model_.displays.list[i])) {
                frames.push_back(frame);
            }
        }
    }
    return frames;
}

// Answers one attribute of a node from the live model. An attribute a kind does not know falls
// through to attributeUnsupported. Reading an attribute whose value is an element registers that
// element's ID as a side effect.
AXCopyResult SimAXTree::attributeLocked(const Node& node, const std::string& attr) {
    auto point = [](Point p) { return AXObject(AXValue{p}); };
    auto size = [](Size s) { return AXObject(AXValue{s}); };
    auto nonEmpty = [](const std::string& s) {
        return s.empty() ? failed(AXError::noValue) : ok(AXObject(s));
    };
    auto element = [&](const Node& n) { return AXObject(elementLocked(n)); };
    // This helper answers only position and size. For any other attribute it returns none, so the
    // caller can move on to its unsupported answer.
    auto frameOf = [&](const Rect& r) -> std::optional<AXCopyResult> {
        if (attr == AXAttribute::position) {
            return ok(point(r.origin));
        }
        if (attr == AXAttribute::size) {
            return ok(size(r.size));
        }
        return std::nullopt;
    };
    auto parent = [&]() -> AXCopyResult {
        if (auto p = parentLocked(node)) {
            return ok(element(*p));
        }
        return failed(AXError::noValue);
    };
    const SimProcessesModel::Process* process = model_.processes.processLocked(node.pid);
    std::optional<pid_t> agent = model_.processes.agentPIDLocked();
    bool isAgent = agent && node.pid == *agent;
    std::vector<const SimStatusItemsModel::Item*> processItems = model_.items.itemsOfLocked(node.pid);
    // Hidden items take no part in the extras menu bar or its groups.
    std::erase_if(processItems, [](const SimStatusItemsModel::Item* item) { return !item->visible; });
    // Builds one bar window per display that has a menu bar, each keyed by that display's ID.
    auto barWindows = [&] {
        AXArray windows;
        for (size_t i = 0; i < model_.displays.list.size(); ++i) {
            if (model_.displays.displayHasMenuBarLocked(i)) {
                windows.push_back(element(Node{NodeKind::agentBarWindow, node.pid, node.serial, 0, "", 0,
                                               model_.displays.list[i].id}));
            }
        }
        return windows;
    };

    switch (node.kind) {
        case NodeKind::systemWide:
            if (attr == AXAttribute::role) {
                return ok(AXObject(AXRole::systemWide));
            }
            return failed(AXError::attributeUnsupported);

        case NodeKind::application: {
            if (attr == AXAttribute::role) {
                return ok(AXObject(AXRole::application));
            }
            if (attr == AXAttribute::title) {
                return ok(AXObject(process->name));
            }
            if (attr == AXAttribute::extrasMenuBar) {
                // Most apps have no extras menu bar: the attribute then has no value.
                if (processItems.empty() || !process->accessibility.hasExtrasMenuBar) {
                    return failed(AXError::noValue);
                }
                return ok(element(Node{NodeKind::extrasMenuBar, node.pid, node.serial}));
            }
            if (attr == AXAttribute::menuBar) {
                if (process->kind != SimAppKind::regular) {
                    return failed(AXError::noValue);
                }
                return ok(element(Node{NodeKind::menuBar, node.pid, node.serial}));
            }
            if (attr == AXAttribute::windows) {
                // Only the agent has windows here; every other app answers with an empty array
                // rather than no value.
                return ok(AXObject(isAgent ? barWindows() : AXArray{}));
            }
            if (attr == AXAttribute::children) {
                // Children come in a fixed order: the menu bar for regular apps, then the agent's
                // bar windows, then the Dock's list.
                AXArray children;
                if (process->kind == SimAppKind::regular) {
                    children.push_back(element(Node{NodeKind::menuBar, node.pid, node.serial}));
                }
                if (isAgent) {
                    for (AXObject& w : barWindows()) {
                        children.push_back(std::move(w));
                    }
                }
                if (isDockLocked(node.pid) && dockHasList) {
                    children.push_back(element(Node{NodeKind::dockList, node.pid, node.serial}));
                }
                return ok(AXObject(std::move(children)));
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::extrasMenuBar:
        case NodeKind::group: {
            bool isGroup = node.kind == NodeKind::group;
            if (attr == AXAttribute::role) {
                return ok(AXObject(isGroup ? AXRole::group : AXRole::menuBar));
            }
            if (attr == AXAttribute::parent) {
                return parent();
            }
            // Both kinds gather child elements and frames in a single pass. For a group, only
            // items whose group equals the node's name count. Example: items A (no group), B (g)
            // and C (g) give the extras bar children [A, group g], and g gets [B, C].
            std::vector<Rect> frames;
            AXArray children;
            std::set<std::string> groupsSeen;
            for (const SimStatusItemsModel::Item* item : processItems) {
                if (isGroup) {
                    if (item->group == node.name) {
                        children.push_back(element(Node{NodeKind::item, node.pid, node.serial, item->id}));
                        frames.push_back(item->frame);
                    }
                    continue;
                }
                frames.push_back(item->frame);
                if (item->group) {
                    // A group stands where its first item is, holding all of them.
                    if (groupsSeen.insert(*item->group).second) {
                        children.push_back(
                            element(Node{NodeKind::group, node.pid, node.serial, 0, *item->group}));
                    }
                } else {
                    children.push_back(element(Node{NodeKind::item, node.pid, node.serial, item->id}));
                }
            }
            if (attr == AXAttribute::children) {
                return ok(AXObject(std::move(children)));
            }
            // Position and size are the union of the collected frames. On the extras bar this
            // covers every visible item, including grouped ones.
            if (auto f = frameOf(unionOf(frames))) {
                return *f;
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::item: {
            const SimStatusItemsModel::Item* item = model_.items.itemLocked(node.item);
            if (attr == AXAttribute::role) {
                return ok(AXObject(AXRole::menuBarItem));
            }
            if (attr == AXAttribute::identifier) {
                return item->identifier ? ok(AXObject(*item->identifier)) : failed(AXError::noValue);
            }
            if (attr == AXAttribute::title) {
                // The item with fixed rank 0 reports the current clock text as its title instead
                // of its stored title.
                return ok(AXObject(item->fixedRank == 0 ? model_.items.clockTextLocked() : item->title));
            }
            if (attr == AXAttribute::description) {
                return nonEmpty(item->description);
            }
            if (attr == AXAttribute::help) {
                return nonEmpty(item->help);
            }
            if (attr == AXAttribute::enabled) {
                return ok(AXObject(true));
            }
            if (attr == AXAttribute::parent) {
                return parent();
            }
            if (attr == AXAttribute::children) {
                return ok(AXObject(AXArray{}));
            }
            if (attr == AXAttribute::position || attr == AXAttribute::size) {
                // The item's frame follows its drawn window, wherever that lies, as the app reports it.
                if (!item->isLaidOut) {
                    return failed(AXError::noValue);
                }
                // An app may fail to say where its item is, as one busy redrawing it does.
                if (item->reportedFrameUnreadable) {
                    return failed(AXError::cannotComplete);
                }
                // The frame comes from reportedFrameLocked, so it can differ from the item's own
                // frame.
                return *frameOf(model_.items.reportedFrameLocked(*item));
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::menuBar:
        case NodeKind::menuBarItem: {
            // The titles are read from the main bar display. With no displays at all, the menu bar
            // has no children and its frame is the union of nothing.
            std::vector<SimMenuTitleView> titles =
                model_.displays.list.empty()
                    ? std::vector<SimMenuTitleView>{}
                    : model_.displays.menuTitlesLocked(model_.displays.barDisplayLocked(), process);
            if (node.kind == NodeKind::menuBar) {
                if (attr == AXAttribute::role) {
                    return ok(AXObject(AXRole::menuBar));
                }
                if (attr == AXAttribute::parent) {
                    return parent();
                }
                if (attr == AXAttribute::children) {
                    AXArray children;
                    for (size_t i = 0; i < titles.size(); ++i) {
                        children.push_back(element(
                            Node{NodeKind::menuBarItem, node.pid, node.serial, 0, "", static_cast<int>(i)}));
                    }
                    return ok(AXObject(std::move(children)));
                }
                std::vector<Rect> frames;
                for (const auto& t : titles) {
                    frames.push_back(t.frame);
                }
                if (auto f = frameOf(unionOf(frames))) {
                    return *f;
                }
                return failed(AXError::attributeUnsupported);
            }
            // A menu title node holds only an index. Once the app's menu has fewer titles, the
            // node answers invalidUIElement.
            if (node.index < 0 || static_cast<size_t>(node.index) >= titles.size()) {
                return failed(AXError::invalidUIElement);
            }
            const SimMenuTitleView& t = titles[static_cast<size_t>(node.index)];
            if (attr == AXAttribute::role) {
                return ok(AXObject(AXRole::menuBarItem));
            }
            if (attr == AXAttribute::title) {
                // The Apple menu's title is always the fixed string "Apple", whatever its stored
                // title.
                return ok(AXObject(t.isAppleMenu ? std::string("Apple") : t.title));
            }
            if (attr == AXAttribute::parent) {
                return parent();
            }
            if (auto f = frameOf(t.frame)) {
                return *f;
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::agentBarWindow: {
            // The window is found again by display ID on every read. Once that display is gone,
            // every attribute answers invalidUIElement.
            const SimDisplaysModel::Display* display = nullptr;
            for (const SimDisplaysModel::Display& d : model_.displays.list) {
                if (d.id == node.display) {
                    display = &d;
                }
            }
            if (!display) {
                return failed(AXError::invalidUIElement);
            }
            if (attr == AXAttribute::role) {
                return ok(AXObject(AXRole::window));
            }
            if (attr == AXAttribute::parent) {
                return parent();
            }
            if (attr == AXAttribute::children) {
                // One wrapper per drawn icon, left to right; the overflow button when icons were left out.
                AXArray children;
                bool full = false;
                // Fullness is worked out only for the main bar display, so the other bars never
                // show an overflow button.
                if (display == &model_.displays.barDisplayLocked()) {
                    full = overflowButtonFrame.has_value() || !overflowed.empty();
                    for (const auto& [id, item] : model_.items.all) {
                        // Icons the restriction withholds leave the bar; only those without room overflow.
                        full = full || (item.visible && item.isLaidOut && !item.isOnScreen &&
                                        !item.fixedRank && !model_.restriction.withholdsLocked(item));
                    }
                }
                if (full) {
                    children.push_back(element(
                        Node{NodeKind::agentOverflow, node.pid, node.serial, 0, "", 0, node.display}));
                }
                for (const auto& [id, frame] : agentIconsLocked(*display)) {
                    children.push_back(element(
                        Node{NodeKind::agentWrapper, node.pid, node.serial, id, "", 0, node.display}));
                }
                return ok(AXObject(std::move(children)));
            }
            // A bar window's frame is the top strip of its display, as tall as that display's menu
            // bar.
            if (auto f = frameOf(Rect(display->bounds.minX(), display->bounds.minY(), display->bounds.width(),
                                      model_.displays.menuBarHeightLocked(*display)))) {
                return *f;
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::agentWrapper:
        case NodeKind::agentSystemElement: {
            const SimStatusItemsModel::Item* item = model_.items.itemLocked(node.item);
            if (node.kind == NodeKind::agentWrapper) {
                // A fault is keyed by item and attribute. Example: with answersLeft 2, the first
                // two reads answer normally and every later read fails with the set error.
                if (auto fault = wrapperFaults.find({node.item, attr}); fault != wrapperFaults.end()) {
                    // The agent fails to answer for this one wrapper; the others answer as usual.
                    if (fault->second.answersLeft > 0) {
                        --fault->second.answersLeft;
                    } else {
                        return failed(fault->second.error);
                    }
                }
            }
            if (attr == AXAttribute::role) {
                return ok(
                    AXObject(node.kind == NodeKind::agentWrapper ? AXRole::group : AXRole::menuBarItem));
            }
            if (attr == AXAttribute::parent) {
                return parent();
            }
            if (attr == AXAttribute::children) {
                if (node.kind == NodeKind::agentSystemElement) {
                    return ok(AXObject(AXArray{}));
                }
                // An app's icon holds the app's own element; a system item holds one of the agent's.
                const SimProcessesModel::Process* owner = model_.processes.processLocked(item->owner);
                // A system item, or an app item whose owner has gone, holds the agent's own system
                // element. Otherwise the child is the owner's item node, under the owner's pid and
                // serial.
                if (item->isSystem || !owner) {
                    return ok(AXObject(AXArray{element(Node{NodeKind::agentSystemElement, node.pid,
                                                            node.serial, item->id, "", 0, node.display})}));
                }
                return ok(
                    AXObject(AXArray{element(Node{NodeKind::item, owner->pid, owner->serial, item->id})}));
            }
            if (attr == AXAttribute::identifier) {
                if (node.kind == NodeKind::agentSystemElement && item->identifier) {
                    return ok(AXObject(*item->identifier));
                }
                return failed(AXError::noValue);
            }
            // The drawn frame is used when the icon is drawn on the node's display. Otherwise, as
            // for a withheld or off-screen icon, the item's own frame is reported.
            std::optional<Rect> drawnFrame;
            for (const SimDisplaysModel::Display& d : model_.displays.list) {
                if (d.id == node.display) {
                    drawnFrame = agentIconFrameLocked(d, node.item);
                }
            }
            if (auto f = frameOf(drawnFrame.value_or(item->frame))) {
                return *f;
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::dockList: {
            if (attr == AXAttribute::role) {
                return ok(AXObject("AXList"));
            }
            if (attr == AXAttribute::parent) {
                return parent();
            }
            if (attr == AXAttribute::children) {
                AXArray tiles;
                std::vector<std::string> paths = dockTilePathsLocked();
                for (size_t i = 0; i < paths.size(); ++i) {
                    tiles.push_back(element(
                        Node{NodeKind::dockTile, node.pid, node.serial, 0, paths[i], static_cast<int>(i)}));
                }
                return ok(AXObject(std::move(tiles)));
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::dockTile: {
            const std::string& path = node.name;
            if (attr == AXAttribute::role) {
                return ok(AXObject("AXDockItem"));
            }
            // A tile fault spares role and parent, so the tile can still be identified and walked
            // up from while its other attributes fail.
            if (auto fault = dockTileFaults.find(path);
                fault != dockTileFaults.end() && attr != AXAttribute::parent) {
                return failed(fault->second);
            }
            if (attr == AXAttribute::subrole) {
                return ok(AXObject("AXApplicationDockItem"));
            }
            if (attr == AXAttribute::parent) {
                return parent();
            }
            if (attr == "AXURL") {
                std::string url = "file://";
                for (char c : path) {
                    url += c == ' ' ? std::string("%20") : std::string(1, c);
                }
                return ok(AXObject(AXObject::URL{url + "/"}));
            }
            if (attr == "AXIsApplicationRunning") {
                // A tile counts as running when any process's resolved bundle path equals the
                // tile's path.
                bool running = std::any_of(
                    model_.processes.list.begin(), model_.processes.list.end(), [&](const auto& entry) {
                        return SimProcessesModel::resolvedBundlePath(entry.second.bundlePath) == path;
                    });
                return ok(AXObject(running));
            }
            if (attr == "AXStatusLabel") {
                // A label fault wins over a badge, and with neither the label has no value.
                if (auto fault = dockLabelFaults.find(path); fault != dockLabelFaults.end()) {
                    return failed(fault->second);
                }
                if (auto badge = dockBadges.find(path); badge != dockBadges.end()) {
                    return ok(AXObject(badge->second));
                }
                return failed(AXError::noValue);
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::agentOverflow: {
            if (attr == AXAttribute::role) {
                return ok(AXObject(AXRole::button));
            }
            if (attr == AXAttribute::parent) {
                return parent();
            }
            if (attr == AXAttribute::children) {
                return ok(AXObject(AXArray{}));
            }
            // Without a set frame, the button sits just left of the leftmost visible, laid-out,
            // on-screen item, and is as tall as the main bar's menu bar. With no such items it
            // sits against the display's right edge.
            double leftmost = model_.displays.barDisplayLocked().bounds.maxX();
            for (const auto& [id, item] : model_.items.all) {
                if (item.visible && item.isLaidOut && item.isOnScreen) {
                    leftmost = std::min(leftmost, item.frame.minX());
                }
            }
            const SimDisplaysModel::Display& d = model_.displays.barDisplayLocked();
            if (auto f = frameOf(overflowButtonFrame.value_or(
                    Rect(leftmost - kOverflowButtonWidth, d.bounds.minY(), kOverflowButtonWidth,
                         model_.displays.menuBarHeightLocked(d))))) {
                return *f;
            }
            return failed(AXError::attributeUnsupported);
        }
    }
    return failed(AXError::attributeUnsupported);
}

// Kinds with no actions still succeed, answering an empty list.
AXCopyResult SimAXTree::actionNamesLocked(const Node& node) const {
    AXArray names;
    switch (node.kind) {
        case NodeKind::item:
            for (const std::string& a : model_.items.itemLocked(node.item)->actions) {
                names.push_back(AXObject(a));
            }
            break;
        case NodeKind::agentSystemElement:
        case NodeKind::agentOverflow:
            names.push_back(AXObject(AXAction::press));
            break;
        case NodeKind::menuBarItem:
            names.push_back(AXObject(AXAction::press));
            names.push_back(AXObject(AXAction::cancel));
            break;
        default:
            break;
    }
    return ok(AXObject(std::move(names)));
}

AXError SimAXTree::performActionLocked(const Node& node, const std::string& action) {
    SimItemID target = 0;
    if (node.kind == NodeKind::item || node.kind == NodeKind::agentSystemElement ||
        node.kind == NodeKind::agentWrapper) {
        target = node.item;
    } else if (node.kind == NodeKind::menuBarItem) {
        // Menu title actions succeed without changing the model.
        return action == AXAction::press || action == AXAction::cancel ? AXError::success
                                                                       : AXError::actionUnsupported;
    } else {
        return AXError::actionUnsupported;
    }
    SimStatusItemsModel::Item* item = model_.items.itemLocked(target);
    // This is checked before the cancel and press rules, so pressing the clock never opens a menu.
    // The display goes along only when the node carries one, as wrappers and system elements do.
    if (item->isSystem && item->fixedRank == 0 && action == AXAction::press) {
        // Pressing the clock toggles Notification Center, as a click on it does.
        model_.windows.clockPressedLocked(node.display != 0 ? std::optional<uint32_t>(node.display)
                                                            : std::nullopt);
        return AXError::success;
    }
    if (action == AXAction::cancel) {
        // Cancel closes the open menu only when it belongs to this item, and it succeeds either
        // way.
        if (model_.input.openMenu && model_.input.openMenu->item == target) {
            model_.input.closeMenuLocked(true);
        }
        return AXError::success;
    }
    if (action != AXAction::press && action != AXAction::showMenu) {
        return AXError::actionUnsupported;
    }
    // Pressing an item (even one that lists no actions) does what a click does.
    if (item->isOwn) {
        if (auto a = item->action) {
            // The program's own action runs later through postLocked, outside this call. It checks
            // active and fn when it runs, so an action switched off in the meantime does nothing.
            model_.postLocked([a] {
                if (a->active && a->fn) {
                    a->fn();
                }
            });
        }
        return AXError::success;
    }
    // Some apps open their menu only for a real click: the press succeeds and shows nothing.
    if (auto behaviour = model_.input.menuBehaviours.find(target);
        behaviour != model_.input.menuBehaviours.end() && behaviour->second.opensOnlyOnClick) {
        return AXError::success;
    }
    // Both press and showMenu reach this point and open the item's menu.
    model_.input.openMenuLocked(target);
    return AXError::success;
}

void SimAXTree::emitAXLocked(const Node& node, const std::string& notification) {
    // Returning early when nobody observes avoids creating element IDs for notifications no one
    // will hear.
    if (axObservers.empty()) {
        return;
    }
    AXUIElement element = elementLocked(node);
    // The chain holds the element and every ancestor up to the root, in IDs, so that a
    // registration on any of them matches.
    std::vector<uint64_t> chain{element.id};
    for (std::optional<Node> p = parentLocked(node); p; p = parentLocked(*p)) {
        chain.push_back(elementIDLocked(*p));
    }
    // Expired observers are dropped here, before the loop, so the list does not keep dead entries.
    std::erase_if(axObservers, [](const std::weak_ptr<AXObserverState>& w) { return w.expired(); });
    for (const auto& weak : axObservers) {
        auto obs = weak.lock();
        if (!obs || obs->pid != node.pid) {
            continue;
        }
        // A registration on an element also hears about the elements inside it.
        bool registered = std::any_of(chain.begin(), chain.end(), [&](uint64_t id) {
            return obs->registrations.count({id, notification}) > 0;
        });
        if (registered) {
            // Delivery is posted for later. It runs only if the observer still exists and is still
            // alive at that point.
            model_.postLocked([weak, element, notification] {
                if (auto o = weak.lock(); o && o->alive) {
                    o->callback(element, notification);
                }
            });
        }
    }
}

bool SimAXTree::isDockLocked(pid_t pid) const {
    const SimProcessesModel::Process* p = model_.processes.processLocked(pid);
    // The Dock is recognised as a system process with the Dock's bundle identifier.
    return p != nullptr && p->isSystem && p->bundleIdentifier == "com.apple.dock";
}

// Pinned paths come first, in their stored order. After them come running regular apps that are
// not system apps or the program itself, in process list order, skipping any path already listed.
// A tile's index is its position in this list.
std::vector<std::string> SimAXTree::dockTilePathsLocked() const {
    std::vector<std::string> paths;
    for (const std::string& pinned : dockPinned) {
        paths.push_back(SimProcessesModel::resolvedBundlePath(pinned));
    }
    for (const auto& [serial, p] : model_.processes.list) {
        if (p.kind != SimAppKind::regular || p.isSystem || p.isOwn || !p.isApp) {
            continue;
        }
        std::string path = SimProcessesModel::resolvedBundlePath(p.bundlePath);
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

void SimAXTree::agentLayoutChangedLocked() {
    // With no agent running, nothing is posted and the stored frames stay as they were.
    if (auto agent = model_.processes.agentPIDLocked()) {
        std::vector<Rect> frames = agentIconFramesLocked();
        if (frames != lastAgentFrames) {
            const SimProcessesModel::Process* ap = model_.processes.processLocked(*agent);
            Node app{NodeKind::application, *agent, ap->serial};
            // The agent posts its layout changes on its application element and on each bar window.
            const char* kind = frames.size() > lastAgentFrames.size()   ? AXNotification::created
                               : frames.size() < lastAgentFrames.size() ? AXNotification::destroyed
                                                                        : AXNotification::moved;
            emitAXLocked(app, kind);
            emitAXLocked(app, AXNotification::layoutChanged);
            for (size_t i = 0; i < model_.displays.list.size(); ++i) {
                if (model_.displays.displayHasMenuBarLocked(i)) {
                    Node window{NodeKind::agentBarWindow,  *agent, ap->serial, 0, "", 0,
                                model_.displays.list[i].id};
                    emitAXLocked(window, kind);
                    emitAXLocked(window, AXNotification::layoutChanged);
                }
            }
            // The frames are stored so that the same layout posts nothing the next time.
            lastAgentFrames = std::move(frames);
        }
    }
}

}  // namespace ombrix
