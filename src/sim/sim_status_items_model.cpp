#include "sim/sim_status_items_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "runtime/files.h"
#include "runtime/json.h"
#include "runtime/log.h"
#include "sim/sim_model.h"
#include "sim/sim_picture_file.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

namespace {

const Logger& statusItemsLogger() {
    static const Logger log(std::string(kLogSubsystem), "sim");
    return log;
}

// The clock is as wide as "Thu 15 Jan 09:00" in the menu bar font.
constexpr double kClockLength = 120;

// Stores `places` in `domain` with one write of its file, as the preferences daemon would, and lets the
// domain read it back; a domain whose file cannot be written takes them one by one.
void storePlaces(UserDefaults& domain, const PropertyListDictionary& places) {
    PropertyListDictionary merged = domain.dictionaryRepresentation();
    bool changed = false;
    for (const auto& [key, value] : places) {
        auto stored = merged.find(key);
        if (stored == merged.end() || !(stored->second == value)) {
            merged.insert_or_assign(key, value);
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    Json object = Json::object();
    for (const auto& [key, value] : merged) {
        object[key] = toJson(value);
    }
    const std::filesystem::path path = domain.filePath();
    if (makeFolders(path.parent_path()) && writeFileAtomically(path, dumpCompactSorted(object))) {
        domain.reload();
        return;
    }
    for (const auto& [key, value] : places) {
        domain.set(key, value);
    }
}

// A scenario read from a file carries its pictures already read; a world built in a test reads the file
// it names, and an item whose picture cannot be read shows its title alone.
std::shared_ptr<const Image> loadPicture(const SimPictureSpec& picture) {
    if (picture.png) {
        return picture.png;
    }
    SimPictureFile::Result loaded = SimPictureFile::load(picture.pngPath);
    if (!loaded.ok()) {
        statusItemsLogger().error("{}", loaded.reason);
    }
    return loaded.image;
}

}  // namespace

// ---------------------------------------------------------------- Start

void SimStatusItemsModel::startLocked() {
    // Control Center's own items: the clock at the right end, Control Center left of it; both fixed.
    if (auto cc = model_.processes.controlCenterPIDLocked()) {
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
        for (const SimItemSpec& item : model_.scenario.systemItems) {
            addItemLocked(*cc, item, true, std::nullopt);
        }
    }
}

SimItemID SimStatusItemsModel::addItemLocked(pid_t owner, const SimItemSpec& spec, bool isSystem,
                                             std::optional<int> fixedRank) {
    SimProcessesModel::Process* p = model_.processes.processLocked(owner);
    Item item;
    item.id = nextItemID++;
    item.owner = owner;
    item.ownerSerial = p ? p->serial : 0;
    item.isOwn = p && p->isOwn;
    std::set<SimItemID>& owned = byOwner[owner];
    size_t index = owned.size();
    item.autosaveName = spec.autosaveName.empty() ? "Item-" + std::to_string(index) : spec.autosaveName;
    item.identifier = spec.identifier;
    item.title = spec.title;
    item.description = spec.description;
    item.help = spec.help;
    item.length = spec.length;
    item.picture.symbol = spec.picture.symbol;
    item.picture.isTemplate = spec.picture.isTemplate;
    if (spec.picture.png || !spec.picture.pngPath.empty()) {
        item.picture.image = loadPicture(spec.picture);
    }
    item.menu = spec.menu;
    item.menuClosesAfter = spec.menuClosesAfter;
    item.group = spec.group;
    item.actions = spec.actions;
    item.visible = spec.visible;
    item.reportedFrameLag = spec.reportedFrameLag;
    item.reportedFrameOffset = spec.reportedFrameOffset;
    item.isSystem = isSystem;
    if (!fixedRank && spec.fixed) {
        // Item numbers only grow, so fixed items keep the order they were added in.
        fixedRank = kFirstScenarioFixedRank + static_cast<int>(item.id);
    }
    item.fixedRank = fixedRank;
    item.pinned = spec.pinned;
    item.keptOutOfBar = spec.keptOutOfBar;
    item.window = model_.windows.newWindowNumberLocked();
    SimItemID id = item.id;
    Item& stored = all.emplace(id, std::move(item)).first->second;
    owned.insert(id);
    if (!fixedRank) {
        if (spec.preferredPosition) {
            writePreferredPositionLocked(stored, *spec.preferredPosition);
        } else if (!loadStoredPositionLocked(stored)) {
            // Items added one after another (a launch, the start) share one reckoning of the left end.
            if (!newItemPlace_ || newItemPlace_->clockText != clockTextLocked()) {
                newItemPlace_ = newItemPlaceLocked(id);
            }
            writePreferredPositionLocked(stored, newItemPlace_->position());
        }
    }
    if (newItemPlace_ && stored.visible) {
        newItemPlace_->add(windowWidthLocked(stored), stored.preferredPosition);
    }
    return id;
}

void SimStatusItemsModel::removeItemLocked(SimItemID id) {
    auto it = all.find(id);
    if (it == all.end()) {
        return;
    }
    if (model_.input.openMenu && model_.input.openMenu->item == id) {
        model_.input.closeMenuLocked(true);
    }
    if (model_.input.drag && model_.input.drag->item == id) {
        model_.input.drag.reset();
    }
    if (it->second.isLaidOut) {
        SimAXTree::Node node{SimAXTree::NodeKind::item, it->second.owner, it->second.ownerSerial, id};
        model_.ax.emitAXLocked(node, AXNotification::destroyed);
    }
    if (it->second.action) {
        it->second.action->active = false;
    }
    auto owned = byOwner.find(it->second.owner);
    if (owned != byOwner.end()) {
        owned->second.erase(id);
        if (owned->second.empty()) {
            byOwner.erase(owned);
        }
    }
    all.erase(it);
    newItemPlace_.reset();
}

void SimStatusItemsModel::removeItemsOfLocked(pid_t owner) {
    auto found = byOwner.find(owner);
    std::vector<SimItemID> owned;
    if (found != byOwner.end()) {
        owned.assign(found->second.begin(), found->second.end());
    }
    if (model_.input.openMenu && model_.input.openMenu->owner == owner) {
        model_.input.closeMenuLocked(true);
    }
    for (SimItemID id : owned) {
        removeItemLocked(id);
    }
}

SimStatusItemsModel::Item* SimStatusItemsModel::itemLocked(SimItemID id) {
    auto it = all.find(id);
    return it == all.end() ? nullptr : &it->second;
}

const SimStatusItemsModel::Item* SimStatusItemsModel::itemLocked(SimItemID id) const {
    return const_cast<SimStatusItemsModel*>(this)->itemLocked(id);
}

std::vector<const SimStatusItemsModel::Item*> SimStatusItemsModel::itemsOfLocked(pid_t owner) const {
    std::vector<const Item*> owned;
    auto found = byOwner.find(owner);
    if (found != byOwner.end()) {
        owned.reserve(found->second.size());
        for (SimItemID id : found->second) {
            owned.push_back(itemLocked(id));
        }
    }
    return owned;
}

double SimStatusItemsModel::pictureWidthLocked(const Item& item) const {
    if (item.picture.image && !item.picture.image->isEmpty()) {
        const Image& img = *item.picture.image;
        double h = img.pointHeight();
        double w = img.pointWidth();
        // A picture taller than the bar allows is drawn scaled down to fit.
        return h > kMaxPictureHeight ? w * kMaxPictureHeight / h : w;
    }
    return item.picture.symbol.empty() ? 0 : StatusBarLayout::kSymbolWidth;
}

double SimStatusItemsModel::windowWidthLocked(const Item& item) const {
    std::string title = item.fixedRank == 0 ? clockTextLocked() : item.title;
    return StatusBarLayout::windowWidth(item.length, pictureWidthLocked(item), title);
}

std::shared_ptr<UserDefaults> SimStatusItemsModel::positionDomainLocked(const Item& item) {
    if (item.isOwn) {
        return model_.notifications.ownDefaults;
    }
    const SimProcessesModel::Process* p = model_.processes.processLocked(item.owner);
    if (!p || !p->bundleIdentifier) {
        return nullptr;
    }
    return model_.notifications.domainLocked(*p->bundleIdentifier, false);
}

bool SimStatusItemsModel::loadStoredPositionLocked(Item& item) {
    if (auto domain = positionDomainLocked(item)) {
        if (auto stored = domain->real(kPreferredPositionPrefix + item.autosaveName)) {
            item.preferredPosition = *stored;
            return true;
        }
    }
    return false;
}

SimStatusItemsModel::NewItemPlace SimStatusItemsModel::newItemPlaceLocked(SimItemID newItem) const {
    NewItemPlace place;
    place.clockText = clockTextLocked();
    for (const auto& [id, other] : all) {
        if (id != newItem && other.visible) {
            place.add(windowWidthLocked(other), other.preferredPosition);
        }
    }
    return place;
}

void SimStatusItemsModel::loadPreferredPositionLocked(Item& item) {
    if (!loadStoredPositionLocked(item)) {
        // A new item without a stored position appears at the left end of the status items and is given
        // a stored position there.
        storePreferredPositionLocked(item, newItemPlaceLocked(item.id).position());
    }
}

void SimStatusItemsModel::storePreferredPositionLocked(Item& item, double position) {
    writePreferredPositionLocked(item, position);
    newItemPlace_.reset();
}

void SimStatusItemsModel::writePreferredPositionLocked(Item& item, double position) {
    item.preferredPosition = position;
    if (auto domain = positionDomainLocked(item)) {
        // macOS keeps an item's place in its app's domain under its autosave name.
        std::string key = kPreferredPositionPrefix + item.autosaveName;
        if (gatheredPlaces_) {
            (*gatheredPlaces_)[domain].insert_or_assign(std::move(key), PropertyListValue(position));
            return;
        }
        model_.afterLocked(
            [domain, key = std::move(key), position] { domain->set(key, PropertyListValue(position)); });
    }
}

void SimStatusItemsModel::gatherPlacesLocked() {
    gatheredPlaces_.emplace();
}

void SimStatusItemsModel::storeGatheredPlacesLocked() {
    if (!gatheredPlaces_) {
        return;
    }
    for (auto& gathered : *gatheredPlaces_) {
        model_.afterLocked(
            [domain = gathered.first, places = std::move(gathered.second)] { storePlaces(*domain, places); });
    }
    gatheredPlaces_.reset();
}

std::string SimStatusItemsModel::clockTextLocked() const {
    static const char* kDays[] = {"Thu", "Fri", "Sat", "Sun",
                                  "Mon", "Tue", "Wed"};  // 1970-01-01 was a Thursday
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Clock& c = model_.notifications.clock();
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

pid_t SimStatusItemsModel::windowOwnerLocked(const Item& item) const {
    if (item.isOwn) {
        return model_.processes.ownPID;
    }
    // From macOS 26 on, Control Center hosts every status window of the apps' items.
    if (model_.version.major >= 26) {
        if (auto cc = model_.processes.controlCenterPIDLocked()) {
            return *cc;
        }
    }
    return item.owner;
}

std::vector<const SimStatusItemsModel::Item*> SimStatusItemsModel::barOrderLocked() const {
    std::vector<const Item*> fixed;
    std::vector<const Item*> movable;
    for (const auto& [id, item] : all) {
        if (!item.visible || item.keptOutOfBar) {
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

Rect SimStatusItemsModel::laggingFrameLocked(const Item& item) const {
    if (item.movedAt && model_.notifications.clock().now() < *item.movedAt + item.reportedFrameLag) {
        return item.previousFrame;
    }
    return item.frame;
}

Rect SimStatusItemsModel::reportedFrameLocked(const Item& item) const {
    return laggingFrameLocked(item).offsetBy(item.reportedFrameOffset.x, item.reportedFrameOffset.y);
}

void SimStatusItemsModel::relayoutLocked() {
    // Whatever changed before this layout may have changed the widths and places a new item goes by.
    newItemPlace_.reset();
    if (model_.displays.list.empty()) {
        return;
    }
    const SimDisplaysModel::Display& d = model_.displays.barDisplayLocked();
    StatusBarLayout::Bar bar = model_.displays.layoutBarLocked(d);

    std::vector<const Item*> order = barOrderLocked();
    // On 27 the menu bar agent draws only the icons the restriction lets it: the others leave the bar and
    // take no room, so the icons it draws close up from the right.
    std::vector<bool> withheld(order.size(), false);
    std::vector<StatusBarLayout::Entry> entries;
    for (size_t i = 0; i < order.size(); ++i) {
        withheld[i] =
            model_.version.major >= kAgentDrawsIconsMajor && model_.restriction.withholdsLocked(*order[i]);
        if (!withheld[i]) {
            entries.push_back(StatusBarLayout::Entry{windowWidthLocked(*order[i]),
                                                     order[i]->fixedRank.has_value(), order[i]->pinned});
        }
    }
    std::vector<StatusBarLayout::Placement> drawn = StatusBarLayout::layout(bar, entries);
    std::vector<StatusBarLayout::Placement> placements;
    placements.reserve(order.size());
    double slotMaxX = bar.display.maxX() - StatusBarLayout::kRightInset;
    for (size_t i = 0, next = 0; i < order.size(); ++i) {
        if (withheld[i]) {
            // A withheld icon keeps a frame where it would be drawn, against its drawn neighbour on the
            // right, though nothing is drawn there.
            const double width = windowWidthLocked(*order[i]);
            placements.push_back(StatusBarLayout::Placement{
                Rect(slotMaxX - width, bar.display.minY(), width, bar.height), false});
            continue;
        }
        placements.push_back(drawn[next++]);
        slotMaxX = placements.back().frame.minX();
    }
    for (auto& [id, item] : all) {
        if (item.visible && item.keptOutOfBar) {
            // macOS keeps the item out of the bar: its window is there with an empty frame, never drawn.
            order.push_back(&item);
            placements.push_back(StatusBarLayout::Placement{Rect(), false});
        }
    }

    bool changed = false;
    for (size_t i = 0; i < order.size(); ++i) {
        Item& item = *itemLocked(order[i]->id);
        const auto& placed = placements[i];
        SimAXTree::Node node{SimAXTree::NodeKind::item, item.owner, item.ownerSerial, item.id};
        if (!item.isLaidOut) {
            item.frame = placed.frame;
            item.isOnScreen = placed.isOnScreen;
            item.isLaidOut = true;
            item.firstLaidOutAt = model_.notifications.clock().now();
            model_.ax.emitAXLocked(node, AXNotification::created);
            changed = true;
            continue;
        }
        if (item.frame != placed.frame || item.isOnScreen != placed.isOnScreen) {
            changed = true;
        }
        if (item.frame.size != placed.frame.size) {
            model_.ax.emitAXLocked(node, AXNotification::resized);
        }
        if (item.frame.origin != placed.frame.origin) {
            model_.ax.emitAXLocked(node, AXNotification::moved);
        }
        if (item.frame != placed.frame && item.reportedFrameLag > Duration{0}) {
            item.previousFrame = laggingFrameLocked(item);
            item.movedAt = model_.notifications.clock().now();
        }
        item.frame = placed.frame;
        item.isOnScreen = placed.isOnScreen;
    }
    for (auto& [id, item] : all) {
        if (!item.visible && item.isLaidOut) {
            // A hidden item's window leaves the bar.
            item.isLaidOut = false;
            item.isOnScreen = false;
            model_.ax.emitAXLocked(
                SimAXTree::Node{SimAXTree::NodeKind::item, item.owner, item.ownerSerial, id},
                AXNotification::destroyed);
            changed = true;
        }
    }

    model_.ax.agentLayoutChangedLocked();
    if (changed) {
        model_.notifications.changedLocked();
    }
}

const SimStatusItemsModel::Item* SimStatusItemsModel::statusItemAtLocked(Point p) const {
    for (const auto& [id, item] : all) {
        // On 27 an icon the restriction withholds keeps its frame but is not drawn: nothing is there to
        // click.
        if (item.visible && item.isLaidOut && item.isOnScreen && item.frame.contains(p) &&
            !model_.restriction.withholdsLocked(item)) {
            return &item;
        }
    }
    return nullptr;
}

void SimStatusItemsModel::moveItemLocked(SimItemID id, double dropX) {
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
    model_.notifications.changedLocked();
}

Event SimStatusItemsModel::overlayEventLocked(EventType type, const Rect& button, Point point) const {
    // Located from the button's bottom-left, and on the screen in Cocoa points.
    const double height = model_.displays.list.empty() ? 0 : model_.displays.list.front().bounds.height();
    Event event;
    event.type = type;
    event.timestamp = toSeconds(model_.notifications.clock().now().sinceOrigin);
    event.locationInWindow = Point{point.x - button.minX(), button.maxY() - point.y};
    event.locationOnScreen = Point{point.x, height - point.y};
    event.modifierFlags = model_.input.modifierFlags;
    event.clickCount = 1;
    return event;
}

void SimStatusItemsModel::deliverToOverlayLocked(const SimButtonOverlay& overlay, EventType type,
                                                 const Rect& button, Point point) {
    model_.postLocked([handler = overlay.handler, event = overlayEventLocked(type, button, point)] {
        if (handler->active && handler->fn) {
            handler->fn(event);
        }
    });
}

std::shared_ptr<SimButtonOverlay> SimStatusItemsModel::pressTakingOverlayLocked(const Item& item) const {
    for (auto it = item.overlays.rbegin(); it != item.overlays.rend(); ++it) {
        if ((*it)->takesPresses && (*it)->handler) {
            return *it;
        }
    }
    return nullptr;
}

bool SimStatusItemsModel::overlayMouseDownLocked(const Item& item, Point point) {
    std::shared_ptr<SimButtonOverlay> overlay = pressTakingOverlayLocked(item);
    if (!overlay) {
        return false;
    }
    // A view laid over the button that takes presses gets them before the button's action.
    pressedOverlay = overlay;
    deliverToOverlayLocked(*overlay, EventType::leftMouseDown, item.frame, point);
    return true;
}

bool SimStatusItemsModel::overlayMouseUpLocked(Point point) {
    std::shared_ptr<SimButtonOverlay> overlay = std::move(pressedOverlay);
    pressedOverlay.reset();
    if (!overlay) {
        return false;
    }
    const Item* item = itemLocked(overlay->item);
    if (item == nullptr || !overlay->handler) {
        return true;
    }
    deliverToOverlayLocked(*overlay, EventType::leftMouseUp, item->frame, point);
    return true;
}

}  // namespace ombrix
