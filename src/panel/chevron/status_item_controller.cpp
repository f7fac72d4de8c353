// The chevron's construction, pictures, connection, panel visibility and click routing.
#include "panel/chevron/status_item_controller.h"

#include "config/stored_enum.h"
#include "panel/chevron/chevron_pictures.h"
#include "render/qt_text_measurer.h"
#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/string_catalog.h"

namespace ombrix {

namespace {

constexpr uint64_t kLeftButtonBit = 1;
constexpr uint64_t kRightButtonBit = 2;
// The pointer still counts as over the chevron this close outside its window.
constexpr double kPointerSlop = 1;

}  // namespace

std::shared_ptr<StatusItemController> StatusItemController::make(const Platform& platform,
                                                                 OSVersionFlags flags,
                                                                 std::shared_ptr<ProgramContext> program,
                                                                 ChevronServices services) {
    std::shared_ptr<StatusItemController> controller(
        new StatusItemController(platform, flags, std::move(program), std::move(services)));
    controller->construct();
    return controller;
}

StatusItemController::StatusItemController(const Platform& platform, OSVersionFlags flags,
                                           std::shared_ptr<ProgramContext> program, ChevronServices services)
    : platform_(platform), flags_(flags), program_(std::move(program)), services_(std::move(services)) {
    measurer_ = services_.measurer ? services_.measurer : &render::QtTextMeasurer::shared();
}

StatusItemController::~StatusItemController() {
    for (std::optional<TaskHandle>* task : {&highlightTask_, &lengthTask_, &flashTask_}) {
        if (*task) {
            (*task)->cancel();
        }
    }
    menuTimer_.cancel();
    detachTimer_.cancel();
}

Instant StatusItemController::now() const {
    return Runtime::current().clock().now();
}

std::optional<ChevronPicture> StatusItemController::symbolImages(MenuBarSymbol symbol, bool open,
                                                                 const Platform& platform) {
    if (!platform.symbols || !platform.bundles) {
        return std::nullopt;
    }
    return ChevronPictures::symbolImages(symbol, open, *platform.symbols, *platform.bundles);
}

void StatusItemController::construct() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // 1. The chevron's default place in the bar, before its item exists.
    registerDefaultPosition();
    // 2. The views and the menu the item shows.
    badgeView_ = std::make_shared<ChevronBadgeView>();
    proxyView_ = std::make_shared<ChevronProxyView>();
    menu_ = Menu::make();
    // 3. The status item itself, known to the program as its chevron.
    statusItem_ =
        platform_.statusBar ? platform_.statusBar->statusItem(StatusItem::kVariableLength) : nullptr;
    program_->ownStatusItems().setChevronItem(statusItem_);
    // 4. The symbol pictures for the current symbol.
    remakeSymbolPictures(currentSymbol());
    // 5. The expanded interface where macOS offers it and the divider does not hide.
    usesExpandedInterface_ =
        !usesSeparatorMechanism() && statusItem_ && statusItem_->respondsToExpandedInterface();
    // 6. macOS remembers the item's place under this name.
    if (statusItem_) {
        statusItem_->setAutosaveName(kAutosaveName);
    }
    // 7. The button: its picture, tooltip, accessibility and actions.
    if (StatusBarButton* b = button()) {
        setButtonPicture(composedImage(false));
        b->setToolTip(localized("Show hidden icons"));
        b->setAccessibilityLabel(localized("Ombrix — hidden menu bar items"));
        std::weak_ptr<StatusItemController> weak = weak_from_this();
        // The proxies first, so that the dot is drawn over them. A press beside the live proxies is the
        // button's.
        proxyHost_ = ChevronOverlayHost::make(proxyView_, b->makeOverlay(), [weak] {
            if (auto self = weak.lock(); self && !self->usesExpandedInterface_) {
                self->handleChevronClick();
            }
        });
        badgeHost_ = ChevronOverlayHost::make(badgeView_, b->makeOverlay());
        proxyView_->setButton(b);
        proxyView_->setHost(proxyHost_);
        badgeView_->setButton(b);
        badgeView_->setHost(badgeHost_);
    }
    // 8. The menu of a right click.
    buildMenu();
    // 9. Clicks reach the controller through the expanded interface where it is used, else the button.
    std::weak_ptr<StatusItemController> weak = weak_from_this();
    if (usesExpandedInterface_) {
        statusItem_->setExpandedInterfaceDelegate(
            std::weak_ptr<ExpandedInterfaceDelegate>(shared_from_this()));
        if (StatusBarButton* b = button()) {
            b->setAction({});
        }
    } else if (StatusBarButton* b = button()) {
        b->setAction([weak] {
            if (auto self = weak.lock()) {
                self->handleChevronClick();
            }
        });
    }
    // 10. Mouse downs in the program's own windows, for telling a chevron click from a click elsewhere.
    if (platform_.eventMonitors) {
        mouseMonitor_ = platform_.eventMonitors->addLocalMonitor(
            kMouseDownEvents, [weak](const Event& event) -> std::optional<Event> {
                if (auto self = weak.lock()) {
                    return self->handleMouseDown(event);
                }
                return event;
            });
    }
}

void StatusItemController::registerDefaultPosition() {
    // AppKit keeps the item's place under this key; a first launch puts the chevron near the right end.
    const std::shared_ptr<UserDefaults>& defaults = platform_.standardDefaults;
    if (defaults && !defaults->object(kPreferredPositionKey)) {
        defaults->set(kPreferredPositionKey, PropertyListValue(kDefaultPreferredPosition));
    }
}

MenuBarSymbol StatusItemController::currentSymbol() const {
    if (environment_.preferences) {
        return environment_.preferences->menuBarSymbol();
    }
    // Before the environment, the stored choice as the preferences read it.
    std::optional<std::string> stored =
        platform_.standardDefaults ? platform_.standardDefaults->string(Preferences::kMenuBarSymbolKey)
                                   : std::nullopt;
    std::optional<MenuBarSymbol> symbol = stored ? caseNamed<MenuBarSymbol>(*stored) : std::nullopt;
    return symbol.value_or(MenuBarSymbol::stacked);
}

void StatusItemController::remakeSymbolPictures(MenuBarSymbol symbol) {
    closedImage_ = symbolImages(symbol, false, platform_);
    openImage_ = symbolImages(symbol, true, platform_);
}

void StatusItemController::setButtonPicture(const std::optional<ChevronPicture>& picture) {
    StatusBarButton* b = button();
    if (!b) {
        return;
    }
    if (picture) {
        b->setImageIsTemplate(picture->isTemplate);
        b->setImage(picture->image);
    } else {
        b->setImage(std::nullopt);
    }
}

// ---- Connect

void StatusItemController::connect(ChevronEnvironment environment) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (connected_) {
        return;
    }
    environment_ = std::move(environment);
    connected_ = true;
    std::weak_ptr<StatusItemController> weak = weak_from_this();
    // 1. The panel, and its visibility as it changes.
    panel_ = environment_.panel;
    if (environment_.panel) {
        panelVisibility_ = environment_.panel->addVisibilityObserver([weak](bool open) {
            if (auto self = weak.lock()) {
                self->panelVisibilityChanged(open);
            }
        });
    }
    // 2. Each loop observes only its own inputs; what a refresh does beyond reading them (the length,
    //    the app icon) runs outside the observation, so that it does not re-arm the loop.
    refreshes_.push_back(observeContinuously([weak] {
        if (auto self = weak.lock()) {
            self->refreshDimming();
        }
    }));
    refreshes_.push_back(observeContinuously(
        [weak] {
            if (auto self = weak.lock()) {
                (void)self->currentSymbol();
            }
        },
        [weak] {
            if (auto self = weak.lock()) {
                self->refreshSymbol();
            }
        }));
    refreshSymbol();
    if (environment_.notifications) {
        std::weak_ptr<NotificationMonitor> monitor = environment_.notifications;
        refreshes_.push_back(observeContinuously(
            [monitor] {
                if (auto m = monitor.lock()) {
                    (void)m->presentation();
                }
            },
            [weak] {
                if (auto self = weak.lock()) {
                    self->refreshBadge();
                }
            }));
        refreshBadge();
    }
    // 3. New notifications draw the person's attention to the chevron.
    if (environment_.notifications) {
        std::weak_ptr<NotificationMonitor> monitor = environment_.notifications;
        refreshes_.push_back(observeContinuously(
            [monitor] {
                if (auto m = monitor.lock()) {
                    (void)m->newNotifications();
                }
            },
            [weak] {
                if (auto self = weak.lock()) {
                    self->playAttention();
                }
            }));
    }
}

void StatusItemController::refreshDimming() {
    StatusBarButton* b = button();
    if (!b || !environment_.hiding) {
        return;
    }
    const bool dims = environment_.hiding->hiddenRunningAppCount() == 0 &&
                      environment_.hiding->hiddenSystemItemCount() == 0;
    if (b->appearsDisabled() != dims) {
        b->setAppearsDisabled(dims);
    }
}

void StatusItemController::refreshSymbol() {
    remakeSymbolPictures(currentSymbol());
    refreshLength();
}

void StatusItemController::refreshBadge() {
    if (!environment_.notifications) {
        return;
    }
    const NotificationMonitor::ChevronPresentation presentation = environment_.notifications->presentation();
    applyBadge(presentation.badge, presentation.tint, presentation.replacesChevron);
    notifiedNames_ = presentation.names;
    if (StatusBarButton* b = button()) {
        if (!isPanelOpen()) {
            b->setToolTip(tooltipText());
        }
        b->setAccessibilityValue(notificationNamesLine());
    }
}

// ---- Panel opening and closing

void StatusItemController::panelVisibilityChanged(bool open) {
    // 1. The picture of an open or closed panel.
    setButtonPicture(buttonImage(open));
    markViewsNeedDisplay();
    // 2. The notification monitor follows the panel's visibility.
    if (const auto& monitor = environment_.notifications;
        connected_ && monitor && monitor->isStarted() && monitor->isPanelVisible() != open) {
        monitor->setPanelVisible(open);
        if (open) {
            monitor->requestRead();
        }
    }
    if (StatusBarButton* b = button()) {
        // 3. No tooltip while the panel is open.
        b->setToolTip(open ? std::string() : tooltipText());
        // 4. The button shows as pressed while the panel is open.
        b->setHighlighted(open);
        b->setAccessibilityExpanded(open);
    }
    // 5. A highlight still pending is overtaken.
    if (highlightTask_) {
        highlightTask_->cancel();
        highlightTask_.reset();
    }
    if (!open) {
        endExpandedSession();
    } else {
        highlightTask_ = spawn(holdHighlight(weak_from_this(), now()));
    }
}

Task<void> StatusItemController::holdHighlight(std::weak_ptr<StatusItemController> weak, Instant start) {
    // AppKit drops a status button's highlight when the mouse button goes up; the open panel keeps it.
    while (true) {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        const bool held =
            self->platform_.windows && (self->platform_.windows->pressedMouseButtons() & kLeftButtonBit);
        const bool early = self->now() - start < kHighlightHoldLimit;
        self.reset();
        if (!held || !early) {
            break;
        }
        if (!co_await sleepFor(kHighlightPoll)) {
            co_return;
        }
    }
    if (!co_await sleepFor(kHighlightPoll)) {
        co_return;
    }
    auto self = weak.lock();
    if (self && self->isPanelOpen()) {
        if (StatusBarButton* b = self->button()) {
            b->setHighlighted(true);
        }
    }
}

// ---- Clicks

bool StatusItemController::isPanelOpen() const {
    auto panel = panel_.lock();
    return panel && panel->controller().isOpen();
}

void StatusItemController::closePanel(OverflowPanelController::CloseReason reason) {
    if (auto panel = panel_.lock()) {
        panel->controller().close(reason);
    }
}

void StatusItemController::openPanel(bool byKeyboard, std::optional<std::string> focusOwner) {
    auto panel = panel_.lock();
    if (!panel) {
        return;
    }
    const bool focuses = focusOwner.has_value();
    if (focuses) {
        panel->pendingFocusOwner = std::move(focusOwner);
    }
    panel->open(button(), byKeyboard);
    if (focuses) {
        panel->pendingFocusOwner.reset();
    }
}

void StatusItemController::requestMenu() {
    if (isMenuPending_ || isMenuOpen_) {
        return;
    }
    isMenuPending_ = true;
    // On the next turn, so that the mouse-down that asked finishes first.
    menuTimer_ = Runtime::current().mainLoop().schedule(Duration{0}, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->showMenu();
        }
    });
}

std::optional<Event> StatusItemController::handleMouseDown(const Event& event) {
    StatusBarButton* b = button();
    if (!b) {
        return event;
    }
    const uint32_t window = b->windowNumber();
    if (window == 0 || event.windowNumber != window) {
        return event;
    }
    // 1. When the chevron was last pressed, to tell a click that closes the panel.
    if (event.type == EventType::leftMouseDown) {
        lastChevronMouseDown_ = now();
    }
    // 2. A right or Control click shows the menu instead of the panel.
    if (event.type == EventType::rightMouseDown || (event.modifierFlags & ModifierFlag::control)) {
        lastChevronSecondaryDown_ = now();
        closePanel(OverflowPanelController::CloseReason::programmatic);
        requestMenu();
        return std::nullopt;
    }
    if (event.type != EventType::leftMouseDown || (event.modifierFlags & ModifierFlag::command)) {
        // A ⌘-press lets the person drag the chevron.
        return event;
    }
    // 3. A press on the chevron while the panel is open closes it.
    if (isPanelOpen()) {
        closePanel(OverflowPanelController::CloseReason::chevron);
        return std::nullopt;
    }
    // 4. The panel's own monitors may have closed it on this very press.
    if (closedByChevronJustNow()) {
        return std::nullopt;
    }
    return event;
}

void StatusItemController::handleChevronClick() {
    // 1. A ⌘-click below macOS 27 moves the chevron: it opens nothing.
    if (usesSeparatorMechanism() && platform_.windows) {
        std::optional<Event> current = platform_.windows->currentEvent();
        if (current && (current->modifierFlags & ModifierFlag::command)) {
            return;
        }
    }
    const bool real = isRealClick();
    // 2. A click on a proxy opens what the proxy stands for.
    if (real && platform_.windows) {
        StatusBarButton* b = button();
        std::optional<ChevronProxy> proxy =
            proxyView_->proxy(platform_.windows->mouseLocation(), b ? b->windowFrame() : std::nullopt);
        if (proxy && proxy->onClick) {
            proxy->onClick();
            return;
        }
    }
    // 3. The press that just closed the panel does not open it again.
    if (closedByChevronJustNow()) {
        return;
    }
    // 4. Nothing to open without a panel.
    if (!panel_.lock()) {
        return;
    }
    // 5. A click on an app's icon badge opens the panel at that app.
    if (!isPanelOpen() && real && shownBadge_.kind == ChevronBadge::Kind::appIcon) {
        openPanel(false, shownBadge_.ownerID);
        return;
    }
    // 6. Otherwise the click toggles the panel.
    if (isPanelOpen()) {
        closePanel(OverflowPanelController::CloseReason::programmatic);
    } else {
        openPanel(!real);
    }
}

bool StatusItemController::isRealClick() const {
    const bool recentDown = lastChevronMouseDown_ && now() - *lastChevronMouseDown_ < kRecentMouseDown;
    if (!recentDown && (!platform_.windows || platform_.windows->pressedMouseButtons() == 0)) {
        return false;
    }
    StatusBarButton* b = button();
    std::optional<Rect> frame = b ? b->windowFrame() : std::nullopt;
    if (!frame || frame->isEmpty() || !platform_.windows) {
        return true;
    }
    const Rect grown = frame->insetBy(-kPointerSlop, -kPointerSlop);
    const Point p = platform_.windows->mouseLocation();
    return p.x >= grown.minX() && p.x <= grown.maxX() && p.y >= grown.minY() && p.y <= grown.maxY();
}

bool StatusItemController::isSecondaryClick() const {
    const bool rightHeld = platform_.windows && (platform_.windows->pressedMouseButtons() & kRightButtonBit);
    const bool recent = lastChevronSecondaryDown_ && now() - *lastChevronSecondaryDown_ < kRecentMouseDown;
    return rightHeld || isMenuPending_ || isMenuOpen_ || recent;
}

bool StatusItemController::closedByChevronJustNow() const {
    auto panel = panel_.lock();
    if (!panel || !panel->lastClose()) {
        return false;
    }
    const PanelCoordinator::LastClose& last = *panel->lastClose();
    return last.reason == OverflowPanelController::CloseReason::chevron &&
           now() - last.at < kClosedByChevronWindow;
}

// ---- The expanded-interface session (macOS 27)

void StatusItemController::didBeginExpandedInterfaceSession(
    std::shared_ptr<ExpandedInterfaceSession> session) {
    session_ = std::move(session);
    if (!panel_.lock() || closedByChevronJustNow()) {
        endExpandedSession();
        return;
    }
    const bool real = isRealClick();
    const bool control =
        platform_.application && (platform_.application->modifierFlags() & ModifierFlag::control);
    // 1. A secondary or Control click shows the menu.
    if (isSecondaryClick() || (real && control)) {
        endsSessionAfterMenu_ = true;
        requestMenu();
        return;
    }
    // 2. A click on an app's icon badge opens the panel at that app.
    if (real && !isPanelOpen() && shownBadge_.kind == ChevronBadge::Kind::appIcon) {
        openPanel(false, shownBadge_.ownerID);
    } else if (isPanelOpen()) {
        // 3. A click while the panel is open closes it.
        closePanel(OverflowPanelController::CloseReason::programmatic);
    } else {
        openPanel(!real);
    }
    if (!isPanelOpen()) {
        endExpandedSession();
    }
}

void StatusItemController::didEndExpandedInterfaceSession(bool /*animated*/) {
    session_.reset();
    closePanel(OverflowPanelController::CloseReason::programmatic);
}

void StatusItemController::endExpandedSession() {
    if (usesSeparatorMechanism() || !statusItem_) {
        return;
    }
    std::shared_ptr<ExpandedInterfaceSession> session =
        session_ ? session_ : statusItem_->expandedInterfaceSession();
    if (!session) {
        return;
    }
    session_.reset();
    session->cancel();
}

}  // namespace ombrix
