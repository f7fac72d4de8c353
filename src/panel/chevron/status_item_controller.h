// StatusItemController: the chevron, the program's own visible status item. It owns the status item,
// its button, the dot and proxy views over the button and the chevron menu, and routes every click
// between the chevron and the panel.
//
// Made once at launch, before the environment exists, on the main thread, and kept for the life of the
// process; `connect` attaches it to the environment once that has started. Until then, and for every
// part of the environment that is absent (no coordinator, no notification monitor, no hiding
// controller), the actions that need it do nothing or take their stated fallback: a click opens no
// panel, and the menu says "Hiding is not available".
//
// Everything runs on the main thread. Timed work (the highlight hold, the green flash, the deferred
// length, the menu's clean-up) runs in main-thread tasks or timers that hold the controller weakly and
// stop when it is gone or they are cancelled. The menu is asynchronous here: what happens once it
// closes runs from its delegate's did-close.
//
// It writes the three process-wide values of the chevron: the status item
// (in the program context's own status items), the proxies' width and whether a length change is pending.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "notifications/notification_monitor.h"
#include "panel/chevron/chevron_badge_view.h"
#include "panel/chevron/chevron_count_image.h"
#include "panel/chevron/chevron_hiding.h"
#include "panel/chevron/chevron_overlay_host.h"
#include "panel/chevron/chevron_proxy.h"
#include "panel/chevron/chevron_proxy_view.h"
#include "panel/panel_coordinator.h"
#include "panel/panel_view_model.h"
#include "platform/platform.h"
#include "render/text_measurer.h"
#include "runtime/clock.h"
#include "runtime/main_loop.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

// What the chevron uses of the process before the environment exists.
struct ChevronServices {
    // Shows Settings on a tab ("general", "menuBarItems", "safety"); none keeps the last tab.
    std::function<void(std::optional<std::string> tab)> showSettings;
    // Releases the shared hiding mechanism for the person ("Show All Icons" without an environment).
    std::function<void()> releaseSharedMechanism;
    // The updater: whether one exists, the version of a found update, and its own check.
    std::function<bool()> hasUpdater;
    std::function<std::optional<std::string>()> pendingVersion;
    std::function<void()> checkForUpdates;
    // None: the Qt measurer.
    const render::TextMeasurer* measurer = nullptr;
};

// What `connect` attaches: the parts of the environment the chevron uses. Any may be absent.
struct ChevronEnvironment {
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<ChevronHiding> hiding;
    std::shared_ptr<PanelCoordinator> panel;
    std::shared_ptr<NotificationMonitor> notifications;
    // Ends any opening of an icon in progress.
    std::function<void()> cancelOpening;
    // The app icon of an owner (never none).
    std::function<std::optional<Image>(const std::string& ownerID)> appIcon;
};

class StatusItemController final : public ProxyHost,
                                   public MenuDelegate,
                                   public ExpandedInterfaceDelegate,
                                   public std::enable_shared_from_this<StatusItemController> {
public:
    static constexpr const char* kAutosaveName = "OmbrixChevron";
    static constexpr const char* kPreferredPositionKey = "NSStatusItem Preferred Position OmbrixChevron";
    static constexpr double kDefaultPreferredPosition = 200.0;
    static constexpr const char* kFeedbackURL = "https://feedback.velmorn.com/ombrix";
    static constexpr Duration kClosedByChevronWindow = seconds(0.5);
    static constexpr Duration kRecentMouseDown = seconds(0.3);
    static constexpr Duration kHighlightPoll = milliseconds(16);
    static constexpr Duration kHighlightHoldLimit = seconds(2);
    static constexpr Duration kMenuDetachDelay = seconds(0.5);
    static constexpr Duration kLengthPoll = seconds(0.25);
    static constexpr Duration kFlashDuration = seconds(3.0);
    static constexpr Duration kBreathPeriod = seconds(0.5);
    static constexpr int kBreathCycles = 3;
    static constexpr double kAppIconSide = 20;
    static constexpr size_t kShortDetailLength = 140;

    // `program` is the running program's context, where the chevron records its status item.
    static std::shared_ptr<StatusItemController> make(const Platform& platform, OSVersionFlags flags,
                                                      std::shared_ptr<ProgramContext> program,
                                                      ChevronServices services = {});
    ~StatusItemController() override;
    StatusItemController(const StatusItemController&) = delete;
    StatusItemController& operator=(const StatusItemController&) = delete;

    // The chevron is made before the object graph (the graph's revealer shows its proxies beside it), so
    // the graph's parts reach it here, after construction: the one interface this side defines for them
    // (`ChevronEnvironment`), set once. A second call changes nothing.
    void connect(ChevronEnvironment environment);

    // The picture for a symbol, closed or open (a free operation: Settings previews draw with it).
    static std::optional<ChevronPicture> symbolImages(MenuBarSymbol symbol, bool open,
                                                      const Platform& platform);
    // The first sentence of a pause detail, cut to 140 characters as the person sees them.
    static std::string shortDetail(const std::string& detail);

    // ---- ProxyHost
    std::shared_ptr<StatusItem> statusItem() const override { return statusItem_; }
    void setProxies(std::vector<ChevronProxy> proxies) override;
    std::optional<Rect> proxyScreenFrame(const std::string& key) const override;

    // ---- MenuDelegate
    void menuNeedsUpdate(Menu& menu) override;
    void menuWillOpen(Menu& menu) override;
    void menuDidClose(Menu& menu) override;

    // ---- ExpandedInterfaceDelegate (macOS 27)
    void didBeginExpandedInterfaceSession(std::shared_ptr<ExpandedInterfaceSession> session) override;
    void didEndExpandedInterfaceSession(bool animated) override;

    // ---- The menu's actions
    void fixPause();
    void togglePause();
    void toggleReactions();
    void showAll();
    void chooseApps();
    void showSettings();
    void checkForUpdates();
    void sendFeedback();

    // ---- For the panel shortcut, the app and tests
    StatusBarButton* button() const { return statusItem_ ? statusItem_->button() : nullptr; }
    bool usesExpandedInterface() const { return usesExpandedInterface_; }
    bool isConnected() const { return connected_; }
    bool isMenuPending() const { return isMenuPending_; }
    bool isMenuOpen() const { return isMenuOpen_; }
    const std::shared_ptr<Menu>& menu() const { return menu_; }
    const std::optional<PanelViewModel::SettingsDestination>& fixDestination() const {
        return fixDestination_;
    }
    const ChevronBadge& shownBadge() const { return shownBadge_; }
    const std::optional<RGBAColor>& shownTint() const { return shownTint_; }
    bool isFlashing() const { return isFlashing_; }
    bool hasFixedLength() const { return hasFixedLength_; }
    const std::vector<ChevronProxy>& requestedProxies() const { return requestedProxies_; }
    ChevronBadgeView& badgeView() const { return *badgeView_; }
    ChevronProxyView& proxyView() const { return *proxyView_; }
    bool hasSession() const { return session_ != nullptr; }
    // The menu's variable items.
    const std::shared_ptr<MenuItem>& stateItem() const { return stateItem_; }
    const std::shared_ptr<MenuItem>& detailItem() const { return detailItem_; }
    const std::shared_ptr<MenuItem>& fixItem() const { return fixItem_; }
    const std::shared_ptr<MenuItem>& pauseItem() const { return pauseItem_; }
    const std::shared_ptr<MenuItem>& updateItem() const { return updateItem_; }
    const std::shared_ptr<MenuItem>& reactionsItem() const { return reactionsItem_; }
    std::string tooltipText() const;
    std::optional<std::string> notificationNamesLine() const;

private:
    StatusItemController(const Platform& platform, OSVersionFlags flags,
                         std::shared_ptr<ProgramContext> program, ChevronServices services);
    void construct();

    // Construction and pictures.
    void registerDefaultPosition();
    MenuBarSymbol currentSymbol() const;
    void remakeSymbolPictures(MenuBarSymbol symbol);
    void setButtonPicture(const std::optional<ChevronPicture>& picture);

    // Connect and the observed refreshes.
    void refreshDimming();
    void refreshSymbol();
    void refreshBadge();
    void playAttention();
    void panelVisibilityChanged(bool open);
    static Task<void> holdHighlight(std::weak_ptr<StatusItemController> weak, Instant start);

    // Clicks.
    std::optional<Event> handleMouseDown(const Event& event);
    void handleChevronClick();
    bool isRealClick() const;
    bool isSecondaryClick() const;
    bool closedByChevronJustNow() const;
    bool isPanelOpen() const;
    void closePanel(OverflowPanelController::CloseReason reason);
    void openPanel(bool byKeyboard, std::optional<std::string> focusOwner = std::nullopt);
    void requestMenu();
    void endExpandedSession();
    Instant now() const;

    // The menu.
    void buildMenu();
    void refreshMenu();
    void refreshUpdateItem();
    void showMenu();
    void detachMenuIfClosed();

    // Badges.
    void applyBadge(const ChevronBadge& badge, const std::optional<RGBAColor>& tint, bool replacesChevron);
    std::optional<ChevronPicture> buttonImage(std::optional<bool> open) const;
    std::optional<ChevronPicture> composedImage(bool open) const;
    std::optional<ChevronPicture> appIconImage(const std::string& ownerID);
    void markViewsNeedDisplay();
    static Task<void> endFlash(std::weak_ptr<StatusItemController> weak);

    // Proxies and length.
    void refreshLength();
    void deferLength();
    static Task<void> waitForApplyEnd(std::weak_ptr<StatusItemController> weak);
    bool hidingIsApplying() const;
    bool usesSeparatorMechanism() const { return flags_.usesSeparatorMechanism(); }

    Platform platform_;
    OSVersionFlags flags_;
    std::shared_ptr<ProgramContext> program_;
    ChevronServices services_;
    const render::TextMeasurer* measurer_ = nullptr;

    std::shared_ptr<StatusItem> statusItem_;
    std::weak_ptr<PanelCoordinator> panel_;
    ChevronEnvironment environment_;
    bool connected_ = false;
    bool usesExpandedInterface_ = false;
    std::shared_ptr<ExpandedInterfaceSession> session_;
    std::optional<Subscription> mouseMonitor_;
    std::optional<Instant> lastChevronMouseDown_;
    std::optional<Instant> lastChevronSecondaryDown_;
    bool isMenuPending_ = false;
    bool endsSessionAfterMenu_ = false;
    std::optional<TaskHandle> highlightTask_;
    std::optional<ChevronPicture> closedImage_;
    std::optional<ChevronPicture> openImage_;
    std::shared_ptr<ChevronBadgeView> badgeView_;
    std::shared_ptr<ChevronProxyView> proxyView_;
    std::shared_ptr<ChevronOverlayHost> proxyHost_;
    std::shared_ptr<ChevronOverlayHost> badgeHost_;
    std::vector<ChevronProxy> requestedProxies_;
    std::optional<TaskHandle> lengthTask_;
    bool hasFixedLength_ = false;
    std::optional<ChevronPicture> countImage_;
    std::optional<ChevronPicture> iconImage_;
    std::optional<std::pair<std::string, ChevronPicture>> iconCache_;
    ChevronBadge shownBadge_;
    std::optional<RGBAColor> shownTint_;
    bool isFlashing_ = false;
    std::optional<TaskHandle> flashTask_;
    std::vector<std::string> notifiedNames_;
    std::shared_ptr<Menu> menu_;
    bool isMenuOpen_ = false;
    std::shared_ptr<MenuItem> stateItem_;
    std::shared_ptr<MenuItem> detailItem_;
    std::shared_ptr<MenuItem> fixItem_;
    std::shared_ptr<MenuItem> pauseItem_;
    std::shared_ptr<MenuItem> updateItem_;
    std::shared_ptr<MenuItem> reactionsItem_;
    std::optional<PanelViewModel::SettingsDestination> fixDestination_;

    std::vector<Subscription> refreshes_;
    Subscription panelVisibility_;
    TimerHandle menuTimer_;
    TimerHandle detachTimer_;
};

}  // namespace ombrix
