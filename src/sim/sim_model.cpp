#include "sim/sim_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/main_loop.h"
#include "runtime/png.h"
#include "runtime/runtime.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

namespace {

// The largest picture file a scenario may name.
constexpr std::size_t kMaxPictureBytes = 8 * 1024 * 1024;

const Logger& logger() {
    static const Logger log(std::string(kLogSubsystem), "sim");
    return log;
}

constexpr const char* kBeginMenuTracking = "com.apple.HIToolbox.beginMenuTrackingNotification";
constexpr const char* kEndMenuTracking = "com.apple.HIToolbox.endMenuTrackingNotification";
// The clock is as wide as "Thu 15 Jan 09:00" in the menu bar font.
constexpr double kClockLength = 120;

std::shared_ptr<const Image> loadPicture(const std::filesystem::path& path) {
    ReadFileResult read = readFile(path, kMaxPictureBytes);
    if (!read) {
        logger().error("picture {} cannot be read: {}", path.string(), read.reason);
        return nullptr;
    }
    // A file named "...@2x.png" holds two pixels per point, as app resources do.
    double scale = path.stem().string().ends_with("@2x") ? 2.0 : 1.0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(read.bytes->data());
    ImageResult decoded = decodePng(std::span<const uint8_t>(bytes, read.bytes->size()), scale);
    if (!decoded.ok()) {
        logger().error("picture {} cannot be decoded: {}", path.string(), decoded.error);
        return nullptr;
    }
    return std::make_shared<const Image>(std::move(*decoded.image));
}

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

// ---------------------------------------------------------------- Transaction

SimModel::Transaction::Transaction(const SimModel& model)
    : model_(const_cast<SimModel&>(model)), lock_(model_.mutex) {}

SimModel::Transaction::~Transaction() {
    std::vector<std::function<void()>> posts = std::move(model_.pendingPosts_);
    std::vector<std::function<void()>> now = std::move(model_.pendingNow_);
    model_.pendingPosts_.clear();
    model_.pendingNow_.clear();
    lock_.unlock();
    for (auto& fn : now) {
        fn();
    }
    if (!posts.empty()) {
        MainLoop& loop = Runtime::current().mainLoop();
        for (auto& fn : posts) {
            loop.post(std::move(fn));
        }
    }
}

void SimModel::postLocked(std::function<void()> fn) {
    pendingPosts_.push_back(std::move(fn));
}
void SimModel::afterLocked(std::function<void()> fn) {
    pendingNow_.push_back(std::move(fn));
}

// ---------------------------------------------------------------- Construction

SimModel::SimModel(SimScenario s, std::filesystem::path homeFolder)
    : home(std::move(homeFolder)),
      scenario(std::move(s)),
      version(scenario.version),
      processes(*this),
      displays(*this),
      notifications(*this) {}

SimModel::~SimModel() = default;

void SimModel::start() {
    Transaction tx(*this);
    trusted = scenario.accessibilityTrusted;
    screenCaptureAllowed = scenario.screenCaptureAllowed;
    postEventAllowed = scenario.postEventAllowed;

    displays.startLocked();
    pointer = displays.list.empty() ? Point{} : displays.list[0].bounds.center();

    notifications.startLocked();
    processes.startSystemLocked();

    // Control Center's own items: the clock at the right end, Control Center left of it; both fixed.
    if (auto cc = processes.controlCenterPIDLocked()) {
        SimItemSpec clockItem;
        clockItem.autosaveName = "Clock";
        clockItem.identifier = "com.apple.menuextra.clock";
        clockItem.description = "Clock";
        clockItem.length = kClockLength;
        addItemLocked(*cc, clockItem, true, 0);
        SimItemSpec ccItem;
        ccItem.autosaveName = "BentoBox";
        ccItem.identifier = "com.apple.menuextra.controlcenter";
        ccItem.description = "Control Center";
        ccItem.picture.symbol = "switch.2";
        ccItem.menu = {"Wi-Fi", "Bluetooth", "AirDrop", "Focus", "Display", "Sound"};
        addItemLocked(*cc, ccItem, true, 1);
        for (const SimItemSpec& item : scenario.systemItems) {
            addItemLocked(*cc, item, true, std::nullopt);
        }
    }

    processes.startOwnLocked();
    processes.startAppsLocked();
    processes.startFrontLocked();
    relayoutLocked();
}

// ---------------------------------------------------------------- Items

SimItemID SimModel::addItemLocked(pid_t owner, const SimItemSpec& spec, bool isSystem,
                                  std::optional<int> fixedRank) {
    SimProcessesModel::Process* p = processes.processLocked(owner);
    Item item;
    item.id = nextItemID++;
    item.owner = owner;
    item.ownerSerial = p ? p->serial : 0;
    item.isOwn = p && p->isOwn;
    int index = 0;
    for (const auto& [id, other] : items) {
        if (other.owner == owner) {
            ++index;
        }
    }
    item.autosaveName = spec.autosaveName.empty() ? "Item-" + std::to_string(index) : spec.autosaveName;
    item.identifier = spec.identifier;
    item.title = spec.title;
    item.description = spec.description;
    item.help = spec.help;
    item.length = spec.length;
    item.picture.symbol = spec.picture.symbol;
    item.picture.isTemplate = spec.picture.isTemplate;
    if (!spec.picture.pngPath.empty()) {
        item.picture.image = loadPicture(spec.picture.pngPath);
    }
    item.menu = spec.menu;
    item.group = spec.group;
    item.actions = spec.actions;
    item.visible = spec.visible;
    item.isSystem = isSystem;
    item.fixedRank = fixedRank;
    item.window = newWindowNumberLocked();
    SimItemID id = item.id;
    Item& stored = items.emplace(id, std::move(item)).first->second;
    if (!fixedRank) {
        if (spec.preferredPosition) {
            storePreferredPositionLocked(stored, *spec.preferredPosition);
        } else {
            loadPreferredPositionLocked(stored);
        }
    }
    return id;
}

void SimModel::removeItemLocked(SimItemID id) {
    auto it = items.find(id);
    if (it == items.end()) {
        return;
    }
    if (openMenu && openMenu->item == id) {
        closeMenuLocked(true);
    }
    if (drag && drag->item == id) {
        drag.reset();
    }
    if (it->second.isLaidOut) {
        Node node{NodeKind::item, it->second.owner, it->second.ownerSerial, id};
        emitAXLocked(node, AXNotification::destroyed);
    }
    if (it->second.action) {
        it->second.action->active = false;
    }
    items.erase(it);
}

SimModel::Item* SimModel::itemLocked(SimItemID id) {
    auto it = items.find(id);
    return it == items.end() ? nullptr : &it->second;
}

const SimModel::Item* SimModel::itemLocked(SimItemID id) const {
    return const_cast<SimModel*>(this)->itemLocked(id);
}

double SimModel::pictureWidthLocked(const Item& item) const {
    if (item.picture.image && !item.picture.image->isEmpty()) {
        const Image& img = *item.picture.image;
        double h = img.pointHeight();
        double w = img.pointWidth();
        // A picture taller than the bar allows is drawn scaled down to fit.
        return h > kMaxPictureHeight ? w * kMaxPictureHeight / h : w;
    }
    return item.picture.symbol.empty() ? 0 : StatusBarLayout::kSymbolWidth;
}

double SimModel::windowWidthLocked(const Item& item) const {
    std::string title = item.fixedRank == 0 ? clockTextLocked() : item.title;
    return StatusBarLayout::windowWidth(item.length, pictureWidthLocked(item), title);
}

std::shared_ptr<UserDefaults> SimModel::positionDomainLocked(const Item& item) {
    if (item.isOwn) {
        return notifications.ownDefaults;
    }
    const SimProcessesModel::Process* p = processes.processLocked(item.owner);
    if (!p || !p->bundleIdentifier) {
        return nullptr;
    }
    return notifications.domainLocked(*p->bundleIdentifier, false);
}

void SimModel::loadPreferredPositionLocked(Item& item) {
    std::string key = kPreferredPositionPrefix + item.autosaveName;
    if (auto domain = positionDomainLocked(item)) {
        if (auto stored = domain->real(key)) {
            item.preferredPosition = *stored;
            return;
        }
    }
    // A new item without a stored position appears at the left end of the status items and is given
    // a stored position there.
    double leftEnd = StatusBarLayout::kRightInset;
    double highest = 0;
    for (const auto& [id, other] : items) {
        if (other.id == item.id || !other.visible) {
            continue;
        }
        leftEnd += windowWidthLocked(other);
        if (other.preferredPosition) {
            highest = std::max(highest, *other.preferredPosition);
        }
    }
    storePreferredPositionLocked(item, std::max(leftEnd, highest + 1));
}

void SimModel::storePreferredPositionLocked(Item& item, double position) {
    item.preferredPosition = position;
    if (auto domain = positionDomainLocked(item)) {
        // macOS keeps an item's place in its app's domain under its autosave name.
        afterLocked([domain, key = kPreferredPositionPrefix + item.autosaveName, position] {
            domain->set(key, PropertyListValue(position));
        });
    }
}

std::string SimModel::clockTextLocked() const {
    static const char* kDays[] = {"Thu", "Fri", "Sat", "Sun",
                                  "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Clock& c = notifications.clock();
    int64_t secs =
        static_cast<int64_t>(std::floor(c.date().timeIntervalSince1970())) + c.localUtcOffset().count();
    int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    int64_t secOfDay = secs - days * 86400;
    std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    char text[64];
    std::snprintf(text, sizeof text, "%s %u %s %02d:%02d", kDays[((days % 7) + 7) % 7],
                  static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                  static_cast<int>(secOfDay / 3600), static_cast<int>((secOfDay / 60) % 60));
    return text;
}

pid_t SimModel::windowOwnerLocked(const Item& item) const {
    if (item.isOwn) {
        return processes.ownPID;
    }
    // From macOS 26 on, Control Center hosts every status window of the apps' items.
    if (version.major >= 26) {
        if (auto cc = processes.controlCenterPIDLocked()) {
            return *cc;
        }
    }
    return item.owner;
}

std::vector<const SimModel::Item*> SimModel::barOrderLocked() const {
    std::vector<const Item*> fixed;
    std::vector<const Item*> movable;
    for (const auto& [id, item] : items) {
        if (!item.visible) {
            continue;
        }
        (item.fixedRank ? fixed : movable).push_back(&item);
    }
    std::sort(fixed.begin(), fixed.end(),
              [](const Item* a, const Item* b) { return *a->fixedRank < *b->fixedRank; });
    // Items lie by their preferred positions, nearest the right end first.
    std::stable_sort(movable.begin(), movable.end(), [](const Item* a, const Item* b) {
        double pa = a->preferredPosition.value_or(0);
        double pb = b->preferredPosition.value_or(0);
        return pa != pb ? pa < pb : a->id < b->id;
    });
    fixed.insert(fixed.end(), movable.begin(), movable.end());
    return fixed;
}

void SimModel::relayoutLocked() {
    if (displays.list.empty()) {
        return;
    }
    const SimDisplaysModel::Display& d = displays.barDisplayLocked();
    StatusBarLayout::Bar bar;
    bar.display = d.bounds;
    bar.height = displays.menuBarHeightLocked(d);
    bar.notch = displays.notchLocked(d);
    const SimProcessesModel::Process* front = processes.frontLocked();
    std::vector<SimMenuTitleView> titles = displays.menuTitlesLocked(d, front);
    bar.menusMaxX = titles.empty() ? d.bounds.minX() : titles.back().frame.maxX();

    std::vector<const Item*> order = barOrderLocked();
    std::vector<StatusBarLayout::Entry> entries;
    for (const Item* item : order) {
        entries.push_back(StatusBarLayout::Entry{windowWidthLocked(*item), item->fixedRank.has_value()});
    }
    std::vector<StatusBarLayout::Placement> placements = StatusBarLayout::layout(bar, entries);

    bool changed = false;
    for (size_t i = 0; i < order.size(); ++i) {
        Item& item = *itemLocked(order[i]->id);
        const auto& placed = placements[i];
        Node node{NodeKind::item, item.owner, item.ownerSerial, item.id};
        if (!item.isLaidOut) {
            item.frame = placed.frame;
            item.isOnScreen = placed.isOnScreen;
            item.isLaidOut = true;
            emitAXLocked(node, AXNotification::created);
            changed = true;
            continue;
        }
        if (item.frame != placed.frame || item.isOnScreen != placed.isOnScreen) {
            changed = true;
        }
        if (item.frame.size != placed.frame.size) {
            emitAXLocked(node, AXNotification::resized);
        }
        if (item.frame.origin != placed.frame.origin) {
            emitAXLocked(node, AXNotification::moved);
        }
        item.frame = placed.frame;
        item.isOnScreen = placed.isOnScreen;
    }
    for (auto& [id, item] : items) {
        if (!item.visible && item.isLaidOut) {
            // A hidden item's window leaves the bar.
            item.isLaidOut = false;
            item.isOnScreen = false;
            emitAXLocked(Node{NodeKind::item, item.owner, item.ownerSerial, id}, AXNotification::destroyed);
            changed = true;
        }
    }

    if (auto agent = processes.agentPIDLocked()) {
        std::vector<Rect> frames = agentIconFramesLocked();
        if (frames != lastAgentFrames) {
            const SimProcessesModel::Process* ap = processes.processLocked(*agent);
            Node app{NodeKind::application, *agent, ap->serial};
            // The agent posts its layout changes on its application element and on each bar window.
            const char* kind = frames.size() > lastAgentFrames.size()   ? AXNotification::created
                               : frames.size() < lastAgentFrames.size() ? AXNotification::destroyed
                                                                        : AXNotification::moved;
            emitAXLocked(app, kind);
            emitAXLocked(app, AXNotification::layoutChanged);
            for (size_t i = 0; i < displays.list.size(); ++i) {
                if (displays.displayHasMenuBarLocked(i)) {
                    Node window{NodeKind::agentBarWindow, *agent, ap->serial, 0, "", 0, displays.list[i].id};
                    emitAXLocked(window, kind);
                    emitAXLocked(window, AXNotification::layoutChanged);
                }
            }
            lastAgentFrames = std::move(frames);
        }
    }
    if (changed) {
        notifications.changedLocked();
    }
}

// ---------------------------------------------------------------- Windows

std::vector<SimWindowView> SimModel::windowsLocked() const {
    std::vector<SimWindowView> windows;
    auto ownerName = [&](pid_t pid) {
        const SimProcessesModel::Process* p = processes.processLocked(pid);
        return p ? p->name : std::string();
    };
    if (openMenu) {
        SimWindowView w;
        w.number = openMenu->window;
        w.ownerPID = openMenu->owner;
        w.ownerName = ownerName(openMenu->owner);
        w.layer = kPopUpMenuLevel;
        w.bounds = openMenu->frame;
        w.kind = SimWindowKind::menu;
        w.statusItem = openMenu->item;
        w.menuEntries = openMenu->entries;
        windows.push_back(std::move(w));
    }
    std::vector<const Item*> statusItems;
    for (const auto& [id, item] : items) {
        if (item.visible && item.isLaidOut) {
            statusItems.push_back(&item);
        }
    }
    std::sort(statusItems.begin(), statusItems.end(),
              [](const Item* a, const Item* b) { return a->window > b->window; });
    for (const Item* item : statusItems) {
        SimWindowView w;
        w.number = item->window;
        w.ownerPID = windowOwnerLocked(*item);
        w.ownerName = ownerName(w.ownerPID);
        w.layer = kStatusLevel;
        w.bounds = item->frame;
        w.isOnScreen = item->isOnScreen;
        w.kind = SimWindowKind::statusItem;
        w.statusItem = item->id;
        windows.push_back(std::move(w));
    }
    for (size_t i = 0; i < displays.list.size(); ++i) {
        if (!displays.displayHasMenuBarLocked(i)) {
            continue;
        }
        const SimDisplaysModel::Display& d = displays.list[i];
        SimWindowView w;
        w.number = d.barWindow;
        w.ownerPID = processes.windowServerPIDLocked();
        w.ownerName = SimProcessesModel::kWindowServerName;
        w.layer = kMainMenuLevel;
        w.bounds = Rect(d.bounds.minX(), d.bounds.minY(), d.bounds.width(), displays.menuBarHeightLocked(d));
        w.name = "Menubar";
        w.kind = SimWindowKind::menuBar;
        windows.push_back(std::move(w));
    }
    // The desktop picture belongs to the Dock before 26 and to the wallpaper agent from 26 on.
    const SimProcessesModel::Process* desktopOwner = nullptr;
    for (const SimProcessesModel::Process& p : processes.list) {
        if (p.bundleIdentifier ==
            std::string(version.major >= 26 ? "com.apple.wallpaper.agent" : "com.apple.dock")) {
            desktopOwner = &p;
        }
    }
    for (const SimDisplaysModel::Display& d : displays.list) {
        SimWindowView w;
        w.number = d.desktopWindow;
        w.ownerPID = desktopOwner ? desktopOwner->pid : processes.windowServerPIDLocked();
        w.ownerName = desktopOwner ? desktopOwner->name : SimProcessesModel::kWindowServerName;
        w.layer = kDesktopLevel;
        w.bounds = d.bounds;
        w.name = "Desktop Picture";
        w.kind = SimWindowKind::desktop;
        windows.push_back(std::move(w));
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const SimWindowView& a, const SimWindowView& b) { return a.layer > b.layer; });
    return windows;
}

// ---------------------------------------------------------------- Pointer, keys, menus

const SimModel::Item* SimModel::statusItemAtLocked(Point p) const {
    for (const auto& [id, item] : items) {
        if (item.visible && item.isLaidOut && item.isOnScreen && item.frame.contains(p)) {
            return &item;
        }
    }
    return nullptr;
}

void SimModel::mouseDownLocked(SimMouseButton button) {
    pressedButtons |= button == SimMouseButton::left ? 1 : 2;
    Point p = pointer;
    if (openMenu && openMenu->frame.contains(p)) {
        // Choosing an entry closes the menu.
        closeMenuLocked(false);
        return;
    }
    const Item* item = statusItemAtLocked(p);
    if (!item) {
        // A click elsewhere closes an open menu.
        if (openMenu) {
            closeMenuLocked(true);
        }
        return;
    }
    if (button == SimMouseButton::left && (modifierFlags & ModifierFlag::command) && !item->fixedRank) {
        // A Command-press on a status item starts moving it; Control Center and the clock never move.
        drag = Drag{item->id, p};
        return;
    }
    if (openMenu && openMenu->item == item->id) {
        closeMenuLocked(true);
        return;
    }
    if (openMenu) {
        closeMenuLocked(true);
    }
    if (item->isOwn) {
        // The program's own button acts on mouse-down.
        if (auto action = item->action) {
            postLocked([action] {
                if (action->active && action->fn) {
                    action->fn();
                }
            });
        }
        return;
    }
    openMenuLocked(item->id);
}

void SimModel::mouseUpLocked(SimMouseButton button) {
    pressedButtons &= ~static_cast<uint64_t>(button == SimMouseButton::left ? 1 : 2);
    if (!drag) {
        return;
    }
    Drag d = *drag;
    drag.reset();
    double distance = std::hypot(pointer.x - d.start.x, pointer.y - d.start.y);
    // A Command-click that hardly moved moves nothing.
    if (distance >= kDragThreshold) {
        moveItemLocked(d.item, pointer.x);
    }
}

void SimModel::openMenuLocked(SimItemID id) {
    Item* item = itemLocked(id);
    if (!item) {
        return;
    }
    if (openMenu) {
        closeMenuLocked(true);
    }
    double width = kMenuMinWidth;
    for (const std::string& entry : item->menu) {
        width = std::max(width, StatusBarLayout::titleWidth(entry) + 4 * kMenuPadding +
                                    2 * SimDisplaysModel::kMenuTitlePadding);
    }
    double height =
        static_cast<double>(std::max<size_t>(1, item->menu.size())) * kMenuEntryHeight + 2 * kMenuPadding;
    OpenMenu menu;
    menu.item = id;
    // A system item's menu belongs to Control Center, an app item's to the app.
    menu.owner = item->owner;
    menu.window = newWindowNumberLocked();
    // The menu opens under the item, as a pop-up menu window of its own.
    menu.frame = Rect(item->frame.minX(), item->frame.maxY(), width, height);
    menu.entries = item->menu;
    item->highlighted = true;
    openMenu = std::move(menu);
    // Every menu that opens posts the menu-tracking notification to every process.
    notifications.postDistributedLocked(kBeginMenuTracking);
    notifications.changedLocked();
}

void SimModel::closeMenuLocked(bool /*cancelled*/) {
    if (!openMenu) {
        return;
    }
    if (Item* item = itemLocked(openMenu->item)) {
        item->highlighted = false;
    }
    openMenu.reset();
    notifications.postDistributedLocked(kEndMenuTracking);
    notifications.changedLocked();
}

void SimModel::moveItemLocked(SimItemID id, double dropX) {
    Item* item = itemLocked(id);
    if (!item || item->fixedRank || !item->isLaidOut) {
        return;
    }
    // The others, right to left. The item lands left of every item whose middle lies right of the drop
    // point and right of the others.
    std::vector<Item*> others;
    for (const Item* o : barOrderLocked()) {
        if (!o->fixedRank && o->id != id && o->isLaidOut) {
            others.push_back(itemLocked(o->id));
        }
    }
    size_t insertAt = 0;
    while (insertAt < others.size() && others[insertAt]->frame.midX() > dropX) {
        ++insertAt;
    }
    double width = windowWidthLocked(*item);
    double right = insertAt > 0 ? others[insertAt - 1]->preferredPosition.value_or(0) : 0;
    std::optional<double> left =
        insertAt < others.size() ? others[insertAt]->preferredPosition : std::optional<double>();
    double position = left ? (right + *left) / 2 : right + width;
    if (left && !(right < position && position < *left)) {
        // No room between the neighbours' values: write every item's place afresh, as distances from
        // the bar's right end.
        others.insert(others.begin() + static_cast<long>(insertAt), item);
        double distance = StatusBarLayout::kRightInset;
        for (const Item* f : barOrderLocked()) {
            if (f->fixedRank) {
                distance += windowWidthLocked(*f);
            }
        }
        for (Item* o : others) {
            storePreferredPositionLocked(*o, distance);
            distance += windowWidthLocked(*o);
        }
    } else {
        // Every Command-drag rewrites the moved item's preferred position.
        storePreferredPositionLocked(*item, position);
    }
    relayoutLocked();
    notifications.changedLocked();
}

// ---------------------------------------------------------------- Accessibility

uint64_t SimModel::elementIDLocked(const Node& node) {
    auto it = elementIDs.find(node);
    if (it != elementIDs.end()) {
        return it->second;
    }
    uint64_t id = nextElementID++;
    elementIDs.emplace(node, id);
    nodes.emplace(id, node);
    return id;
}

AXUIElement SimModel::elementLocked(const Node& node) {
    return AXUIElement{elementIDLocked(node), node.pid};
}

const SimModel::Node* SimModel::nodeLocked(uint64_t id) const {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
}

bool SimModel::nodeIsValidLocked(const Node& node) const {
    if (node.kind == NodeKind::systemWide) {
        return true;
    }
    const SimProcessesModel::Process* p = processes.processLocked(node.pid);
    if (!p || p->serial != node.serial) {
        return false;
    }
    switch (node.kind) {
        case NodeKind::item:
        case NodeKind::agentWrapper:
        case NodeKind::agentSystemElement: {
            const Item* item = itemLocked(node.item);
            return item != nullptr && (node.kind != NodeKind::item || item->owner == node.pid);
        }
        default:
            return true;
    }
}

std::optional<SimModel::Node> SimModel::parentLocked(const Node& node) const {
    switch (node.kind) {
        case NodeKind::item: {
            const Item* item = itemLocked(node.item);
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
        default:
            return std::nullopt;
    }
}

float SimModel::timeoutLocked(uint64_t element) const {
    auto it = elementTimeouts.find(element);
    return it != elementTimeouts.end() ? it->second : systemWideTimeout;
}

std::optional<Duration> SimModel::costLocked(const Node& node,
                                             const std::vector<std::string>& attributes) const {
    if (node.kind == NodeKind::systemWide) {
        return Duration{0};
    }
    const SimProcessesModel::Process* p = processes.processLocked(node.pid);
    if (!p) {
        return Duration{0};
    }
    const SimAccessibilitySpec& ax = p->accessibility;
    if (ax.hung) {
        return std::nullopt;
    }
    Duration cost = attributes.empty() ? ax.latency : Duration{0};
    for (const std::string& a : attributes) {
        auto it = ax.attributeLatency.find(a);
        cost = std::max(cost, it != ax.attributeLatency.end() ? it->second : ax.latency);
    }
    return cost;
}

std::vector<std::pair<SimItemID, Rect>> SimModel::agentIconsLocked(
    const SimDisplaysModel::Display& display) const {
    std::vector<std::pair<SimItemID, Rect>> icons;
    if (&display == &displays.barDisplayLocked()) {
        for (const auto& [id, item] : items) {
            if (item.visible && item.isLaidOut && item.isOnScreen) {
                icons.emplace_back(id, item.frame);
            }
        }
    } else {
        // Every other bar repeats the system's items (a clock on each), laid out by the same rules.
        StatusBarLayout::Bar bar;
        bar.display = display.bounds;
        bar.height = displays.menuBarHeightLocked(display);
        bar.notch = displays.notchLocked(display);
        const SimProcessesModel::Process* front = processes.frontLocked();
        std::vector<SimMenuTitleView> titles = displays.menuTitlesLocked(display, front);
        bar.menusMaxX = titles.empty() ? display.bounds.minX() : titles.back().frame.maxX();
        std::vector<const Item*> systemItems;
        std::vector<StatusBarLayout::Entry> entries;
        for (const Item* item : barOrderLocked()) {
            if (item->isSystem && !item->isOwn) {
                systemItems.push_back(item);
                entries.push_back(
                    StatusBarLayout::Entry{windowWidthLocked(*item), item->fixedRank.has_value()});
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

std::vector<Rect> SimModel::agentIconFramesLocked() const {
    std::vector<Rect> frames;
    for (size_t i = 0; i < displays.list.size(); ++i) {
        if (displays.displayHasMenuBarLocked(i)) {
            for (const auto& [id, frame] : agentIconsLocked(displays.list[i])) {
                frames.push_back(frame);
            }
        }
    }
    return frames;
}

AXCopyResult SimModel::attributeLocked(const Node& node, const std::string& attr) {
    auto point = [](Point p) { return AXObject(AXValue{p}); };
    auto size = [](Size s) { return AXObject(AXValue{s}); };
    auto nonEmpty = [](const std::string& s) {
        return s.empty() ? failed(AXError::noValue) : ok(AXObject(s));
    };
    auto element = [&](const Node& n) { return AXObject(elementLocked(n)); };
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
    const SimProcessesModel::Process* process = processes.processLocked(node.pid);
    std::optional<pid_t> agent = processes.agentPIDLocked();
    bool isAgent = agent && node.pid == *agent;
    std::vector<const Item*> processItems;
    for (const auto& [id, item] : items) {
        if (item.owner == node.pid && item.visible) {
            processItems.push_back(&item);
        }
    }
    auto barWindows = [&] {
        AXArray windows;
        for (size_t i = 0; i < displays.list.size(); ++i) {
            if (displays.displayHasMenuBarLocked(i)) {
                windows.push_back(element(
                    Node{NodeKind::agentBarWindow, node.pid, node.serial, 0, "", 0, displays.list[i].id}));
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
                return ok(AXObject(isAgent ? barWindows() : AXArray{}));
            }
            if (attr == AXAttribute::children) {
                AXArray children;
                if (process->kind == SimAppKind::regular) {
                    children.push_back(element(Node{NodeKind::menuBar, node.pid, node.serial}));
                }
                if (isAgent) {
                    for (AXObject& w : barWindows()) {
                        children.push_back(std::move(w));
                    }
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
            std::vector<Rect> frames;
            AXArray children;
            std::set<std::string> groupsSeen;
            for (const Item* item : processItems) {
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
            if (auto f = frameOf(unionOf(frames))) {
                return *f;
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::item: {
            const Item* item = itemLocked(node.item);
            if (attr == AXAttribute::role) {
                return ok(AXObject(AXRole::menuBarItem));
            }
            if (attr == AXAttribute::identifier) {
                return item->identifier ? ok(AXObject(*item->identifier)) : failed(AXError::noValue);
            }
            if (attr == AXAttribute::title) {
                return ok(AXObject(item->fixedRank == 0 ? clockTextLocked() : item->title));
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
                // The item's frame follows its drawn window, wherever that lies.
                if (!item->isLaidOut) {
                    return failed(AXError::noValue);
                }
                return *frameOf(item->frame);
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::menuBar:
        case NodeKind::menuBarItem: {
            std::vector<SimMenuTitleView> titles =
                displays.list.empty() ? std::vector<SimMenuTitleView>{}
                                      : displays.menuTitlesLocked(displays.barDisplayLocked(), process);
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
            if (node.index < 0 || static_cast<size_t>(node.index) >= titles.size()) {
                return failed(AXError::invalidUIElement);
            }
            const SimMenuTitleView& t = titles[static_cast<size_t>(node.index)];
            if (attr == AXAttribute::role) {
                return ok(AXObject(AXRole::menuBarItem));
            }
            if (attr == AXAttribute::title) {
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
            const SimDisplaysModel::Display* display = nullptr;
            for (const SimDisplaysModel::Display& d : displays.list) {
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
                if (display == &displays.barDisplayLocked()) {
                    for (const auto& [id, item] : items) {
                        full =
                            full || (item.visible && item.isLaidOut && !item.isOnScreen && !item.fixedRank);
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
            if (auto f = frameOf(Rect(display->bounds.minX(), display->bounds.minY(), display->bounds.width(),
                                      displays.menuBarHeightLocked(*display)))) {
                return *f;
            }
            return failed(AXError::attributeUnsupported);
        }

        case NodeKind::agentWrapper:
        case NodeKind::agentSystemElement: {
            const Item* item = itemLocked(node.item);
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
                const SimProcessesModel::Process* owner = processes.processLocked(item->owner);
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
            std::optional<Rect> drawnFrame;
            for (const SimDisplaysModel::Display& d : displays.list) {
                if (d.id == node.display) {
                    for (const auto& [id, frame] : agentIconsLocked(d)) {
                        if (id == node.item) {
                            drawnFrame = frame;
                        }
                    }
                }
            }
            if (auto f = frameOf(drawnFrame.value_or(item->frame))) {
                return *f;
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
            double leftmost = displays.barDisplayLocked().bounds.maxX();
            for (const auto& [id, item] : items) {
                if (item.visible && item.isLaidOut && item.isOnScreen) {
                    leftmost = std::min(leftmost, item.frame.minX());
                }
            }
            const SimDisplaysModel::Display& d = displays.barDisplayLocked();
            if (auto f = frameOf(Rect(leftmost - kOverflowButtonWidth, d.bounds.minY(), kOverflowButtonWidth,
                                      displays.menuBarHeightLocked(d)))) {
                return *f;
            }
            return failed(AXError::attributeUnsupported);
        }
    }
    return failed(AXError::attributeUnsupported);
}

AXCopyResult SimModel::actionNamesLocked(const Node& node) const {
    AXArray names;
    switch (node.kind) {
        case NodeKind::item:
            for (const std::string& a : itemLocked(node.item)->actions) {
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

AXError SimModel::performActionLocked(const Node& node, const std::string& action) {
    SimItemID target = 0;
    if (node.kind == NodeKind::item || node.kind == NodeKind::agentSystemElement ||
        node.kind == NodeKind::agentWrapper) {
        target = node.item;
    } else if (node.kind == NodeKind::menuBarItem) {
        return action == AXAction::press || action == AXAction::cancel ? AXError::success
                                                                       : AXError::actionUnsupported;
    } else {
        return AXError::actionUnsupported;
    }
    Item* item = itemLocked(target);
    if (action == AXAction::cancel) {
        if (openMenu && openMenu->item == target) {
            closeMenuLocked(true);
        }
        return AXError::success;
    }
    if (action != AXAction::press && action != AXAction::showMenu) {
        return AXError::actionUnsupported;
    }
    // Pressing an item (even one that lists no actions) does what a click does.
    if (item->isOwn) {
        if (auto a = item->action) {
            postLocked([a] {
                if (a->active && a->fn) {
                    a->fn();
                }
            });
        }
        return AXError::success;
    }
    openMenuLocked(target);
    return AXError::success;
}

void SimModel::emitAXLocked(const Node& node, const std::string& notification) {
    if (axObservers.empty()) {
        return;
    }
    AXUIElement element = elementLocked(node);
    std::vector<uint64_t> chain{element.id};
    for (std::optional<Node> p = parentLocked(node); p; p = parentLocked(*p)) {
        chain.push_back(elementIDLocked(*p));
    }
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
            postLocked([weak, element, notification] {
                if (auto o = weak.lock(); o && o->alive) {
                    o->callback(element, notification);
                }
            });
        }
    }
}

}  // namespace ombrix
