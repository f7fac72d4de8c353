// A view under test: a view graph at a size and scale, with ways to find views and read them.
//
//   ui::ViewHarness harness(PanelEmptyStateView{...}, {.size = {240, 160}});
//   auto title = harness.find("Hiding is paused");   // by accessibility label
//   EXPECT_EQ(title->frame().height(), 16);
//   state.set(true);
//   runUntilIdle();                                   // the graph re-renders at the next turn
//   Image picture = harness.render();
//
// Text is measured by a fixed-advance measurer unless another is given, so layouts do not depend on the
// machine's fonts (pictures still draw text in the real font). Main thread, with a runtime installed
// (the test runtime's `runUntilIdle()` drives the graph's turns).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/text_measurer.h"
#include "runtime/image.h"
#include "ui/view_graph.h"

namespace ombrix::ui {

class RecordedTooltips;

class ViewHarness {
public:
    struct Options {
        Size size{320, 240};
        double scale = 2;
        // None: a fixed-advance measurer of the harness's own.
        const render::TextMeasurer* measurer = nullptr;
        const SymbolSource* symbols = nullptr;
        EnvironmentValues environment{};
    };

    explicit ViewHarness(View root);
    ViewHarness(View root, Options options);
    ~ViewHarness();
    ViewHarness(const ViewHarness&) = delete;
    ViewHarness& operator=(const ViewHarness&) = delete;

    ViewGraph& graph() { return *graph_; }
    // Applies pending changes now.
    void update();
    // Applies pending changes and paints.
    Image render();
    ViewNode root() const { return graph_->root(); }
    AccessibilityNode accessibility();

    // The view whose accessibility element has this label or identifier.
    std::optional<ViewNode> find(std::string_view label);
    std::optional<ViewNode> findIdentifier(std::string_view identifier);
    std::optional<ViewNode> findText(std::string_view content) const { return root().findText(content); }
    std::optional<ViewNode> findKind(std::string_view kind) const { return root().findKind(kind); }
    std::optional<ViewNode> findId(const ViewId& id) const { return root().findId(id); }
    template <class T>
    std::optional<ViewNode> find() const {
        return root().find<T>();
    }
    template <class T>
    std::vector<ViewNode> findAll() const {
        return root().findAll<T>();
    }

    // The person scrolls the scroll view; applied at once.
    void scroll(const ViewNode& scrollView, Point offset);

    // ---- the person's pointer, at graph points. Pending changes are applied first, so the pointer meets
    // what the person would see, and again after, so what the input changed is laid out.
    void click(Point at, uint64_t modifiers = 0, int clickCount = 1);
    // At the centre of the view labelled (or identified) `label`; false when there is none.
    bool click(std::string_view label);
    void rightClick(Point at);
    void pointerDown(Point at, PointerButton button = PointerButton::primary);
    void pointerDragged(Point to);
    void pointerUp(Point at, PointerButton button = PointerButton::primary);
    // A press at `from`, moves in `steps` even steps to `to`, and the release there.
    void drag(Point from, Point to, int steps = 4);
    void hover(Point at);
    void hoverOut();
    // A scroll of the wheel at `at` by precise deltas (points; positive moves the content down or right);
    // true when a scroll view took it.
    bool scroll(Point at, double deltaX, double deltaY, EventPhase phase = EventPhase::none);
    // Files (their URLs) dragged to `at`, then dropped there or taken away; true when a view would take
    // them (or, for the drop, took them).
    bool dragFiles(std::vector<std::string> fileURLs, Point at);
    bool dropFiles(std::vector<std::string> fileURLs, Point at);
    void cancelFileDrag();

    // ---- the keyboard; pending changes are applied before and after, as for the pointer
    // A key typing `characters` (the same ignoring modifiers); true when a view handled it.
    bool key(uint16_t keyCode, std::string characters, uint64_t modifiers = 0);
    bool key(const KeyPress& press);
    void tab(bool backwards = false);
    // The person holds down exactly these modifier keys now (none: releases them all).
    void flagsChanged(uint64_t modifiers);
    // Committed text inserted into the focused view, as the character palette inserts its pick; true
    // when the view took it.
    bool insertText(const std::string& text);
    // Types `text` one character at a time, each as a key with no modifiers ("\r" as Return, "\t" as Tab,
    // "\x1B" as Escape); true when a view handled every key.
    bool type(std::string_view text);
    std::optional<ViewNode> focused() const { return graph_->focusedView(); }

    // The tooltip showing now (see tooltip_presenter.h), unless the environment given brought its own
    // presenter.
    std::optional<std::string> tooltip() const;
    // The appearance the tooltip showing now asked for; none follows the system.
    std::optional<ColorScheme> tooltipAppearance() const;
    // ---- assistive apps, on the element labelled (or identified) `label`; pending changes are applied
    // before and after. False when there is no such element or action, or the view could not act.
    bool performAction(std::string_view label, std::string_view action = kAccessibilityPressAction);
    bool increment(std::string_view label) { return performAction(label, kAccessibilityIncrementAction); }
    bool decrement(std::string_view label) { return performAction(label, kAccessibilityDecrementAction); }
    // Moves the accessibility cursor to the element; false when it follows no cursor binding.
    bool moveAccessibilityFocus(std::string_view label);

private:
    std::shared_ptr<RecordedTooltips> tooltips_;
    std::unique_ptr<render::TextMeasurer> ownMeasurer_;
    std::unique_ptr<ViewGraph> graph_;
};

}  // namespace ombrix::ui
