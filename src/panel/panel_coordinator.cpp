/*
 * Connects the panel model to the floating panel window. make builds the panel view and its
 * controller, subscribes to the controller, the model, the theme and menu sessions, and answers
 * the controller's questions (Escape, keys, scroll, resign key, mouse down) through a
 * ControllerOwner that holds the coordinator weakly. open picks where the panel goes (the bar
 * item's frame when usable, else the pointer's screen), sizes the model to the room below the bar,
 * rebuilds it and shows the controller; the bookkeeping for a show or a close runs when the
 * controller reports it. Hints about failed or undrawn opens go to the outside service, and only
 * while the panel is closed.
 */
#include "panel/panel_coordinator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "menubar/menu_session_monitor.h"
#include "panel/overflow_panel_view.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"
#include "ui/key_press.h"
#include "ui/scroll_wheel_event.h"
#include "ui/view_graph.h"

namespace ombrix {

namespace {

using Reason = OverflowPanelController::CloseReason;

// Notch areas: the strip between the two auxiliary areas of a screen with a camera housing.
std::vector<Rect> notchAreas(const std::vector<ScreenInfo>& screens) {
    // Example: a 1512-wide screen at x 0 with 660-wide auxiliary areas on both sides gives a strip
    // from 660 to 852, 192 wide, reaching down from the top edge by the largest of the safe-area
    // inset and the two auxiliary heights. A screen lacking either area, or with an empty one, has
    // no notch area.
    std::vector<Rect> areas;
    for (const ScreenInfo& screen : screens) {
        if (!screen.auxiliaryTopLeftArea || !screen.auxiliaryTopRightArea ||
            screen.auxiliaryTopLeftArea->isEmpty() || screen.auxiliaryTopRightArea->isEmpty()) {
            continue;
        }
        const double left = screen.frame.minX() + screen.auxiliaryTopLeftArea->width();
        const double right = screen.frame.maxX() - screen.auxiliaryTopRightArea->width();
        const double gap = right - left;
        const double height =
            std::max(screen.safeAreaTopInset,
                     std::max(screen.auxiliaryTopLeftArea->height(), screen.auxiliaryTopRightArea->height()));
        // A gap or height under one point is dropped, so a rounding sliver never counts as a
        // notch.
        if (gap >= 1 && height >= 1) {
            areas.emplace_back(left, screen.frame.maxY() - height, gap, height);
        }
    }
    return areas;
}

bool sitsInNotch(const Rect& frame, const std::vector<Rect>& areas) {
    // Judged by the frame's horizontal middle (half-open: minX included, maxX excluded) and any
    // vertical overlap. A frame found here is not used as the panel's anchor.
    return std::any_of(areas.begin(), areas.end(), [&](const Rect& area) {
        const double mid = frame.midX();
        const bool overlapsVertically = frame.minY() < area.maxY() && frame.maxY() > area.minY();
        return mid >= area.minX() && mid < area.maxX() && overlapsVertically;
    });
}

// A key of the panel as the panel model reads it.
ui::KeyPress keyPressOf(const Event& event) {
    // Only device-independent modifier bits are kept, so device-specific flags do not make a plain
    // key look modified to the model.
    return ui::KeyPress{event.keyCode,
                        event.characters,
                        event.charactersIgnoringModifiers,
                        event.modifierFlags & ModifierFlag::deviceIndependentMask,
                        event.isARepeat,
                        event.timestamp};
}

ui::ScrollWheelEvent scrollWheelOf(const Event& event) {
    return ui::ScrollWheelEvent{event.locationInWindow,
                                event.locationOnScreen,
                                event.scrollingDeltaX,
                                event.scrollingDeltaY,
                                event.hasPreciseScrollingDeltas,
                                event.phase,
                                event.momentumPhase,
                                event.modifierFlags & ModifierFlag::deviceIndependentMask,
                                event.timestamp};
}

}  // namespace

// The controller's questions, answered by the coordinator while it exists.
class PanelCoordinator::ControllerOwner final : public OverflowPanelController::Owner {
public:
    explicit ControllerOwner(std::weak_ptr<PanelCoordinator> coordinator)
        : coordinator_(std::move(coordinator)) {}

    // The Escape chain: the first thing in progress ends; with nothing left, Escape closes the panel.
    bool onEscape() override {
        // Example: Escape during a rename ends the rename and returns true, leaving any drag and
        // the picker untouched; the next Escape cancels the drag, and so on until search's answer
        // decides.
        auto coordinator = coordinator_.lock();
        auto* model = coordinator ? coordinator->services_.model.get() : nullptr;
        if (!model) {
            return false;
        }
        if (PanelRenaming* rename = model->rename(); rename && rename->isRenaming()) {
            rename->end(true);
            return true;
        }
        if (model->reorder().cancelDrag()) {
            return true;
        }
        if (model->mode() == PanelMode::addPicker) {
            model->leavePicker();
            return true;
        }
        return model->search().handleEscape();
    }
    bool onKey(const Event& event) override {
        auto coordinator = coordinator_.lock();
        auto* model = coordinator ? coordinator->services_.model.get() : nullptr;
        // False when the coordinator or model is gone, so the key is left to the controller.
        return model && model->handleKeyDown(keyPressOf(event));
    }
    bool isComposing() override {
        auto coordinator = coordinator_.lock();
        return coordinator && coordinator->panelIsComposing();
    }
    void onComposingKey(const Event& /*event*/) override {
        auto coordinator = coordinator_.lock();
        if (auto* model = coordinator ? coordinator->services_.model.get() : nullptr) {
            model->search().revealIfComposing();
        }
    }
    bool onScrollWheel(const Event& event) override {
        auto coordinator = coordinator_.lock();
        auto* model = coordinator ? coordinator->services_.model.get() : nullptr;
        return model && model->handleScrollWheel(scrollWheelOf(event));
    }
    std::optional<OverflowPanelController::ChevronWindow> chevronWindow() override {
        auto coordinator = coordinator_.lock();
        if (!coordinator) {
            return std::nullopt;
        }
        // button_ is set only when the panel was opened from the chevron, so any other opening
        // gives no chevron window; a window without a frame reports a zero rect.
        const StatusBarButton* button = coordinator->lastButton();
        if (!button) {
            return std::nullopt;
        }
        return OverflowPanelController::ChevronWindow{button->windowNumber(),
                                                      button->windowFrame().value_or(Rect())};
    }
    // Losing the key status does not close the panel under its own context menu, a cell drag, or a name
    // being composed in the rename field.
    bool keepsOpenOnResignKey() override {
        auto coordinator = coordinator_.lock();
        const auto* model = coordinator ? coordinator->services_.model.get() : nullptr;
        if (!model) {
            return false;
        }
        const PanelRenaming* rename = model->rename();
        // Example: while a rename field holds focus for editing, losing key status leaves the
        // panel open; with no menu, drag or field edit, it reports false.
        return model->isContextMenuActive() || model->isDragging() || (rename && rename->isFieldEditing());
    }
    // A click beside the rename field saves the rename, and is used up by it.
    bool onPanelMouseDown(const Event& event) override {
        auto coordinator = coordinator_.lock();
        const auto* model = coordinator ? coordinator->services_.model.get() : nullptr;
        PanelRenaming* rename = model ? model->rename() : nullptr;
        if (!rename || !rename->isRenaming()) {
            return false;
        }
        const std::optional<Rect> field = rename->fieldFrameInWindow();
        // A click inside the field goes on to the field; any other click saves the rename and is
        // consumed, so it does not also reach what lies under it.
        if (field && field->contains(event.locationInWindow)) {
            return false;
        }
        rename->commit(false);
        return true;
    }

private:
    std::weak_ptr<PanelCoordinator> coordinator_;
};

PanelCoordinator::Services PanelCoordinator::Services::of(const Platform& platform,
                                                          const OSVersionFlags& flags) {
    // Everything is copied from the platform except geometry, which is built here from displays,
    // screens and the status bar; model, theme, outside and the other fields stay empty for the
    // caller to fill in.
    Services services{.osVersion = flags};
    services.windows = platform.windows;
    services.eventMonitors = platform.eventMonitors;
    services.workspace = platform.workspace;
    services.screens = platform.screens;
    services.appearance = platform.appearance;
    services.application = platform.application;
    services.geometry =
        std::make_shared<ScreenGeometry>(platform.displays, platform.screens, platform.statusBar);
    services.hosting.windows = platform.windows;
    services.hosting.menus = platform.menus;
    services.hosting.pasteboard = platform.pasteboard;
    services.hosting.inputMethod = platform.inputMethod;
    services.symbols = platform.symbols;
    return services;
}

std::shared_ptr<PanelCoordinator> PanelCoordinator::make(std::shared_ptr<ProgramContext> program,
                                                         Services services) {
    // build runs only once the shared pointer exists, because it calls weak_from_this, which is
    // empty inside the constructor.
    std::shared_ptr<PanelCoordinator> coordinator(
        new PanelCoordinator(std::move(program), std::move(services)));
    coordinator->build();
    return coordinator;
}

PanelCoordinator::PanelCoordinator(std::shared_ptr<ProgramContext> program, Services services)
    : program_(std::move(program)), services_(std::move(services)) {}

PanelCoordinator::~PanelCoordinator() = default;

void PanelCoordinator::build() {
    // Every closure made below captures this weak pointer, so none of them keeps the coordinator
    // alive.
    std::weak_ptr<PanelCoordinator> weak = weak_from_this();
    owner_ = std::make_shared<ControllerOwner>(weak);

    OverflowPanel::Services panelServices{.osVersion = services_.osVersion};
    panelServices.windows = services_.windows;
    panelServices.appearance = services_.appearance;
    panelServices.hosting = services_.hosting;
    panelServices.symbols = services_.symbols;
    // Without an outside service the panel gets no edit key handler.
    if (services_.outside) {
        panelServices.editKeyEquivalent = [outside =
                                               std::weak_ptr<Outside>(services_.outside)](const Event& e) {
            auto held = outside.lock();
            return held && held->editKeyEquivalent(e);
        };
    }
    auto panel = std::make_unique<OverflowPanel>(
        std::move(panelServices),
        ui::View(OverflowPanelView{
            .model = services_.model, .theme = services_.theme, .osVersion = services_.osVersion}));
    OverflowPanelController::Services controllerServices{
        services_.windows,    services_.eventMonitors, services_.workspace, services_.screens,
        services_.appearance, services_.geometry,      services_.ownPID};
    controller_ =
        std::make_shared<OverflowPanelController>(std::move(controllerServices), std::move(panel),
                                                  std::weak_ptr<OverflowPanelController::Owner>(owner_));

    // The coordinator's own bookkeeping of a show or a close happens the moment the controller reports
    // it, before anyone reads `lastClose` or the focus of the show.
    observations_.push_back(controller_->addCloseObserver(
        [weak](Reason reason) {
            // The reason and time are recorded and the model's drag, rename and announcement ended
            // before any close observer runs.
            if (auto self = weak.lock()) {
                self->panelDidClose(reason);
            }
        },
        Executor::immediate()));
    observations_.push_back(controller_->addShowObserver(
        [weak](bool byKeyboard) {
            if (auto self = weak.lock()) {
                // The pending focus owner belongs to this one show: it moves to
                // lastShowFocusOwner_ and is cleared, so a later show without a new request has
                // none. The model learns of the show with the keyboard flag and that owner.
                self->lastShowByKeyboard_ = byKeyboard;
                self->lastShowFocusOwner_ = self->pendingFocusOwner;
                self->pendingFocusOwner.reset();
                if (const auto& model = self->services_.model) {
                    model->panelWillShow(byKeyboard, self->lastShowFocusOwner_);
                }
            }
        },
        Executor::immediate()));
    if (const auto& model = services_.model) {
        // A drag asks where the panel is on screen; nowhere while it is closed.
        model->setPanelFrameOnScreen([weak]() -> std::optional<Rect> {
            auto self = weak.lock();
            if (!self || !self->controller_->isOpen()) {
                return std::nullopt;
            }
            return self->controller_->panel().window().frame();
        });
        observations_.push_back(model->addCloseRequestObserver([weak] {
            if (auto self = weak.lock()) {
                // An activated cell closes the panel with the reason activatedCell.
                self->controller_->close(Reason::activatedCell);
            }
        }));
        // The panel's links to Settings (Choose Apps, Fix, Manage in Settings) show whenever someone
        // shows Settings, from the first opening on.
        if (services_.showSettings) {
            model->setCanChooseApps(true);
        }
        observations_.push_back(
            model->addOpenSettingsObserver([weak](PanelViewModel::SettingsDestination destination) {
                if (auto self = weak.lock()) {
                    // Opening Settings closes the panel and also marks choosing apps as possible,
                    // even when showSettings was empty at build time.
                    self->onOpenSettingsHandler(destination);
                    if (self->services_.model) {
                        self->services_.model->setCanChooseApps(true);
                    }
                }
            }));
        observations_.push_back(model->addOpenFailedObserver([weak](std::string text) {
            if (auto self = weak.lock()) {
                self->openFailed(text);
            }
        }));
        observations_.push_back(model->addUndrawnOpenObserver([weak](std::string text, bool openedApp) {
            if (auto self = weak.lock()) {
                self->undrawnOpen(text, openedApp);
            }
        }));
        observations_.push_back(model->addPreferredSizeObserver(
            [weak](Size size) {
                if (auto self = weak.lock()) {
                    // Runs at once like the show and close observers, so a new preferred size
                    // reframes the panel without waiting for a later turn.
                    self->resize(size);
                }
            },
            Executor::immediate()));
    }
    if (const auto& theme = services_.theme) {
        // With a theme the panel applies it now and again on every change; without one it uses a
        // theme resolved from the OS version alone.
        controller_->panel().applyTheme(theme->panel());
        observations_.push_back(theme->addChangeObserver([weak](PanelTheme::Resolved resolved) {
            if (auto self = weak.lock()) {
                self->controller_->panel().applyTheme(resolved);
            }
        }));
    } else {
        controller_->panel().applyTheme(PanelTheme::resolve(PanelTheme::Input(services_.osVersion)));
    }
    if (const auto& sessions = services_.sessions) {
        observations_.push_back(sessions->addMenuTrackingBeganObserver([weak](bool isOwn) {
            if (auto self = weak.lock()) {
                // Only an observer of menu sessions can close the panel for another program's
                // menu.
                self->menuTrackingBegan(isOwn);
            }
        }));
    }
}

const StatusBarButton* PanelCoordinator::lastButton() const {
    auto item = button_.lock();
    return item ? item->button() : nullptr;
}

std::optional<PanelCoordinator::Placement> PanelCoordinator::placement(const StatusBarButton* anchor) const {
    // The choice runs in order: the bar item's frame, then the screen under the pointer, then the
    // main screen if it is listed, else the first listed screen. No screens means no placement and
    // no opening.
    const std::vector<ScreenInfo> screens =
        services_.screens ? services_.screens->screens() : std::vector<ScreenInfo>();
    if (screens.empty()) {
        return std::nullopt;
    }
    const std::optional<ScreenInfo> main = services_.screens->mainScreen();
    const bool mainListed = main && std::find(screens.begin(), screens.end(), *main) != screens.end();

    const std::optional<Rect> frame = anchor ? program_->ownStatusItems().screenFrame(anchor) : std::nullopt;
    // A null or empty frame, or one whose middle sits in a notch, is not used, and the pointer
    // decides instead.
    if (frame && !frame->isNull() && !frame->isEmpty() && !sitsInNotch(*frame, notchAreas(screens))) {
        const Point centre = frame->center();
        for (const ScreenInfo& screen : screens) {
            // A bar item's frame touches its screen's top edge: allow a point over it.
            if (screen.frame.insetBy(0, -1).contains(centre)) {
                return Placement{*frame, screen, true};
            }
        }
    }
    const Point pointer = services_.windows ? services_.windows->mouseLocation() : Point{};
    for (const ScreenInfo& screen : screens) {
        // The bounds are half-open in opposite ways: x takes minX but not maxX, y takes maxY but
        // not minY, so a pointer on a screen's top row belongs to that screen.
        if (screen.frame.minX() <= pointer.x && pointer.x < screen.frame.maxX() &&
            screen.frame.minY() < pointer.y && pointer.y <= screen.frame.maxY()) {
            return Placement{Rect(pointer.x, pointer.y, 1, 1), screen, false};
        }
    }
    // A pointer off every screen still gets a placement: a 1 × 1 rect at the pointer on the
    // fallback screen.
    return Placement{Rect(pointer.x, pointer.y, 1, 1), mainListed ? *main : screens.front(), false};
}

void PanelCoordinator::open(const StatusBarButton* anchor, bool byKeyboard) {
    OMBRIX_ASSERT_MAIN_THREAD();
    const std::optional<Placement> where = placement(anchor);
    if (!where) {
        return;
    }
    // button_ is cleared on every opening and set only when the anchor is the chevron's own
    // button; lastButton and the hints then anchor on the chevron.
    button_.reset();
    if (auto chevron = program_->ownStatusItems().chevronItem();
        chevron && anchor && chevron->button() == anchor) {
        button_ = chevron;
    }
    const bool wasOpen = controller_->isOpen();
    // Without a geometry service, the bar is taken to be 24 points tall.
    const double barHeight = services_.geometry ? services_.geometry->menuBarHeight(where->screen) : 24;
    const double barBottom = where->screen.frame.maxY() - barHeight;
    const Rect& visible = where->screen.visibleFrame;
    Size size = PanelViewModel::kEmptySize;
    if (const auto& model = services_.model) {
        // Width is the visible width minus a margin on each side; height runs from the visible
        // bottom plus the margin up to the bar's bottom less the gap, floored. Both are clamped at
        // zero on a very small screen.
        model->setAvailableSize(Size{std::max(visible.width() - 2 * OverflowPanelController::kMargin, 0.0),
                                     std::max(std::floor(barBottom - OverflowPanelController::kGapBelowBar) -
                                                  (visible.minY() + OverflowPanelController::kMargin),
                                              0.0)});
        // Rebuilt after the new available size is set, so preferredSize is measured against it.
        model->rebuild();
        size = model->preferredSize();
    }
    controller_->show(where->screen, byKeyboard, where->anchor, size);
    // Observers hear only of a change from closed to open; showing an already open panel again
    // notifies nobody.
    if (!wasOpen && controller_->isOpen()) {
        visibilityObservers_.notify(true);
        openObservers_.notify();
        if (services_.outside) {
            services_.outside->requestPermissionRead();
        }
    }
}

void PanelCoordinator::panelDidClose(Reason reason) {
    // The reason and the time are kept in lastClose_ before the model is touched and before any
    // observer runs.
    lastClose_ = LastClose{reason, Runtime::current().clock().now()};
    if (const auto& model = services_.model) {
        // A drag ends with the panel it reorders.
        model->reorder().cancelDrag();
        // The panel is gone: the rename is kept, but the focus has no cell to go back to.
        if (PanelRenaming* rename = model->rename()) {
            // The rename is committed with true, unlike the false used for a click beside the
            // field.
            rename->commit(true);
        }
        model->search().cancelAnnouncement();
    }
    visibilityObservers_.notify(false);
    closeObservers_.notify();
}

void PanelCoordinator::onOpenSettingsHandler(const PanelViewModel::SettingsDestination& destination) {
    // The panel closes first; a change-icon destination then hands the owner and app name to the
    // editor with the icon focused, and the Settings tab opens last.
    controller_->close(Reason::programmatic);
    if (destination.kind == PanelViewModel::SettingsDestination::Kind::changeIcon &&
        services_.editorRequests) {
        services_.editorRequests->request(destination.ownerID, destination.appName,
                                          SettingsHandoff::Focus::icon);
    }
    if (services_.showSettings) {
        services_.showSettings(destination.settingsTab());
    }
}

bool PanelCoordinator::panelIsComposing() {
    // The view holding the panel's keyboard is a text field with marked text.
    const std::optional<ui::ViewNode> focused = controller_->panel().content().graph().focusedView();
    // Marked text is judged only by the focused view node having a "marked" property.
    return focused && focused->property("marked").has_value();
}

void PanelCoordinator::menuTrackingBegan(bool isOwn) {
    const auto& model = services_.model;
    // Nothing happens for the program's own menus, a closed panel, or while the panel's context
    // menu or a cell drag is active; otherwise the controller is told.
    if (isOwn || !controller_->isOpen() || (model && (model->isContextMenuActive() || model->isDragging()))) {
        return;
    }
    controller_->menuTrackingBegan();
}

void PanelCoordinator::resize(Size size) {
    // Before the panel has ever been placed, a new size is dropped; open passes its own size to
    // show.
    if (!controller_->placement()) {
        return;
    }
    controller_->setPlacementSize(size);
    controller_->reframe();
}

Duration PanelCoordinator::openFailureHintDuration(const std::string& text) {
    // Example: the time grows by kHintPerCharacter for each character counted by
    // unicode::characterCount (not bytes), clamped between kShortestHint and kLongestHint.
    const auto characters = static_cast<int64_t>(unicode::characterCount(text));
    return std::clamp<Duration>(kHintPerCharacter * characters, kShortestHint, kLongestHint);
}

void PanelCoordinator::openFailed(const std::string& text) {
    if (services_.application) {
        services_.application->beep();
    }
    showHint(text, openFailureHintDuration(text));
}

void PanelCoordinator::undrawnOpen(const std::string& text, bool openedApp) {
    // An undrawn open beeps only when the app itself was not opened instead; a failed open always
    // beeps.
    if (!openedApp && services_.application) {
        services_.application->beep();
    }
    showHint(text, kUndrawnHint);
}

void PanelCoordinator::showHint(const std::string& text, Duration duration) {
    // A hint never covers the open panel.
    if (controller_->isOpen() || !services_.outside) {
        return;
    }
    const std::optional<Placement> where = placement(lastButton());
    if (!where) {
        return;
    }
    Rect anchor = where->anchor;
    // Away from the chevron, the anchor becomes a one-point-wide strip as tall as the bar at the
    // anchor's horizontal middle, instead of the pointer's 1 × 1 rect.
    if (!where->isChevron) {
        const double barHeight = services_.geometry ? services_.geometry->menuBarHeight(where->screen) : 24;
        anchor = Rect(where->anchor.midX(), where->screen.frame.maxY() - barHeight, 1, barHeight);
    }
    services_.outside->showRevealHint(text, duration, anchor);
}

Subscription PanelCoordinator::addVisibilityObserver(std::function<void(bool open)> observer,
                                                     Executor executor) {
    // These observers get true from open and false from panelDidClose.
    return visibilityObservers_.add(std::move(observer), std::move(executor));
}

Subscription PanelCoordinator::addOpenObserver(std::function<void()> observer, Executor executor) {
    return openObservers_.add(std::move(observer), std::move(executor));
}

Subscription PanelCoordinator::addCloseObserver(std::function<void()> observer, Executor executor) {
    return closeObservers_.add(std::move(observer), std::move(executor));
}

}  // namespace ombrix
