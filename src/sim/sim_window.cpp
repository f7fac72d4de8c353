/*
 * Implements a window over the shared simulation model: each SimWindow carries only a model
 * pointer and an id, and every call opens a SimModel::Transaction, looks up the window's record
 * and reads or writes it, returning a default when the record is gone. Frames are converted
 * between the caller's coordinates and the model's window-server coordinates with flippedRect and
 * the first screen's height. Animations and display links run as timers on the runtime's main loop
 * at the 60 Hz frame interval; an animation writes only while its run number still matches the
 * window's counter, so a later set or animation silently takes over. Handlers given by the caller
 * are wrapped in shared handler objects whose active flag is cleared when they are replaced.
 */
#include "sim/sim_window.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/user_defaults.h"
#include "sim/sim_model.h"
#include "sim/sim_window_chrome.h"

namespace ombrix {

namespace {

// A centred window stands a little above the middle: this share of the room goes below it.
constexpr double kCentreShareBelow = 2.0 / 3.0;

using OwnWindow = SimOwnWindowsModel::OwnWindow;

// The displays refresh at 60 Hz.
constexpr Duration kFrameInterval = std::chrono::nanoseconds(16'666'667);

// Seconds since the runtime clock's origin, the time base for display-link timestamps.
double eventSeconds() {
    return toSeconds(Runtime::current().clock().now().sinceOrigin);
}

// The standard media timing curves, as cubic Béziers through (0, 0) and (1, 1).
double timingCurve(AnimationTiming timing, double t) {
    // Control points of the cubic Bézier; linear returns early and needs none.
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    switch (timing) {
        case AnimationTiming::linear:
            return t;
        case AnimationTiming::easeIn:
            x1 = 0.42, y1 = 0, x2 = 1, y2 = 1;
            break;
        case AnimationTiming::easeOut:
            x1 = 0, y1 = 0, x2 = 0.58, y2 = 1;
            break;
        case AnimationTiming::easeInEaseOut:
            x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;
            break;
    }
    // One coordinate of the Bézier at parameter s, with the end points fixed at 0 and 1.
    auto bezier = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Find the curve's parameter for time t by bisection, then read its progress.
    double lo = 0, hi = 1;
    // x(s) rises monotonically for these control points, so 40 halvings pin s to within 2^-40 of
    // the time t; for easeInEaseOut at t = 0.5 the symmetric curve gives s = 0.5 and progress 0.5.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(x1, x2, mid) < t ? lo : hi) = mid;
    }
    return bezier(y1, y2, (lo + hi) / 2);
}

double lerp(double from, double to, double progress) {
    return from + (to - from) * progress;
}

// One running animation group, stepped once a frame on the main loop.
struct AnimationRun {
    // The shared model keeps the model alive for as long as frames are still scheduled, even after
    // the SimWindow is gone.
    std::shared_ptr<SimModel> model;
    uint64_t window = 0;
    WindowAnimation animation;
    Instant start;
    double fromAlpha = 1;
    Rect fromFrame;  // window-server coordinates
    Rect toFrame;    // window-server coordinates
    // Run numbers taken from the window's counters when the animation began; a field not animated
    // keeps 0.
    uint64_t alphaRun = 0;
    uint64_t frameRun = 0;
    std::function<void()> completion;

    // Applies the values for now; true once the group has run its duration.
    bool step() {
        // A zero or negative duration jumps straight to t = 1; otherwise elapsed over duration,
        // clamped to 0…1.
        const Duration elapsed = Runtime::current().clock().now() - start;
        const double t = animation.duration.count() <= 0
                             ? 1.0
                             : std::clamp(toSeconds(elapsed) / toSeconds(animation.duration), 0.0, 1.0);
        // The last frame uses exactly 1 rather than the bisection's approximation, so the target
        // values are reached.
        const double progress = t >= 1 ? 1.0 : timingCurve(animation.timing, t);
        SimModel::Transaction tx(*model);
        // A window destroyed mid-animation is skipped, but the run still finishes on time and
        // calls its completion.
        if (OwnWindow* w = model->ownWindows.windowLocked(window)) {
            // A mismatch means setAlphaValue or a newer animation has taken the value over, so
            // this run leaves it alone.
            if (animation.alpha && w->alphaAnimation == alphaRun) {
                w->alpha = std::clamp(lerp(fromAlpha, *animation.alpha, progress), 0.0, 1.0);
                model->notifications.changedLocked();
            }
            if (animation.frame && w->frameAnimation == frameRun) {
                const Rect frame(lerp(fromFrame.minX(), toFrame.minX(), progress),
                                 lerp(fromFrame.minY(), toFrame.minY(), progress),
                                 lerp(fromFrame.width(), toFrame.width(), progress),
                                 lerp(fromFrame.height(), toFrame.height(), progress));
                model->ownWindows.setFrameLocked(window, frame);
            }
        }
        return t >= 1;
    }
};

// Steps the run and, until it reports done, reschedules itself one frame later; the completion
// runs once, after the final step.
void runAnimationFrame(const std::shared_ptr<AnimationRun>& run) {
    if (run->step()) {
        if (run->completion) {
            run->completion();
        }
        return;
    }
    Runtime::current().mainLoop().schedule(kFrameInterval, [run] { runAnimationFrame(run); });
}

}  // namespace

// Destroying the handle destroys the model's record, so any later lookup by this id finds nothing.
SimWindow::~SimWindow() {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.destroyLocked(id_);
}

WindowNumber SimWindow::windowNumber() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->number : 0;
}

uint64_t SimWindow::styleMask() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->styleMask : 0;
}

std::string SimWindow::title() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->title : std::string();
}

void SimWindow::setTitle(std::string title) {
    SimModel::Transaction tx(*model_);
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        w->title = std::move(title);
        model_->notifications.changedLocked();
    }
}

Rect SimWindow::frame() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    // The model's frame is in window-server coordinates; flipping it by the first screen's height
    // gives the caller's coordinates.
    return w ? flippedRect(w->frame, model_->ownWindows.firstScreenHeightLocked()) : Rect();
}

void SimWindow::setFrame(const Rect& frame) {
    SimModel::Transaction tx(*model_);
    // A frame set outright takes over from a running animation of it.
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        // Bumping the counter makes a running frame animation's frameRun stale, so its later steps
        // leave the frame alone.
        ++w->frameAnimation;
    }
    // After the frame changes, the autosave entry, if any, is rewritten to match.
    model_->ownWindows.setFrameLocked(id_, flippedRect(frame, model_->ownWindows.firstScreenHeightLocked()));
    model_->ownWindows.storeAutosavedFrameLocked(id_);
}

bool SimWindow::setFrameAutosaveName(const std::string& name) {
    // Only the defaults pointer is taken under the transaction; the defaults are read with no
    // transaction held.
    std::shared_ptr<UserDefaults> defaults;
    {
        SimModel::Transaction tx(*model_);
        defaults = model_->notifications.ownDefaults;
    }
    std::optional<Rect> stored;
    if (defaults) {
        if (std::optional<std::string> text = defaults->string(SimOwnWindowsModel::kFrameKeyPrefix + name)) {
            double x = 0, y = 0, width = 0, height = 0;
            // The stored text is four numbers, "x y width height"; anything unparsable, non-finite
            // or with a size of zero or less is ignored.
            if (std::sscanf(text->c_str(), "%lf %lf %lf %lf", &x, &y, &width, &height) == 4 &&
                Rect(x, y, width, height).isFinite() && width > 0 && height > 0) {
                stored = Rect(x, y, width, height);
            }
        }
    }
    // The window is looked up again because it may have been destroyed while no transaction was
    // held.
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return false;
    }
    w->autosaveName = name;
    // A stored frame is applied and true returned; otherwise the current frame is written under
    // the new name and false returned.
    if (stored) {
        model_->ownWindows.setFrameLocked(id_,
                                          flippedRect(*stored, model_->ownWindows.firstScreenHeightLocked()));
    } else {
        model_->ownWindows.storeAutosavedFrameLocked(id_);
    }
    return stored.has_value();
}

void SimWindow::center() {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w || model_->displays.list.empty()) {
        return;
    }
    const SimDisplaysModel::Display& d = model_->displays.list.front();
    // The menu bar's height is taken off the top of the first display only when that display shows
    // the menu bar.
    const double bar =
        model_->displays.displayHasMenuBarLocked(0) ? model_->displays.menuBarHeightLocked(d) : 0;
    const Rect visible(d.bounds.minX(), d.bounds.minY() + bar, d.bounds.width(), d.bounds.height() - bar);
    // The title bar and toolbar stand above the frame and are centred with it.
    const double chrome = SimWindowChrome::height(w->styleMask, w->toolbar.has_value());
    const double x = visible.minX() + (visible.width() - w->frame.width()) / 2;
    // With a 1440 × 900 display, a 25-point bar, an 800 × 600 frame and chrome of 28: x = (1440 −
    // 800) / 2 = 320, room = 875 − 600 − 28 = 247, y = 25 + 28 + 247 / 3 ≈ 135.
    const double room = std::max(0.0, visible.height() - w->frame.height() - chrome);
    const double y = visible.minY() + chrome + room * (1 - kCentreShareBelow);
    model_->ownWindows.setFrameLocked(
        id_, Rect(std::round(x), std::round(y), w->frame.width(), w->frame.height()));
    model_->ownWindows.storeAutosavedFrameLocked(id_);
}

std::optional<DisplayID> SimWindow::screen() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return std::nullopt;
    }
    return model_->ownWindows.displayOfLocked(*w);
}

// With no window, or with no display found for it, the loop returns the first display's scale; if
// no display matches the window's display, or there are no displays, the result is 1.
double SimWindow::backingScaleFactor() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    std::optional<uint32_t> display = w ? model_->ownWindows.displayOfLocked(*w) : std::nullopt;
    for (const SimDisplaysModel::Display& d : model_->displays.list) {
        if (!display || d.id == *display) {
            return d.scale;
        }
    }
    return 1;
}

// Generates a getter returning the field, or a value-initialised Type when the record is gone, and
// a setter that stores it; only properties marked visibleChange notify, and only while the window
// is visible.
#define OMBRIX_SIM_WINDOW_PROPERTY(Type, getter, setter, field, visibleChange) \
    Type SimWindow::getter() const {                                           \
        SimModel::Transaction tx(*model_);                                     \
        const OwnWindow* w = model_->ownWindows.windowLocked(id_);             \
        return w ? w->field : Type{};                                          \
    }                                                                          \
    void SimWindow::setter(Type value) {                                       \
        SimModel::Transaction tx(*model_);                                     \
        if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {             \
            w->field = value;                                                  \
            if (visibleChange && w->visible) {                                 \
                model_->notifications.changedLocked();                         \
            }                                                                  \
        }                                                                      \
    }

OMBRIX_SIM_WINDOW_PROPERTY(int, level, setLevel, level, true)
OMBRIX_SIM_WINDOW_PROPERTY(bool, ignoresMouseEvents, setIgnoresMouseEvents, ignoresMouse, false)
OMBRIX_SIM_WINDOW_PROPERTY(std::optional<AppearanceName>, appearance, setAppearance, appearance, false)
OMBRIX_SIM_WINDOW_PROPERTY(uint64_t, collectionBehavior, setCollectionBehavior, collectionBehavior, false)
OMBRIX_SIM_WINDOW_PROPERTY(bool, hasShadow, setHasShadow, hasShadow, true)
OMBRIX_SIM_WINDOW_PROPERTY(bool, hidesOnDeactivate, setHidesOnDeactivate, hidesOnDeactivate, false)
OMBRIX_SIM_WINDOW_PROPERTY(bool, canBecomeKey, setCanBecomeKey, canBecomeKey, false)

#undef OMBRIX_SIM_WINDOW_PROPERTY

double SimWindow::alphaValue() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->alpha : 0;
}

void SimWindow::setAlphaValue(double alpha) {
    SimModel::Transaction tx(*model_);
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        // AppKit keeps alpha within 0...1; a value that is not a number leaves it as it was.
        if (!std::isnan(alpha)) {
            // A running alpha animation stops writing once this counter moves on.
            ++w->alphaAnimation;
            w->alpha = std::clamp(alpha, 0.0, 1.0);
        }
        model_->notifications.changedLocked();
    }
}

bool SimWindow::isVisible() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w && w->visible;
}

bool SimWindow::isKeyWindow() const {
    SimModel::Transaction tx(*model_);
    // Compares ids only, so a destroyed window is never reported as key unless the model still
    // holds its id as key.
    return model_->ownWindows.key == id_;
}

void SimWindow::orderFront() {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    // A miniaturized window is not brought back by ordering front; deminiaturize() does that.
    if (w && !w->miniaturized) {
        model_->ownWindows.showLocked(id_);
    }
}

void SimWindow::makeKeyAndOrderFront() {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (w && !w->miniaturized) {
        model_->ownWindows.showLocked(id_);
        model_->ownWindows.makeKeyLocked(id_);
    }
}

void SimWindow::orderOut() {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.hideLocked(id_);
}

void SimWindow::close() {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return;
    }
    // Observers hear willClose while the window is still visible; then it is hidden, not
    // destroyed.
    model_->ownWindows.notifyLocked(*w, WindowNotification::willClose);
    model_->ownWindows.hideLocked(id_);
}

void SimWindow::performClose() {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.performCloseLocked(id_);
}

bool SimWindow::isMiniaturized() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w && w->miniaturized;
}

void SimWindow::miniaturize() {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.miniaturizeLocked(id_);
}

void SimWindow::deminiaturize() {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.deminiaturizeLocked(id_);
}

void SimWindow::setContentSize(const Size& size) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    // Written as !(x >= 0), so NaN sizes are rejected along with negative ones.
    if (!w || !(size.width >= 0) || !(size.height >= 0)) {
        return;
    }
    ++w->frameAnimation;
    // Keeps the model frame's origin and replaces only its size.
    model_->ownWindows.setFrameLocked(id_, Rect(w->frame.origin, size));
    model_->ownWindows.storeAutosavedFrameLocked(id_);
}

Size SimWindow::contentMinSize() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->minContentSize : Size{};
}

void SimWindow::setContentMinSize(const Size& size) {
    SimModel::Transaction tx(*model_);
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        w->minContentSize = size;
    }
}

void SimWindow::setToolbar(std::optional<Toolbar> toolbar, ToolbarAction action) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return;
    }
    // The replaced action is marked inactive, since it is shared and may still be held elsewhere.
    if (w->toolbarAction) {
        w->toolbarAction->active = false;
    }
    w->toolbar = std::move(toolbar);
    // An action is kept only together with a toolbar; removing the toolbar drops the action and
    // the selection.
    w->toolbarAction = action && w->toolbar
                           ? std::make_shared<SimOwnWindowsModel::ToolbarHandler>(std::move(action))
                           : nullptr;
    if (!w->toolbar) {
        w->toolbarSelection.reset();
    }
    model_->notifications.changedLocked();
}

std::optional<Toolbar> SimWindow::toolbar() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->toolbar : std::nullopt;
}

std::optional<std::string> SimWindow::selectedToolbarItemIdentifier() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->toolbarSelection : std::nullopt;
}

void SimWindow::setSelectedToolbarItemIdentifier(std::optional<std::string> identifier) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    // Without a toolbar, a selection is ignored.
    if (!w || !w->toolbar) {
        return;
    }
    w->toolbarSelection = std::move(identifier);
    model_->notifications.changedLocked();
}

ToolbarStyle SimWindow::toolbarStyle() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->toolbarStyle : ToolbarStyle::automatic;
}

void SimWindow::setToolbarStyle(ToolbarStyle style) {
    SimModel::Transaction tx(*model_);
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        w->toolbarStyle = style;
    }
}

void SimWindow::setKeyEquivalentHandler(std::function<bool(const Event&)> handler) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return;
    }
    // The old handler object is shared, so it is marked inactive rather than only released; the
    // same holds for each handler setter below.
    if (w->keyEquivalent) {
        w->keyEquivalent->active = false;
    }
    w->keyEquivalent =
        handler ? std::make_shared<SimOwnWindowsModel::KeyEquivalentHandler>(std::move(handler)) : nullptr;
}

void SimWindow::addChildWindow(const std::shared_ptr<Window>& child) {
    // Windows of other implementations are ignored; only SimWindows have an id in this model.
    auto sim = std::dynamic_pointer_cast<SimWindow>(child);
    if (!sim) {
        return;
    }
    SimModel::Transaction tx(*model_);
    model_->ownWindows.addChildLocked(id_, sim->id());
}

void SimWindow::removeChildWindow(const std::shared_ptr<Window>& child) {
    auto sim = std::dynamic_pointer_cast<SimWindow>(child);
    if (!sim) {
        return;
    }
    SimModel::Transaction tx(*model_);
    model_->ownWindows.removeChildLocked(id_, sim->id());
}

void SimWindow::setPicture(Image picture) {
    // The image is wrapped before the transaction is opened; the record then shares it, as a cross
    // fade's starting picture also can.
    auto shared = std::make_shared<const Image>(std::move(picture));
    SimModel::Transaction tx(*model_);
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        w->picture = std::move(shared);
        if (w->visible) {
            model_->notifications.changedLocked();
        }
    }
}

void SimWindow::setEventHandler(std::function<void(const Event&)> handler) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return;
    }
    if (w->handler) {
        w->handler->active = false;
    }
    w->handler = handler ? std::make_shared<SimOwnWindowsModel::EventHandler>(std::move(handler)) : nullptr;
}

void SimWindow::setDraggingHandler(std::function<bool(const DraggingInfo&)> handler) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return;
    }
    if (w->draggingHandler) {
        w->draggingHandler->active = false;
    }
    w->draggingHandler =
        handler ? std::make_shared<SimOwnWindowsModel::DraggingHandler>(std::move(handler)) : nullptr;
}

void SimWindow::setInsertTextHandler(std::function<void(const std::string&)> handler) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return;
    }
    if (w->insertText) {
        w->insertText->active = false;
    }
    w->insertText =
        handler ? std::make_shared<SimOwnWindowsModel::InsertTextHandler>(std::move(handler)) : nullptr;
}

void SimWindow::setActionHandler(std::function<bool(const std::string&)> handler) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return;
    }
    if (w->action) {
        w->action->active = false;
    }
    w->action = handler ? std::make_shared<SimOwnWindowsModel::ActionHandler>(std::move(handler)) : nullptr;
}

uint64_t SimWindow::shadowInvalidations() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->shadowInvalidations : 0;
}

Subscription SimWindow::addDisplayLink(std::function<void(double targetTimestamp)> tick) {
    // A display link fires once per refresh of the display, starting with the next one; each tick names
    // when the frame it prepares will show.
    auto handler = std::make_shared<std::function<void(double)>>(std::move(tick));
    // The callback sits behind a shared pointer so cancelling can clear it: a tick already queued
    // after cancel finds it empty and does nothing.
    TimerHandle timer = Runtime::current().mainLoop().scheduleRepeating(kFrameInterval, [handler] {
        if (auto callback = *handler) {
            // The callback is copied before it is called; each tick's target is one frame interval
            // after now.
            callback(eventSeconds() + toSeconds(kFrameInterval));
        }
    });
    return Subscription([timer, handler]() mutable {
        timer.cancel();
        *handler = nullptr;
    });
}

void SimWindow::animate(const WindowAnimation& animation, std::function<void()> completion) {
    // The run copies the animation and records its start before the record is read, so all frames
    // are timed from this call.
    auto run = std::make_shared<AnimationRun>();
    run->model = model_;
    run->window = id_;
    run->animation = animation;
    run->start = Runtime::current().clock().now();
    run->completion = std::move(completion);
    {
        SimModel::Transaction tx(*model_);
        OwnWindow* w = model_->ownWindows.windowLocked(id_);
        if (w) {
            run->fromAlpha = w->alpha;
            run->fromFrame = w->frame;
            if (animation.frame) {
                run->toFrame = flippedRect(*animation.frame, model_->ownWindows.firstScreenHeightLocked());
                // Taking new run numbers makes any earlier animation of the same value stop
                // writing it.
                run->frameRun = ++w->frameAnimation;
            }
            if (animation.alpha) {
                run->alphaRun = ++w->alphaAnimation;
            }
        }
    }
    // The first frame of the animation shows at the next refresh.
    Runtime::current().mainLoop().schedule(
        kFrameInterval < animation.duration ? kFrameInterval : animation.duration,
        [run] { runAnimationFrame(run); });
}

void SimWindow::invalidateShadow() {
    SimModel::Transaction tx(*model_);
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        ++w->shadowInvalidations;
    }
}

std::optional<WindowMaterial> SimWindow::material() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->material : std::nullopt;
}

void SimWindow::setMaterial(std::optional<WindowMaterial> material) {
    SimModel::Transaction tx(*model_);
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        w->material = std::move(material);
        model_->notifications.changedLocked();
    }
}

void SimWindow::addCrossFade(const WindowCrossFade& fade) {
    SimModel::Transaction tx(*model_);
    if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
        // Core Animation keeps one animation per key: a new fade under the same key replaces the old,
        // starting from what shows now.
        w->crossFade = OwnWindow::CrossFade{fade, w->picture, model_->notifications.clock().now()};
        model_->notifications.changedLocked();
    }
}

Subscription SimWindow::observe(WindowNotification notification, std::function<void()> handler) {
    std::shared_ptr<HandlerList<void(WindowNotification)>> list;
    {
        SimModel::Transaction tx(*model_);
        if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
            list = w->notifications;
        }
    }
    // A window already destroyed yields an empty subscription.
    if (!list) {
        return Subscription();
    }
    // Each handler is added to the window's shared list and runs only for its own notification
    // kind.
    return list->add([notification, handler = std::move(handler)](WindowNotification posted) {
        if (posted == notification && handler) {
            handler();
        }
    });
}

void SimWindow::setAccessibilityContent(std::optional<WindowAccessibilityElement> root,
                                        WindowAccessibilityPerformer perform) {
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return;
    }
    if (w->accessibilityPerformer) {
        w->accessibilityPerformer->active = false;
    }
    w->accessibility = std::move(root);
    w->accessibilityPerformer =
        perform ? std::make_shared<SimHandler<WindowAccessibilityPerformer>>(std::move(perform)) : nullptr;
    // A change to the accessibility tree is announced only while the window is visible.
    if (w->visible) {
        model_->notifications.changedLocked();
    }
}

std::optional<WindowAccessibilityElement> SimWindow::accessibilityContent() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    return w ? w->accessibility : std::nullopt;
}

}  // namespace ombrix
