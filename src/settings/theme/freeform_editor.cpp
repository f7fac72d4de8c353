/*
 * Builds the Blend editor from the model's Custom values on each render. Every gesture, key and
 * accessibility action goes through one `Editing` value. It shares the view's drag, selection and
 * colour-link state and holds the model weakly. Each change is written back to the model at once:
 * during a drag without storing, and on release, nudge or key with storing. Layers stack in a
 * fixed order: the field image, then the "+" tile, then one tile per point. Closures capture a
 * point's index as it was when the view was built. The colour link is detached when the editor
 * leaves the screen.
 */
#include "settings/theme/freeform_editor.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "render/color.h"
#include "runtime/string_catalog.h"
#include "settings/theme/colour_names.h"
#include "settings/theme/freeform_field_image.h"
#include "settings/theme/theme_plus_tile.h"
#include "settings/theme/theme_text.h"
#include "settings/theme/theme_tile_ring.h"
#include "settings/theme/tile_keys.h"
#include "ui/containers.h"
#include "ui/key_press.h"
#include "ui/pointer_event.h"
#include "ui/shape.h"

namespace ombrix {

namespace {

constexpr double kSquareBorder = 0.5;
constexpr double kPointBorder = 2;
constexpr double kPointShadowOpacity = 0.3;
constexpr double kPointShadowRadius = 1.5;

// Turns a coordinate in the 140-point space into 0…1, clamping first: 70 gives 0.5, 175 gives 140
// and then 1, and −10 gives 0.
double unitOf(double coordinate) {
    return std::clamp(coordinate, 0.0, FreeformEditor::kSide) / FreeformEditor::kSide;
}

// What the editor's gestures, keys and actions do; each holds the model weakly and shares the editor's
// state.
struct Editing {
    // A weak pointer, so closures kept by the view do not keep the model alive.
    std::weak_ptr<ThemeSettingsModel> model;
    ui::State<std::optional<FreeformEditor::Dragging>> dragging;
    ui::State<std::shared_ptr<FreeformColorLink>> colorLink;
    ui::State<std::optional<std::size_t>> selected;
    SharedColorPanel panel;

    void select(std::size_t index) const {
        // Writes only when the selection changes, so setting the same index again causes no extra
        // update.
        if (selected.get() != index) {
            selected.set(index);
        }
    }

    // Selects the point and opens the panel on the colour the model has now. The pick callback
    // captures `index`, so every later pick sets that slot's colour.
    void selectWithPanel(std::size_t index) const {
        select(index);
        const std::shared_ptr<ThemeSettingsModel> held = model.lock();
        if (!held) {
            return;
        }
        const std::vector<FreeformPoint> points = held->custom().freeform;
        // An index past the model's points leaves the selection set but the panel unopened.
        if (index >= points.size()) {
            return;
        }
        colorLink.get()->attach(panel, points[index].color, [weak = model, index](const RGBAColor& colour) {
            if (const std::shared_ptr<ThemeSettingsModel> target = weak.lock()) {
                target->setPointColor(colour, index);
            }
        });
    }

    // An empty result from the model means no point was added, and then nothing is selected and
    // the panel stays as it is.
    void added(std::optional<std::size_t> index) const {
        if (index) {
            selectWithPanel(*index);
        }
    }

    void add(Point at) const {
        if (const std::shared_ptr<ThemeSettingsModel> held = model.lock()) {
            // Tap coordinates are divided by the side without clamping: a tap at (35, 105) asks
            // for a point at (0.25, 0.75).
            added(held->addPoint(at.x / FreeformEditor::kSide, at.y / FreeformEditor::kSide));
        }
    }

    void addAnywhere() const {
        if (const std::shared_ptr<ThemeSettingsModel> held = model.lock()) {
            added(held->addPoint());
        }
    }

    void remove(std::size_t index) const {
        // Detaching first stops a later pick from setting a colour through the captured index of
        // the removed point.
        colorLink.get()->detach();
        if (const std::shared_ptr<ThemeSettingsModel> held = model.lock()) {
            held->removePoint(index);
        }
        // Cleared even when the model is gone, so no ring stays on an index that may now hold
        // another point.
        selected.set(std::nullopt);
    }

    // Moves the point from where the model has it now, and stores the move.
    void nudge(std::size_t index, double dx, double dy) const {
        const std::shared_ptr<ThemeSettingsModel> held = model.lock();
        if (!held) {
            return;
        }
        // Reads the position from the model and not from the view's copy, so quick repeated nudges
        // add up; with a 1 % step, (0.5, 0.5) moved left twice becomes (0.48, 0.5).
        const std::vector<FreeformPoint> points = held->custom().freeform;
        if (index < points.size()) {
            held->movePoint(index, points[index].x + dx, points[index].y + dy, true);
        }
    }

    void dragChanged(std::size_t index, Point location) const {
        select(index);
        // The raw pointer location is kept for the tile, while the model gets the clamped unit
        // position and does not store it yet.
        dragging.set(FreeformEditor::Dragging{index, location});
        if (const std::shared_ptr<ThemeSettingsModel> held = model.lock()) {
            held->movePoint(index, unitOf(location.x), unitOf(location.y), false);
        }
    }

    void dragEnded(std::size_t index, Point location) const {
        // Cleared first, so on the next render the tile goes back to the model's position or
        // disappears.
        dragging.set(std::nullopt);
        // A release outside the drop area hands the point to `remove`, which also detaches the
        // panel and clears the selection.
        if (!FreeformEditor::dropAreaContains(location)) {
            remove(index);
            return;
        }
        if (const std::shared_ptr<ThemeSettingsModel> held = model.lock()) {
            held->movePoint(index, unitOf(location.x), unitOf(location.y), true);
        }
    }

    ui::KeyPressResult pointKey(std::size_t index, const ui::KeyPress& press) const {
        // Repeats are ignored, so a held arrow or Delete acts once per press.
        if (press.isRepeat) {
            return ui::KeyPressResult::ignored;
        }
        // With Shift held, Left moves by −0.1; without it, by −0.01.
        const double step =
            (press.modifiers & ModifierFlag::shift) != 0 ? FreeformEditor::kShiftStep : FreeformEditor::kStep;
        // Checked before the switch, so a Delete press never reaches the arrow cases.
        if (TileKeys::isDelete(press)) {
            remove(index);
            return ui::KeyPressResult::handled;
        }
        // Keys with no special key map to tab, which falls to the default and is ignored.
        switch (press.specialKey().value_or(ui::SpecialKey::tab)) {
            case ui::SpecialKey::leftArrow:
                nudge(index, -step, 0);
                return ui::KeyPressResult::handled;
            case ui::SpecialKey::rightArrow:
                nudge(index, step, 0);
                return ui::KeyPressResult::handled;
            case ui::SpecialKey::upArrow:
                nudge(index, 0, -step);
                return ui::KeyPressResult::handled;
            case ui::SpecialKey::downArrow:
                nudge(index, 0, step);
                return ui::KeyPressResult::handled;
            case ui::SpecialKey::carriageReturn:
                // Return reopens the panel for this point, even when it is already selected.
                selectWithPanel(index);
                return ui::KeyPressResult::handled;
            default:
                return ui::KeyPressResult::ignored;
        }
    }

    // Return and Space add, held ones again and again.
    ui::KeyPressResult plusKey(const ui::KeyPress& press) const {
        if (TileKeys::isReturnOrSpace(press)) {
            addAnywhere();
            return ui::KeyPressResult::handled;
        }
        return ui::KeyPressResult::ignored;
    }
};

ui::Shape pointTileShape(double side) {
    // The corner radius comes from `themeTileCornerRadius`, scaled to the tile's side.
    return ui::Shape::roundedRectangle(themeTileCornerRadius(side), ui::RoundedCornerStyle::continuous);
}

// The tile's place: its centre on the point, or on the pointer while it is dragged.
ui::View placed(ui::View tile, Point centre, double side) {
    // Offsets by half the side so that the tile's centre sits on `centre`: a centre of (70, 70)
    // with side 18 gives an offset of (61, 61).
    return std::move(tile).offset(centre.x - side / 2, centre.y - side / 2);
}

}  // namespace

bool FreeformEditor::dropAreaContains(Point location) {
    // The left and top bounds are inclusive and the right and bottom ones exclusive: x = −24 is
    // in, x = 164 is out and x = 163.9 is in.
    return location.x >= -kDropMargin && location.x < kSide + kDropMargin && location.y >= -kDropMargin &&
           location.y < kSide + kDropMargin;
}

ui::View FreeformEditor::body() const {
    const PanelTheme::CustomValues values = model->custom();
    const std::vector<FreeformPoint>& points = values.freeform;
    const std::size_t count = points.size();
    const std::optional<Dragging> drag = dragging.get();
    const std::optional<FreeformEditor::Slot> focus = focused.get();
    const std::optional<std::size_t> chosen = selected.get();
    // The shared panel comes from the environment; if none is set there, `attach` does nothing.
    const Editing editing{model, dragging, colorLink, selected, ui::environment()[sharedColorPanelKey]};

    const ui::Shape square = ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous);
    std::vector<ui::View> layers;
    // The first layer, so point tiles and the "+" tile above it take their own taps; a tap on open
    // field adds a point there, in the named space.
    layers.push_back(
        ui::View(FreeformFieldImage{points, values.spread})
            .frame(kSide, kSide)
            .clipShape(square)
            .overlay(square.strokeBorder(ui::ShapeStyle::separator(), {.lineWidth = kSquareBorder}))
            .onTapGesture(ui::CoordinateSpace::named(kSpace), [editing](Point at) { editing.add(at); })
            .accessibilityHidden());

    // The "+" tile is left out once the Blend holds `kMaxPoints` points.
    if (count < kMaxPoints) {
        const std::string help = localized("theme.freeform.add.help");
        ui::View plus =
            ui::View(ThemePlusTile{.side = kPlusSide,
                                   .style = ThemePlusTile::Style::blend,
                                   .isFocused = focus == FreeformEditor::Slot::add()})
                .onTapGesture([editing] { editing.addAnywhere(); })
                .focused(focused.binding(), FreeformEditor::Slot::add())
                .focusEffectDisabled()
                .onKeyPress([editing](const ui::KeyPress& press) { return editing.plusKey(press); })
                .help(help)
                .accessibilityElement()
                .accessibilityLabel(localized("theme.tint.add.a11y"))
                .accessibilityHint(help)
                .accessibilityAddTraits(ui::AccessibilityTraits(ui::AccessibilityTrait::button))
                .accessibilityAction([editing] { editing.addAnywhere(); });
        // Centred in the square: (70, 70) with side 22 gives an offset of (59, 59).
        layers.push_back(placed(std::move(plus), Point{kSide / 2, kSide / 2}, kPlusSide).id("add"));
    }

    const ui::Shape tile = pointTileShape(kPointSide);
    for (std::size_t i = 0; i < count; ++i) {
        const FreeformPoint& point = points[i];
        const bool isDragged = drag && drag->index == i;
        // A dragged tile follows the unclamped pointer, so it can leave the square while the
        // model's point stays clamped inside.
        const Point centre = isDragged ? drag->location : Point{kSide * point.x, kSide * point.y};
        // Focus alone also draws the ring, before the `onChange` below has written the selection.
        const bool ringed = chosen == i || focus == FreeformEditor::Slot::point(i);
        const render::Color fill{point.color.red, point.color.green, point.color.blue, point.color.alpha};

        ui::View face =
            ui::zstack({tile.fill(ui::ShapeStyle::color(fill)),
                        tile.strokeBorder(ui::ShapeStyle::color(render::Color::white()),
                                          {.lineWidth = kPointBorder})})
                .frame(kPointSide, kPointSide)
                .shadow(render::Color::black().withAlpha(kPointShadowOpacity), kPointShadowRadius);
        if (ringed) {
            face = std::move(face).overlay(ThemeTileRing{.side = kPointSide, .hasHairline = true});
        }
        ui::DragGesture gesture;
        gesture.minimumDistance = kDragStart;
        gesture.coordinateSpace = ui::CoordinateSpace::named(kSpace);
        gesture.onChanged = [editing, i](const ui::DragValue& value) {
            editing.dragChanged(i, value.location);
        };
        gesture.onEnded = [editing, i](const ui::DragValue& value) { editing.dragEnded(i, value.location); };

        // The label gets a 1-based position and the total: the first of three points passes 1 and
        // 3.
        const std::string name =
            ThemeText::pointLabel(static_cast<int64_t>(i + 1), static_cast<int64_t>(count));
        const std::string value = ThemeText::pointValue(
            ColourNames::spokenName(point.color), ThemeText::percent(point.x), ThemeText::percent(point.y));
        ui::View pointTile =
            std::move(face)
                .contentShape(tile)
                .opacity(isDragged && !dropAreaContains(drag->location) ? kOutsideOpacity : 1)
                .gesture(std::move(gesture))
                .onTapGesture([editing, i] { editing.selectWithPanel(i); })
                .focused(focused.binding(), FreeformEditor::Slot::point(i))
                .focusEffectDisabled()
                .onKeyPress([editing, i](const ui::KeyPress& press) { return editing.pointKey(i, press); })
                .accessibilityElement()
                .accessibilityLabel(name)
                .accessibilityValue(value)
                .accessibilityAction(localized("theme.freeform.move.left"),
                                     [editing, i] { editing.nudge(i, -kActionStep, 0); })
                .accessibilityAction(localized("theme.freeform.move.right"),
                                     [editing, i] { editing.nudge(i, kActionStep, 0); })
                .accessibilityAction(localized("theme.freeform.move.up"),
                                     [editing, i] { editing.nudge(i, 0, -kActionStep); })
                .accessibilityAction(localized("theme.freeform.move.down"),
                                     [editing, i] { editing.nudge(i, 0, kActionStep); })
                .accessibilityAction(localized("theme.freeform.change.a11y"),
                                     [editing, i] { editing.selectWithPanel(i); })
                .accessibilityAction(localized("theme.freeform.remove.a11y"),
                                     [editing, i] { editing.remove(i); });
        // Identified by index, so after a removal the tiles that follow take new identities.
        layers.push_back(placed(std::move(pointTile), centre, kPointSide).id(static_cast<int64_t>(i)));
    }

    // Copies for the closures below, which outlive this call.
    const ui::State<std::optional<std::size_t>> selection = selected;
    const std::shared_ptr<FreeformColorLink> link = colorLink.get();
    return ui::zstack(ui::Alignment::topLeading(), std::move(layers))
        .frame(kSide, kSide, ui::Alignment::topLeading())
        .coordinateSpace(kSpace)
        .help(localized(count < kMaxPoints ? "theme.freeform.caption" : "theme.freeform.add.full.help"))
        .accessibilityElement(ui::AccessibilityChildBehavior::contain)
        .accessibilityLabel(ThemeText::blendLabel(static_cast<int64_t>(count)))
        .onChange<std::optional<FreeformEditor::Slot>>(
            focus,
            [selection](const std::optional<FreeformEditor::Slot>&,
                        const std::optional<FreeformEditor::Slot>& now) {
                // Focus on a point selects it; the panel stays as it is.
                if (now && now->kind == FreeformEditor::Slot::Kind::point && selection.get() != now->index) {
                    selection.set(now->index);
                }
            })
        .onDisappear([link] { link->detach(); });
}

}  // namespace ombrix
