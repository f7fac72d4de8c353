/*
 * Keeps the panel model: `rebuild` turns preferences, the menu bar catalog and the hiding state
 * into an ordered list of cells, and `applyVisibleCells` derives from it what is shown: the
 * search's filter, a drag's preview, the add cell, the focus, the grid plan, the page and the
 * preferred size. `make` creates the model, then its search, reorder, rename and add sub-models
 * with a weak reference back to it, and rebuilds once. After each rebuild an observation reads
 * every input, and a change to any of them runs `rebuild` again. Opening an item runs as a spawned
 * task whose outcome reaches listeners through the observer lists.
 */
#include "panel/panel_view_model.h"

#include "panel/panel_add_model.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "config/panel_ordering.h"
#include "custom-icons/panel_picture_rules.h"
#include "item-rows/system_item_ui.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Stamps pending scrolls with the runtime's clock.
Instant monotonicNow() {
    return Runtime::current().clock().now();
}

}  // namespace

// The settings tab each destination opens on; the plain settings destination names no tab.
std::optional<std::string> PanelViewModel::SettingsDestination::settingsTab() const {
    switch (kind) {
        case Kind::changeIcon:
        case Kind::chooseApps:
            return "menuBarItems";
        case Kind::settings:
            return std::nullopt;
        case Kind::accessibility:
            return "safety";
        case Kind::installLocation:
            return "general";
    }
    // Reached only for a value outside the listed kinds.
    return std::nullopt;
}

std::shared_ptr<PanelViewModel> PanelViewModel::make(Services services, OSVersionFlags flags,
                                                     std::string ombrixID) {
    std::shared_ptr<PanelViewModel> model(
        new PanelViewModel(std::move(services), flags, std::move(ombrixID)));
    // The sub-models know their panel weakly, so they are made once the model has its owner.
    model->search_ = std::make_unique<PanelSearchModel>(
        PanelSearchModel::Services{model->services_.appearance, model->services_.announcements,
                                   model->services_.application},
        model);
    model->reorder_ = PanelReorderModel::make(
        PanelReorderModel::Services{model->services_.preferences,
                                    model->services_.announcements,
                                    model->services_.application,
                                    {model->services_.eventMonitors, model->services_.windows},
                                    model->services_.makeDragPicture},
        model);
    // A rename model exists only when the services provide a factory for it.
    if (model->services_.makeRename) {
        model->rename_ = model->services_.makeRename(model);
    }
    const Services& held = model->services_;
    model->add_ = std::make_unique<PanelAddModel>(
        PanelAddModel::Services{held.catalog, held.preferences, held.hiding, held.tilePictures,
                                held.workspace, held.application, held.announcements, held.symbols,
                                held.windows, held.systemItems, held.setPrivacyClient, held.ownBundleID,
                                held.scale},
        flags, model);
    // Runs last, as rebuilding applies the visible cells through the search, reorder and rename
    // models made above.
    model->rebuild();
    return model;
}

PanelViewModel::~PanelViewModel() = default;

PanelViewModel::PanelViewModel(Services services, OSVersionFlags flags, std::string ombrixID)
    : services_(std::move(services)),
      capturedImages_(services_.capturedImages),
      flags_(flags),
      ombrixID_(std::move(ombrixID)) {
    // The initial values use `set`; later rebuilds use `setIfChanged`.
    config_.set(services_.preferences->panelConfig().inForce());
    dotColor_.set(config_.peek().notificationSettings().color);
}

// ---- rebuild

LayoutChoice PanelViewModel::layoutInForce(const PanelConfig& config) const {
    const std::optional<Ombrix> record = config.ombrix(ombrixID_);
    // The record of this panel overrides the configuration's layout when it has one of its own.
    return record && record->layout ? *record->layout : config.layout;
}

// Tables are indexed by the cell size. For the size at index 1, a grid gets a budget of 32, an
// icon of 22 and warm-up of 20, the list value; a list gets 20 and 20, with warm-up of 22, the
// grid icon.
PanelViewModel::PointSizes PanelViewModel::pointSizes(const LayoutChoice& layout) {
    constexpr double kGridBudget[] = {26, 32, 40};
    constexpr double kGridIcon[] = {18, 22, 28};
    constexpr double kList[] = {16, 20, 26};
    constexpr double kLargeCap = 1.25;
    const auto size = static_cast<std::size_t>(layout.cellSize);
    const bool grid = layout.style == PanelStyle::grid;
    PointSizes sizes;
    sizes.widthBudget = grid ? kGridBudget[size] : kList[size];
    sizes.iconSize = grid ? kGridIcon[size] : kList[size];
    // Only the large size may scale a picture above its natural size, by up to 1.25.
    sizes.scaleCap = layout.cellSize == PanelCellSize::large ? kLargeCap : 1.0;
    sizes.warmUpSize = grid ? kList[size] : kGridIcon[size];
    return sizes;
}

// Natural 40 × 20 with budget 32, icon 22 and cap 1: factor min(1, 0.8, 1.1) = 0.8, giving 32 ×
// 16. A zero, negative or non-finite side gives a square of the smaller limit, here 22 × 22.
Size PanelViewModel::fittedSize(Size natural, const PointSizes& sizes, double cap) {
    const auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    if (!usable(natural.width) || !usable(natural.height)) {
        const double side = std::min(sizes.iconSize, sizes.widthBudget);
        return Size{side, side};
    }
    const double factor = std::min({cap, sizes.widthBudget / natural.width, sizes.iconSize / natural.height});
    return Size{natural.width * factor, natural.height * factor};
}

std::set<std::string> PanelViewModel::hiddenOwners() const {
    std::set<std::string> hidden = services_.preferences->hiddenOwnerIDs();
    // macOS 27 lists Spotlight as a system item: its old owner never counts as hidden by the person.
    if (!flags_.usesSeparatorMechanism()) {
        std::erase_if(hidden, [](const std::string& id) {
            // Compared without case, so any spelling of the owner id is removed.
            return unicode::equalsIgnoringCase(id, PanelOrdering::kCampoOwnerID);
        });
    }
    return hidden;
}

bool PanelViewModel::isAlive(pid_t pid) const {
    // A probe of pid 0 or below addresses a process group and succeeds: such a pid names no process.
    if (pid < 1) {
        return false;
    }
    // Any probe result other than `noSuchProcess` counts as alive.
    return services_.processes->probe(pid) != ProcessProbe::noSuchProcess;
}

// Maps item keys to the id of the hidden system item they belong to; empty from macOS 27 on or
// when no system item is hidden.
std::map<std::string, std::string> PanelViewModel::systemItemKeys(const MenuBarSnapshot& snapshot) const {
    std::map<std::string, std::string> keys;
    const Preferences::IDSet& hiddenUnits = services_.preferences->hiddenSystemItemIDs();
    if (!flags_.usesSeparatorMechanism() || hiddenUnits.empty()) {
        return keys;
    }
    const std::set<std::string> held = services_.hiding->heldHiddenItemKeys();
    // While the hiding controller holds keys, only those are used, read from the separator layout;
    // with no layout the map stays empty, and matching units is not attempted.
    if (!held.empty()) {
        if (snapshot.separatorLayout) {
            for (const SeparatorLayout::Item& item : snapshot.separatorLayout->items) {
                if (held.contains(item.key) && hiddenUnits.contains(item.bundleID)) {
                    keys[item.key] = item.bundleID;
                }
            }
        }
        return keys;
    }
    const std::map<std::string, SystemItemUnits::Match> matches =
        SystemItemUnits::matches(SystemItemUI::unitInputs(snapshot.items));
    for (const auto& [key, match] : matches) {
        // A match counts only for a unit the person hid, with windows in the snapshot and one the
        // hiding controller can hide.
        if (match.kind == SystemItemUnits::Match::Kind::unit && hiddenUnits.contains(match.unitID) &&
            snapshot.unitWindowIDs.contains(match.unitID) && services_.hiding->canHide(match.unitID)) {
            keys[key] = match.unitID;
        }
    }
    return keys;
}

void PanelViewModel::rebuild() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // 1. The configuration in force.
    config_.setIfChanged(services_.preferences->panelConfig().inForce());
    const PanelConfig& config = config_.peek();
    dotColor_.setIfChanged(config.notificationSettings().color);
    // 2. Metrics.
    const PointSizes sizes = pointSizes(layoutInForce(config));
    // 3 to 9: what the cells are made from.
    Gathered gathered = gather(sizes);
    // 10. App cells and, below macOS 27, system item cells.
    std::vector<PanelPicture> custom;
    std::vector<Cell> made = makeAppAndSystemCells(gathered, custom);
    // 11. macOS 27 system items, unless an earlier cell has the key.
    std::set<std::string> keys;
    // Keys of the app and earlier system cells come first, so a later cell with the same key is
    // dropped.
    for (const Cell& cell : made) {
        keys.insert(cell.id.description());
    }
    for (Cell& cell : makeCells(gathered)) {
        // `insert` reports false for a key already present, which skips the cell.
        if (keys.insert(cell.id.description()).second) {
            made.push_back(std::move(cell));
        }
    }
    // 12. Order.
    const std::optional<Ombrix> record = config.ombrix(ombrixID_);
    // Without a record for this panel, cells are ordered alphabetically with no saved entries.
    const PanelSort sort = record ? record->sort : PanelSort::alphabetical;
    std::vector<PanelOrdering::Item> items;
    items.reserve(made.size());
    for (const Cell& cell : made) {
        items.push_back(
            {cell.id.description(), cell.ownerID, cell.name, cell.item.index, !cell.isCollateral});
    }
    const std::vector<std::string> noOrder;
    // The menu bar's own order is read only for the menu-bar sort; other sorts get an empty list.
    const std::vector<std::size_t> order =
        PanelOrdering::order(items, sort, record ? record->entries : noOrder,
                             sort == PanelSort::menuBar ? services_.barOrder->order() : noOrder);
    std::vector<Cell> ordered;
    ordered.reserve(made.size());
    for (std::size_t index : order) {
        // Cells are moved out of `made` in the order the ordering returns.
        ordered.push_back(std::move(made[index]));
    }
    // 13. A preview's sample dot, on the first cell that is not a system item.
    if (showsSampleDot_ &&
        std::none_of(ordered.begin(), ordered.end(), [](const Cell& c) { return c.showsNotificationDot; })) {
        auto first = std::find_if(ordered.begin(), ordered.end(),
                                  [](const Cell& c) { return !Preferences::isSystemItemID(c.ownerID); });
        if (first != ordered.end()) {
            first->showsNotificationDot = true;
        }
    }
    // 14. Store.
    orderedCells_.setIfChanged(std::move(ordered));
    // 15. A rename whose cell is gone moves to another cell of its app, or ends.
    if (rename_) {
        rename_->revalidate();
    }
    // 16. Apply, 17. observe, 18. warm up.
    applyVisibleCells();
    observeInputs();
    warmUpPictures(std::move(custom), sizes.warmUpSize);
}

void PanelViewModel::observeInputs() {
    // Each rebuild bumps the generation, so a change callback captured by an older observation
    // does nothing.
    ++observationGeneration_;
    const int64_t generation = observationGeneration_;
    // One observation at a time: the one armed by the previous rebuild ends as this one replaces it, so
    // that rebuilds without changes between them leave no registrations behind.
    const std::weak_ptr<PanelViewModel> weak = weak_from_this();
    inputObservation_ = observeContinuously(
        [weak] {
            if (auto model = weak.lock()) {
                model->readInputs();
            }
        },
        [weak, generation] {
            // A rebuild that ran in between re-armed a newer observation: this change is its to handle.
            if (auto model = weak.lock(); model && model->observationGeneration_ == generation) {
                model->rebuild();
            }
        });
}

// Each input is read only so the observation registers it; the values are discarded. The list
// mirrors what `rebuild` depends on, including OS-specific inputs.
void PanelViewModel::readInputs() const {
    const bool below27 = flags_.usesSeparatorMechanism();
    const MenuBarCatalog& catalog = *services_.catalog;
    const Preferences& preferences = *services_.preferences;
    const HidingController& hiding = *services_.hiding;
    (void)catalog.snapshot();
    (void)catalog.undrawnUnlistedPIDs();
    (void)preferences.hiddenOwnerIDs();
    if (below27) {
        (void)preferences.hiddenSystemItemIDs();
        (void)preferences.systemItemRemoval();
        (void)hiding.hiddenUnitCount();
    } else if (services_.systemItems) {
        (void)services_.systemItems->ledger();
        (void)hiding.hiddenUnitCount();
        (void)preferences.systemItemsPanelShowsHidden();
        (void)preferences.systemItemsPanelExcluded();
    }
    const PanelConfig& config = preferences.panelConfig();
    (void)preferences.panelIconSource();
    (void)hiding.state();
    if (capturedImages_) {
        (void)capturedImages_->revision();
    }
    if (services_.notifications) {
        (void)services_.notifications->states();
    }
    const std::optional<Ombrix> record = config.ombrix(ombrixID_);
    // The bar order is observed only for the menu-bar sort, as only that sort reads it in
    // `rebuild`.
    if (record && record->sort == PanelSort::menuBar) {
        (void)services_.barOrder->order();
    }
}

void PanelViewModel::warmUpPictures(std::vector<PanelPicture> pictures, double pointSize) {
    if (!services_.renderer) {
        return;
    }
    // Pictures the renderer already has at this size are skipped; with none left, no task is
    // started.
    std::erase_if(pictures,
                  [&](const PanelPicture& p) { return services_.renderer->hasImage(p, pointSize); });
    if (pictures.empty()) {
        return;
    }
    // An earlier warm-up still pending is cancelled before a new one is spawned.
    warmUp_.cancel();
    warmUp_ = spawn(warmUp(weak_from_this(), std::move(pictures), pointSize));
}

Task<void> PanelViewModel::warmUp(std::weak_ptr<PanelViewModel> weak, std::vector<PanelPicture> pictures,
                                  double pointSize) {
    // A zero-length sleep lets the task continue later, and a cancellation arriving meanwhile ends
    // it before any rendering.
    co_await sleepFor(Duration{0});
    if (co_await isCancelled()) {
        co_return;
    }
    if (std::shared_ptr<PanelViewModel> model = weak.lock()) {
        for (const PanelPicture& picture : pictures) {
            (void)model->services_.renderer->image(picture, pointSize);
        }
    }
}

// ---- visible cells

int64_t PanelViewModel::slotCount() const {
    // The visible cells plus one when the add cell is shown.
    return static_cast<int64_t>(cells_.peek().size()) + (showsAddCell_.peek() ? 1 : 0);
}

bool PanelViewModel::isFocusOnSlot() const {
    const std::optional<int64_t>& focus = focusedIndex_.peek();
    // A negative focus or one past the last slot is not on a slot.
    return focus && *focus >= 0 && *focus < slotCount();
}

void PanelViewModel::applyVisibleCells() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // 1, 2. The search's filter, then the live preview of a drag; a drag whose cell the filter took away
    // ends.
    std::vector<Cell> visible = search_->filter(orderedCells_.peek());
    if (const std::optional<PanelDrag>& drag = reorder_->drag(); drag) {
        const bool dragsVisibleCell =
            std::any_of(visible.begin(), visible.end(), [&](const Cell& c) { return c.id == drag->cellID; });
        if (dragsVisibleCell) {
            visible = reorder_->previewCells(std::move(visible));
        } else {
            reorder_->cancelDrag();
        }
    }
    const bool searchFilters = search_->isFiltering();
    // 3. The add cell.
    const PanelConfig& config = config_.peek();
    // The add cell is hidden while the search filters and outside the items mode.
    const bool showsAdd = config.showsAddCell && !searchFilters && mode_.peek() == PanelMode::items;
    const auto count = static_cast<int64_t>(visible.size());
    const int64_t slots = count + (showsAdd ? 1 : 0);
    // 4. The new focus.
    std::optional<int64_t> focus;
    // With no slots, or no focus before, the new focus is none.
    if (const std::optional<int64_t>& old = focusedIndex_.peek(); old && slots > 0) {
        const std::vector<Cell>& before = cells_.peek();
        const auto beforeCount = static_cast<int64_t>(before.size());
        // A focus on the add cell stays on it, now at position `count`, when the add cell remains.
        if (showsAddCell_.peek() && *old == beforeCount && showsAdd) {
            focus = count;
        } else {
            if (*old >= 0 && *old < beforeCount) {
                const MenuBarItemKey& key = before[static_cast<std::size_t>(*old)].id;
                auto same =
                    std::find_if(visible.begin(), visible.end(), [&](const Cell& c) { return c.id == key; });
                if (same != visible.end()) {
                    // The focused cell is followed by its key to its new position among the
                    // visible cells.
                    focus = same - visible.begin();
                }
            }
            if (!focus) {
                // Its cell is gone: the old position is kept, clamped to the last slot; an old
                // focus of 7 with 3 slots becomes 2.
                focus = std::min(*old, slots - 1);
            }
        }
    }
    // 5. Store.
    publishCells(std::move(visible));
    showsAddCell_.setIfChanged(showsAdd);
    // 6. The plan.
    const LayoutChoice layout = layoutInForce(config);
    std::optional<Size> available;
    if (availableSize_) {
        Size room = *availableSize_;
        // The band's height is taken from the room for a grid, and for any style when the filter
        // band exists.
        if (layout.style == PanelStyle::grid || search_->filtersWhileTyping()) {
            room.height = std::max(0.0, room.height - kBandHeight);
        }
        available = room;
    }
    const bool renamingInGrid = rename_ && rename_->isRenamingInGrid();
    // The plan keeps room for the band while the field is visible or a rename takes place in the
    // grid, and uses the search's frozen shape while filtering.
    plan_.setIfChanged(PanelGridPlan(slots, layout, search_->isFieldVisible() || renamingInGrid,
                                     search_->frozenShape(), renamingInGrid ? kRenameMinimumWidth : 0,
                                     available));
    // 7. The page.
    currentPage_.setIfChanged(std::min(currentPage_.peek(), plan_.peek().pageCount - 1));
    // 8, 9. The focus and its page.
    if (focus != focusedIndex_.peek()) {
        setFocusedIndex(focus);
    }
    showFocusedPage();
    // 10. The preferred size.
    const Size size = preferredSize();
    // Listeners hear the preferred size only when it differs from the last one reported.
    if (size != lastReportedSize_) {
        lastReportedSize_ = size;
        preferredSizes_.notify(size);
    }
}

// An observed cell is reused by key and updated in place, so views bound to it keep their
// identity; keys not seen before get a new live cell.
void PanelViewModel::publishCells(std::vector<Cell> visible) {
    std::map<std::string, ObservedPanelCell> before;
    for (const ObservedPanelCell& observed : observedCells_.peek()) {
        before.emplace(observed.peek().id.description(), observed);
    }
    std::vector<ObservedPanelCell> observed;
    observed.reserve(visible.size());
    for (const Cell& cell : visible) {
        auto kept = before.find(cell.id.description());
        if (kept == before.end()) {
            observed.push_back(ObservedPanelCell::live(cell));
            continue;
        }
        kept->second.update(cell);
        observed.push_back(std::move(kept->second));
        // A key seen twice gets a cell of its own the second time.
        before.erase(kept);
    }
    cells_.setIfChanged(std::move(visible));
    observedCells_.setIfChanged(std::move(observed));
}

void PanelViewModel::setMode(PanelMode mode) {
    if (mode == mode_.peek()) {
        return;
    }
    // A rename is committed before the add picker opens.
    if (mode == PanelMode::addPicker && rename_) {
        rename_->commit(false);
    }
    mode_.set(mode);
    // The mode decides whether the add cell shows, so the visible cells are applied again.
    applyVisibleCells();
}

void PanelViewModel::setFocusedIndex(std::optional<int64_t> index) {
    // The page follows only when the focus actually changed.
    if (focusedIndex_.setIfChanged(index)) {
        showFocusedPage();
    }
}

void PanelViewModel::setCanChooseApps(bool can) {
    canChooseApps_.setIfChanged(can);
}
void PanelViewModel::setContextMenuRequest(std::optional<ContextMenuRequest> request) {
    contextMenuRequest_.setIfChanged(std::move(request));
}

// ---- scrolling

void PanelViewModel::setScrollRequest(std::optional<ScrollRequest> request) {
    scrollRequest_.setIfChanged(std::move(request));
}

// The serial grows with each request, so two requests for the same offset still differ; the first
// is 1.
void PanelViewModel::requestScroll(Point offset, bool animated) {
    pendingScroll_ = std::make_pair(offset, monotonicNow());
    const int64_t serial = scrollRequest_.peek() ? scrollRequest_.peek()->serial + 1 : 1;
    setScrollRequest(ScrollRequest{offset, serial, animated});
}

// ---- opening

void PanelViewModel::open(int64_t index, OpenAction action) {
    // The index counts visible cells, after the filter; out-of-range indices and a read-only panel
    // do nothing.
    if (isReadOnly_ || index < 0 || index >= static_cast<int64_t>(cells_.peek().size())) {
        return;
    }
    openItem(cells_.peek()[static_cast<std::size_t>(index)].item, action);
}

void PanelViewModel::openItem(const MenuBarItem& item, OpenAction action) {
    if (isReadOnly_ || !services_.opener) {
        return;
    }
    // Listeners are asked to close the panel before the open starts.
    closeRequests_.notify();
    spawn(runOpen(weak_from_this(), services_.opener, services_.workspace, services_.application, item,
                  action, Duration{0}));
}

void PanelViewModel::openItemFromMenu(const MenuBarItem& item, OpenAction action, Duration delay) {
    if (isReadOnly_) {
        return;
    }
    closeRequests_.notify();
    // The undrawn entry is forgotten by its lowercased bundle id, and only for a non-empty id.
    if (item.owner.bundleID && !item.owner.bundleID->empty() && services_.forgetUndrawn) {
        services_.forgetUndrawn(unicode::lowercased(*item.owner.bundleID));
    }
    if (services_.opener) {
        spawn(runOpen(weak_from_this(), services_.opener, services_.workspace, services_.application, item,
                      action, delay));
    }
}

Task<void> PanelViewModel::runOpen(std::weak_ptr<PanelViewModel> weak, std::shared_ptr<Opener> opener,
                                   std::shared_ptr<Workspace> workspace,
                                   std::shared_ptr<Application> application, MenuBarItem item,
                                   OpenAction action, Duration delay) {
    // A positive delay is waited out first; an interrupted sleep ends the open.
    if (delay > Duration{0} && !co_await sleepFor(delay)) {
        co_return;
    }
    const OpenOutcome outcome = co_await opener->open(item, action, false);
    // The model may be gone after the open; outcomes are then reported to no one.
    std::shared_ptr<PanelViewModel> model = weak.lock();
    switch (outcome.kind) {
        case OpenOutcome::Kind::failed:
            if (model) {
                model->openFailures_.notify(outcome.text);
            }
            break;
        case OpenOutcome::Kind::openedAppInstead:
            if (model) {
                model->undrawnOpens_.notify(outcome.text, true);
            }
            break;
        case OpenOutcome::Kind::cannotOpen:
            if (model) {
                model->undrawnOpens_.notify(outcome.text, false);
            }
            // The person still gets to the place where the item is turned on, model or not.
            if (opener->systemItemID(item) && workspace && application) {
                MenuBarItemsSettingsView::openMenuBarSettings(*workspace, *application);
            }
            break;
        case OpenOutcome::Kind::opened:
        case OpenOutcome::Kind::revealedForClick:
        case OpenOutcome::Kind::cancelled:
            break;
    }
}

std::optional<std::string> PanelViewModel::appBundleURL(const MenuBarItem& item) {
    // The parent's path wins over the item's own bundle path.
    if (item.owner.parentPath) {
        return item.owner.parentPath;
    }
    return item.owner.bundlePath;
}

// ---- observers

Subscription PanelViewModel::addCloseRequestObserver(std::function<void()> observer, Executor executor) {
    // Each registration returns a subscription, and the observer runs on the given executor.
    return closeRequests_.add(std::move(observer), std::move(executor));
}
Subscription PanelViewModel::addOpenSettingsObserver(std::function<void(SettingsDestination)> observer,
                                                     Executor executor) {
    return openSettings_.add(std::move(observer), std::move(executor));
}
Subscription PanelViewModel::addOpenFailedObserver(std::function<void(std::string)> observer,
                                                   Executor executor) {
    return openFailures_.add(std::move(observer), std::move(executor));
}
Subscription PanelViewModel::addUndrawnOpenObserver(std::function<void(std::string, bool)> observer,
                                                    Executor executor) {
    return undrawnOpens_.add(std::move(observer), std::move(executor));
}
Subscription PanelViewModel::addPreferredSizeObserver(std::function<void(Size)> observer, Executor executor) {
    return preferredSizes_.add(std::move(observer), std::move(executor));
}

}  // namespace ombrix
