/*
 * Turns the preferences' main panel record, the menu bar catalog and the shared caches into the
 * Panel tab's rows and preview cell count, and sends each of the tab's edits back through
 * Preferences. `make` builds the model inside a shared pointer, rebuilds once and then opens the
 * first observation cycle. Each writer edits Preferences and ends in `writeDone`, which rebuilds
 * at once and opens a fresh cycle. `rebuild` asks PanelOrdering for the order, fills each row's
 * names, picture and flags, and counts the cells the preview plans around. Observation jobs carry
 * their cycle number, so a job from a superseded cycle does nothing.
 */
#include "settings/panel-notifications/panel_settings_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "config/ombrix.h"
#include "config/panel_ordering.h"
#include "hiding/controller/hidden_owner_commit.h"
#include "item-rows/system_item_rows.h"
#include "item-rows/system_item_tile.h"
#include "menubar/curated_owners.h"
#include "menubar/system_item_units.h"
#include "panel/app_icon_table.h"
#include "panel/panel_layout.h"
#include "panel/panel_owners.h"
#include "runtime/executor.h"
#include "settings/panel-notifications/settings_app_lookup.h"

namespace ombrix {

namespace {

// Owner identifiers with this prefix are system items; rebuild keeps only those SystemItemUnits
// knows.
constexpr std::string_view kSystemPrefix = "system:";
const std::string kMainID(Ombrix::kMainID);

// The automatic number of columns for `count` cells: a square-ish grid of at most the grid's maximum.
int64_t automaticColumns(int64_t count) {
    // Zero or one cell fits in a single column.
    if (count < 2) {
        return 1;
    }
    // For example, 10 cells give sqrt 3.16, which rounds up to 4 columns, and 9 cells give 3,
    // before the cap at the layout's maximum.
    const auto root = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    return std::min(root, PanelLayout().maxColumns);
}

int64_t automaticRows(int64_t count) {
    // The clamp keeps at least one row even for 0 cells, so an empty preview still has a shape.
    return std::clamp<int64_t>(PanelLayout::rows(count), 1, PanelLayout().maxRows);
}

}  // namespace

std::shared_ptr<PanelSettingsModel> PanelSettingsModel::make(Services services, OSVersionFlags flags) {
    // The model must live in a shared pointer before startObserving, because each observation job
    // captures weak_from_this; a model built any other way would hold an empty weak pointer, and
    // no job could reach it.
    auto model = std::make_shared<PanelSettingsModel>(std::move(services), flags);
    // The theme model is made here only, once, so it lives exactly as long as this model.
    if (model->services_.makeThemeSettings) {
        model->themeSettings_ = model->services_.makeThemeSettings();
    }
    // The rows and count are filled before the first cycle begins, so the tracked reads see the
    // values the rows were built from.
    model->rebuild();
    model->startObserving();
    return model;
}

PanelSettingsModel::PanelSettingsModel(Services services, OSVersionFlags flags)
    : services_(std::move(services)), flags_(flags) {}

// ---- reading

PanelSort PanelSettingsModel::storedSort() const {
    const std::optional<Ombrix> main = services_.preferences->panelConfig().ombrix(Ombrix::kMainID);
    return main ? main->sort : PanelSort::alphabetical;
}

LayoutChoice PanelSettingsModel::layoutInForce() const {
    const PanelConfig& config = services_.preferences->panelConfig();
    const std::optional<Ombrix> main = config.ombrix(Ombrix::kMainID);
    // The main record's own layout wins, and the document-wide layout fills in when it has none.
    return main && main->layout ? *main->layout : config.layout;
}

std::vector<std::string> PanelSettingsModel::rowIDs() const {
    std::vector<std::string> ids;
    for (const Row& row : rows_.peek()) {
        ids.push_back(row.id);
    }
    return ids;
}

std::shared_ptr<const Image> PanelSettingsModel::appIcon(const std::string& path) const {
    return settingsAppIcon(*services_.rowIcons, path, *services_.workspace, services_.fileSystem.get(),
                           kIconSide);
}

void PanelSettingsModel::rebuild() {
    const Preferences& preferences = *services_.preferences;
    const PanelConfig& config = preferences.panelConfig();
    const std::optional<Ombrix> main = config.ombrix(Ombrix::kMainID);
    const std::vector<std::string> entries = main ? main->entries : std::vector<std::string>{};
    const PanelSort sort = main ? main->sort : PanelSort::alphabetical;
    // The remembered bar order is read only for the menu bar sort; otherwise it stays empty, and
    // isPositionUnknown below stays false.
    const std::vector<std::string> barOrder =
        sort == PanelSort::menuBar ? services_.barOrder->order() : std::vector<std::string>{};
    const std::map<std::string, MenuBarCatalog::CatalogApp> apps = catalogAppsByID(services_.catalog->apps());

    std::vector<PanelOrdering::Owner> owners =
        PanelOwners::orderingOwners(entries, apps, config, *services_.appInfos, *services_.workspace);
    // A system item the table does not know cannot be shown or hidden: it has no row.
    std::erase_if(owners, [](const PanelOrdering::Owner& owner) {
        return owner.id.starts_with(kSystemPrefix) && !SystemItemUnits::unit(owner.id);
    });
    std::map<std::string, std::string> names;
    for (const PanelOrdering::Owner& owner : owners) {
        // try_emplace keeps the first name seen when an identifier appears twice among the owners.
        names.try_emplace(owner.id, owner.name);
    }

    std::vector<Row> rows;
    // PanelOrdering alone decides the row order; names come from the owners, falling back to the
    // bare identifier.
    for (const std::string& id : PanelOrdering::orderedOwnerIDs(owners, sort, entries, barOrder)) {
        Row row;
        row.id = id;
        const auto named = names.find(id);
        row.name = named != names.end() ? named->second : id;
        const auto app = apps.find(id);
        std::string ownName;
        std::string path;
        if (app != apps.end()) {
            const AppIdentity& identity = app->second.identity;
            // For a catalog app the picture path prefers the parent's path, then the bundle's,
            // else the empty string.
            ownName = CuratedOwners::displayName(identity.bundleID, identity.parentName, identity.name);
            path = identity.parentPath.value_or(identity.bundlePath.value_or(""));
        } else {
            // An owner missing from the catalog takes its name and path from the shared app-info
            // cache.
            PanelOwners::AppInfo info = PanelOwners::appInfo(id, *services_.appInfos, *services_.workspace);
            ownName = std::move(info.name);
            path = std::move(info.path);
        }
        // For example, a label "Chat" over an app whose own name is "Talker" sets realName to
        // "Talker"; when the names match, realName stays empty.
        if (ownName != row.name) {
            row.realName = std::move(ownName);
        }
        const std::optional<SystemItemTile> tile = SystemItemTile::tile(id);
        // A system item's tile picture needs the symbol library; without it the row falls back to
        // the app icon for the path.
        row.icon = tile && services_.symbols
                       ? tile->image(*services_.tilePictures, *services_.symbols, kIconSide, services_.scale)
                       : appIcon(path);
        // A catalog app reports its own running state; anything outside the catalog counts as
        // running only when it has a system item tile.
        row.isRunning = app != apps.end() ? app->second.isRunning : tile.has_value();
        row.isPositionUnknown =
            sort == PanelSort::menuBar && std::find(barOrder.begin(), barOrder.end(), id) == barOrder.end();
        rows.push_back(std::move(row));
    }
    // rows_ is set before the count, and each is replaced only when its value differs.
    rows_.setIfChanged(std::move(rows));
    previewSlotCount_.setIfChanged(countPreviewSlots(entries, apps));
}

int64_t PanelSettingsModel::countPreviewSlots(
    const std::vector<std::string>& entries,
    const std::map<std::string, MenuBarCatalog::CatalogApp>& apps) const {
    // Below macOS 27, drawn system items appear in the catalog's snapshot as unit windows.
    const bool below27 = flags_.usesSeparatorMechanism();
    const MenuBarSnapshot& snapshot = services_.catalog->snapshot();
    int64_t count = 0;
    for (const std::string& id : entries) {
        // Below macOS 27 a drawn system item is one cell.
        if (below27 && snapshot.unitWindowIDs.contains(id)) {
            // continue stops a unit window from also being counted through an app's items.
            ++count;
            continue;
        }
        // Every status item of a running app is a cell.
        const auto app = apps.find(id);
        // An entry that is absent from the catalog, or whose app is not running, adds no cells.
        if (app != apps.end() && app->second.isRunning) {
            count += static_cast<int64_t>(app->second.items.size());
        }
    }
    // For example, below 27 with entries A (running, 3 status items) and B (not running) and the
    // add cell shown: 3 + 0 + 0 + 1 = 4.
    count += systemItemSlotCount();
    if (services_.preferences->panelConfig().showsAddCell) {
        ++count;
    }
    return count;
}

int64_t PanelSettingsModel::systemItemSlotCount() const {
    // Returns 0 before any read, both below 27 and when there is no ledger.
    if (flags_.usesSeparatorMechanism() || !services_.systemItems) {
        return 0;
    }
    const std::vector<std::string> keys = services_.systemItems->ledger().orderedKeys();
    // Everything is read before the state decides, so that an observation of this count follows all of
    // it.
    const HidingController::State state = services_.hiding->state();
    const std::optional<HidingTarget>& held = services_.hiding->heldTarget();
    const Preferences& preferences = *services_.preferences;
    const bool showsHidden = preferences.systemItemsPanelShowsHidden();
    const std::set<std::string>& excluded = preferences.systemItemsPanelExcluded();
    // Only an active hiding state puts system items in the panel.
    if (state.kind != HidingController::State::Kind::active) {
        return 0;
    }
    // With no held target, no unit is omitted.
    const std::set<std::string> noneOmitted;
    return static_cast<int64_t>(SystemItemRows::panelCells27(keys, flags_,
                                                             held ? held->omittedUnitIDs : noneOmitted,
                                                             showsHidden, excluded)
                                    .size());
}

// ---- the preview

PanelGridPlan PanelSettingsModel::previewPlan() const {
    return previewPlan(previewSlotCount(), layoutInForce());
}

GridShape PanelSettingsModel::automaticShape() const {
    return automaticShape(previewSlotCount());
}

PanelGridPlan PanelSettingsModel::previewPlan(int64_t count, const LayoutChoice& layout) {
    PanelGridPlan plan;
    plan.style = layout.style;
    plan.grid = PanelLayout::of(layout.cellSize);
    plan.list = PanelListMetrics::of(layout.cellSize);
    // A negative count is planned as 0 cells.
    plan.count = std::max<int64_t>(count, 0);
    plan.searchBand = 0;
    plan.pageCount = 1;
    plan.pageBar = 0;
    if (layout.style == PanelStyle::list) {
        // A list has one column and 1 to kMaxListRows rows; for example, 0 cells still get one
        // row, and anything beyond the cap scrolls vertically.
        const int64_t rows = plan.count < 1 ? 1 : std::min(plan.count, PanelGridPlan::kMaxListRows);
        plan.shape = {1, rows};
        plan.overflow =
            plan.count > rows ? PanelGridPlan::Overflow::scrollVertical() : PanelGridPlan::Overflow::none();
        plan.size = {plan.list.width, plan.span(rows, plan.list.rowHeight)};
        return plan;
    }
    if (layout.fixedGrid) {
        // A stored fixed grid is clamped again here, so the plan never uses a side outside the
        // allowed range.
        const GridShape fixed = layout.fixedGrid->clamped();
        plan.shape = {fixed.columns, fixed.rows};
    } else {
        plan.shape = {automaticColumns(plan.count), automaticRows(plan.count)};
    }
    // Overflow is judged against the grid's capacity of columns times rows, and that also decides
    // the page count.
    const PanelGridPlan::OverflowAndPages overflow = PanelGridPlan::overflowFor(
        plan.count, plan.shape.columns * plan.shape.rows, layout.overflow, layout.pageAxis);
    plan.overflow = overflow.overflow;
    plan.pageCount = overflow.pageCount;
    const bool paging = plan.overflow.kind == PanelGridPlan::Overflow::Kind::pages;
    // The page bar appears only when paging produces at least two pages, and its height is added
    // below the grid.
    plan.pageBar = paging && plan.pageCount >= 2 ? PanelGridPlan::kPageBar : 0;
    plan.size = {plan.span(plan.shape.columns, plan.grid.cell),
                 plan.span(plan.shape.rows, plan.grid.cell) + plan.pageBar};
    return plan;
}

GridShape PanelSettingsModel::automaticShape(int64_t count) {
    // A negative count is treated as 0, which gives a 1 by 1 shape.
    const int64_t slots = std::max<int64_t>(count, 0);
    return {automaticColumns(slots), automaticRows(slots)};
}

// ---- writing

void PanelSettingsModel::writeDone() {
    // The new cycle number from startObserving turns any job already posted by the old cycle into
    // a no-op, so a write costs one rebuild.
    rebuild();
    startObserving();
}

void PanelSettingsModel::editLayout(const std::function<void(LayoutChoice&)>& change) {
    services_.preferences->editMainLayout(change);
    writeDone();
}

void PanelSettingsModel::setStyle(PanelStyle style) {
    editLayout([style](LayoutChoice& layout) { layout.style = style; });
}

void PanelSettingsModel::setOverflow(PanelOverflow overflow) {
    editLayout([overflow](LayoutChoice& layout) { layout.overflow = overflow; });
}

void PanelSettingsModel::setPageAxis(PanelAxis axis) {
    editLayout([axis](LayoutChoice& layout) { layout.pageAxis = axis; });
}

void PanelSettingsModel::setCellSize(PanelCellSize size) {
    editLayout([size](LayoutChoice& layout) { layout.cellSize = size; });
}

void PanelSettingsModel::setFixedGrid(std::optional<GridShape> shape) {
    if (shape) {
        // The shape is clamped before storing, so Preferences never holds a side out of range.
        shape = shape->clamped();
    }
    editLayout([shape](LayoutChoice& layout) { layout.fixedGrid = shape; });
}

void PanelSettingsModel::setSort(PanelSort sort) {
    // Choosing the stored sort again writes nothing and skips the rebuild.
    if (sort == storedSort()) {
        return;
    }
    if (sort == PanelSort::custom) {
        // The order the person sees becomes the custom order: the list does not move.
        services_.preferences->setEntryOrder(rowIDs(), kMainID);
    } else {
        services_.preferences->setMainSort(sort);
    }
    writeDone();
}

void PanelSettingsModel::storeOrder(const std::vector<std::string>& ids) {
    // Storing an order makes the main panel's sort custom.
    services_.preferences->setEntryOrder(ids, kMainID);
    writeDone();
}

// For example, ids [a,b,c,d], offsets {0} and destination 3 (the gap before d): a is moved and
// lies above the gap, so before is 1; rest is [b,c,d], and a is inserted at 3 - 1 = 2, which gives
// [b,c,a,d].
void PanelSettingsModel::move(const std::set<int64_t>& offsets, int64_t destination) {
    const std::vector<std::string> ids = rowIDs();
    const auto n = static_cast<int64_t>(ids.size());
    // A negative destination is taken as the gap above the first row.
    const int64_t gap = std::max<int64_t>(destination, 0);
    std::vector<std::string> moved;
    std::vector<std::string> rest;
    int64_t before = 0;
    for (int64_t offset = 0; offset < n; ++offset) {
        if (offsets.contains(offset)) {
            moved.push_back(ids[static_cast<std::size_t>(offset)]);
            // Each moved row above the gap shifts the gap up by one once it leaves, so the count
            // is subtracted below.
            if (offset < std::min(n, gap)) {
                ++before;
            }
        } else {
            rest.push_back(ids[static_cast<std::size_t>(offset)]);
        }
    }
    // The clamp puts a destination past the end at the end; offsets outside 0 to n-1 are never
    // visited, so they are ignored.
    const int64_t at = std::clamp<int64_t>(gap - before, 0, static_cast<int64_t>(rest.size()));
    rest.insert(rest.begin() + at, moved.begin(), moved.end());
    // An order that ends up unchanged stores nothing, which leaves the sort as it was.
    if (rest == ids) {
        return;
    }
    storeOrder(rest);
}

bool PanelSettingsModel::canMove(const std::string& id, MoveStep step) const {
    const std::vector<Row>& rows = rows_.peek();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.id == id; });
    // An identifier without a row cannot move; a single row cannot move in any direction.
    if (found == rows.end()) {
        return false;
    }
    const auto index = found - rows.begin();
    switch (step) {
        case MoveStep::up:
        case MoveStep::top:
            return index != 0;
        case MoveStep::down:
        case MoveStep::bottom:
            return index < static_cast<std::ptrdiff_t>(rows.size()) - 1;
    }
    // Reached only for a value outside the four steps.
    return false;
}

void PanelSettingsModel::move(const std::string& id, MoveStep step) {
    // A refused move beeps when an application service exists, and never touches the stored order.
    if (!canMove(id, step)) {
        if (services_.application) {
            services_.application->beep();
        }
        return;
    }
    std::vector<std::string> ids = rowIDs();
    // canMove found the identifier in these same rows, so the index is valid. For example, in
    // [a,b,c], moving c up erases it to give [a,b] and inserts it at 1, giving [a,c,b].
    const auto index = std::find(ids.begin(), ids.end(), id) - ids.begin();
    ids.erase(ids.begin() + index);
    switch (step) {
        case MoveStep::up:
            ids.insert(ids.begin() + index - 1, id);
            break;
        case MoveStep::down:
            ids.insert(ids.begin() + index + 1, id);
            break;
        case MoveStep::top:
            ids.insert(ids.begin(), id);
            break;
        case MoveStep::bottom:
            ids.push_back(id);
            break;
    }
    storeOrder(ids);
}

void PanelSettingsModel::removeFromPanel(const std::string& id) {
    // Owners that are not hidden are left alone, with no write and no rebuild.
    if (!services_.preferences->isHidden(id)) {
        return;
    }
    // The owner is committed with false through the shared hiding controller and the privacy
    // client callback; writeDone then rebuilds from what Preferences holds.
    commitHiddenOwner(*services_.preferences, *services_.hiding, services_.setPrivacyClient, id, false);
    writeDone();
}

void PanelSettingsModel::setShowsAddCell(bool shows) {
    services_.preferences->setShowsAddCell(shows);
    writeDone();
}

// ---- keeping current

void PanelSettingsModel::startObserving() {
    // Each cycle gets a new number; the posted job compares it with the latest so that only the
    // newest cycle rebuilds.
    const int64_t generation = ++observationGeneration_;
    // The first closure's reads register the inputs; the second runs on the first change and posts
    // the rebuild instead of running it on the spot. The weak capture means a job that outlives
    // the model does nothing.
    withObservationTracking([this] { trackInputs(); },
                            [weak = weak_from_this(), generation] {
                                Executor::mainLoop().post([weak, generation] {
                                    if (const std::shared_ptr<PanelSettingsModel> model = weak.lock()) {
                                        model->rebuildIfCurrent(generation);
                                    }
                                });
                            });
}

// The values are discarded: these reads only register what the next rebuild depends on, split by
// macOS version the same way countPreviewSlots splits.
void PanelSettingsModel::trackInputs() const {
    (void)services_.preferences->panelConfig();
    (void)services_.catalog->apps();
    (void)services_.barOrder->order();
    if (flags_.usesSeparatorMechanism()) {
        (void)services_.catalog->snapshot();
    } else {
        (void)systemItemSlotCount();
        // The held target is not observable; its count follows it.
        (void)services_.hiding->hiddenUnitCount();
    }
}

void PanelSettingsModel::rebuildIfCurrent(int64_t generation) {
    // A write or newer change already rebuilt and opened a later cycle, so this job would repeat
    // that work.
    if (generation != observationGeneration_) {
        return;
    }
    rebuild();
    startObserving();
}

}  // namespace ombrix
