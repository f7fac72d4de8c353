/*
 * Connects a window to a view graph: the constructor puts the host's services into the
 * environment, builds the graph at the window's size and scale, and installs the window's handlers
 * and observers, each capturing a weak pointer to `alive_` so a callback arriving after
 * destruction does nothing. Events reach the graph through `handle`, `handleDragging`, the text
 * and action handlers and `performKeyEquivalent`, their window coordinates flipped to the graph's
 * top-left origin. `showPicture`, the graph's update callback, pushes a picture only while the
 * window is visible, and `windowOcclusionChanged` catches up afterwards.
 */
#include "ui/hosting_view.h"

#include <utility>

#include "platform/application.h"
#include "ui/platform_environment.h"
#include "ui/tooltip_window.h"
#include "ui/window_accessibility_content.h"

namespace ombrix::ui {

namespace {

PointerEvent pointerEvent(const Event& event, double windowHeight) {
    PointerEvent pointer;
    // Windows count from their bottom-left, views from their top-left.
    pointer.location = Point{event.locationInWindow.x, windowHeight - event.locationInWindow.y};
    pointer.screenLocation = event.locationOnScreen;
    // Button 0 is primary; every other number maps to secondary.
    pointer.button = event.buttonNumber == 0 ? PointerButton::primary : PointerButton::secondary;
    pointer.modifiers = event.modifierFlags & ModifierFlag::deviceIndependentMask;
    // A click count of zero or less becomes 1.
    pointer.clickCount = std::max(1, event.clickCount);
    pointer.isFirstMouse = event.isFirstMouse;
    return pointer;
}

KeyPress keyPress(const Event& event) {
    return KeyPress{event.keyCode,
                    event.characters,
                    event.charactersIgnoringModifiers,
                    event.modifierFlags & ModifierFlag::deviceIndependentMask,
                    event.isARepeat,
                    event.timestamp};
}

}  // namespace

HostingView::HostingView(View root, std::shared_ptr<Window> window)
    : HostingView(std::move(root), std::move(window), Options{}) {}

void HostingView::setEnvironment(const std::function<void(EnvironmentValues&)>& change) {
    // The held copy is changed and then handed whole to the graph, so each change starts from the
    // current values.
    change(environment_);
    graph_->setEnvironment(environment_);
}

HostingView::HostingView(View root, std::shared_ptr<Window> window, Options options)
    : window_(std::move(window)), alive_(std::make_shared<HostingView*>(this)) {
    if (options.menus) {
        options.environment.set(menusKey, options.menus);
    }
    if (options.pasteboard) {
        options.environment.set(pasteboardKey, options.pasteboard);
    }
    options.environment.set(hostWindowKey, std::weak_ptr<Window>(window_));
    if (options.inputMethod) {
        options.environment.set(inputMethodKey, options.inputMethod);
    }
    // A tooltip window is made only when a window source is given and the caller's environment has
    // no presenter of its own; `tooltips_` keeps it alive.
    if (options.windows && !options.environment[tooltipPresenterKey]) {
        tooltips_ = std::make_shared<TooltipWindow>(options.windows, window_, options.measurer);
        options.environment.set(tooltipPresenterKey, tooltips_);
    }
    if (options.appearance) {
        appearance_ = std::make_unique<AppearanceEnvironment>(options.appearance);
        // Appearance values are applied last, over everything set above.
        options.environment = appearance_->values(std::move(options.environment));
    }
    // A copy is kept before the environment is moved into the graph, so `setEnvironment` can
    // change and resend it.
    environment_ = options.environment;
    graph_ = std::make_unique<ViewGraph>(
        std::move(root),
        ViewGraph::Options{window_->frame().size, window_->backingScaleFactor(), options.measurer,
                           options.symbols, std::move(options.environment)});
    std::weak_ptr<HostingView*> weak = alive_;
    graph_->setDidUpdate([weak] {
        if (auto alive = weak.lock()) {
            (*alive)->showPicture();
        }
    });
    window_->setEventHandler([weak](const Event& event) {
        if (auto alive = weak.lock()) {
            (*alive)->handle(event);
        }
    });
    window_->setDraggingHandler([weak](const DraggingInfo& info) {
        auto alive = weak.lock();
        return alive && (*alive)->handleDragging(info);
    });
    // Text and actions from the window go to the graph and are followed by an update; an action
    // the graph refuses returns false without one.
    window_->setInsertTextHandler([weak](const std::string& text) {
        if (auto alive = weak.lock()) {
            (*alive)->graph_->insertText(text);
            (*alive)->graph_->update();
        }
    });
    window_->setActionHandler([weak](const std::string& action) {
        auto alive = weak.lock();
        if (!alive || !(*alive)->graph_->performAction(action)) {
            return false;
        }
        (*alive)->graph_->update();
        return true;
    });
    if (appearance_) {
        appearanceChanged_ = appearance_->observe([weak] {
            if (auto alive = weak.lock()) {
                HostingView& self = **alive;
                self.setEnvironment([&self](EnvironmentValues& environment) {
                    environment = self.appearance_->values(std::move(environment));
                });
            }
        });
    }
    resized_ = window_->observe(WindowNotification::didResize, [weak] {
        if (auto alive = weak.lock()) {
            (*alive)->graph_->setSize((*alive)->window_->frame().size);
        }
    });
    // One handler serves both becoming and resigning key: it reads the window's key state rather
    // than which notification fired.
    auto keyChanged = [weak] {
        if (auto alive = weak.lock()) {
            (*alive)->graph_->setShowsFocusRing((*alive)->window_->isKeyWindow());
        }
    };
    occlusion_ = window_->observe(WindowNotification::didChangeOcclusionState, [weak] {
        if (auto alive = weak.lock()) {
            (*alive)->windowOcclusionChanged();
        }
    });
    becameKey_ = window_->observe(WindowNotification::didBecomeKey, keyChanged);
    resignedKey_ = window_->observe(WindowNotification::didResignKey, keyChanged);
    // Sets the focus ring and draws a first picture, since no notification has fired yet.
    graph_->setShowsFocusRing(window_->isKeyWindow());
    showPicture();
}

HostingView::~HostingView() {
    // Reset first, so any callback that locks the weak pointer from here on finds it expired; then
    // the window's handlers and accessibility content are cleared.
    alive_.reset();
    window_->setEventHandler(nullptr);
    window_->setDraggingHandler(nullptr);
    window_->setInsertTextHandler(nullptr);
    window_->setActionHandler(nullptr);
    window_->setAccessibilityContent(std::nullopt, nullptr);
}

bool HostingView::handleDragging(const DraggingInfo& info) {
    // Windows count from their bottom-left, views from their top-left.
    const FileDrag drag{Point{info.locationInWindow.x, graph_->size().height - info.locationInWindow.y},
                        info.fileURLs};
    switch (info.phase) {
        case DraggingPhase::entered:
        case DraggingPhase::updated:
            return graph_->fileDragMoved(drag);
        case DraggingPhase::exited:
            graph_->fileDragExited();
            // An exit never accepts the drag.
            return false;
        case DraggingPhase::perform: {
            // Only a drop updates the graph at once; entered and updated phases just report
            // whether the graph would take the files.
            const bool taken = graph_->filesDropped(drag);
            graph_->update();
            return taken;
        }
    }
    return false;
}

void HostingView::showPicture() {
    // Drawing for a window no one sees costs a full picture (fresh pages for a window's first) for nothing.
    if (window_->isVisible()) {
        window_->setPicture(graph_->image());
        pictureStale_ = false;
    } else {
        // Marked stale so an occlusion change can draw it later; accessibility is published either
        // way.
        pictureStale_ = true;
    }
    publishAccessibility();
}

void HostingView::windowOcclusionChanged() {
    // An update already due draws the picture at its turn; without one, what changed while the window was
    // away is drawn now.
    if (pictureStale_ && window_->isVisible() && !graph_->needsUpdate()) {
        window_->setPicture(graph_->image());
        pictureStale_ = false;
    }
}

void HostingView::publishAccessibility() {
    // The accessibility tree is rebuilt with each picture, and its action callback routes an
    // element path and action name back into the graph through the weak pointer.
    std::weak_ptr<HostingView*> weak = alive_;
    window_->setAccessibilityContent(windowAccessibilityElement(graph_->accessibilityTree()),
                                     [weak](const std::vector<std::size_t>& path, const std::string& action) {
                                         auto alive = weak.lock();
                                         return alive &&
                                                (*alive)->graph_->performAccessibilityAction(path, action);
                                     });
}

bool HostingView::performKeyEquivalent(const Event& event) {
    // Only key-down events are tried as key equivalents, and the graph is updated only when one
    // was taken.
    if (event.type != EventType::keyDown) {
        return false;
    }
    const bool taken = graph_->performKeyEquivalent(keyPress(event));
    if (taken) {
        graph_->update();
    }
    return taken;
}

void HostingView::handle(const Event& event) {
    // Converted once up front, even for key and flag events, which do not use it.
    const PointerEvent pointer = pointerEvent(event, graph_->size().height);
    switch (event.type) {
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
            graph_->pointerDown(pointer);
            break;
        case EventType::leftMouseDragged:
        case EventType::rightMouseDragged:
            graph_->pointerDragged(pointer);
            break;
        case EventType::leftMouseUp:
        case EventType::rightMouseUp:
            graph_->pointerUp(pointer);
            break;
        case EventType::mouseMoved:
        case EventType::mouseEntered:
            graph_->pointerMoved(pointer);
            break;
        case EventType::mouseExited:
            graph_->pointerExited();
            break;
        case EventType::keyDown:
            graph_->keyDown(keyPress(event));
            break;
        case EventType::flagsChanged:
            graph_->flagsChanged(event.modifierFlags & ModifierFlag::deviceIndependentMask);
            break;
        case EventType::scrollWheel:
            graph_->scrollWheel(ScrollWheelEvent{pointer.location, pointer.screenLocation,
                                                 event.scrollingDeltaX, event.scrollingDeltaY,
                                                 event.hasPreciseScrollingDeltas, event.phase,
                                                 event.momentumPhase, pointer.modifiers, event.timestamp});
            break;
        // Key-up and other-button events are ignored.
        case EventType::keyUp:
        case EventType::otherMouseDown:
        case EventType::otherMouseUp:
            break;
    }
}

}  // namespace ombrix::ui
