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
      ax(*this),
      notifications(*this) {}

SimModel::~SimModel() = default;

void SimModel::start() {
    Transaction tx(*this);
    ax.trusted = scenario.accessibilityTrusted;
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
        SimAXTree::Node node{SimAXTree::NodeKind::item, it->second.owner, it->second.ownerSerial, id};
        ax.emitAXLocked(node, AXNotification::destroyed);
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
        SimAXTree::Node node{SimAXTree::NodeKind::item, item.owner, item.ownerSerial, item.id};
        if (!item.isLaidOut) {
            item.frame = placed.frame;
            item.isOnScreen = placed.isOnScreen;
            item.isLaidOut = true;
            ax.emitAXLocked(node, AXNotification::created);
            changed = true;
            continue;
        }
        if (item.frame != placed.frame || item.isOnScreen != placed.isOnScreen) {
            changed = true;
        }
        if (item.frame.size != placed.frame.size) {
            ax.emitAXLocked(node, AXNotification::resized);
        }
        if (item.frame.origin != placed.frame.origin) {
            ax.emitAXLocked(node, AXNotification::moved);
        }
        item.frame = placed.frame;
        item.isOnScreen = placed.isOnScreen;
    }
    for (auto& [id, item] : items) {
        if (!item.visible && item.isLaidOut) {
            // A hidden item's window leaves the bar.
            item.isLaidOut = false;
            item.isOnScreen = false;
            ax.emitAXLocked(SimAXTree::Node{SimAXTree::NodeKind::item, item.owner, item.ownerSerial, id},
                            AXNotification::destroyed);
            changed = true;
        }
    }

    ax.agentLayoutChangedLocked();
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

}  // namespace ombrix
