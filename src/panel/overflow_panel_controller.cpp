/*
 * Drives the overflow panel's show and close. It computes the panel's frame from the anchor and
 * the screen, and fades the window in or out. While the panel is open, it installs event and
 * workspace monitors that route mouse, key and scroll events to the owner or close the panel with
 * a reason. A generation counter and a phase make animation completions from a superseded show or
 * close do nothing. A one-shot display-link signal measures how long the first frame took after a
 * show. Close and show observers are notified through their own executors.
 */
#include "panel/overflow_panel_controller.h"

#include <cmath>
#include <utility>

#include "menubar/screen_geometry.h"
#include "platform/application.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The keys the panel itself moves with: Home, Page Up, End, Page Down, the arrows, Return, Tab, Space,
// keypad Enter.
constexpr uint16_t kPanelKeyCodes[] = {115, 116, 119, 121, 123, 124, 125, 126, 36, 48, 49, 76};
constexpr uint16_t kEscapeKeyCode = 53;
// Other modifier bits are masked off before keys are matched, so only these four decide a
// shortcut.
constexpr uint64_t kDeviceModifiers =
    ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;

// One character whose first scalar is a letter or a digit: typing it selects a cell.
bool isTypeSelectKey(const std::string& characters) {
    // One user-perceived character may hold several scalars; only its first scalar decides whether
    // it selects a cell.
    if (unicode::characterCount(characters) != 1) {
        return false;
    }
    const std::vector<char32_t> all = unicode::scalars(characters);
    return !all.empty() && (unicode::isLetter(all.front()) || unicode::isNumeric(all.front()));
}

// Navigation keys match by key code whatever they type; any other key counts only if it types one
// letter or digit.
bool isPanelKey(const Event& event) {
    for (uint16_t code : kPanelKeyCodes) {
        if (event.keyCode == code) {
            return true;
        }
    }
    return isTypeSelectKey(event.charactersIgnoringModifiers);
}

}  // namespace

// ---- first frame

FirstFrameSignal::FirstFrameSignal(Window& window, std::function<void(double targetTimestamp)> fired) {
    // The callback and the subscription sit on the heap, shared by the tick closure and the cancel
    // closure, so either one can drop the link or clear the callback.
    auto callback = std::make_shared<std::function<void(double)>>(std::move(fired));
    auto link = std::make_shared<Subscription>();
    *link = window.addDisplayLink([callback, link](double target) {
        // Only the first frame counts: drop the link before telling anyone.
        link->cancel();
        // std::exchange empties the callback before calling it, so a later tick or a reentrant
        // call finds nothing and the callback fires at most once; the local copy keeps it alive
        // even if it destroys this signal.
        if (auto fire = std::exchange(*callback, nullptr)) {
            fire(target);
        }
    });
    // The signal owns the link through `link_`; the shared copy above only lets the tick drop it.
    link_ = Subscription([link, callback] {
        link->cancel();
        *callback = nullptr;
    });
}

// ---- page swipes

PageSwipeTracker::Outcome PageSwipeTracker::handle(const Event& event, bool horizontalPages) {
    // Events with precise deltas get the default-constructed outcome; every other path below
    // reports true, with a turn or with none.
    if (event.hasPreciseScrollingDeltas) {
        return {};
    }
    // Momentum events are taken but never turn a page.
    if (event.momentumPhase != EventPhase::none) {
        return {true, Turn::none};
    }
    // The end of a gesture resets the tracker's state, so the next gesture starts fresh.
    if (event.phase == EventPhase::ended || event.phase == EventPhase::cancelled) {
        travel = 0;
        hasTurned = false;
        return {true, Turn::none};
    }
    // Phases other than began, changed or none are taken without a turn.
    if (event.phase != EventPhase::began && event.phase != EventPhase::changed &&
        event.phase != EventPhase::none) {
        return {true, Turn::none};
    }
    double delta = event.scrollingDeltaY;
    // Horizontal pages prefer the X delta but fall back to Y: for example, deltaX 0 and deltaY -3
    // give delta -3 and so Turn::next.
    if (horizontalPages) {
        delta = event.scrollingDeltaX != 0 ? event.scrollingDeltaX : event.scrollingDeltaY;
    }
    if (delta == 0) {
        return {true, Turn::none};
    }
    // At most one turn per wheelCooldown, measured from the last turn, not the last event.
    // Swallowed events leave lastWheelTurn alone, so steady scrolling still turns again once the
    // cooldown has passed.
    if (lastWheelTurn && event.timestamp - *lastWheelTurn < wheelCooldown) {
        return {true, Turn::none};
    }
    lastWheelTurn = event.timestamp;
    // A negative delta turns to the next page and a positive one to the previous page.
    return {true, delta < 0 ? Turn::next : Turn::previous};
}

// ---- controller

std::string_view OverflowPanelController::rawValue(CloseReason reason) {
    // The strings are the case names verbatim, for the close log; the trailing return covers a
    // value outside the enum.
    switch (reason) {
        case CloseReason::outsideClick:
            return "outsideClick";
        case CloseReason::chevron:
            return "chevron";
        case CloseReason::escape:
            return "escape";
        case CloseReason::activatedCell:
            return "activatedCell";
        case CloseReason::spaceChanged:
            return "spaceChanged";
        case CloseReason::screenChanged:
            return "screenChanged";
        case CloseReason::otherMenu:
            return "otherMenu";
        case CloseReason::programmatic:
            return "programmatic";
    }
    return "programmatic";
}

// The width is the asked width, capped at the visible width less both margins and never negative.
// The x centres the panel under the anchor, rounds, then clamps into the margins. For example,
// anchor midX 700.5 and width 300 give 550.5, which rounds to 551. The top sits kGapBelowBar under
// the bar, floored. The height is capped by the space down to the visible bottom margin. Because y
// grows upward, the origin is top minus height, so the panel hangs down from top.
Rect OverflowPanelController::panelFrame(const Placement& placement) {
    const Rect& v = placement.visibleFrame;
    const double width =
        std::min(std::max(v.width() - 2 * kMargin, 0.0), std::max(placement.size.width, 0.0));
    // std::round takes halves away from zero.
    double x = std::round(placement.anchor.midX() - width / 2);
    x = std::max(x, v.minX() + kMargin);
    x = std::min(x, v.maxX() - kMargin - width);
    const double top = std::floor(placement.barBottomY - kGapBelowBar);
    const double height =
        std::min(std::max(top - (v.minY() + kMargin), 0.0), std::max(placement.size.height, 0.0));
    return Rect(x, top - height, width, height);
}

OverflowPanelController::OverflowPanelController(Services services, std::unique_ptr<OverflowPanel> panel,
                                                 std::weak_ptr<Owner> owner)
    : services_(std::move(services)), panel_(std::move(panel)), owner_(std::move(owner)) {}

// The monitors go first, so none fires into a controller being torn down; resetting the signal
// cancels its display link.
OverflowPanelController::~OverflowPanelController() {
    removeMonitors();
    firstFrame_.reset();
}

// Seconds since the runtime clock's origin; show uses only differences of it, for latency.
double OverflowPanelController::mediaTime() const {
    return toSeconds(Runtime::current().clock().now().sinceOrigin);
}

bool OverflowPanelController::reduceMotion() const {
    return services_.appearance && services_.appearance->displayOptions().reduceMotion;
}

// Without a placement the size is dropped; the next show brings its own size.
void OverflowPanelController::setPlacementSize(Size size) {
    if (placement_) {
        placement_->size = size;
    }
}

// Returns whether the frame moved. Nothing happens while the panel is closed, or when the computed
// frame already matches, which also spares a shadow invalidation.
bool OverflowPanelController::reframe() {
    if (!placement_ || !isOpen()) {
        return false;
    }
    const Rect frame = panelFrame(*placement_);
    if (frame == panel_->window().frame()) {
        return false;
    }
    panel_->window().setFrame(frame);
    panel_->window().invalidateShadow();
    return true;
}

void OverflowPanelController::show(const ScreenInfo& screen, bool byKeyboard, const Rect& anchor,
                                   const Size& size) {
    OMBRIX_ASSERT_MAIN_THREAD();
    const double t0 = mediaTime();
    // Without a geometry service the bar is taken as 24 high.
    const double barHeight = services_.geometry ? services_.geometry->menuBarHeight(screen) : 24;
    // The bar's bottom is the screen's top less the bar's height, since y grows upward.
    placement_ = Placement{anchor, screen.frame.maxY() - barHeight, screen.visibleFrame, size};
    Window& window = panel_->window();
    // If already open, observers still hear of the show and the frame follows the new placement.
    // There is no new generation, fade or monitor install.
    if (phase_ == Phase::open) {
        showObservers_.notify(byKeyboard);
        reframe();
        window.makeKeyAndOrderFront();
        return;
    }
    // A new generation voids the completion of any close still fading out, so that completion
    // cannot order this show out.
    const int64_t generation = ++generation_;
    phase_ = Phase::open;
    shownAt_ = Runtime::current().clock().now();
    showObservers_.notify(byKeyboard);

    const Rect finalFrame = panelFrame(*placement_);
    // Undoes the setIgnoresMouseEvents(true) of a preceding close.
    window.setIgnoresMouseEvents(false);
    const bool reduced = reduceMotion();
    // Starts transparent; with reduced motion the panel appears in place and only fades.
    window.setAlphaValue(0);
    // Cocoa's y grows upward: the panel starts a little higher and slides down into place.
    window.setFrame(reduced ? finalFrame : finalFrame.offsetBy(0, kSlide));
    window.makeKeyAndOrderFront();
    window.invalidateShadow();
    installMonitors();
    // t1 marks the order-front; the probe measures on to the first frame.
    startFirstFrameProbe(t0, mediaTime(), byKeyboard);

    // The fade moves the frame only when motion is not reduced.
    WindowAnimation fadeIn{kFadeIn, AnimationTiming::easeOut, 1.0, std::nullopt};
    if (!reduced) {
        fadeIn.frame = finalFrame;
    }
    std::weak_ptr<OverflowPanelController> weak = weak_from_this();
    // The completion reframes for a placement size set during the fade, but only if no close or
    // later show came in between.
    window.animate(fadeIn, [weak, generation] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        OverflowPanelController& controller = *self;
        if (controller.generation_ == generation && controller.phase_ == Phase::open &&
            controller.placement_) {
            controller.reframe();
            controller.panel_->window().invalidateShadow();
        }
    });
}

void OverflowPanelController::close(CloseReason reason) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Closing a hidden or closing panel does nothing, so only the first reason is logged and sent
    // to observers.
    if (phase_ != Phase::open) {
        return;
    }
    const int64_t generation = ++generation_;
    phase_ = Phase::closing;
    // The monitors and the probe go at once, before the fade ends, so no event closes the panel
    // again, and the window stops taking clicks while it fades.
    removeMonitors();
    firstFrame_.reset();
    Window& window = panel_->window();
    window.setIgnoresMouseEvents(true);
    log_.debug("closed: {}", rawValue(reason));
    std::weak_ptr<OverflowPanelController> weak = weak_from_this();
    // The window is ordered out only if no show came during the fade. A reshow bumps generation_
    // and sets the phase to open, and this completion then does nothing.
    window.animate({kFadeOut, AnimationTiming::easeIn, 0.0, std::nullopt}, [weak, generation] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        OverflowPanelController& controller = *self;
        if (controller.generation_ == generation && controller.phase_ == Phase::closing) {
            controller.phase_ = Phase::hidden;
            controller.panel_->window().orderOut();
        }
    });
    // Observers hear of the close when it starts, not when the fade ends.
    closeObservers_.notify(reason);
}

void OverflowPanelController::menuTrackingBegan() {
    if (!isOpen()) {
        return;
    }
    // Menu tracking that starts within kShowGrace of the show leaves the panel open; later
    // tracking closes it with otherMenu.
    if (shownAt_ && Runtime::current().clock().now() - *shownAt_ < kShowGrace) {
        log_.debug("menu tracking began right after show; the panel stays open");
        return;
    }
    close(CloseReason::otherMenu);
}

void OverflowPanelController::startFirstFrameProbe(double t0, double t1, bool byKeyboard) {
    std::weak_ptr<OverflowPanelController> weak = weak_from_this();
    firstFrame_ =
        std::make_unique<FirstFrameSignal>(panel_->window(), [weak, t0, t1, byKeyboard](double target) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            OverflowPanelController& controller = *self;
            // Latency runs from the start of the show to the later of the frame's target time and
            // the order-front. For example, t0 1.000, t1 1.004 and target 1.020 give 20 ms.
            const double latency = std::max(target, t1) - t0;
            controller.lastShowLatency_ = latency;
            // The signal has let go of its link and of this callback already: it can go.
            controller.firstFrame_.reset();
            controller.log_.info("shown in {:.1f} ms (ordered front after {:.1f} ms, {})", latency * 1000,
                                 (t1 - t0) * 1000, byKeyboard ? "keyboard" : "pointer");
        });
}

// ---- watching the desktop

void OverflowPanelController::installMonitors() {
    // Reinstalling starts from none, so monitors never double up across shows.
    removeMonitors();
    std::weak_ptr<OverflowPanelController> weak = weak_from_this();
    // Runs `body` on the live, open controller.
    auto openController = [weak]() -> OverflowPanelController* {
        auto self = weak.lock();
        if (!self || !self->isOpen()) {
            return nullptr;
        }
        return self.get();
    };
    if (services_.eventMonitors) {
        if (auto global =
                services_.eventMonitors->addGlobalMonitor(kMouseDownEvents, [openController](const Event& e) {
                    if (OverflowPanelController* controller = openController()) {
                        controller->globalMouseDown(e);
                    }
                })) {
            // A monitor the service fails to add is skipped, and the panel goes without that
            // route.
            monitors_.push_back(std::move(*global));
        }
        if (auto local = services_.eventMonitors->addLocalMonitor(
                kMouseDownEvents, [openController](const Event& e) -> std::optional<Event> {
                    OverflowPanelController* controller = openController();
                    // Returning nullopt swallows the event; returning it passes it on.
                    if (controller && controller->localMouseDown(e)) {
                        return std::nullopt;
                    }
                    return e;
                })) {
            monitors_.push_back(std::move(*local));
        }
        if (auto keys = services_.eventMonitors->addLocalMonitor(
                eventMask(EventType::keyDown), [openController](const Event& e) -> std::optional<Event> {
                    OverflowPanelController* controller = openController();
                    if (controller && controller->key(e)) {
                        return std::nullopt;
                    }
                    return e;
                })) {
            monitors_.push_back(std::move(*keys));
        }
        if (auto wheel = services_.eventMonitors->addLocalMonitor(
                eventMask(EventType::scrollWheel), [openController](const Event& e) -> std::optional<Event> {
                    OverflowPanelController* controller = openController();
                    // Scroll events for other windows pass through untouched.
                    if (!controller || e.windowNumber != controller->panel_->window().windowNumber()) {
                        return e;
                    }
                    auto owner = controller->owner();
                    if (owner && owner->onScrollWheel(e)) {
                        return std::nullopt;
                    }
                    return e;
                })) {
            monitors_.push_back(std::move(*wheel));
        }
    }
    if (services_.workspace) {
        monitors_.push_back(
            services_.workspace->observe(WorkspaceNotification::activeSpaceDidChange,
                                         [openController](WorkspaceNotification, RunningApplicationRef) {
                                             if (OverflowPanelController* c = openController()) {
                                                 c->close(CloseReason::spaceChanged);
                                             }
                                         }));
        const pid_t ownPID = services_.ownPID;
        monitors_.push_back(services_.workspace->observe(
            WorkspaceNotification::didActivateApplication,
            [openController, ownPID](WorkspaceNotification, RunningApplicationRef app) {
                OverflowPanelController* c = openController();
                // Only a regular app other than this process counts as a click elsewhere; apps
                // with other activation policies, and this process, leave the panel open.
                if (c && app && app->activationPolicy() == ActivationPolicy::regular &&
                    app->processIdentifier() != ownPID) {
                    c->close(CloseReason::outsideClick);
                }
            }));
        monitors_.push_back(
            services_.workspace->observe(WorkspaceNotification::didChangeScreenParameters,
                                         [openController](WorkspaceNotification, RunningApplicationRef) {
                                             if (OverflowPanelController* c = openController()) {
                                                 c->close(CloseReason::screenChanged);
                                             }
                                         }));
    }
    // This watch is added without any service check, so losing key status is watched whenever the
    // panel is open.
    monitors_.push_back(panel_->window().observe(WindowNotification::didResignKey, [openController] {
        if (OverflowPanelController* c = openController()) {
            c->resignedKey();
        }
    }));
}

void OverflowPanelController::removeMonitors() {
    // Moved out first: a subscription's end may call back into the controller.
    std::vector<Subscription> monitors = std::move(monitors_);
    // clear puts the moved-from vector in a known empty state before the moved-out subscriptions
    // end.
    monitors_.clear();
    monitors.clear();
}

void OverflowPanelController::globalMouseDown(const Event& event) {
    Point point;
    // Quartz locations count y from the top of the first screen, Cocoa ones from the bottom;
    // flipping by that screen's height converts them. For example, height 900 and y 10 give 890.
    // With no screens the height is 0.
    if (event.quartz) {
        const std::vector<ScreenInfo> screens =
            services_.screens ? services_.screens->screens() : std::vector<ScreenInfo>();
        const double height = screens.empty() ? 0 : screens.front().frame.height();
        point = Point{event.quartz->location.x, height - event.quartz->location.y};
    } else {
        point = services_.windows ? services_.windows->mouseLocation() : event.locationOnScreen;
    }
    auto owner = this->owner();
    const std::optional<ChevronWindow> chevron = owner ? owner->chevronWindow() : std::nullopt;
    // The chevron frame is grown by one on each side, so a click on its edge counts; an empty
    // frame never matches.
    if (chevron && !chevron->frame.isEmpty() && chevron->frame.insetBy(-1, -1).contains(point)) {
        close(CloseReason::chevron);
    } else {
        close(CloseReason::outsideClick);
    }
}

bool OverflowPanelController::localMouseDown(const Event& event) {
    // Window number 0 means the click is in no window; it passes on.
    if (event.windowNumber == 0) {
        return false;
    }
    const WindowNumber panelNumber = panel_->window().windowNumber();
    auto owner = this->owner();
    if (event.windowNumber == panelNumber) {
        // Clicks in the panel go to the owner, which may swallow them.
        return owner && owner->onPanelMouseDown(event);
    }
    const std::optional<OwnWindowInfo> info =
        services_.windows ? services_.windows->ownWindow(event.windowNumber) : std::nullopt;
    // Clicks in this app's windows whose parents include the panel pass on and leave it open.
    if (info && std::find(info->parents.begin(), info->parents.end(), panelNumber) != info->parents.end()) {
        return false;
    }
    const std::optional<ChevronWindow> chevron = owner ? owner->chevronWindow() : std::nullopt;
    const Point point = event.locationOnScreen;
    if (chevron && (chevron->number == event.windowNumber ||
                    (!chevron->frame.isEmpty() && chevron->frame.insetBy(-1, -1).contains(point)))) {
        // The chevron still gets the click, and knows from the close not to reopen.
        close(CloseReason::chevron);
        return false;
    }
    // Any other click closes the panel only when it lands in a titled own window. Every path here
    // passes the click on.
    if (info && (info->styleMask & WindowStyleMask::titled) != 0) {
        close(CloseReason::outsideClick);
    }
    return false;
}

bool OverflowPanelController::key(const Event& event) {
    // Only key events addressed to the panel window are handled.
    if (event.windowNumber != panel_->window().windowNumber()) {
        return false;
    }
    auto owner = this->owner();
    // While the owner is composing, each key is shown to it and still passes on.
    if (owner && owner->isComposing()) {
        owner->onComposingKey(event);
        return false;
    }
    const uint64_t modifiers = event.modifierFlags & kDeviceModifiers;
    // Command-F with no other modifier, in either case, goes to the owner; other Command
    // combinations fall through to the check below.
    if (modifiers == ModifierFlag::command && unicode::lowercased(event.charactersIgnoringModifiers) == "f") {
        return owner && owner->onKey(event);
    }
    if ((modifiers & ModifierFlag::command) != 0) {
        // The panel's key equivalents (the Edit shortcuts) take it.
        return false;
    }
    if (event.keyCode == kEscapeKeyCode) {
        // Control- or Option-Escape passes on. Plain or Shift-Escape is always taken, either by
        // the owner or by closing the panel.
        if ((modifiers & (ModifierFlag::control | ModifierFlag::option)) != 0) {
            return false;
        }
        if (owner && owner->onEscape()) {
            return true;
        }
        close(CloseReason::escape);
        return true;
    }
    if (isPanelKey(event)) {
        return owner && owner->onKey(event);
    }
    return false;
}

void OverflowPanelController::resignedKey() {
    // A held button: the click that took the key status decides.
    if (services_.windows && services_.windows->pressedMouseButtons() != 0) {
        return;
    }
    // The same show grace as in menuTrackingBegan.
    if (shownAt_ && Runtime::current().clock().now() - *shownAt_ < kShowGrace) {
        log_.debug("resigned key right after show; the panel stays open");
        return;
    }
    auto owner = this->owner();
    if (owner && owner->keepsOpenOnResignKey()) {
        return;
    }
    close(CloseReason::outsideClick);
}

Subscription OverflowPanelController::addCloseObserver(std::function<void(CloseReason)> observer,
                                                       Executor executor) {
    // Each observer runs on its own executor, and the returned subscription removes it.
    return closeObservers_.add(std::move(observer), std::move(executor));
}

Subscription OverflowPanelController::addShowObserver(std::function<void(bool byKeyboard)> observer,
                                                      Executor executor) {
    return showObservers_.add(std::move(observer), std::move(executor));
}

}  // namespace ombrix
