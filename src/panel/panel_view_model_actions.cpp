// The panel model's actions on one owner, its empty states, its preferred size and its pages.
#include <algorithm>

#include "config/merged_order.h"
#include "config/panel_ordering.h"
#include "hiding/controller/hidden_owner_commit.h"
#include "item-rows/system_item_rows.h"
#include "item-rows/system_item_ui.h"
#include "menubar/curated_owners.h"
#include "opening/substitute_apps.h"
#include "panel/panel_add_model.h"
#include "panel/panel_owners.h"
#include "panel/panel_view_model.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The name the empty state lists for a catalog app.
std::string catalogAppName(const MenuBarCatalog::CatalogApp& app) {
    // A curated name is used only when the app has a non-empty bundle identifier and the curated
    // entry has a display name. Otherwise the parent name is listed, then the plain name, so an
    // app inside another app is listed under its parent.
    const std::optional<std::string>& bundleID = app.identity.bundleID;
    if (bundleID && !bundleID->empty()) {
        if (std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(bundleID);
            entry && entry->displayName) {
            return *entry->displayName;
        }
    }
    return app.identity.parentName.value_or(app.identity.name);
}

}  // namespace

// Every refusal in this file ends here. With no application service the refusal is silent, and no
// caller checks for that.
void PanelViewModel::beep() const {
    if (services_.application) {
        services_.application->beep();
    }
}

// ---- empty states and size

std::optional<PanelViewModel::EmptyState> PanelViewModel::emptyState() const {
    using PauseKind = HidingController::PauseReason::Kind;
    // The checks run in a fixed order. A pause for any reason but nothingToHide wins even when
    // cells exist. After that, any cell means no empty state, then hidden owners without cells,
    // then system items moved away. Anything else gets a default-constructed state.
    const HidingController::State state = services_.hiding->state();
    if (state.kind == HidingController::State::Kind::inactive &&
        state.reason.kind != PauseKind::nothingToHide) {
        EmptyState paused;
        paused.kind = EmptyState::Kind::paused;
        paused.reason = sentence(HidingController::pauseText(state.reason));
        // Only these two pause reasons carry a settings destination; every other reason leaves fix
        // unset, so no fix is offered.
        if (state.reason.kind == PauseKind::wrongLocation) {
            paused.fix = SettingsDestination::of(SettingsDestination::Kind::installLocation);
        } else if (state.reason.kind == PauseKind::accessibilityMissing) {
            paused.fix = SettingsDestination::of(SettingsDestination::Kind::accessibility);
        }
        return paused;
    }
    // This is reached only when hiding is not paused, or is paused with nothingToHide. The cells
    // are the ones already built, not rebuilt here.
    if (!orderedCells_.peek().empty()) {
        return std::nullopt;
    }
    // The same hidden owners the cells are made for: on macOS 27 Spotlight's old owner is no choice.
    const std::set<std::string> hidden = hiddenOwners();
    if (!hidden.empty()) {
        EmptyState none;
        none.kind = EmptyState::Kind::noneRunning;
        // Names are collected only for catalog apps whose id is among the hidden owners. A hidden
        // owner missing from the catalog adds no name.
        for (const MenuBarCatalog::CatalogApp& app : services_.catalog->apps()) {
            if (hidden.contains(app.id)) {
                none.names.push_back(catalogAppName(app));
            }
        }
        std::sort(none.names.begin(), none.names.end(), [](const std::string& a, const std::string& b) {
            return unicode::localizedStandardCompare(a, b) < 0;
        });
        // std::unique drops only neighbouring equals, so it depends on the sort before it. Two
        // catalog apps that both resolve to one curated name become a single entry in the list.
        none.names.erase(std::unique(none.names.begin(), none.names.end()), none.names.end());
        return none;
    }
    // This state exists only with the separator mechanism. It applies when at least one hidden
    // system item ID maps to a known unit; IDs with no unit are ignored.
    if (flags_.usesSeparatorMechanism()) {
        const Preferences::IDSet& units = services_.preferences->hiddenSystemItemIDs();
        if (std::any_of(units.begin(), units.end(),
                        [](const std::string& id) { return SystemItemUnits::unit(id).has_value(); })) {
            EmptyState away;
            away.kind = EmptyState::Kind::systemItemsAway;
            if (const std::optional<SystemItemUnits::Move>& removal =
                    services_.preferences->systemItemRemoval()) {
                // removed is filled only when a removal move is recorded and its unit has a row
                // name; otherwise it stays unset.
                away.removed = SystemItemRows::name(removal->unitID);
            }
            return away;
        }
    }
    // The default-constructed state is the plain "nothing hidden" case that remains after every
    // check above fails.
    return EmptyState{};
}

// Empty text is returned as it is, so no lone "." is ever shown.
std::string PanelViewModel::sentence(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    // The text is shown in the program's language, so it is capitalised by that language's rules (a
    // Turkish "i" becomes "İ").
    std::string result = unicode::uppercasingFirstCharacter(text, StringCatalog::currentLanguage());
    // Text already ending in one of these keeps its ending. "Waiting…" stays as it is, while
    // "accessibility missing" becomes "Accessibility missing.".
    static constexpr std::string_view kEndings[] = {".", "!", "?", "\u2026"};
    if (std::none_of(std::begin(kEndings), std::end(kEndings),
                     [&](std::string_view ending) { return result.ends_with(ending); })) {
        result += ".";
    }
    return result;
}

Size PanelViewModel::pickerSize(const PanelListMetrics& metrics, int64_t candidates, bool canChooseApps) {
    // Candidates are clamped to 1 through kMaxPickerRows. Zero candidates still size one row, and
    // the (rows - 1) spacing term never goes negative. With 0 candidates the height is 2·padding +
    // header + rowHeight, plus a second header when apps can be chosen.
    const auto rows = static_cast<double>(std::min(std::max<int64_t>(candidates, 1), kMaxPickerRows));
    double height =
        2 * metrics.padding + kPickerHeader + rows * metrics.rowHeight + (rows - 1) * metrics.spacing;
    if (canChooseApps) {
        height += kPickerHeader;
    }
    return Size{metrics.width, height};
}

Size PanelViewModel::preferredSize() const {
    // The add picker wins over the empty state, the empty state uses its fixed size, and only then
    // does the grid plan's size apply.
    if (mode_.peek() == PanelMode::addPicker) {
        return pickerSize(add_->listMetrics(), static_cast<int64_t>(add_->candidates().size()),
                          canChooseApps_.peek());
    }
    if (emptyState()) {
        return kEmptySize;
    }
    return plan_.peek().size;
}

// ---- pages

void PanelViewModel::showPage(int64_t page, bool animated) {
    const PanelGridPlan& plan = plan_.peek();
    // The request is clamped to the plan's pages; with 3 pages, page 7 becomes 2 and page -1
    // becomes 0. Showing the page already shown changes nothing, not even the animation flag.
    const int64_t target = std::min(std::max<int64_t>(page, 0), plan.pageCount - 1);
    if (target == currentPage_.peek()) {
        return;
    }
    // The focused slot's row and column are read before the page changes, so focus can keep the
    // same grid position on the new page.
    std::optional<PanelGridPlan::Location> location;
    if (isFocusOnSlot()) {
        location = plan.location(*focusedIndex_.peek());
    }
    animatesPageTurn_ = animated;
    currentPage_.set(target);
    if (location) {
        // A short last page may have no slot at that row and column. Focus then falls back to the
        // page's last index, and is left alone if the page has none.
        std::optional<int64_t> focus = plan.index(target, location->row, location->column);
        if (!focus) {
            focus = plan.lastIndexOnPage(target);
        }
        if (focus && focus != focusedIndex_.peek()) {
            setFocusedIndex(focus);
        }
    }
}

void PanelViewModel::showFocusedPage() {
    const PanelGridPlan& plan = plan_.peek();
    // Pages follow focus only in paged overflow, only when focus is on a slot and never during a
    // drag. A turn made here is always animated.
    if (plan.overflow.kind != PanelGridPlan::Overflow::Kind::pages || isDragging() || !isFocusOnSlot()) {
        return;
    }
    const int64_t page = plan.page(*focusedIndex_.peek());
    if (page != currentPage_.peek()) {
        animatesPageTurn_ = true;
        currentPage_.set(page);
    }
}

// ---- owner actions

void PanelViewModel::alwaysShow(const std::string& ownerID) {
    if (isReadOnly_) {
        return;
    }
    Preferences& preferences = *services_.preferences;
    // Showing an owner that is not hidden is refused with a beep. Read-only mode refuses silently.
    if (!preferences.isHidden(ownerID)) {
        beep();
        return;
    }
    // With the separator mechanism the panel is asked to close before the owner is committed as
    // shown.
    if (flags_.usesSeparatorMechanism()) {
        closeRequests_.notify();
    }
    // The false commits the owner as no longer hidden. The rebuild then remakes cells from the
    // changed preferences.
    commitHiddenOwner(preferences, *services_.hiding, services_.setPrivacyClient, ownerID, false);
    rebuild();
}

void PanelViewModel::changeIcon(const Cell& cell) {
    if (isReadOnly_) {
        return;
    }
    // When a rename helper exists it decides renamability; otherwise the cell's own flag does. A
    // rename in progress is committed with false before the panel closes. A beep follows if apps
    // cannot be chosen, the cell is not renamable, or nothing listens for settings requests.
    const bool renamable = rename_ ? rename_->canRename(cell) : cell.canRename;
    if (canChooseApps_.peek() && renamable && !openSettings_.empty()) {
        if (rename_) {
            rename_->commit(false);
        }
        closeRequests_.notify();
        openSettings_.notify(SettingsDestination::changeIcon(cell.ownerID, cell.appName));
        return;
    }
    beep();
}

void PanelViewModel::excludeFromPanel(const std::string& ownerID) {
    if (isReadOnly_) {
        return;
    }
    // The set is copied, extended and written back. Excluding an ID already in it leaves the set
    // unchanged but still rebuilds.
    Preferences::IDSet excluded = services_.preferences->systemItemsPanelExcluded();
    excluded.insert(ownerID);
    services_.preferences->setSystemItemsPanelExcluded(std::move(excluded));
    rebuild();
}

bool PanelViewModel::showsNotifications(const std::string& ownerID) const {
    const PanelConfig& config = services_.preferences->panelConfig();
    const auto found = config.appOverrides.find(ownerID);
    // Only an explicit false in the owner's badge override turns notifications off. A missing
    // override, badge or showsDot all mean true.
    if (found == config.appOverrides.end() || !found->second.badge || !found->second.badge->showsDot) {
        return true;
    }
    return *found->second.badge->showsDot;
}

std::optional<std::string> PanelViewModel::bundleOrBeep(const Cell& cell) const {
    std::optional<std::string> bundle = appBundleURL(cell.item);
    if (!bundle) {
        beep();
    }
    return bundle;
}

void PanelViewModel::openApp(const Cell& cell) {
    if (isReadOnly_) {
        return;
    }
    // A curated owner that opens another app closes the panel and hands the search to a task. The
    // task holds only a weak pointer, so it does not keep the model alive.
    if (std::optional<CuratedOwners::Entry> entry = CuratedOwners::entry(cell.item.owner.bundleID);
        entry && entry->opensInstead) {
        closeRequests_.notify();
        spawn(openInsteadApp(weak_from_this(), *entry->opensInstead));
        return;
    }
    if (const std::optional<std::string> bundle = bundleOrBeep(cell)) {
        closeRequests_.notify();
        services_.workspace->openURL("file://" + *bundle);
    }
}

Task<void> PanelViewModel::openInsteadApp(std::weak_ptr<PanelViewModel> weak,
                                          CuratedOwners::OpensInstead app) {
    // The task first awaits a zero-length sleep before it reads anything from the model.
    co_await sleepFor(Duration{0});
    std::shared_ptr<Workspace> workspace;
    std::optional<std::string> path;
    // If the model is gone by then, the task ends without a beep. The workspace is held as its own
    // shared pointer, so it outlives the model across the later await.
    if (const std::shared_ptr<PanelViewModel> model = weak.lock()) {
        const Services& services = model->services_;
        workspace = services.workspace;
        // The search runs only when both the code signature and file system services exist.
        // Without them the path stays empty and the open counts as failed.
        if (services.codeSignatures && services.fileSystem) {
            path = findInstalledSignedApp(app, *workspace, *services.codeSignatures, *services.fileSystem);
        }
    } else {
        co_return;
    }
    // openApplication is awaited only when a path was found, because of the short-circuit.
    const bool opened = path && co_await openApplication(workspace, *path);
    // The model is locked again after the await. A failure beeps only if the model still exists.
    if (const std::shared_ptr<PanelViewModel> model = weak.lock(); model && !opened) {
        model->beep();
    }
}

void PanelViewModel::showInFinder(const Cell& cell) {
    if (isReadOnly_) {
        return;
    }
    if (const std::optional<std::string> bundle = bundleOrBeep(cell)) {
        closeRequests_.notify();
        services_.workspace->activateFileViewerSelecting({*bundle});
    }
}

bool PanelViewModel::usesLegacyScrollers() const {
    // Without an appearance service the scrollers count as overlay, not legacy.
    return services_.appearance && services_.appearance->scrollerStyle() == ScrollerStyle::legacy;
}

void PanelViewModel::contextMenuDidOpen() {
    isContextMenuOpen_.setIfChanged(true);
}

void PanelViewModel::contextMenuDidClose() {
    isContextMenuOpen_.setIfChanged(false);
    // The close time comes from the runtime's clock and is kept for later comparison.
    contextMenuClosedAt_ = Runtime::current().clock().now();
}

void PanelViewModel::requestClose() {
    closeRequests_.notify();
}

bool PanelViewModel::offersResume() const {
    return services_.hiding->offersResume();
}

void PanelViewModel::resume() {
    if (isReadOnly_) {
        return;
    }
    // Like alwaysShow, the panel is asked to close first only with the separator mechanism, and
    // the rebuild follows the resume.
    if (flags_.usesSeparatorMechanism()) {
        closeRequests_.notify();
    }
    services_.hiding->resume();
    rebuild();
}

void PanelViewModel::openSettings(SettingsDestination destination) {
    if (isReadOnly_) {
        return;
    }
    // With no listener for settings requests the call beeps instead of closing the panel.
    if (openSettings_.empty()) {
        beep();
        return;
    }
    closeRequests_.notify();
    openSettings_.notify(std::move(destination));
}

void PanelViewModel::openItemSettings(const std::string& ownerID) {
    if (isReadOnly_) {
        return;
    }
    // Unlike openSettings, this does not check for a listener. It needs both the workspace and
    // application services.
    closeRequests_.notify();
    SystemItemUI::openSettings(ownerID, *services_.workspace, *services_.application);
}

void PanelViewModel::setShowsNotifications(const std::string& ownerID, bool shows) {
    if (isReadOnly_) {
        return;
    }
    services_.preferences->setShowsDot(shows, ownerID);
}

void PanelViewModel::quit(const MenuBarItem& item, bool force) {
    if (isReadOnly_) {
        return;
    }
    // The pid was read when the menu was made; by now the app may have quit and another taken its pid.
    // Only the same app is asked to quit, never whatever runs there now.
    const RunningApplicationRef running = services_.workspace->runningApplication(item.pid);
    // The running app counts as the same owner only if it is not terminated and matches by
    // identifier or, when it has none, by bundle path.
    const auto sameOwner = [&] {
        if (!running || running->isTerminated()) {
            return false;
        }
        if (const std::optional<std::string> bundleID = running->bundleIdentifier();
            bundleID && !bundleID->empty()) {
            const auto same = [&](const std::string& id) {
                return unicode::equalsIgnoringCase(id, *bundleID);
            };
            return same(item.owner.bundleID.value_or("")) || same(item.owner.ownerID());
        }
        // An app without an identifier is known by its bundle.
        const std::optional<std::string> path = running->bundlePath();
        // Both paths must exist and match exactly. A missing path on either side means not the
        // same owner.
        return path && item.owner.bundlePath && *path == *item.owner.bundlePath;
    };
    if (!sameOwner()) {
        beep();
        return;
    }
    // force picks forcible termination over an ordinary request. A false result from either one
    // beeps.
    const bool ended =
        force ? services_.workspace->forceTerminate(item.pid) : services_.workspace->terminate(item.pid);
    if (!ended) {
        beep();
    }
}

bool PanelViewModel::hasInternalBattery() const {
    // Without a power sources service there is never an internal battery. Otherwise the cached
    // value is read through that service.
    return services_.powerSources && internalBattery_.value(*services_.powerSources);
}

void PanelViewModel::consumeContextMenuRequest(const ContextMenuRequest& request) {
    if (isReadOnly_) {
        return;
    }
    // A newer request is never lost to the report of an older one.
    if (contextMenuRequest_.peek() == request) {
        contextMenuRequest_.set(std::nullopt);
    }
}

std::vector<std::string> PanelViewModel::entryOrder(const std::vector<std::string>& visibleOrder) const {
    // The entries come from the preferences' config, but the sort comes from the model's own
    // config_ snapshot. A missing own record means alphabetical, and a custom sort keeps the
    // visible order as it is.
    const std::optional<Ombrix> record = services_.preferences->panelConfig().ombrix(ombrixID_);
    const std::optional<Ombrix> ownRecord = config_.peek().ombrix(ombrixID_);
    const PanelSort sort = ownRecord ? ownRecord->sort : PanelSort::alphabetical;
    if (sort == PanelSort::custom) {
        return visibleOrder;
    }
    const std::vector<std::string> entries = record ? record->entries : std::vector<std::string>{};
    std::map<std::string, MenuBarCatalog::CatalogApp> apps;
    for (const MenuBarCatalog::CatalogApp& app : services_.catalog->apps()) {
        // emplace keeps the first app when two catalog apps share an id.
        apps.emplace(app.id, app);
    }
    const std::vector<PanelOrdering::Owner> owners =
        PanelOwners::orderingOwners(entries, apps, config_.peek(), *services_.appInfos, *services_.workspace);
    const std::vector<std::string> current = PanelOrdering::orderedOwnerIDs(
        owners, sort, entries,
        sort == PanelSort::menuBar ? services_.barOrder->order() : std::vector<std::string>{});
    // The computed owner order is merged with the order currently visible.
    return mergedOrder(current, visibleOrder);
}

}  // namespace ombrix
