#include "sim/sim_window.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "runtime/user_defaults.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// macOS keeps an autosaved frame under this prefix in the app's defaults.
constexpr const char* kFrameKeyPrefix = "NSWindow Frame ";
// A centred window stands a little above the middle: this share of the room goes below it.
constexpr double kCentreShareBelow = 2.0 / 3.0;

using OwnWindow = SimOwnWindowsModel::OwnWindow;

}  // namespace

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
    return w ? flippedRect(w->frame, model_->ownWindows.firstScreenHeightLocked()) : Rect();
}

void SimWindow::setFrame(const Rect& frame) {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.setFrameLocked(id_, flippedRect(frame, model_->ownWindows.firstScreenHeightLocked()));
    storeAutosavedFrameLocked();
}

void SimWindow::storeAutosavedFrameLocked() {
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w || !w->autosaveName) {
        return;
    }
    const Rect f = flippedRect(w->frame, model_->ownWindows.firstScreenHeightLocked());
    std::string value = fmt::format("{} {} {} {}", f.minX(), f.minY(), f.width(), f.height());
    std::string key = kFrameKeyPrefix + *w->autosaveName;
    auto defaults = model_->notifications.ownDefaults;
    model_->afterLocked([defaults, key = std::move(key), value = std::move(value)] {
        if (defaults) {
            defaults->set(key, value);
        }
    });
}

bool SimWindow::setFrameAutosaveName(const std::string& name) {
    std::shared_ptr<UserDefaults> defaults;
    {
        SimModel::Transaction tx(*model_);
        defaults = model_->notifications.ownDefaults;
    }
    std::optional<Rect> stored;
    if (defaults) {
        if (std::optional<std::string> text = defaults->string(kFrameKeyPrefix + name)) {
            double x = 0, y = 0, width = 0, height = 0;
            if (std::sscanf(text->c_str(), "%lf %lf %lf %lf", &x, &y, &width, &height) == 4 &&
                Rect(x, y, width, height).isFinite() && width > 0 && height > 0) {
                stored = Rect(x, y, width, height);
            }
        }
    }
    SimModel::Transaction tx(*model_);
    OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return false;
    }
    w->autosaveName = name;
    if (stored) {
        model_->ownWindows.setFrameLocked(id_,
                                          flippedRect(*stored, model_->ownWindows.firstScreenHeightLocked()));
    } else {
        storeAutosavedFrameLocked();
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
    const double bar =
        model_->displays.displayHasMenuBarLocked(0) ? model_->displays.menuBarHeightLocked(d) : 0;
    const Rect visible(d.bounds.minX(), d.bounds.minY() + bar, d.bounds.width(), d.bounds.height() - bar);
    const double x = visible.minX() + (visible.width() - w->frame.width()) / 2;
    const double room = std::max(0.0, visible.height() - w->frame.height());
    const double y = visible.minY() + room * (1 - kCentreShareBelow);
    model_->ownWindows.setFrameLocked(
        id_, Rect(std::round(x), std::round(y), w->frame.width(), w->frame.height()));
    storeAutosavedFrameLocked();
}

std::optional<DisplayID> SimWindow::screen() const {
    SimModel::Transaction tx(*model_);
    const OwnWindow* w = model_->ownWindows.windowLocked(id_);
    if (!w) {
        return std::nullopt;
    }
    return model_->ownWindows.displayOfLocked(*w);
}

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
    return model_->ownWindows.key == id_;
}

void SimWindow::orderFront() {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.showLocked(id_);
}

void SimWindow::makeKeyAndOrderFront() {
    SimModel::Transaction tx(*model_);
    model_->ownWindows.showLocked(id_);
    model_->ownWindows.makeKeyLocked(id_);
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
    model_->ownWindows.notifyLocked(*w, WindowNotification::willClose);
    model_->ownWindows.hideLocked(id_);
}

void SimWindow::addChildWindow(const std::shared_ptr<Window>& child) {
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

Subscription SimWindow::observe(WindowNotification notification, std::function<void()> handler) {
    std::shared_ptr<HandlerList<void(WindowNotification)>> list;
    {
        SimModel::Transaction tx(*model_);
        if (OwnWindow* w = model_->ownWindows.windowLocked(id_)) {
            list = w->notifications;
        }
    }
    if (!list) {
        return Subscription();
    }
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
