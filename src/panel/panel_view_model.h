// PanelViewModel: the model of one panel: the hidden menu bar icons it shows, in the person's order, with
// what the panel views draw (pictures, names, marks, notification dots), the layout plan, the keyboard
// focus, the page, and the requests the views carry out.
//
// Ownership and thread. Main thread only. The live panel's model is built once for the record "main"
// and lives as long as the program; Settings previews build more, read-only ones (`setReadOnly`), that
// live as long as their section. Every service is handed over at construction.
//
// The rebuild. `rebuild()` recomputes every cell from the whole system: the catalog's snapshot, the
// hidden sets, the hiding state, the notification states, the pictures and the panel document. It is
// synchronous, and then re-arms one observation of exactly what it read: the first later change of any
// of those inputs rebuilds once, in a later turn of the main loop, unless a newer rebuild ran in between
// (a generation number drops the stale turn). `applyVisibleCells()` turns the ordered cells into what
// the panel shows now: the filter, the add cell, the plan, the focus, the page and the preferred size.
//
// Observation. Every observed value (cells, focus, plan, ...) is an observable property that is written
// only when it changes, so an equal rebuild notifies nobody. The views observe the visible cells through
// `observedCells()`: a list that changes only when cells come, go or change places, of cells whose
// content each view observes on its own, so a change to one cell re-renders that cell's views alone. What the
// model asks of its owner (close the panel, open Settings, tell of a failed open, the preferred size) goes to
// the observers registered with the `add…Observer` calls, each on the executor it chose, until its
// subscription ends.
//
// Tasks. The observation's rebuild, the picture warm-up and an icon's opening are main-thread tasks that
// hold the model weakly: a model that is gone does nothing more, except that a macOS system item that
// cannot be opened still sends the person to the menu bar settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/system_item_ledger_store.h"
#include "config/bar_order_memory.h"
#include "config/panel_config.h"
#include "config/preferences.h"
#include "config/rgba_color.h"
#include "custom-icons/custom_icon_renderer.h"
#include "custom-icons/panel_picture_rules.h"
#include "hiding/controller/hiding_controller.h"
#include "item-rows/menu_bar_items_settings_view.h"
#include "item-rows/system_item_tile.h"
#include "item-rows/system_item_ui.h"
#include "menubar/curated_owners.h"
#include "menubar/menu_bar_item.h"
#include "menubar/os_version_flags.h"
#include "menubar/screen_geometry.h"
#include "notifications/notification_monitor.h"
#include "panel/observed_panel_cell.h"
#include "panel/panel_cell.h"
#include "panel/panel_cell_text.h"
#include "panel/panel_drag_session.h"
#include "panel/panel_drop_target.h"
#include "panel/panel_grid_plan.h"
#include "panel/panel_owners.h"
#include "panel/panel_renaming.h"
#include "panel/panel_reorder_model.h"
#include "panel/panel_search_model.h"
#include "pictures/captured_image_provider.h"
#include "pictures/glyph_extractor.h"
#include "pictures/item_image_provider.h"
#include "platform/application.h"
#include "platform/code_signatures.h"
#include "platform/event_monitors.h"
#include "platform/file_system.h"
#include "platform/power_sources.h"
#include "platform/processes.h"
#include "platform/symbol_library.h"
#include "platform/windows.h"
#include "platform/workspace.h"
#include "runtime/geometry.h"
#include "runtime/handler_list.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "runtime/uuid.h"
#include "ui/key_press.h"
#include "ui/scroll_wheel_event.h"

namespace ombrix {

// What the panel shows: its cells, or the page that adds apps to it.
enum class PanelMode { items, addPicker };

// The phase of a scroll event, as the page swipes read it.
enum class PanelScrollPhase { began, changed, ended, cancelled, momentum, discrete };

class PanelAddModel;

class PanelViewModel : public std::enable_shared_from_this<PanelViewModel> {
public:
    // Where the panel sends the person in Settings.
    struct SettingsDestination {
        enum class Kind { changeIcon, settings, chooseApps, accessibility, installLocation };

        Kind kind = Kind::settings;
        // changeIcon only.
        std::string ownerID;
        std::string appName;

        static SettingsDestination changeIcon(std::string ownerID, std::string appName) {
            return {Kind::changeIcon, std::move(ownerID), std::move(appName)};
        }
        static SettingsDestination of(Kind kind) { return {kind, {}, {}}; }

        // The Settings tab the destination shows ("menuBarItems", "safety", "general"); none keeps the
        // tab last selected.
        std::optional<std::string> settingsTab() const;

        bool operator==(const SettingsDestination&) const = default;
    };

    // A request from the keyboard to open the context menu of a slot; a new id for every request, so
    // that two requests for one index still differ.
    struct ContextMenuRequest {
        int64_t index = 0;
        UUID id;
        bool operator==(const ContextMenuRequest&) const = default;
    };

    // A request to a cell view to take the VoiceOver focus; a new serial for every request.
    struct AccessibilityFocusRequest {
        MenuBarItemKey cellID;
        int64_t serial = 1;
        bool operator==(const AccessibilityFocusRequest&) const = default;
    };

    // Turns wheel clicks into page turns.
    struct PageSwipeTracker {
        double threshold = 30;
        // Wheel clicks closer than this (in seconds of event time) turn no further page.
        double wheelCooldown = 0.3;
        double travel = 0;
        bool hasTurned = false;
        std::optional<double> lastWheelTurn;
    };

    struct ScrollRequest {
        Point offset;
        int64_t serial = 1;
        bool animated = false;
        bool operator==(const ScrollRequest&) const = default;
    };

    // One hidden menu bar icon as the panel shows it.
    using Cell = PanelCell;

    // What an empty panel says.
    struct EmptyState {
        enum class Kind {
            noneRunning,        // the hidden apps show no icon now: `names`
            systemItemsAway,    // below macOS 27, only system items are hidden and none is here
            paused,             // hiding is paused: `reason` as a sentence, and `fix` when Settings has one
            nothingConfigured,  // nothing is chosen for the panel
        };
        Kind kind = Kind::nothingConfigured;
        std::vector<std::string> names;
        // systemItemsAway: the system item macOS removed from the bar after a move.
        std::optional<std::string> removed;
        std::string reason;
        std::optional<SettingsDestination> fix;

        bool operator==(const EmptyState&) const = default;
    };

    enum class OpenAction { primary, secondary };

    // How the opening of an icon ended.
    struct OpenOutcome {
        enum class Kind { opened, revealedForClick, cancelled, failed, openedAppInstead, cannotOpen };
        Kind kind = Kind::opened;
        // failed and cannotOpen: why; openedAppInstead: the app's name.
        std::string text;
    };

    // The icon opener's calls the panel makes; the application fills them in.
    class Opener {
    public:
        virtual ~Opener() = default;
        virtual Task<OpenOutcome> open(MenuBarItem item, OpenAction action, bool quiet) = 0;
        // The system item id of a macOS system item, else none.
        virtual std::optional<std::string> systemItemID(const MenuBarItem& item) const = 0;
        // A second tooltip line for an icon macOS does not draw.
        virtual std::optional<std::string> undrawnTooltip(const MenuBarItem& item) const = 0;
    };

    // Required unless marked otherwise.
    struct Services {
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<HidingController> hiding;
        std::shared_ptr<Preferences> preferences;
        // May be none: nothing opens and no cell has an undrawn note.
        std::shared_ptr<Opener> opener;
        // May be none: cells without a custom picture are drawn empty.
        std::shared_ptr<ItemImageProvider> images;
        // May be none: cells then draw no captured picture, bundle glyph or bar tone. When given, cells
        // show an icon's captured picture (else its bundle glyph, else the app's icon) and the panel
        // redraws as the pictures change.
        std::shared_ptr<CapturedImageProvider> capturedImages;
        std::shared_ptr<BarOrderMemory> barOrder;
        // May be none: custom pictures fall back to the app icon.
        std::shared_ptr<CustomIconRenderer> renderer;
        // The pictures of system item tiles; the program's one set, which the Panel tab shares.
        std::shared_ptr<SystemItemTile::Pictures> tilePictures;
        // Owner names without a cell, for a reorder; the program's one cache, which the Settings tabs
        // share.
        std::shared_ptr<PanelOwners::AppInfoCache> appInfos;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Application> application;
        std::shared_ptr<Processes> processes;
        // May be none: system items show their app's icon instead of a tile.
        std::shared_ptr<const SymbolLibrary> symbols;
        // Built by the environment after the panel; none until then (no dots, no macOS 27 system items,
        // no stand-in items).
        std::shared_ptr<NotificationMonitor> notifications;
        std::shared_ptr<SystemItemLedgerStore> systemItems;
        std::shared_ptr<RunningAppsMonitor> running;
        std::string ownBundleID = "com.velmorn.ombrix";
        // VoiceOver's state, for the search; may be none (off).
        std::shared_ptr<Appearance> appearance;
        // VoiceOver announcements; may be none.
        std::shared_ptr<Announcements> announcements;
        // Makes the panel's inline rename, handed the new model; may be empty (no rename ever runs).
        std::function<std::shared_ptr<PanelRenaming>(std::weak_ptr<PanelViewModel>)> makeRename;
        // Makes hiding one of the privacy guard's clients, or not; may be empty.
        std::function<void(bool active)> setPrivacyClient;
        // Forgets that the icons of a bundle identifier (lower-cased) were proven undrawn, so that the
        // person's next try from the context menu opens them afresh; may be empty.
        std::function<void(const std::string&)> forgetUndrawn;
        // Check that an installed app the curated owner table opens instead is genuine and lies in the
        // Applications folder; either may be none (no copy counts, and "Open" beeps for such an owner).
        std::shared_ptr<CodeSignatures> codeSignatures;
        std::shared_ptr<FileSystem> fileSystem;
        // The Mac's power sources, for the battery's settings title; may be none (no battery).
        std::shared_ptr<PowerSources> powerSources;
        // The event under way, which tells the add picker a key from a click; may be none (a click).
        std::shared_ptr<Windows> windows;
        // Pixels per point of the pictures drawn here.
        double scale = 2;
        // Where the menu bars are, for drops on them; may be none (no point is over a menu bar).
        std::shared_ptr<const ScreenGeometry> geometry;
        // What a cell drag follows the pointer with; may be none (a drag then ends only by a cancel).
        std::shared_ptr<EventMonitors> eventMonitors;
        // Makes the floating picture of a dragged cell; may be empty (a drag shows no picture).
        PanelDragSession::MakePicture makeDragPicture;
    };

    // The band above the cells.
    static constexpr double kBandHeight = PanelGridPlan::kSearchBand;
    // An empty panel asks for this size.
    static constexpr Size kEmptySize{220, 120};
    // The add picker shows between 1 and this many rows.
    static constexpr int64_t kMaxPickerRows = 8;
    static constexpr double kPickerHeader = 28;
    static constexpr double kRenameMinimumWidth = 240;
    static constexpr const char* kMainID = "main";

    // Main thread, runtime installed. Builds the model and rebuilds it once.
    static std::shared_ptr<PanelViewModel> make(Services services, OSVersionFlags flags,
                                                std::string ombrixID = kMainID);
    ~PanelViewModel();
    PanelViewModel(const PanelViewModel&) = delete;
    PanelViewModel& operator=(const PanelViewModel&) = delete;

    // ---- observed values
    // The visible cells, content and all: a reader is told of any change to any of them.
    const std::vector<Cell>& cells() const { return cells_.get(); }
    // The visible cells as the views observe them (see the header's note on observation).
    const std::vector<ObservedPanelCell>& observedCells() const { return observedCells_.get(); }
    // How many cells are visible; a reader is told only when that number changes.
    int64_t cellCount() const { return static_cast<int64_t>(observedCells_.get().size()); }
    const std::vector<Cell>& orderedCells() const { return orderedCells_.get(); }
    const std::optional<int64_t>& focusedIndex() const { return focusedIndex_.get(); }
    const std::optional<ContextMenuRequest>& contextMenuRequest() const { return contextMenuRequest_.get(); }
    bool isContextMenuOpen() const { return isContextMenuOpen_.get(); }
    bool canChooseApps() const { return canChooseApps_.get(); }
    const PanelConfig& config() const { return config_.get(); }
    // The tint of the cells' notification dots (none: the system colour); a cell reads this rather than
    // the whole configuration, so that a change to one app's settings re-renders that app's cells alone.
    const std::optional<RGBAColor>& dotColor() const { return dotColor_.get(); }
    bool showsAddCell() const { return showsAddCell_.get(); }
    const PanelGridPlan& plan() const { return plan_.get(); }
    int64_t currentPage() const { return currentPage_.get(); }
    PanelMode mode() const { return mode_.get(); }
    const std::optional<ScrollRequest>& scrollRequest() const { return scrollRequest_.get(); }
    int64_t showCount() const { return showCount_.get(); }
    const std::optional<AccessibilityFocusRequest>& accessibilityFocusRequest() const {
        return accessibilityFocusRequest_.get();
    }

    // ---- sub-models
    PanelSearchModel& search() { return *search_; }
    const PanelSearchModel& search() const { return *search_; }
    // None when the application gave the panel no rename.
    PanelRenaming* rename() const { return rename_.get(); }
    PanelReorderModel& reorder() { return *reorder_; }
    const PanelReorderModel& reorder() const { return *reorder_; }
    PanelAddModel& add() { return *add_; }
    const PanelAddModel& add() const { return *add_; }
    // A cell is being dragged.
    bool isDragging() const;

    // ---- plain values
    const std::string& ombrixID() const { return ombrixID_; }
    bool isReadOnly() const { return isReadOnly_; }
    bool showsSampleDot() const { return showsSampleDot_; }
    bool animatesPageTurn() const { return animatesPageTurn_; }
    const std::optional<Size>& availableSize() const { return availableSize_; }
    int64_t observationGeneration() const { return observationGeneration_; }
    const std::optional<Size>& lastReportedSize() const { return lastReportedSize_; }
    const std::optional<Instant>& contextMenuClosedAt() const { return contextMenuClosedAt_; }
    Point scrollOffset() const { return scrollOffset_; }
    const std::optional<Point>& openingScroll() const { return openingScroll_; }
    // The grid view takes the opening's scroll once.
    void clearOpeningScroll() { openingScroll_.reset(); }
    const PageSwipeTracker& pageSwipe() const { return pageSwipe_; }

    // A preview: never opens icons, never asks for a context menu, never changes the preferences.
    void setReadOnly(bool readOnly) { isReadOnly_ = readOnly; }
    void setShowsSampleDot(bool shows) { showsSampleDot_ = shows; }
    void setAvailableSize(std::optional<Size> size) { availableSize_ = size; }
    void setCanChooseApps(bool can);
    void setContextMenuRequest(std::optional<ContextMenuRequest> request);

    // ---- rebuild
    void rebuild();
    void applyVisibleCells();
    void setMode(PanelMode mode);
    void setFocusedIndex(std::optional<int64_t> index);

    // ---- opening
    // Opens the icon of the visible cell at `index`; nothing in a read-only model or outside the cells.
    void open(int64_t index, OpenAction action);
    // The same for a cell's item, as the cells call it.
    void openItem(const MenuBarItem& item, OpenAction action);
    // The context menu's open: closes the panel, forgets that the owner's icons were proven undrawn (the
    // person tries again), and opens after `delay`, once the menu has gone.
    void openItemFromMenu(const MenuBarItem& item, OpenAction action, Duration delay);
    // The app bundle of the item's owner: the enclosing app's, else its own; none when neither is known.
    static std::optional<std::string> appBundleURL(const MenuBarItem& item);

    // ---- scrolling
    void setScrollRequest(std::optional<ScrollRequest> request);
    void requestScroll(Point offset, bool animated);
    // The offset the views report as the person scrolls.
    void setScrollOffset(Point offset);
    // A horizontally scrolling plan's page follows the offset.
    void syncPageToScrollOffset();
    // An animated scroll by a distance; quick steps add up from the last target.
    void scrollBy(double dx, double dy);
    // One step of scrolling or paging toward an edge during a cell drag.
    void autoScroll(PanelDropTarget::Edge edge);

    // ---- drops
    // What the panel's geometry says of a screen point while a cell drag moves.
    PanelDropLocation dropLocation(Point screenPoint) const;
    // The panel window's frame on screen while it shows; the coordinator provides it.
    void setPanelFrameOnScreen(std::function<std::optional<Rect>()> frame) {
        panelFrameOnScreen_ = std::move(frame);
    }

    // ---- keyboard and wheel
    // True when the key was handled here and goes no further.
    bool handleKeyDown(const ui::KeyPress& press);
    bool handleScrollWheel(const ui::ScrollWheelEvent& event);
    static PanelScrollPhase scrollPhase(const ui::ScrollWheelEvent& event);
    // Prepares every opening: the focus (slot 0 from the keyboard, none for a click, or the first cell
    // of `ownerToFocus`), the page and the scroll.
    void panelWillShow(bool fromKeyboard, const std::optional<std::string>& ownerToFocus = std::nullopt);
    void moveFocus(PanelFocusMove move);
    void moveFocusedOwner(bool later);
    // Return, Enter and Space.
    void activateFocus(uint64_t modifiers, bool isReturn);
    // The keyboard asks for the context menu of the slot at `index`: the cell's view takes the request.
    void requestContextMenu(int64_t index);
    // A cell's context menu is open, or closed less than 0.4 s ago.
    bool isContextMenuActive() const;
    void setAccessibilityFocusRequest(std::optional<AccessibilityFocusRequest> request);
    // Shows the cell's page and focuses it.
    void focusCell(int64_t index);
    // The add picker, entered and left (the add model's).
    void showPicker();
    void leavePicker();

    // ---- empty states and size
    std::optional<EmptyState> emptyState() const;
    Size preferredSize() const;
    // The add picker's size: between 1 and 8 rows of `candidates`, and the Choose Apps row.
    static Size pickerSize(const PanelListMetrics& metrics, int64_t candidates, bool canChooseApps);
    // The sentence form of a text: its first character upper-cased in the way of the language the texts
    // are shown in, and a period at the end unless it ends in ".", "!", "?" or "…".
    static std::string sentence(const std::string& text);

    // ---- pages
    void showPage(int64_t page, bool animated);
    void showFocusedPage();

    // ---- owner actions
    void alwaysShow(const std::string& ownerID);
    void changeIcon(const Cell& cell);
    void excludeFromPanel(const std::string& ownerID);
    bool showsNotifications(const std::string& ownerID) const;
    void openApp(const Cell& cell);
    void showInFinder(const Cell& cell);
    // A cell's context menu opened or closed: `isContextMenuOpen` follows, and a close is stamped.
    void contextMenuDidOpen();
    void contextMenuDidClose();
    // Asks the owner to close the panel.
    void requestClose();
    // Hiding is paused for a reason that resuming ends, so an empty panel may offer it.
    bool offersResume() const;
    // The person resumes hiding from the panel: below macOS 27 the panel closes first (the divider moves
    // the icons under it), then hiding resumes and the panel rebuilds. Nothing in a read-only model.
    void resume();
    // The system beep, for an action that cannot be carried out.
    void beep() const;
    // Closes the panel and sends the person to Settings; the beep when nobody opens Settings. Nothing in
    // a read-only model.
    void openSettings(SettingsDestination destination);
    // Closes the panel and opens a system item's System Settings pane. Nothing in a read-only model.
    void openItemSettings(const std::string& ownerID);
    // Turns the owner's notification signs on (the global setting applies) or off. Nothing in a
    // read-only model.
    void setShowsNotifications(const std::string& ownerID, bool shows);
    // Asks the app whose item this is to quit, or forces it; the beep when it refused, is gone, or its
    // process id now belongs to another app. Nothing in a read-only model.
    void quit(const MenuBarItem& item, bool force);
    // The Mac has a built-in battery (read once by this model).
    bool hasInternalBattery() const;
    // The system shows scroll bars always (legacy scrollers), so a scrolling list shows none of its own.
    bool usesLegacyScrollers() const;
    // The cell size of the layout this panel's group uses.
    PanelCellSize cellSizeInForce() const { return layoutInForce(config_.peek()).cellSize; }
    void consumeContextMenuRequest(const ContextMenuRequest& request);
    std::vector<std::string> entryOrder(const std::vector<std::string>& visibleOrder) const;

    // ---- picture sizes
    // The point sizes of a layout: the widest a picture may be, the size pictures are asked for (and
    // the tallest they may be), the most they may grow, and the other style's size for the warm-up.
    struct PointSizes {
        double widthBudget = 0;
        double iconSize = 0;
        double scaleCap = 1;
        double warmUpSize = 0;
    };
    static PointSizes pointSizes(const LayoutChoice& layout);
    // A picture of `natural` size fitted into both budgets and grown by at most `cap`; a picture
    // without a usable size gets a square of the smaller budget.
    static Size fittedSize(Size natural, const PointSizes& sizes, double cap);

    // ---- cell inputs
    PanelPictureRules::Input pictureInput(const MenuBarItem& item,
                                          const std::optional<IconChoice>& icon) const;
    // The item that stands for a macOS system item on macOS 27; none when its process does not run.
    std::optional<MenuBarItem> systemItemStandIn(const SystemItemUnits::Unit& unit,
                                                 const std::vector<MenuBarItem>& items) const;

    // ---- what the model asks of its owner
    [[nodiscard]] Subscription addCloseRequestObserver(std::function<void()> observer,
                                                       Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addOpenSettingsObserver(std::function<void(SettingsDestination)> observer,
                                                       Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addOpenFailedObserver(std::function<void(std::string)> observer,
                                                     Executor executor = Executor::mainLoop());
    // The text, and whether the app itself was opened instead.
    [[nodiscard]] Subscription addUndrawnOpenObserver(std::function<void(std::string, bool)> observer,
                                                      Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addPreferredSizeObserver(std::function<void(Size)> observer,
                                                        Executor executor = Executor::mainLoop());

private:
    // What one rebuild gathered before making cells (its steps 3 to 9).
    struct Gathered {
        PointSizes sizes;
        std::set<std::string> hiddenOwners;
        bool hidingActive = false;
        pid_t ownPID = 0;
        const NotificationMonitor* notifications = nullptr;
        bool showsCellDots = true;
        std::set<std::string> ownersWithDotsOff;  // lower-cased
        PanelIconSource iconSource = PanelIconSource::menuBarIcon;
        const MenuBarSnapshot* snapshot = nullptr;
        std::map<std::string, std::string> systemItemKeys;
        std::vector<MenuBarItem> items;
        const PanelConfig* config = nullptr;
    };

    PanelViewModel(Services services, OSVersionFlags flags, std::string ombrixID);

    LayoutChoice layoutInForce(const PanelConfig& config) const;
    std::map<std::string, std::string> systemItemKeys(const MenuBarSnapshot& snapshot) const;
    Gathered gather(const PointSizes& sizes) const;
    std::set<std::string> hiddenOwners() const;
    bool isAlive(pid_t pid) const;
    std::vector<Cell> makeAppAndSystemCells(const Gathered& gathered,
                                            std::vector<PanelPicture>& custom) const;
    std::optional<Cell> makeAppCell(const MenuBarItem& item, const Gathered& gathered,
                                    std::vector<PanelPicture>& custom) const;
    Cell makeSystemCell(const MenuBarItem& item, const std::string& systemID, const Gathered& gathered) const;
    // macOS 27's hidden system items, in ledger order.
    std::vector<Cell> makeCells(const Gathered& gathered) const;
    // The picture of a system item: its captured picture when allowed, else its tile, else the app icon.
    void fillSystemPicture(Cell& cell, const std::string& systemID, const Gathered& gathered) const;
    // `picturedByGlyph`: the cell's picture is its captured glyph, which may already show the badge.
    void markNotifications(Cell& cell, bool picturedByGlyph, const Gathered& gathered) const;
    struct DrawnPicture {
        Image image;
        bool isTemplate = false;
        bool isFallbackIcon = false;
    };
    DrawnPicture cellImage(const PanelPicture& picture, const MenuBarItem& item, double pointSize) const;
    // The item's captured picture, else its bundle glyph (a template), else its app's icon.
    DrawnPicture capturedPicture(const MenuBarItem& item, double pointSize) const;
    // Stores the visible cells, each into the observed cell of its key, so unchanged cells notify nobody.
    void publishCells(std::vector<Cell> visible);
    void observeInputs();
    // Reads exactly the inputs a rebuild depends on, for the observation to record.
    void readInputs() const;
    void warmUpPictures(std::vector<PanelPicture> pictures, double pointSize);
    static Task<void> warmUp(std::weak_ptr<PanelViewModel> weak, std::vector<PanelPicture> pictures,
                             double pointSize);
    static Task<void> openInsteadApp(std::weak_ptr<PanelViewModel> weak, CuratedOwners::OpensInstead app);
    static Task<void> runOpen(std::weak_ptr<PanelViewModel> weak, std::shared_ptr<Opener> opener,
                              std::shared_ptr<Workspace> workspace, std::shared_ptr<Application> application,
                              MenuBarItem item, OpenAction action, Duration delay);
    int64_t slotCount() const;
    bool isFocusOnSlot() const;
    // The cell's app bundle; none, after the beep, when it is not known.
    std::optional<std::string> bundleOrBeep(const Cell& cell) const;

    Services services_;
    // The picture provider when it holds captured pictures; none otherwise.
    const std::shared_ptr<CapturedImageProvider> capturedImages_;
    const OSVersionFlags flags_;
    const std::string ombrixID_;
    // Whether the Mac has a battery, read once for the battery's settings title.
    mutable SystemItemUI::InternalBattery internalBattery_;

    Observable<std::vector<Cell>> cells_;
    Observable<std::vector<ObservedPanelCell>> observedCells_;
    Observable<std::optional<int64_t>> focusedIndex_;
    Observable<std::optional<ContextMenuRequest>> contextMenuRequest_;
    Observable<bool> isContextMenuOpen_{false};
    Observable<bool> canChooseApps_{false};
    bool showsSampleDot_ = false;
    bool isReadOnly_ = false;
    Observable<PanelConfig> config_;
    Observable<std::optional<RGBAColor>> dotColor_;
    Observable<std::vector<Cell>> orderedCells_;
    Observable<bool> showsAddCell_{false};
    Observable<PanelGridPlan> plan_;
    Observable<int64_t> currentPage_{0};
    Observable<PanelMode> mode_{PanelMode::items};
    std::optional<Size> availableSize_;
    Observable<std::optional<ScrollRequest>> scrollRequest_;
    bool animatesPageTurn_ = false;
    Observable<int64_t> showCount_{0};
    Observable<std::optional<AccessibilityFocusRequest>> accessibilityFocusRequest_;
    Point scrollOffset_;
    std::optional<Point> openingScroll_;
    PageSwipeTracker pageSwipe_;
    std::unique_ptr<PanelSearchModel> search_;
    std::shared_ptr<PanelRenaming> rename_;
    std::shared_ptr<PanelReorderModel> reorder_;
    std::function<std::optional<Rect>()> panelFrameOnScreen_;
    std::unique_ptr<PanelAddModel> add_;

    HandlerList<void()> closeRequests_;
    HandlerList<void(SettingsDestination)> openSettings_;
    HandlerList<void(std::string)> openFailures_;
    HandlerList<void(std::string, bool)> undrawnOpens_;
    HandlerList<void(Size)> preferredSizes_;

    int64_t observationGeneration_ = 0;
    Subscription inputObservation_;
    std::optional<Size> lastReportedSize_;
    std::optional<Instant> contextMenuClosedAt_;
    TaskHandle warmUp_;
    std::optional<std::pair<Point, Instant>> pendingScroll_;
};

}  // namespace ombrix
