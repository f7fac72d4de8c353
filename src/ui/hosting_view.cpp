#include "ui/hosting_view.h"

#include "platform/application.h"
#include "ui/platform_environment.h"
#include "ui/window_accessibility_content.h"

namespace ombrix::ui {

namespace {

PointerEvent pointerEvent(const Event& event, double windowHeight) {
    PointerEvent pointer;
    // Windows count from their bottom-left, views from their top-left.
    pointer.location = Point{event.locationInWindow.x, windowHeight - event.locationInWindow.y};
    pointer.screenLocation = event.locationOnScreen;
    pointer.button = event.buttonNumber == 0 ? PointerButton::primary : PointerButton::secondary;
    pointer.modifiers = event.modifierFlags & ModifierFlag::deviceIndependentMask;
    pointer.clickCount = std::max(1, event.clickCount);
    return pointer;
}

}  // namespace

HostingView::HostingView(View root, std::shared_ptr<Window> window)
    : HostingView(std::move(root), std::move(window), Options{}) {}

HostingView::HostingView(View root, std::shared_ptr<Window> window, Options options)
    : window_(std::move(window)), alive_(std::make_shared<HostingView*>(this)) {
    if (options.menus) {
        options.environment.set(menusKey, options.menus);
    }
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
    resized_ = window_->observe(WindowNotification::didResize, [weak] {
        if (auto alive = weak.lock()) {
            (*alive)->graph_->setSize((*alive)->window_->frame().size);
        }
    });
    auto keyChanged = [weak] {
        if (auto alive = weak.lock()) {
            (*alive)->graph_->setShowsFocusRing((*alive)->window_->isKeyWindow());
        }
    };
    becameKey_ = window_->observe(WindowNotification::didBecomeKey, keyChanged);
    resignedKey_ = window_->observe(WindowNotification::didResignKey, keyChanged);
    graph_->setShowsFocusRing(window_->isKeyWindow());
    showPicture();
}

HostingView::~HostingView() {
    alive_.reset();
    window_->setEventHandler(nullptr);
    window_->setAccessibilityContent(std::nullopt, nullptr);
}

void HostingView::showPicture() {
    window_->setPicture(graph_->image());
    publishAccessibility();
}

void HostingView::publishAccessibility() {
    std::weak_ptr<HostingView*> weak = alive_;
    window_->setAccessibilityContent(windowAccessibilityElement(graph_->accessibilityTree()),
                                     [weak](const std::vector<std::size_t>& path, const std::string& action) {
                                         auto alive = weak.lock();
                                         return alive &&
                                                (*alive)->graph_->performAccessibilityAction(path, action);
                                     });
}

void HostingView::handle(const Event& event) {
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
            graph_->keyDown(KeyPress{event.keyCode, event.characters, event.charactersIgnoringModifiers,
                                     event.modifierFlags & ModifierFlag::deviceIndependentMask,
                                     event.isARepeat});
            break;
        case EventType::keyUp:
        case EventType::flagsChanged:
        case EventType::scrollWheel:
            break;
    }
}

}  // namespace ombrix::ui
