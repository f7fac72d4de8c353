/*
 * Wraps a view graph for tests. It supplies a fixed-advance text measurer and a recording tooltip
 * presenter when the options do not bring their own. It turns simple calls (click at a point or a
 * label, drag, type, scroll, drop files, perform an accessibility action) into the graph's event
 * calls. Most input methods call update() on the graph before and after the event, so the event
 * meets the current layout and its effects are laid out by the time the method returns. Lookups by
 * label build a fresh accessibility tree and map the element back to its view with nodeFor.
 */
#include "ui/view_harness.h"

#include <algorithm>

#include "render/fixed_advance_text_measurer.h"
#include "runtime/unicode.h"
#include "ui/tooltip_presenter.h"

namespace ombrix::ui {

// Keeps the tooltip the graph's views show, for tests to read.
class RecordedTooltips final : public TooltipPresenter {
public:
    // The rect is ignored; only the text and the requested appearance are kept, and a later show
    // replaces both.
    void show(const std::string& text, const Rect&, std::optional<ColorScheme> appearance) override {
        shown = text;
        shownAppearance = appearance;
    }
    // Clears both, so tooltip() and tooltipAppearance() read none after a hide.
    void hide() override {
        shown.reset();
        shownAppearance.reset();
    }

    std::optional<std::string> shown;
    std::optional<ColorScheme> shownAppearance;
};

ViewHarness::ViewHarness(View root) : ViewHarness(std::move(root), Options{}) {}

// ownMeasurer_ is declared before graph_, so the measurer the harness makes is destroyed after the
// graph that measures with it.
ViewHarness::ViewHarness(View root, Options options) {
    const render::TextMeasurer* measurer = options.measurer;
    if (measurer == nullptr) {
        ownMeasurer_ = std::make_unique<render::FixedAdvanceTextMeasurer>();
        measurer = ownMeasurer_.get();
    }
    // The recorder is installed only when the environment has nothing under that key. Otherwise
    // tooltips_ stays null and tooltip() always returns none.
    if (!options.environment[tooltipPresenterKey]) {
        tooltips_ = std::make_shared<RecordedTooltips>();
        // Converted to the base pointer type so the environment and the harness share one recorder
        // object.
        options.environment.set(tooltipPresenterKey, std::shared_ptr<TooltipPresenter>(tooltips_));
    }
    graph_ = std::make_unique<ViewGraph>(
        std::move(root), ViewGraph::Options{options.size, options.scale, measurer, options.symbols,
                                            std::move(options.environment)});
}

ViewHarness::~ViewHarness() = default;

std::optional<std::string> ViewHarness::tooltip() const {
    return tooltips_ ? tooltips_->shown : std::nullopt;
}

std::optional<ColorScheme> ViewHarness::tooltipAppearance() const {
    return tooltips_ ? tooltips_->shownAppearance : std::nullopt;
}

void ViewHarness::update() {
    graph_->update();
}

Image ViewHarness::render() {
    graph_->update();
    return graph_->image();
}

AccessibilityNode ViewHarness::accessibility() {
    graph_->update();
    return graph_->accessibilityTree();
}

// Labels are matched in the accessibility tree, so a view whose text is shown but which makes no
// element with that label is not found here; findText walks the views instead.
std::optional<ViewNode> ViewHarness::find(std::string_view label) {
    const AccessibilityNode tree = accessibility();
    const AccessibilityNode* element = tree.find(label);
    return element != nullptr ? graph_->nodeFor(*element) : std::nullopt;
}

std::optional<ViewNode> ViewHarness::findIdentifier(std::string_view identifier) {
    const AccessibilityNode tree = accessibility();
    const AccessibilityNode* element = tree.findIdentifier(identifier);
    return element != nullptr ? graph_->nodeFor(*element) : std::nullopt;
}

// Unlike the event methods, no update runs before the scroll, only after it.
void ViewHarness::scroll(const ViewNode& scrollView, Point offset) {
    graph_->scroll(scrollView, offset);
    graph_->update();
}

namespace {

// Fills both point fields of the event with the same location.
PointerEvent at(Point location, PointerButton button = PointerButton::primary, uint64_t modifiers = 0,
                int clickCount = 1) {
    return PointerEvent{location, location, button, modifiers, clickCount};
}

}  // namespace

// Sends the press and the release with no update between them. rightClick differs: it goes through
// pointerDown and pointerUp, which update between the press and the release.
void ViewHarness::click(Point point, uint64_t modifiers, int clickCount) {
    graph_->update();
    graph_->pointerDown(at(point, PointerButton::primary, modifiers, clickCount));
    graph_->pointerUp(at(point, PointerButton::primary, modifiers, clickCount));
    graph_->update();
}

// Tries the string as a label first, then as an identifier, and clicks the centre of the view's
// frame. For example, a frame at (10, 20) of size 40×30 is clicked at (30, 35).
bool ViewHarness::click(std::string_view label) {
    std::optional<ViewNode> node = find(label);
    if (!node) {
        node = findIdentifier(label);
    }
    if (!node) {
        return false;
    }
    const Rect frame = node->frame();
    click(Point{frame.midX(), frame.midY()});
    return true;
}

void ViewHarness::rightClick(Point point) {
    pointerDown(point, PointerButton::secondary);
    pointerUp(point, PointerButton::secondary);
}

void ViewHarness::pointerDown(Point point, PointerButton button) {
    graph_->update();
    graph_->pointerDown(at(point, button));
    graph_->update();
}

void ViewHarness::pointerDragged(Point to) {
    graph_->update();
    graph_->pointerDragged(at(to));
    graph_->update();
}

void ViewHarness::pointerUp(Point point, PointerButton button) {
    graph_->update();
    graph_->pointerUp(at(point, button));
    graph_->update();
}

// A steps value below 1 is treated as 1. With 4 steps from (0,0) to (100,0), the drags go to x =
// 25, 50, 75 and 100, so the last drag already lands on `to` before the release there.
void ViewHarness::drag(Point from, Point to, int steps) {
    pointerDown(from);
    const int count = std::max(1, steps);
    for (int i = 1; i <= count; ++i) {
        const double t = static_cast<double>(i) / count;
        pointerDragged(Point{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    pointerUp(to);
}

bool ViewHarness::key(uint16_t keyCode, std::string characters, uint64_t modifiers) {
    // The same string fills both character fields, so the characters typed and the characters
    // ignoring modifiers are identical.
    KeyPress press{keyCode, characters, characters, modifiers, false};
    return key(press);
}

bool ViewHarness::key(const KeyPress& press) {
    graph_->update();
    const bool handled = graph_->keyDown(press);
    graph_->update();
    return handled;
}

bool ViewHarness::insertText(const std::string& text) {
    graph_->update();
    const bool taken = graph_->insertText(text);
    graph_->update();
    return taken;
}

// Splits by unicode::characters rather than by bytes, so a multi-byte character is one key. Keys
// other than Return, Tab and Escape get key code 0. Because key() is evaluated before `&&
// handled`, every character is still typed after one goes unhandled. Empty text returns true.
bool ViewHarness::type(std::string_view text) {
    bool handled = true;
    for (std::string_view character : unicode::characters(text)) {
        uint16_t keyCode = 0;
        if (character == "\r" || character == "\n") {
            keyCode = KeyCode::returnKey;
        } else if (character == "\t") {
            keyCode = KeyCode::tab;
        } else if (character == "\x1B") {
            keyCode = KeyCode::escape;
        }
        handled = key(keyCode, std::string(character)) && handled;
    }
    return handled;
}

void ViewHarness::flagsChanged(uint64_t modifiers) {
    graph_->update();
    graph_->flagsChanged(modifiers);
    graph_->update();
}

void ViewHarness::tab(bool backwards) {
    // A backward tab is Tab with the shift modifier held.
    key(KeyCode::tab, "\t", backwards ? ModifierFlag::shift : 0);
}

// accessibility() updates before the path is looked up. The graph then rebuilds the tree to act,
// and the update afterwards lays out what the action changed. When no path is found, false is
// returned without calling the graph.
bool ViewHarness::performAction(std::string_view label, std::string_view action) {
    const std::optional<std::vector<std::size_t>> path = accessibility().pathOf(label);
    const bool acted = path && graph_->performAccessibilityAction(*path, action);
    graph_->update();
    return acted;
}

bool ViewHarness::moveAccessibilityFocus(std::string_view label) {
    const std::optional<std::vector<std::size_t>> path = accessibility().pathOf(label);
    const bool moved = path && graph_->moveAccessibilityFocus(*path);
    graph_->update();
    return moved;
}

void ViewHarness::hover(Point point) {
    graph_->update();
    graph_->pointerMoved(at(point));
    graph_->update();
}

bool ViewHarness::scroll(Point point, double deltaX, double deltaY, EventPhase phase) {
    graph_->update();
    // The same point fills both point fields, as in at().
    const bool handled = graph_->scrollWheel(ScrollWheelEvent{point, point, deltaX, deltaY, true, phase});
    graph_->update();
    return handled;
}

// Each call sends a single moved event. A drag that is not dropped needs cancelFileDrag so the
// graph hears the exit.
bool ViewHarness::dragFiles(std::vector<std::string> fileURLs, Point point) {
    graph_->update();
    const bool takes = graph_->fileDragMoved(FileDrag{point, std::move(fileURLs)});
    graph_->update();
    return takes;
}

bool ViewHarness::dropFiles(std::vector<std::string> fileURLs, Point point) {
    graph_->update();
    const bool taken = graph_->filesDropped(FileDrag{point, std::move(fileURLs)});
    graph_->update();
    return taken;
}

void ViewHarness::cancelFileDrag() {
    graph_->update();
    graph_->fileDragExited();
    graph_->update();
}

void ViewHarness::hoverOut() {
    graph_->update();
    graph_->pointerExited();
    graph_->update();
}

}  // namespace ombrix::ui
