/*
 * Draws the pencil button and drives its ring. The body reads the popover's state for emphasis,
 * then attaches two change handlers. A focus-return request for this owner gives the pencil
 * keyboard and accessibility focus, and a ring request does the same and also flashes the ring.
 * flashRing cancels the previous task, bumps a generation counter and spawns a task that hides the
 * ring later only if that generation is still current.
 */
#include "settings/menubar-items/app_editor_pencil.h"

#include <utility>

#include "runtime/string_catalog.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/shape_style.h"

namespace ombrix {

namespace {

ui::Shape pencilSquare() {
    return ui::Shape::roundedRectangle(AppEditorPencil::kCornerRadius, ui::RoundedCornerStyle::continuous);
}

// Hides the ring unless a newer one has started meanwhile: a ring whose wait was cut short (its row
// went) still goes, while one that a new ring replaced leaves the new ring its full time.
void hideRing(const AppEditorPencil& pencil, int64_t generation, bool animated) {
    // Example: ring 1 starts, then ring 2 sets the generation to 2; if ring 1's task still wakes,
    // 1 != 2 and ring 2 keeps its opacity.
    if (pencil.ringGeneration.get() != generation) {
        return;
    }
    if (animated) {
        ui::withAnimation(ui::Animation::easeOut(AppEditorPencil::kRingFadeSeconds),
                          [&pencil] { pencil.ringOpacity.set(0); });
    } else {
        pencil.ringOpacity.set(0);
    }
}

Task<void> holdRing(AppEditorPencil pencil, int64_t generation) {
    co_await sleepFor(AppEditorPencil::kReducedMotionHold);
    hideRing(pencil, generation, false);
}

// The ring is drawn at full strength for a frame, then fades.
Task<void> fadeRing(AppEditorPencil pencil, int64_t generation) {
    // When the wait did not run its full length, hideRing removes the ring without animation.
    const bool waited = co_await sleepFor(AppEditorPencil::kRingFadeDelay);
    hideRing(pencil, generation, waited);
}

}  // namespace

// Open wins over hover: 0.16 while this owner's editor is open, 0.1 on hover, and no fill
// otherwise.
double AppEditorPencil::squareOpacity(bool isOpen, bool isHovered) {
    if (isOpen) {
        return kOpenOpacity;
    }
    return isHovered ? kHoverOpacity : 0;
}

void AppEditorPencil::flashRing(bool reduceMotion) const {
    // The old task is cancelled so it stops waiting, and the generation check in hideRing covers a
    // task that wakes anyway.
    if (std::optional<TaskHandle> held = ringHold.get()) {
        held->cancel();
    }
    // The generation is bumped before the opacity is set and the task spawned, so the new task
    // carries the current number.
    const int64_t generation = ringGeneration.get() + 1;
    ringGeneration.set(generation);
    ringOpacity.set(1);
    ringHold.set(spawn(reduceMotion ? holdRing(*this, generation) : fadeRing(*this, generation)));
}

ui::View AppEditorPencil::body() const {
    const AppEditorState* state = popover ? &popover->state() : nullptr;
    // The editor counts as open for this pencil only when the popover's open owner ID equals this
    // pencil's.
    const bool isOpen = state != nullptr && state->openOwnerID() == ownerID;
    const bool hovered = isHovered.get();
    ui::View label =
        ui::zstack({pencilSquare().fill(ui::ShapeStyle::primary().opacity(squareOpacity(isOpen, hovered))),
                    ui::symbol(kSymbol)
                        .font(ui::Font::system(kSymbolSize))
                        .foregroundStyle(isOpen || hovered ? ui::ShapeStyle::primary()
                                                           : ui::ShapeStyle::secondary()),
                    pencilSquare()
                        .strokeBorder(ui::ShapeStyle::accent(), render::StrokeStyle{.lineWidth = kRingWidth})
                        .opacity(ringOpacity.get())})
            .frame(kSquareSide, kSquareSide)
            .frame(kHitSide, kHitSide)
            .contentShape(ui::Shape::rectangle());

    // The toggle is copied into the closure and checked first, so an empty toggle makes the click
    // do nothing.
    const std::function<void()> action = toggle;
    ui::View button = ui::button(std::move(label),
                                 [action] {
                                     if (action) {
                                         action();
                                     }
                                 })
                          .environment(ui::buttonStyleKey, ui::ButtonStyle::plain)
                          .onHover([hover = isHovered](bool over) { hover.set(over); })
                          .focused(isFocused.binding())
                          .accessibilityFocused(hasAccessibilityFocus.binding())
                          .help(localized("names.row.edit.help"))
                          .accessibilityLabel(localized("names.row.edit.a11y", {realName}));
    // Without a popover there is no anchor for the editor, and with no state the change handlers
    // below are skipped.
    if (popover) {
        button = button.background(appEditorAnchor(popover, ownerID));
    }
    if (state == nullptr) {
        return button;
    }
    // The handlers keep a copy of the pencil, since they run after this render.
    const AppEditorPencil self = *this;
    // Reduce Motion is read at render time and passed to flashRing when a ring request arrives.
    const bool reduceMotion = ui::environment().accessibilityReduceMotion;
    return button
        .onChange(
            state->focusReturn(),
            std::function<void(const std::optional<PencilRequest>&, const std::optional<PencilRequest>&)>(
                [self](const std::optional<PencilRequest>&, const std::optional<PencilRequest>& request) {
                    if (request && request->ownerID == self.ownerID) {
                        self.isFocused.set(true);
                        self.hasAccessibilityFocus.set(true);
                    }
                }))
        .onChange(
            state->ring(),
            std::function<void(const std::optional<PencilRequest>&, const std::optional<PencilRequest>&)>(
                [self, reduceMotion](const std::optional<PencilRequest>&,
                                     const std::optional<PencilRequest>& request) {
                    if (request && request->ownerID == self.ownerID) {
                        self.isFocused.set(true);
                        self.hasAccessibilityFocus.set(true);
                        self.flashRing(reduceMotion);
                    }
                }));
}

}  // namespace ombrix
